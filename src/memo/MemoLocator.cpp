/*
 * Ties a memo's rowid in one copy of the data file to its identity, so that it can be found in
 * another copy where the rowid may differ. of makes the key from one copy and find looks it up in
 * the other. Both also work for a memo without stored ids, by deriving them from the rowid and the
 * fields. The two writing functions each run in a transaction of their own.
 */
#include "MemoLocator.h"

#include "Database.h"
#include "FieldValue.h"
#include "MemoIdentity.h"
#include "Schema.h"
#include "Statement.h"
#include "TableInfo.h"
#include "Transaction.h"

MemoLocator::Key MemoLocator::of(Database& db, qint64 rowid)
{
    // A file may lack the identity columns, and a statement naming them could not be prepared
    // there. Both queries start with the same four columns, so the code below reads 0 to 3 either
    // way.
    const bool identified = MemoIdentity::hasColumns(db, Schema::memoTable);
    Statement read(
        db, identified ? QStringLiteral("SELECT \"日期\", \"标题\", \"内容\", \"分组\", \"身份\", \"版本\" "
                                        "FROM \"Quorrin\" WHERE rowid = ?1")
                       : QStringLiteral("SELECT \"日期\", \"标题\", \"内容\", \"分组\" FROM \"Quorrin\" "
                                        "WHERE rowid = ?1"));
    read.bindInt(1, rowid);
    if (!read.step())
        return {};
    // The columns may exist while this row's identity is still null; such a row goes on to the
    // derived ids.
    if (identified && !read.isNull(4))
        return {read.columnText(4), read.columnText(5)};
    // Not written since it came from elsewhere: the ids it will be given, which another copy that
    // has written it gave it too.
    const FieldValue date = read.columnValue(0), title = read.columnValue(1), content = read.columnValue(2),
                     group = read.columnValue(3);
    return {MemoIdentity::derivedIdentity(rowid, date, title, content, group),
            MemoIdentity::derivedVersion(rowid, date, title, content, group)};
}

qint64 MemoLocator::find(Database& db, const Key& key, qint64 hint)
{
    // Must come first: of() gives an empty identity for a missing row, which would equal an empty
    // key below and make hint look like a match.
    if (!key.known())
        return 0;
    if (MemoIdentity::hasColumns(db, Schema::memoTable)) {
        Statement find(
            db, QStringLiteral("SELECT rowid FROM \"Quorrin\" WHERE \"身份\" = ?1 ORDER BY rowid LIMIT 1"));
        find.bindText(1, key.identity);
        if (find.step())
            return find.columnInt(0);
    }
    // Reached when no stored identity matches. The row at hint counts only if its ids come out the
    // same, so another memo that has taken over the rowid gives 0.
    return hint != 0 && of(db, hint).identity == key.identity ? hint : 0;
}

void MemoLocator::markChangedOnBoth(Database& db, const QString& identity)
{
    Transaction transaction(db);
    // Before the statement is prepared, since the statement names the column this adds.
    MemoIdentity::ensureChangedOnBoth(db);
    Statement mark(db,
                   QStringLiteral("UPDATE OR ABORT \"Quorrin\" SET \"两边改过\" = 1 WHERE \"身份\" = ?1"));
    mark.bindText(1, identity);
    mark.run();
    transaction.commit();
}

void MemoLocator::takeIdentity(Database& db, qint64 rowid, const QString& identity)
{
    // Without identity columns there is nowhere to store it, and the call does nothing.
    if (!MemoIdentity::hasColumns(db, Schema::memoTable))
        return;
    Transaction transaction(db);
    Statement give(db, QStringLiteral("UPDATE OR ABORT \"Quorrin\" SET \"身份\" = ?1 WHERE rowid = ?2"));
    give.bindText(1, identity);
    give.bindInt(2, rowid);
    give.run();
    // The trash table may be missing, or have no identity column; then there is nothing to take
    // out of it.
    if (TableInfo::exists(db, Schema::trashTable) && MemoIdentity::hasColumns(db, Schema::trashTable)) {
        Statement drop(db, QStringLiteral("DELETE FROM \"回收站\" WHERE \"身份\" = ?1"));
        drop.bindText(1, identity);
        drop.run();
    }
    transaction.commit();
}
