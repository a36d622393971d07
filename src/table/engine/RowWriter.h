#pragma once

#include "FieldDef.h"
#include "FieldValue.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class Connection;
class Database;
class RowKeeper;

// The statements a view runs on its table's rows in the file: the writes of a posted row, an
// exchange, a delete and a column of new values, and the reads that check and fetch rows. Every
// value is bound, every name quoted, and every write says OR ABORT (no conflict clause stored with
// the table acts on it). A view's fields are given by their indexes.
class RowWriter {
public:
    // Errors read "<viewName>: <message>", as the view's own do.
    RowWriter(const QString& viewName, const Connection& connection, const QString& table,
              const std::vector<FieldDef>& fields);

    // Told of every write, inside its transaction (a write that has none of its own gets one).
    void setKeeper(std::shared_ptr<RowKeeper> keeper) { m_keeper = std::move(keeper); }

    // «SELECT rowid, <every field> FROM <table>», for a condition or an order to follow.
    QString selectSql() const;
    // Fails unless the table exists and has every field.
    void checkColumns(Database& db) const;
    // Every field of the row with rowid as stored; empty when the table has no such row.
    std::vector<FieldValue> readRow(qint64 rowid) const;

    // A new row holding values[f] in each of fields and the table's defaults elsewhere; returns
    // its rowid.
    qint64 insert(const std::vector<int>& fields, const std::vector<FieldValue>& values) const;
    // Writes values[f] into each of fields of the row with rowid; fails when the row is gone.
    void update(qint64 rowid, const std::vector<int>& fields, const std::vector<FieldValue>& values) const;
    // Writes every field of two rows, first first, in one transaction.
    void updateBoth(qint64 first, const std::vector<FieldValue>& firstValues, qint64 second,
                    const std::vector<FieldValue>& secondValues) const;
    // Writes values[i] into field of the row with rowids[i], for each i, in one transaction; a
    // row the file no longer holds is passed over.
    void updateField(int field, const std::vector<qint64>& rowids,
                     const std::vector<FieldValue>& values) const;
    // Deletes the row with rowid in a transaction of its own, keeper (when set) writing first
    // inside it.
    void remove(qint64 rowid, const std::function<void(Database& db, qint64 rowid)>& keeper) const;

private:
    // update's write; the keeper is told of the change when tellKeeper.
    void write(qint64 rowid, const std::vector<int>& fields, const std::vector<FieldValue>& values,
               bool tellKeeper) const;
    // The names of fields, for the keeper.
    std::vector<QString> namesOf(const std::vector<int>& fields) const;

    QString m_viewName;
    const Connection& m_connection;
    const QString& m_table;
    const std::vector<FieldDef>& m_fields;
    std::shared_ptr<RowKeeper> m_keeper;
};
