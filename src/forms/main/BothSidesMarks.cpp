/*
 * Carries the mark between the file's column, the grid's model and the memo the user opens. The
 * reload method queries the marked rowids and hands them to the model, which from then on is the
 * only in-memory list of them. Each change of the current memo looks its rowid up there and, on a
 * match, clears the mark. The object belongs to the window's widget and ends with it.
 */
#include "BothSidesMarks.h"

#include "DBGrid.h"
#include "DataGridModel.h"
#include "Database.h"
#include "Guarded.h"
#include "MemoIdentity.h"
#include "MemoSession.h"
#include "MemoWindow.h"
#include "Schema.h"
#include "Statement.h"
#include "TableInfo.h"
#include "TableView.h"

#include <QWidget>

BothSidesMarks::BothSidesMarks(MemoWindow& window)
    : QObject(&window.widget())
    , m_window(window)
{
    connect(&window.session().memos(), &TableView::currentChanged, this,
            [this] { runGuarded([this] { memoMadeCurrent(); }); });
}

int BothSidesMarks::reload()
{
    QSet<qint64> rowids;
    Database& db = m_window.session().connection().database();
    // A file no merge or rewrite has written has no such column.
    if (TableInfo::hasColumn(db, Schema::memoTable, MemoIdentity::changedOnBoth)) {
        Statement marked(db, QStringLiteral("SELECT rowid FROM \"Quorrin\" WHERE \"两边改过\" = 1"));
        while (marked.step())
            rowids.insert(marked.columnInt(0));
    }
    // Counted before the set is moved into the model below.
    const auto count = int(rowids.size());
    m_window.memoGrid().gridModel()->setRowMark(
        {Schema::memoTitle, prefix, QStringLiteral("这条备忘在两台电脑上都改过：较早的一份在“历史版本”中"),
         std::move(rowids)});
    return count;
}

void BothSidesMarks::forget()
{
    // An empty mark also makes memoMadeCurrent return early until the next reload.
    if (DataGridModel* model = m_window.memoGrid().gridModel())
        model->setRowMark({});
}

QString BothSidesMarks::hint(int count)
{
    return QStringLiteral("有 %1 条备忘在两台电脑上都改过（标题前标有 %2），已保留两边的内容："
                          "较早的一份在“历史版本”中")
        .arg(count)
        .arg(prefix.trimmed());
}

void BothSidesMarks::memoMadeCurrent()
{
    DataGridModel* model = m_window.memoGrid().gridModel();
    const TableView& memos = m_window.session().memos();
    if (!model || model->rowMark().rowids.isEmpty() || memos.recNo() < 1)
        return;
    const qint64 rowid = memos.rowIdAt(memos.currentRow());
    if (!model->rowMark().rowids.contains(rowid))
        return;
    // The file comes before the grid: if this write throws, the row is still shown as marked. NULL
    // no longer matches the "= 1" that reload asks for.
    Statement clear(m_window.session().connection().database(),
                    QStringLiteral("UPDATE \"Quorrin\" SET \"两边改过\" = NULL WHERE rowid = ?1"));
    clear.bindInt(1, rowid);
    clear.run();
    model->unmarkRow(rowid);
}
