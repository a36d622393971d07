/*
 * Answers questions about a table by querying SQLite's schema afresh on each call, caching
 * nothing.
 */
#include "TableInfo.h"

#include "Database.h"
#include "SqlName.h"
#include "Statement.h"

bool TableInfo::exists(Database& db, const QString& table)
{
    Statement find(db, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1"));
    find.bindText(1, table);
    return find.step();
}

QStringList TableInfo::columns(Database& db, const QString& table)
{
    Statement info(db, QStringLiteral("PRAGMA table_info(") + SqlName::quoted(table) + QStringLiteral(")"));
    QStringList names;
    while (info.step())
        names << info.columnText(1);
    return names;
}

bool TableInfo::hasColumn(Database& db, const QString& table, const QString& column)
{
    // A missing table yields an empty list, hence false rather than an error.
    return columns(db, table).contains(column, Qt::CaseInsensitive);
}
