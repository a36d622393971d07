#include "MemoGroups.h"

#include "DBGrid.h"
#include "DBLookupComboBox.h"
#include "DataError.h"
#include "Field.h"
#include "Schema.h"
#include "TableView.h"

#include <QSpinBox>

bool MemoGroups::fallBack()
{
    if (m_selector->currentIndex() >= 0 || m_selector->count() == 0)
        return false;
    const int all = m_selector->findText(Schema::allGroups);
    // findText gives -1 when no row has that name. Row 0 exists then, as an empty list has
    // returned above.
    return m_selector->select(all >= 0 ? all : 0);
}

void MemoGroups::addMemo(const QDate& date, qint64 group)
{
    if (m_selector->currentIndex() < 0)
        return;
    // The file keeps dates as four-digit years; a farther offset would leave the memo undated.
    if (!date.isValid() || date.year() < 1 || date.year() > 9999)
        throw DataError(QStringLiteral("日期超出范围（0001-01-01 至 9999-12-31）"));
    // The row is posted with its placeholder title and only then put back in edit, so the memo is
    // kept even if the user types nothing.
    m_memos->insert();
    m_memos->fieldByName(Schema::memoDate).setAsDate(date);
    m_memos->fieldByName(Schema::memoGroup).setAsInteger(group);
    m_memos->fieldByName(Schema::memoTitle).setAsString(QStringLiteral("标题"));
    m_memos->post();
    // The user types the real title over the placeholder.
    m_grid->setFocus();
    for (int column = 0; column < m_grid->gridModel()->columnCount(); ++column)
        if (m_grid->gridModel()->column(column).field == Schema::memoTitle)
            m_grid->setSelectedColumn(column);
    m_memos->edit();
}

int MemoGroups::dayOffset(const QSpinBox* days)
{
    bool ok = false;
    // A number beyond int, such as 3000000000, fails the conversion too and counts as 0.
    const int offset = days->locale().toInt(days->cleanText(), &ok);
    return ok ? offset : 0;
}

QString MemoGroups::dayHint(int days)
{
    return QStringLiteral("增加%1天后的记录").arg(days);
}

QString MemoGroups::addRefusal(bool hasGroup, bool showsAll, bool canAdd)
{
    // New memos go into the group shown, so there must be one, and the list must show it whole.
    if (!hasGroup)
        return QStringLiteral("还没有分组，不能增加：请先用“分组”按钮增加一个分组");
    if (showsAll)
        return QStringLiteral("显示“全部”时不能增加：请先选择一个分组（Ctrl+G）");
    if (!canAdd)
        return QStringLiteral("搜索结果中不能增加：清空搜索内容后按回车，或重新选择分组");
    return {};
}
