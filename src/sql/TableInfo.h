#pragma once

#include <QString>
#include <QStringList>

class Database;

// What a database's schema says of one of its tables: whether it is there, and its columns (as
// SQLite compares names, case aside).
class TableInfo {
public:
    static bool exists(Database& db, const QString& table);
    // In the table's order; none when there is no such table.
    static QStringList columns(Database& db, const QString& table);
    static bool hasColumn(Database& db, const QString& table, const QString& column);
};
