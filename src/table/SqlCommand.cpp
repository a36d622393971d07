/*
 * Prepares, binds, runs and counts within one call; the statement object ends with it.
 */
#include "SqlCommand.h"

#include "Connection.h"
#include "Database.h"
#include "Statement.h"

SqlCommand::SqlCommand(Connection& connection)
    : m_connection(connection)
{
}

int SqlCommand::exec(const QString& sql, const std::vector<FieldValue>& params)
{
    Database& db = m_connection.database();
    Statement statement(db, sql);
    // Parameters count from 1, so params[0] fills ?1.
    for (size_t i = 0; i < params.size(); ++i)
        statement.bindValue(int(i) + 1, params[i]);
    statement.run();
    return db.changes();
}
