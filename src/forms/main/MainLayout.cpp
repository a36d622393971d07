#include "MainLayout.h"

namespace {

// The room the wide selector (92), the three left buttons (3 × 46), the wide spinner (49), seven
// right buttons (7 × 46) and the gaps (14) need.
constexpr int kWideRoom = 615;
// Below this client width the two check boxes give their room to the buttons.
constexpr int kCheckBoxWidth = 618;
constexpr int kGaps = 14;
constexpr int kLeftButtonMax = 46;
constexpr int kRightButtonMax = 64;

} // namespace

MainLayout MainLayout::compute(int cw, int ch, const Widths& w)
{
    MainLayout l;
    const bool wide = cw - w.labelGroup - w.labelDay - w.checkWrap - w.checkOnTop - kWideRoom > 0;
    const int selectorWidth = wide ? 92 : 47;
    const int spinnerWidth = wide ? 49 : 40;

    const int fixed = w.labelGroup + selectorWidth + w.labelDay + spinnerWidth + kGaps;
    l.checkBoxesVisible = cw >= kCheckBoxWidth;
    // Integer division truncates toward zero, as the layout wants.
    int b = l.checkBoxesVisible ? (cw - fixed - w.checkWrap - w.checkOnTop) / 10 : (cw - fixed) / 10;
    const int leftWidth = b > kLeftButtonMax ? kLeftButtonMax : b;
    if (b > kRightButtonMax)
        b = kRightButtonMax;
    for (int i = 0; i < kRightButtons; ++i)
        l.rightButtons[size_t(i)] = {cw - (kRightButtons - i) * b - 3, b};

    l.gridHeight = ch - 30;
    l.labelGroup = {3, w.labelGroup};
    l.groupSelector = {l.labelGroup.right() + 1, selectorWidth};
    int left = l.groupSelector.right() + 2;
    for (Span& button : l.leftButtons) {
        button = {left, leftWidth};
        left = button.right();
    }
    l.labelDay = {left + 3, w.labelDay};
    l.spinner = {l.labelDay.right() + 1, spinnerWidth};

    l.gridWidth = l.spinner.right() - 1;
    // The indicator column, the lines and the scroll bar's room (33) beside the date column.
    l.titleColumnWidth = l.gridWidth - 33 - w.dateColumn;

    l.checkWrap = {l.spinner.right() + 3, w.checkWrap};
    l.checkOnTop = {l.checkWrap.right(), w.checkOnTop};

    l.labelMoveTo = {l.checkWrap.left + 3, w.labelMoveTo};
    l.moveToSelector = {l.labelMoveTo.right(), selectorWidth};
    l.labelSearch = {l.moveToSelector.right() + 3, w.labelSearch};
    l.searchField = {l.labelSearch.right() + 3, w.searchField};
    l.labelContains = {l.searchField.right() + 3, w.labelContains};
    const int searchLeft = l.labelContains.right() + 3;
    l.searchText = {searchLeft, cw - searchLeft - 4};

    l.editor = {l.checkWrap.left, cw - l.checkWrap.left - 2};
    l.editorHeight = ch - 51;

    // With room to spare, "最前面" keeps a little distance from "自动换行".
    if (l.rightButtons[0].left - l.checkOnTop.right() > 20)
        l.checkOnTop.left = l.checkWrap.right() + 10;
    return l;
}

QString MainLayout::caption(const QDate& day)
{
    static const QString weekdays = QStringLiteral("日一二三四五六");
    // dayOfWeek() counts Monday 1 to Sunday 7; the weekday text starts with Sunday.
    return QStringLiteral("Quorrin %1 星期%2")
        .arg(day.toString(QStringLiteral("yyyy-MM-dd")), weekdays.at(day.dayOfWeek() % 7));
}
