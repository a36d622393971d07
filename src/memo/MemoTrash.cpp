/*
 * Moves memos between the memo table and the trash table of one data file by copying rows in SQL.
 * keep() makes the trash table when needed and relies on the caller's transaction, while restore()
 * and remove() run their own through eachInTransaction(). The other methods treat a missing table
 * as an empty trash. A memo's identity travels into the trash with it and is put back on restore
 * when a keeper is set.
 */
#include "MemoTrash.h"

#include "Connection.h"
#include "Database.h"
#include "MemoIdentity.h"
#include "RowKeeper.h"
#include "Schema.h"
#include "Statement.h"
#include "TableInfo.h"
#include "Transaction.h"

namespace {

// An existing table is left as it is, even without the last four columns, which is why keep() also
// calls ensureTrashColumns(). No key is declared, so entries are addressed by SQLite's implicit
// rowid.
const char* const kCreate =
    "CREATE TABLE IF NOT EXISTS \"回收站\" (\"日期\" TEXT, \"标题\" TEXT, \"内容\" TEXT, "
    "\"分组\" INTEGER, \"删除时间\" TEXT, \"身份\" TEXT, \"版本\" TEXT, \"改于\" TEXT, \"电脑\" TEXT)";

// Runs one statement per id inside one transaction, reporting progress after each.
bool eachInTransaction(Database& db, const std::vector<qint64>& ids, const MemoTrash::Progress& progress,
                       const std::function<void(qint64 id)>& step)
{
    // Leaving before commit(), by a throw or by progress returning false, gives up the whole
    // batch: a stop at 2 of 3 undoes the first two as well, and a stop at 3 of 3 undoes all three.
    Transaction transaction(db);
    int done = 0;
    for (const qint64 id : ids) {
        step(id);
        if (progress && !progress(++done, int(ids.size())))
            return false;
    }
    transaction.commit();
    return true;
}

} // namespace

MemoTrash::MemoTrash(Connection& connection, RowKeeper* keeper)
    : m_connection(connection)
    , m_keeper(keeper)
{
}

// Needs the new memo row written and the trash entry still present, since the identity is read
// from that entry. An entry without an identity leaves the memo the one it already has, through
// coalesce.
void MemoTrash::carryIdentity(Database& db, qint64 entry, qint64 memo)
{
    if (!MemoIdentity::hasColumns(db, Schema::trashTable))
        return;
    Statement carry(db,
                    QStringLiteral("UPDATE OR ABORT \"Quorrin\" SET \"身份\" = coalesce((SELECT t.\"身份\" "
                                   "FROM \"回收站\" t WHERE t.rowid = ?1), \"身份\") WHERE rowid = ?2"));
    carry.bindInt(1, entry);
    carry.bindInt(2, memo);
    carry.run();
}

// Nineteen characters cover "2024-05-06T07:08:09" and cut off any zone suffix. Nothing is
// converted between zones, so keep() and purge() need times in the same zone for their stamps to
// compare rightly.
QString MemoTrash::timeText(const QDateTime& time)
{
    return time.toString(Qt::ISODate).left(19);
}

bool MemoTrash::tableExists()
{
    return TableInfo::exists(m_connection.database(), Schema::trashTable);
}

void MemoTrash::keep(Database& db, qint64 memo, const QDateTime& deletedAt)
{
    db.exec(kCreate);
    // The memo's identity goes with it, so that a restore brings back the same memo.
    const bool identified = MemoIdentity::present(db);
    if (identified)
        MemoIdentity::ensureTrashColumns(db);
    // One fragment fills both the INSERT and the SELECT list, so the columns stay paired; it is
    // empty when the memo table has no identity columns to copy.
    const QString carried =
        identified ? QStringLiteral(", \"身份\", \"版本\", \"改于\", \"电脑\"") : QString();
    Statement copy(db,
                   QStringLiteral("INSERT OR ABORT INTO \"回收站\" (\"日期\", \"标题\", \"内容\", \"分组\", "
                                  "\"删除时间\"%1) SELECT \"日期\", \"标题\", \"内容\", \"分组\", ?1%1 "
                                  "FROM \"Quorrin\" WHERE rowid = ?2")
                       .arg(carried));
    copy.bindText(1, timeText(deletedAt));
    copy.bindInt(2, memo);
    copy.run();
}

