#include "DraftStore.h"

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

bool DraftStore::tableExists()
{
    return TableInfo::exists(m_db, Schema::draftTable);
}

void DraftStore::save(const Draft& draft)
{
    Database& db = m_db;
    Transaction transaction(db);
    db.exec(
        "CREATE TABLE IF NOT EXISTS \"草稿\" (\"memo\" INTEGER, \"日期\" TEXT, \"标题\" TEXT, \"内容\" TEXT, "
        "\"分组\" INTEGER)");
    db.exec("DELETE FROM \"草稿\"");
    Statement insert(db, QStringLiteral("INSERT OR ABORT INTO \"草稿\" VALUES (?, ?, ?, ?, ?)"));
    insert.bindInt(1, draft.memo);
    insert.bindValue(2, draft.date);
    insert.bindValue(3, draft.title);
    insert.bindValue(4, draft.content);
    insert.bindValue(5, draft.group);
    insert.run();
    transaction.commit();
}

void DraftStore::clear()
{
    if (!tableExists())
        return;
    Database& db = m_db;
    Statement any(db, QStringLiteral("SELECT 1 FROM \"草稿\""));
    if (any.step())
        db.exec("DELETE FROM \"草稿\"");
}

std::optional<DraftStore::Draft> DraftStore::load()
{
    if (!tableExists())
        return std::nullopt;
    Statement select(
        m_db,
        QStringLiteral("SELECT \"memo\", \"日期\", \"标题\", \"内容\", \"分组\" FROM \"草稿\" LIMIT 1"));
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
