/*
 * Replaces, drops and reads back one pending memo change in the table "草稿" of the open database.
 * save() makes the table, or adds the column an older one lacks, before it swaps the row; clear()
 * and load() create nothing and take a missing table for no draft. The rows that count are picked
 * by kOwn, with this computer's id bound as parameter 1.
 */
#include "DraftStore.h"

#include "ComputerId.h"
#include "Connection.h"
#include "Database.h"
#include "Schema.h"
#include "Statement.h"
#include "TableInfo.h"
#include "Transaction.h"

DraftStore::DraftStore(Connection& connection)
    : DraftStore(connection.database())
{
}

DraftStore::DraftStore(Database& db)
    : m_db(db)
{
}

namespace {

// A file synced between computers holds one draft per computer, each its own: a draft of this
// computer's, or one from before drafts were told apart (which only one computer can have made).
const QString kOwn = QStringLiteral("(\"电脑\" = ?1 OR \"电脑\" IS NULL)");

} // namespace

bool DraftStore::tableExists()
{
    return TableInfo::exists(m_db, Schema::draftTable);
}

bool DraftStore::hasComputer()
{
    return TableInfo::hasColumn(m_db, Schema::draftTable, QStringLiteral("电脑"));
}

void DraftStore::save(const Draft& draft)
{
    Database& db = m_db;
    Transaction transaction(db);
    db.exec(
        "CREATE TABLE IF NOT EXISTS \"草稿\" (\"memo\" INTEGER, \"日期\" TEXT, \"标题\" TEXT, \"内容\" TEXT, "
        "\"分组\" INTEGER, \"电脑\" TEXT)");
    // CREATE TABLE IF NOT EXISTS leaves an older table as it is. Its rows get NULL in the added
    // column, so the DELETE below takes them as this computer's own.
    if (!hasComputer())
        db.exec("ALTER TABLE \"草稿\" ADD COLUMN \"电脑\" TEXT");
    Statement drop(db, QStringLiteral("DELETE FROM \"草稿\" WHERE ") + kOwn);
    drop.bindText(1, ComputerId::get());
    drop.run();
    Statement insert(db,
                     QStringLiteral("INSERT OR ABORT INTO \"草稿\" (\"memo\", \"日期\", \"标题\", \"内容\", "
                                    "\"分组\", \"电脑\") VALUES (?, ?, ?, ?, ?, ?)"));
    insert.bindInt(1, draft.memo);
    insert.bindValue(2, draft.date);
    insert.bindValue(3, draft.title);
    insert.bindValue(4, draft.content);
    insert.bindValue(5, draft.group);
    insert.bindText(6, ComputerId::get());
    insert.run();
    transaction.commit();
}

void DraftStore::clear()
{
    if (!tableExists())
        return;
    // Without the column no row can be told to be another computer's, so the condition is dropped,
    // and with it the binding of ?1, and the whole table counts.
    const QString own = hasComputer() ? QStringLiteral(" WHERE ") + kOwn : QString();
    Statement any(m_db, QStringLiteral("SELECT 1 FROM \"草稿\"") + own);
    if (!own.isEmpty())
        any.bindText(1, ComputerId::get());
    // Looking first keeps a clear with no draft from starting a write to the file.
    if (!any.step())
        return;
    Statement drop(m_db, QStringLiteral("DELETE FROM \"草稿\"") + own);
    if (!own.isEmpty())
        drop.bindText(1, ComputerId::get());
    drop.run();
}

std::optional<DraftStore::Draft> DraftStore::load()
{
    if (!tableExists())
        return std::nullopt;
    const QString own = hasComputer() ? QStringLiteral(" WHERE ") + kOwn : QString();
    Statement select(m_db,
                     QStringLiteral("SELECT \"memo\", \"日期\", \"标题\", \"内容\", \"分组\" FROM \"草稿\"") +
                         own + QStringLiteral(" LIMIT 1"));
    if (!own.isEmpty())
        select.bindText(1, ComputerId::get());
    // A table with no row for this computer gives nothing, even when another computer's draft is
    // there.
    if (!select.step())
        return std::nullopt;
    Draft draft;
    draft.memo = select.columnValue(0).toInt();
    draft.date = select.columnValue(1);
    draft.title = select.columnValue(2);
    draft.content = select.columnValue(3);
    draft.group = select.columnValue(4);
    return draft;
}
