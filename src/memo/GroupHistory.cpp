#include "GroupHistory.h"

#include "Database.h"
#include "MemoIdentity.h"
#include "Schema.h"
#include "Statement.h"
#include "TableInfo.h"

void GroupHistory::ready(Database& db)
{
    // As the memos' history: the columns are looked at again, as a compaction or a restore may
    // have put another file under the connection's name since.
    if (m_ready == &db && TableInfo::hasColumn(db, Schema::groupTable, MemoIdentity::identity) &&
        TableInfo::hasColumn(db, Schema::groupTable, MemoIdentity::madeAt))
        return;
    MemoIdentity::ensureGroups(db);
    m_ready = &db;
}

void GroupHistory::inserted(Database& db, qint64 rowid)
{
    // The first write of a file from elsewhere may have just derived an identity for the new row,
    // which a copy adding a group of the same number and name would share: a new group's is random.
    ready(db);
    Statement stamp(
        db, QStringLiteral("UPDATE OR ABORT \"分组\" SET \"身份\" = ?1, \"改于\" = ?2 WHERE rowid = ?3"));
    stamp.bindText(1, MemoIdentity::newId());
    stamp.bindText(2, MemoIdentity::timeText(now()));
    stamp.bindInt(3, rowid);
    stamp.run();
}

void GroupHistory::changing(Database& db, qint64 rowid, const std::vector<QString>& names,
                            const std::vector<FieldValue>& values)
{
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i] != Schema::groupName)
            continue;
        Statement stored(db, QStringLiteral("SELECT \"分组\" FROM \"分组\" WHERE rowid = ?1"));
        stored.bindInt(1, rowid);
        if (!stored.step() || stored.columnValue(0) == values[i])
            return;
        ready(db);
        Statement stamp(db, QStringLiteral("UPDATE OR ABORT \"分组\" SET \"改于\" = ?1 WHERE rowid = ?2"));
        stamp.bindText(1, MemoIdentity::timeText(now()));
        stamp.bindInt(2, rowid);
        stamp.run();
        return;
    }
}

void GroupHistory::exchanged(Database& db, qint64 first, qint64 second)
{
    // A group moved up or down keeps who it is and when it was named.
    ready(db);
    MemoIdentity::swapKept(db, Schema::groupTable, {MemoIdentity::identity, MemoIdentity::madeAt}, first,
                           second);
}

void GroupHistory::removing(Database&, qint64) {}
