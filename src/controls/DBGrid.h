#pragma once

#include "DataGridModel.h"

#include <QPointer>
#include <QTableView>
#include <functional>

class DataGridDelegate;
#include "TableView.h"

// A grid over a table view. The view's current row is the grid's current row; a click on a title
// selects that column and raises titleClicked; Ctrl+Delete deletes the current row after the
// question "Delete record?"; the grid never starts a new row by itself. Typing into a cell puts the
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
    // The focus moved from the grid (or its cell editor) to another control of the same window.
    void exited();

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void followView();
    void commitOpenEditor();

    QPointer<TableView> m_view;
    DataGridModel* m_model = nullptr;
    DataGridDelegate* m_delegate = nullptr;
    bool m_following = false;
    // The selected column while there is no current cell: on an empty view, and while the rows
    // are re-read (a sort, a filter, a reopen) until the grid follows the view again.
    int m_column = 0;
    std::function<bool()> m_deleteCheck;
};