std::vector<MemoTrash::Entry> MemoTrash::entries()
{
    std::vector<Entry> result;
    if (!tableExists())
        return result;
    // The subquery gives one row per entry, whether no group or several hold its number.
    Statement select(m_connection.database(),
                     QStringLiteral("SELECT t.rowid, t.\"日期\", t.\"标题\", t.\"分组\", t.\"删除时间\", "
                                    "(SELECT g.\"分组\" FROM \"分组\" g WHERE g.\"fz\" = t.\"分组\" LIMIT 1) "
                                    "FROM \"回收站\" t ORDER BY t.rowid DESC"));
    while (select.step()) {
        Entry entry;
        entry.id = select.columnInt(0);
        entry.date = select.columnValue(1);
        entry.title = select.columnValue(2);
        entry.group = select.columnValue(3);
        entry.deletedAt = QDateTime::fromString(select.columnText(4), Qt::ISODate);
        entry.groupName = select.columnText(5);
        result.push_back(std::move(entry));
    }
    return result;
}

std::optional<qint64> MemoTrash::newest()
{
    if (!tableExists())
        return std::nullopt;
    Statement select(m_connection.database(), QStringLiteral("SELECT max(rowid) FROM \"回收站\""));
    // max() over an empty table still returns a row, holding NULL, so both checks are needed.
    if (!select.step() || select.isNull(0))
        return std::nullopt;
    return select.columnInt(0);
}

std::vector<qint64> MemoTrash::restore(const std::vector<qint64>& ids, std::optional<qint64> fallbackGroup,
                                       const Progress& progress)
{
    std::vector<qint64> memos;
    if (!tableExists())
        return memos;
    Database& db = m_connection.database();
    // The group is kept when a group still has its number (or there is nowhere else to go).
    Statement insert(
        db, QStringLiteral("INSERT OR ABORT INTO \"Quorrin\" (\"日期\", \"标题\", \"内容\", \"分组\") "
                           "SELECT \"日期\", \"标题\", \"内容\", "
                           "CASE WHEN ?2 IS NULL OR EXISTS (SELECT 1 FROM \"分组\" g "
                           "WHERE g.\"fz\" = t.\"分组\") THEN t.\"分组\" ELSE ?2 END "
                           "FROM \"回收站\" t WHERE t.rowid = ?1"));
    Statement drop(db, QStringLiteral("DELETE FROM \"回收站\" WHERE rowid = ?"));
    const bool done = eachInTransaction(db, ids, progress, [&](qint64 id) {
        insert.reset();
        insert.bindInt(1, id);
        // With fallback 5, an entry of group 3 stays in 3 while that group exists and otherwise
        // goes to 5, as does an entry whose group is NULL. A NULL fallback keeps the stored
        // number.
        if (fallbackGroup)
            insert.bindInt(2, *fallbackGroup);
        else
            insert.bindNull(2);
        insert.run();
        // Nothing was inserted because the entry is gone, which also covers an id given twice.
        if (db.changes() == 0)
            return;
        // Read before the keeper runs, because an insert of its own would change this value.
        const qint64 memo = db.lastInsertRowId();
        memos.push_back(memo);
        if (m_keeper) {
            // Back with its identity, as a new version of it.
            m_keeper->inserted(db, memo);
            carryIdentity(db, id, memo);
        }
        drop.reset();
        drop.bindInt(1, id);
        drop.run();
    });
    // The rowids collected so far belong to inserts that were never committed.
    if (!done)
        memos.clear();
    return memos;
}

bool MemoTrash::remove(const std::vector<qint64>& ids, const Progress& progress)
{
    if (!tableExists())
        return true;
    Database& db = m_connection.database();
    Statement drop(db, QStringLiteral("DELETE FROM \"回收站\" WHERE rowid = ?"));
    return eachInTransaction(db, ids, progress, [&](qint64 id) {
        drop.reset();
        drop.bindInt(1, id);
        drop.run();
    });
}

int MemoTrash::purge(const QDateTime& now)
{
    if (!tableExists())
        return 0;
    Database& db = m_connection.database();
    // The stamps are ISO text of one length, so comparing texts compares times.
    Statement drop(db, QStringLiteral("DELETE FROM \"回收站\" WHERE \"删除时间\" < ?"));
    // An entry exactly keepDays old stays: at 2024-03-31T12:00:00 the limit is
    // 2024-03-01T12:00:00, and a stamp equal to it is not below it.
    drop.bindText(1, timeText(now.addDays(-keepDays)));
    drop.run();
    return db.changes();
}
