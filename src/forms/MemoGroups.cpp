/*
 * Keeps a group selected in the form's selector, adds memos to the selected group and reads the
 * day offset for new ones. addMemo() posts the new memo before opening it for editing, so it is
 * already in the file when the user starts typing.
 */
#include "MemoGroups.h"

#include "DBGrid.h"
#include "DBLookupComboBox.h"
#include "DataError.h"
#include "Field.h"
#include "TableView.h"
#include "Unit_qrn.h"

#include <QSpinBox>

bool MemoGroups::fallBack()
{
    DBLookupComboBox* selector = m_form.DBLookupComboBox_fz;
    // Returns true only if a row gets selected here; an existing selection or an empty list is
    // left alone.
    if (selector->currentIndex() >= 0 || selector->count() == 0)
        return false;
    const int all = selector->findText(QStringLiteral("全部"));
    return selector->select(all >= 0 ? all : 0);
}

void MemoGroups::addMemo(const QDate& date)
{
    if (m_form.showsAll() || !m_form.canAdd || m_form.DBLookupComboBox_fz->currentIndex() < 0)
        return;
    // The file keeps dates as four-digit years; a farther offset would leave the memo undated.
    if (!date.isValid() || date.year() < 1 || date.year() > 9999)
        throw DataError(QStringLiteral("日期超出范围（0001-01-01 至 9999-12-31）"));
    TableView* memos = m_form.ADOTable_qrn;
    memos->insert();
    memos->fieldByName(QStringLiteral("日期")).setAsDate(date);
    memos->fieldByName(QStringLiteral("分组")).setAsInteger(m_form.selectedGroup());
    memos->fieldByName(QStringLiteral("标题")).setAsString(QStringLiteral("标题"));
    memos->post();
    // The user types the real title over the placeholder.
    DBGrid* grid = m_form.DBGrid_bg;
    grid->setFocus();
    for (int column = 0; column < grid->gridModel()->columnCount(); ++column)
        if (grid->gridModel()->column(column).field == QStringLiteral("标题"))
            grid->setSelectedColumn(column);
    // post() leaves the new memo current, so this reopens that same row.
    memos->edit();
}

int MemoGroups::dayOffset() const
{
    const QSpinBox* spin = m_form.SpinEdit_day;
    bool ok = false;
    // Parsed with the spin box's own locale, as its text is written that way. Text that is no
    // number, such as an empty box, counts as 0.
    const int days = spin->locale().toInt(spin->cleanText(), &ok);
    return ok ? days : 0;
}

QString MemoGroups::dayHint(int days)
{
    return QStringLiteral("增加%1天后的记录").arg(days);
}
