#pragma once

#include "DataGridModel.h"

#include <QPointer>
#include <QTableView>
#include <functional>
#include <optional>

class DataGridDelegate;
#include "TableView.h"

// A grid over a table view. The view's current row is the grid's current row; a click on a title
// selects that column and raises titleClicked; Ctrl+Delete deletes the current row after the
// question "删除这条记录吗？"; the grid never starts a new row by itself. Typing into a cell puts the
// view into edit, and the text of a cell still being edited is written into the row before it posts.
class DBGrid : public QTableView {
    Q_OBJECT
public:
    explicit DBGrid(QWidget* parent = nullptr);

    void bind(TableView* view, std::vector<DataGridModel::Column> columns);
    DataGridModel* gridModel() const { return m_model; }
    TableView* view() const { return m_view; }

    int selectedColumn() const;
    void setSelectedColumn(int column);
    // Starts in-place editing of the current row's cell in the selected column.
    void editCurrentCell();

    // Decides whether Ctrl+Delete may delete the current row (after the user confirmed).
    void setDeleteCheck(std::function<bool()> check) { m_deleteCheck = std::move(check); }
    bool hasFocusWithin() const;
    // Ctrl+Tab and Ctrl+Shift+Tab: the keys that move the focus out of the grid.
    static bool leavesGrid(const QKeyEvent* event);
    // The width a column needs to show each of texts whole in the grid's font, also as a row
    // dated today draws it (bold).
    int columnWidthFor(const QStringList& texts) const;
    // The width a column needs to show each of titles whole in its title.
    int titleWidthFor(const QStringList& titles) const;

signals:
    void titleClicked(int column);
    // Ctrl+Delete has deleted the current row (not merely dropped a pending new one).
    void rowDeleted();
    // The focus moved from the grid (or its cell editor) to another control of the same window.
    void exited();

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    // Where the caret stood in a cell editor that a reset of the rows took away while it had the
    // focus: the memo (by rowid), the column, the cursor and the selection.
    struct Caret {
        qint64 rowid = 0;
        int column = 0;
        int cursor = 0;
        int selectionStart = -1;
        int selectionLength = 0;
    };

    void followView();
    void commitOpenEditor();
    // The cell editor the grid shows, if any.
    QWidget* shownEditor() const;
    void keepCaretThroughReset();
    void resumeCaret();
    bool dropsTyping() const;

    QPointer<TableView> m_view;
    DataGridModel* m_model = nullptr;
    DataGridDelegate* m_delegate = nullptr;
    bool m_following = false;
    std::optional<Caret> m_caret;
    // The selected column while there is no current cell: on an empty view, and while the rows
    // are re-read (a sort, a filter, a reopen) until the grid follows the view again.
    int m_column = 0;
    std::function<bool()> m_deleteCheck;
};
