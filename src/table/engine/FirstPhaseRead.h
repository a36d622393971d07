#pragma once

#include "FieldDef.h"

#include <QString>
#include <QStringList>
#include <vector>

class Connection;
class Database;
class RowStore;

// The first phase of opening a view: every row's fields but the deferred ones, in rowid order,
// those left empty for the second phase (ContentReading). With deferred fields, the others come
// from an index that holds them all when the file has one, and for a large table from two
// connections at once, each on a processor of its own; without, from the table itself.
class FirstPhaseRead {
public:
    // twoConnectionsFrom: the fewest rows worth a second connection.
    FirstPhaseRead(const Connection& connection, const QString& table, const std::vector<FieldDef>& fields,
                   int twoConnectionsFrom);

    // Appends every row of the table to rows, read over db (the view's own connection). rows must
    // have been reset to the fields' count.
    void read(Database& db, RowStore& rows) const;

private:
    // The name of an index holding every one of columns, or empty.
    QString coveringIndex(Database& db, const QStringList& columns) const;

    const Connection& m_connection;
    const QString& m_table;
    const std::vector<FieldDef>& m_fields;
    int m_twoConnectionsFrom;
};
