#include "MemoHistory.h"

#include "Database.h"
#include "MemoIdentity.h"
#include "MemoVersions.h"
#include "Schema.h"
#include "Statement.h"

#include <QStringList>

MemoHistory::MemoHistory(QString computer)
    : m_computer(std::move(computer))
{
}

bool MemoHistory::versioned(const QString& field)
{
    return field == Schema::memoDate || field == Schema::memoTitle || field == Schema::memoContent ||
           field == Schema::memoGroup;
}

void MemoHistory::ready(Database& db)
{
    // Cheap after the first time on a connection: only the columns are looked at again, as a
    // compaction or a restore may have put another file under the connection's name since.
    if (m_ready == &db && MemoIdentity::present(db))
        return;
    MemoIdentity::ensureColumns(db);
    m_ready = &db;
}

void MemoHistory::inserted(Database& db, qint64 rowid)
{
    // The first write of a file from elsewhere may have just given the new row a derived identity,
    // which a copy adding a row of the same values would share: a new memo's is random.
    ready(db);
    MemoVersions::stampNew(db, rowid, now(), m_computer, true);
}

void MemoHistory::changing(Database& db, qint64 rowid, const std::vector<QString>& names,
                           const std::vector<FieldValue>& values)
{
    QStringList compared;
    std::vector<FieldValue> wanted;
    for (size_t i = 0; i < names.size(); ++i)
        if (versioned(names[i])) {
            compared << names[i];
            wanted.push_back(values[i]);
        }
    if (compared.isEmpty())
        return;
    ready(db);
    // Only a real change makes a version: a post of the stored value keeps the memo as it is.
    QStringList columns;
    for (const QString& name : compared)
        columns << QLatin1Char('"') + name + QLatin1Char('"');
    Statement stored(db, QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) +
                             QStringLiteral(" FROM \"Quorrin\" WHERE rowid = ?1"));
    stored.bindInt(1, rowid);
    if (!stored.step())
        return;
    bool differs = false;
    for (int i = 0; i < compared.size() && !differs; ++i)
        differs = !(stored.columnValue(i) == wanted[size_t(i)]);
    if (!differs)
        return;
    MemoIdentity::identify(db, rowid);
    MemoVersions::keepCurrent(db, rowid);
    MemoVersions::stampNew(db, rowid, now(), m_computer);
}

void MemoHistory::exchanged(Database& db, qint64 first, qint64 second)
{
    ready(db);
    MemoIdentity::swapKept(db, Schema::memoTable, MemoIdentity::columns(), first, second);
}

void MemoHistory::removing(Database& db, qint64 rowid)
{
    ready(db);
    MemoIdentity::identify(db, rowid);
    Statement identity(db, QStringLiteral("SELECT \"身份\" FROM \"Quorrin\" WHERE rowid = ?1"));
    identity.bindInt(1, rowid);
    if (!identity.step() || identity.isNull(0))
        return;
    MemoVersions::keepCurrent(db, rowid);
    MemoVersions::markDeleted(db, identity.columnText(0), now(), m_computer);
}
