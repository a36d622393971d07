#pragma once

#include <QDate>
#include <QString>

class DBGrid;
class DBLookupComboBox;
class QSpinBox;
class TableView;

// The group side of the main window's memo workspace, used by its handlers: keeps the group
// selector on a group that exists, adds memos into the shown group, and reads the day offset.
class MemoGroups {
public:
    // selector picks the shown group, memos is the memo view that grid shows.
    MemoGroups(DBLookupComboBox* selector, TableView* memos, DBGrid* grid)
        : m_selector(selector)
        , m_memos(memos)
        , m_grid(grid)
    {
    }

    // When the group selector's value names no group (the group was deleted), selects the row
    // "全部", or the first row when none is named so, as a pick would. False when the selector
    // already showed a group or there is no group at all.
    bool fallBack();

    // Adds a memo dated date into group with the title "标题", then leaves the grid on the new
    // memo's title cell with the memo view in edit. Does nothing while the selector shows no group.
    void addMemo(const QDate& date, qint64 group);

    // The day spinner's value; text that is not a number counts as 0.
    static int dayOffset(const QSpinBox* days);
    // The hint of the label "天数" for an offset of days.
    static QString dayHint(int days);
    // Why adding does nothing, for the notice beside the grid; empty when a memo may be added.
    // hasGroup: the selector shows a group at all; canAdd: no search narrows the list.
    static QString addRefusal(bool hasGroup, bool showsAll, bool canAdd);

private:
    DBLookupComboBox* m_selector;
    TableView* m_memos;
    DBGrid* m_grid;
};
