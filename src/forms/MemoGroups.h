#pragma once

#include <QDate>
#include <QString>

class TForm_qrn;

// The group side of the main window's memo workspace, used by its handlers: keeps the group
// selector on a group that exists, adds memos into the shown group, and reads the day offset.
class MemoGroups {
public:
    explicit MemoGroups(TForm_qrn& form)
        : m_form(form)
    {
    }

    // When the group selector's value names no group (the group was deleted), selects the row
    // "全部", or the first row when none is named so, as a pick would. False when the selector
    // already showed a group or there is no group at all.
    bool fallBack();

    // Adds a memo dated date into the shown group with the title "标题", then leaves the grid on
    // the new memo's title cell with the memo view in edit. Does nothing while "全部" (or no group)
    // is shown or canAdd is false.
    void addMemo(const QDate& date);

    // The day spinner's value; text that is not a number counts as 0.
    int dayOffset() const;
    // The hint of the label "天数" for an offset of days.
    static QString dayHint(int days);

private:
    TForm_qrn& m_form;
};
