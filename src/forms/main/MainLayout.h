#pragma once

#include <QDate>
#include <QString>
#include <array>

// Where the main window's controls go for a given client size, and the window's caption. Pure
// arithmetic: the window measures its labels and check boxes and applies the result.
class MainLayout {
public:
    // The measured widths the arithmetic depends on.
    struct Widths {
        int labelGroup = 26;    // "分组"
        int labelDay = 24;      // "天数"
        int checkWrap = 70;     // "自动换行"
        int checkOnTop = 59;    // "最前面"
        int labelMoveTo = 40;   // "转到->"
        int labelSearch = 24;   // "搜索"
        int searchField = 49;   // the search field's drop-down list
        int labelContains = 24; // "包含"
        int dateColumn = 63;    // the grid's "日期" column
    };
    // A control's horizontal place.
    struct Span {
        int left = 0;
        int width = 0;
        int right() const { return left + width; }
        bool operator==(const Span&) const = default;
    };

    // The right-hand buttons from "分组" to "退出", and the three on the left.
    static constexpr int kRightButtons = 7;
    static constexpr int kLeftButtons = 3;

    bool checkBoxesVisible = false;
    Span labelGroup;
    Span groupSelector;
    std::array<Span, kLeftButtons> leftButtons;
    Span labelDay;
    Span spinner;
    Span checkWrap;
    Span checkOnTop;
    std::array<Span, kRightButtons> rightButtons;
    int gridWidth = 0;
    int gridHeight = 0;
    int titleColumnWidth = 0;
    Span labelMoveTo;
    Span moveToSelector;
    Span labelSearch;
    Span searchField;
    Span labelContains;
    Span searchText;
    Span editor;
    int editorHeight = 0;

    // The layout of a client area clientWidth × clientHeight.
    static MainLayout compute(int clientWidth, int clientHeight, const Widths& widths);

    // "Quorrin yyyy-MM-dd 星期X" for the given day.
    static QString caption(const QDate& day);
};
