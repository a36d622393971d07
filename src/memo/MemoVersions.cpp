/*
 * Keeps memo history as rows of the table "版本", using plain SQL statements that open no
 * transaction of their own. A change to a memo needs keepCurrent first, while the row still has
 * its old content and ids, and stampNew after it; the other way round the copy would carry the new
 * version id. A deletion adds a row with ids but no field values. Reading and pruning both accept
 * a file that has no versions table yet.
 */
#include "MemoVersions.h"

#include "Database.h"
#include "MemoIdentity.h"
#include "Schema.h"
#include "Statement.h"
#include "TableInfo.h"

#include <QSet>

void MemoVersions::keepCurrent(Database& db, qint64 rowid)
{
    // The engine copies the row itself, so the values keep their stored types. When no row
    // matches, nothing is inserted and no error arises. OR ABORT makes a conflict undo this
    // statement alone and leaves the caller's transaction open.
    Statement keep(
        db, QStringLiteral("INSERT OR ABORT INTO \"版本\" (\"身份\", \"版本\", \"改于\", \"电脑\", \"日期\", "
                           "\"标题\", \"内容\", \"分组\", \"删除\") "
                           "SELECT \"身份\", \"版本\", \"改于\", \"电脑\", \"日期\", \"标题\", \"内容\", "
                           "\"分组\", 0 FROM \"Quorrin\" WHERE rowid = ?1 AND \"身份\" IS NOT NULL"));
    keep.bindInt(1, rowid);
    keep.run();
}

void MemoVersions::stampNew(Database& db, qint64 rowid, const QDateTime& now, const QString& computer,
                            bool newMemo)
{
    // coalesce keeps an identity the row already has and fills in a missing one. A new memo takes
    // ?1 regardless, so a row that was inserted with another memo's identity does not share that
    // memo's history. Both forms use the same numbered parameters, so the binds below fit either.
    Statement stamp(db, QStringLiteral("UPDATE OR ABORT \"Quorrin\" SET \"身份\" = %1, "
                                       "\"版本\" = ?2, \"改于\" = ?3, \"电脑\" = ?4 WHERE rowid = ?5")
                            .arg(newMemo ? QStringLiteral("?1") : QStringLiteral("coalesce(\"身份\", ?1)")));
    stamp.bindText(1, MemoIdentity::newId());
    stamp.bindText(2, MemoIdentity::newId());
    stamp.bindText(3, MemoIdentity::timeText(now));
    stamp.bindText(4, computer);
    stamp.bindInt(5, rowid);
    stamp.run();
}

void MemoVersions::markDeleted(Database& db, const QString& identity, const QDateTime& now,
                               const QString& computer)
{
    // The mark gets a version id of its own, which MergeCopy::head later returns for a memo that
    // is gone.
    Statement mark(
        db, QStringLiteral("INSERT OR ABORT INTO \"版本\" (\"身份\", \"版本\", \"改于\", \"电脑\", \"删除\") "
                           "VALUES (?1, ?2, ?3, ?4, 1)"));
    mark.bindText(1, identity);
    mark.bindText(2, MemoIdentity::newId());
    mark.bindText(3, MemoIdentity::timeText(now));
    mark.bindText(4, computer);
    mark.run();
}

std::vector<MemoVersions::Version> MemoVersions::of(Database& db, const QString& identity)
{
    std::vector<Version> versions;
    if (!exist(db))
        return versions;
    // ISO times in UTC sort as text; NULL sorts first ascending, so last here.
    Statement select(
        db, QStringLiteral("SELECT \"版本\", \"改于\", \"电脑\", \"日期\", \"标题\", \"内容\", \"分组\", "
                           "\"删除\" FROM \"版本\" WHERE \"身份\" = ?1 "
                           "ORDER BY \"改于\" IS NULL, \"改于\" DESC, rowid DESC"));
    select.bindText(1, identity);
    while (select.step()) {
        Version v;
        v.identity = identity;
        v.id = select.columnText(0);
        v.madeAt = MemoIdentity::timeOf(select.columnText(1));
        v.computer = select.columnText(2);
        v.date = select.columnValue(3);
        v.title = select.columnValue(4);
        v.content = select.columnValue(5);
        v.group = select.columnValue(6);
        v.deletion = select.columnInt(7) != 0;
        versions.push_back(std::move(v));
    }
    return versions;
}

int MemoVersions::prune(Database& db, const QDateTime& now)
{
    if (!exist(db))
        return 0;
    // With now at noon on 31 December 2024, recent is noon on 1 December and oldest is noon on 1
    // January 2024. Both comparisons are strict, so a version made exactly at a limit stays on the
    // younger side of it.
    const QString recent = MemoIdentity::timeText(now.addDays(-recentDays));
    const QString oldest = MemoIdentity::timeText(now.addDays(-keptDays));
    // Older than a year, or of unknown time: gone.
    Statement old(db, QStringLiteral("DELETE FROM \"版本\" WHERE \"改于\" IS NULL OR \"改于\" < ?1"));
    old.bindText(1, oldest);
    old.run();
    int removed = db.changes();
    // Between a year and 30 days: the newest of each memo's day stays (the day in local time).
    Statement middle(
        db, QStringLiteral("SELECT rowid, \"身份\", \"改于\", \"删除\" FROM \"版本\" WHERE \"改于\" < ?1 "
                           "ORDER BY \"身份\", \"改于\" DESC, rowid DESC"));
    middle.bindText(1, recent);
    // Rows are collected first and deleted after the loop, so the select never walks a table that
    // is changing under it.
    std::vector<qint64> dropped;
    QSet<QString> seen;
    while (middle.step()) {
        const QDateTime made = MemoIdentity::timeOf(middle.columnText(2));
        // A deletion mark is a day of its own, so the newest version of that day stays beside it.
        const QString day = middle.columnText(1) + QLatin1Char('/') +
                            made.toLocalTime().date().toString(Qt::ISODate) +
                            (middle.columnInt(3) != 0 ? QStringLiteral("/mark") : QString());
        // Rows come newest first within an identity, so the first one met for a day is the one to
        // keep. Of versions made at 15:00 and 09:00 on one local day, 15:00 enters seen and 09:00
        // is dropped; a mark from 16:00 has its own key and stays too.
        if (seen.contains(day))
            dropped.push_back(middle.columnInt(0));
        else
            seen.insert(day);
    }
    Statement drop(db, QStringLiteral("DELETE FROM \"版本\" WHERE rowid = ?1"));
    for (const qint64 rowid : dropped) {
        drop.reset();
        drop.bindInt(1, rowid);
        drop.run();
        ++removed;
    }
    return removed;
}

bool MemoVersions::exist(Database& db)
{
    return TableInfo::exists(db, Schema::versionsTable);
}
