/*
 * Reads, inserts, updates and deletes the rows of one table by rowid, with SQL built from the
 * field list, names quoted and values bound. Callers name fields by their position in m_fields.
 * Where a write takes a list of fields, values is indexed by that same position, not by the place
 * in the list. When m_keeper is set, it is told of each change on the same database and before the
 * commit, so the row and the keeper's record of it stand or fall together.
 */
#include "RowWriter.h"

#include "Connection.h"
#include "DataError.h"
#include "Database.h"
#include "RowKeeper.h"
#include "SqlName.h"
#include "Statement.h"
#include "Transaction.h"

#include <QStringList>
#include <numeric>
#include <optional>
#include <sqlcipher/sqlite3.h>

namespace {

// A transaction of the write's own when none is open and a keeper writes beside it, so that the
// row and what is kept of it commit together.
class KeptWrite {
public:
    KeptWrite(Database& db, RowKeeper* keeper)
    {
        // Autocommit is on only while no transaction is open. Inside an open one, the commit is
        // left to whoever began it; without a keeper, the single statement commits by itself.
        if (keeper && sqlite3_get_autocommit(db.handle()))
            m_transaction.emplace(db);
    }
    void commit()
    {
        if (m_transaction)
            m_transaction->commit();
    }

private:
    std::optional<Transaction> m_transaction;
};

} // namespace

RowWriter::RowWriter(const QString& viewName, const Connection& connection, const QString& table,
                     const std::vector<FieldDef>& fields)
    : m_viewName(viewName)
    , m_connection(connection)
    , m_table(table)
    , m_fields(fields)
{
}

// The rowid is column 0, so field i is read from column i + 1. At least one field is needed: the
// comma after rowid would otherwise leave invalid SQL.
QString RowWriter::selectSql() const
{
    QStringList columns;
    for (const FieldDef& f : m_fields)
        columns << SqlName::quoted(f.name);
    return QStringLiteral("SELECT rowid, ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
           SqlName::quoted(m_table);
}

void RowWriter::checkColumns(Database& db) const
{
    // SQLite reads a double-quoted name that matches no column as a text literal, so a missing
    // field would read as its own name; the table's columns are checked before the first read.
    Statement info(db, QStringLiteral("PRAGMA table_info(") + SqlName::quoted(m_table) + QStringLiteral(")"));
    QStringList columns;
    while (info.step())
        columns << info.columnText(1);
    // Told as the engine tells a statement on a missing table or column, with its code.
    if (columns.isEmpty())
        throw DataError(QStringLiteral("no such table: ") + m_table, SQLITE_ERROR, db.path());
    for (const FieldDef& f : m_fields)
        if (!columns.contains(f.name, Qt::CaseInsensitive))
            throw DataError(QStringLiteral("no such column: ") + f.name, SQLITE_ERROR, db.path());
}

// Keeps the order of fields, so that the names line up with the values handed to the keeper beside
// them.
std::vector<QString> RowWriter::namesOf(const std::vector<int>& fields) const
{
    std::vector<QString> names;
    for (const int f : fields)
        names.push_back(m_fields[size_t(f)].name);
    return names;
}

// One value per field, in the order of m_fields, or an empty vector when no row has this rowid.
std::vector<FieldValue> RowWriter::readRow(qint64 rowid) const
{
    Statement select(m_connection.database(), selectSql() + QStringLiteral(" WHERE rowid = ?1"));
    select.bindInt(1, rowid);
    std::vector<FieldValue> values;
    if (select.step())
        for (int i = 0; i < int(m_fields.size()); ++i)
            values.push_back(select.columnValue(i + 1));
    return values;
}

qint64 RowWriter::insert(const std::vector<int>& fields, const std::vector<FieldValue>& values) const
{
    Database& db = m_connection.database();
    KeptWrite kept(db, m_keeper.get());
    // OR ABORT, here and in every update: a conflict clause stored with the table (ON CONFLICT
    // REPLACE deleting another row, IGNORE dropping this write unsaid) is overridden, and a
    // constraint can only refuse the write.
    QString sql = QStringLiteral("INSERT OR ABORT INTO ") + SqlName::quoted(m_table);
    // SQL does not allow an empty column list, so a row with no given fields takes the table's
    // defaults.
    if (fields.empty()) {
        sql += QStringLiteral(" DEFAULT VALUES");
    } else {
        QStringList names;
        QStringList marks;
        for (const int f : fields) {
            names << SqlName::quoted(m_fields[size_t(f)].name);
            marks << QStringLiteral("?");
        }
        sql += QStringLiteral(" (") + names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
               marks.join(QStringLiteral(", ")) + QStringLiteral(")");
    }
    Statement insertRow(db, sql);
    // Parameters follow the order of fields, while values is looked up by field number: for fields
    // {2, 0}, parameter 1 gets values[2] and parameter 2 gets values[0].
    int i = 1;
    for (const int f : fields)
        insertRow.bindValue(i++, values[size_t(f)]);
    insertRow.run();
    // Taken before the keeper is told: an insert of the keeper's own on this connection would
    // replace the last rowid.
    const qint64 rowid = db.lastInsertRowId();
    if (m_keeper)
        m_keeper->inserted(db, rowid);
    kept.commit();
    return rowid;
}

void RowWriter::update(qint64 rowid, const std::vector<int>& fields,
                       const std::vector<FieldValue>& values) const
{
    write(rowid, fields, values, true);
}

// Needs at least one field, as SET cannot be empty. updateBoth() passes tellKeeper as false
// because it reports its two writes as one exchange.
void RowWriter::write(qint64 rowid, const std::vector<int>& fields, const std::vector<FieldValue>& values,
                      bool tellKeeper) const
{
    Database& db = m_connection.database();
    KeptWrite kept(db, m_keeper.get());
    // Told before the UPDATE runs, while the row still holds its old values.
    if (m_keeper && tellKeeper) {
        std::vector<FieldValue> changed;
        for (const int f : fields)
            changed.push_back(values[size_t(f)]);
        m_keeper->changing(db, rowid, namesOf(fields), changed);
    }
    QStringList assignments;
    for (const int f : fields)
        assignments << SqlName::quoted(m_fields[size_t(f)].name) + QStringLiteral(" = ?");
    Statement update(db, QStringLiteral("UPDATE OR ABORT ") + SqlName::quoted(m_table) +
                             QStringLiteral(" SET ") + assignments.join(QStringLiteral(", ")) +
                             QStringLiteral(" WHERE rowid = ?"));
    int i = 1;
    for (const int f : fields)
        update.bindValue(i++, values[size_t(f)]);
    // The loop leaves i one past the last assignment: with two fields, the values take 1 and 2 and
    // the rowid 3.
    update.bindInt(i, rowid);
    update.run();
    // SQLite counts a matched row even when its new values equal the old, so zero means that no
    // row has this rowid. The throw passes over the commit.
    if (db.changes() == 0)
        throw DataError(m_viewName +
                        QStringLiteral(": Row cannot be located for updating. Some values may have been "
                                       "changed since it was last read"));
    kept.commit();
}

// Writes both rows in full within one transaction, so that a failure in the second also keeps the
// first from being committed.
void RowWriter::updateBoth(qint64 first, const std::vector<FieldValue>& firstValues, qint64 second,
                           const std::vector<FieldValue>& secondValues) const
{
    Transaction transaction(m_connection.database());
    std::vector<int> every(m_fields.size());
    std::iota(every.begin(), every.end(), 0);
    write(first, every, firstValues, false);
    write(second, every, secondValues, false);
    if (m_keeper)
        m_keeper->exchanged(m_connection.database(), first, second);
    transaction.commit();
}

// Gives rowids[i] the value values[i], so values must be at least as long as rowids. One prepared
// statement serves every row, and one transaction holds them all.
void RowWriter::updateField(int field, const std::vector<qint64>& rowids,
                            const std::vector<FieldValue>& values) const
{
    Database& db = m_connection.database();
    Transaction transaction(db);
    Statement update(db, QStringLiteral("UPDATE OR ABORT ") + SqlName::quoted(m_table) +
                             QStringLiteral(" SET ") + SqlName::quoted(m_fields[size_t(field)].name) +
                             QStringLiteral(" = ?1 WHERE rowid = ?2"));
    const std::vector<QString> names = namesOf({field});
    for (size_t i = 0; i < rowids.size(); ++i) {
        if (m_keeper)
            m_keeper->changing(db, rowids[i], names, {values[i]});
        // SQLite refuses new bindings on a statement that has been stepped and not reset.
        update.reset();
        update.bindValue(1, values[i]);
        update.bindInt(2, rowids[i]);
        update.run();
    }
    transaction.commit();
}

// Both keepers are called before the DELETE, while the row can still be read, and inside its
// transaction; an exception from either leaves the DELETE unrun.
void RowWriter::remove(qint64 rowid, const std::function<void(Database& db, qint64 rowid)>& keeper) const
{
    Database& db = m_connection.database();
    Transaction transaction(db);
    if (m_keeper)
        m_keeper->removing(db, rowid);
    if (keeper)
        keeper(db, rowid);
    Statement remove(db, QStringLiteral("DELETE FROM ") + SqlName::quoted(m_table) +
                             QStringLiteral(" WHERE rowid = ?"));
    remove.bindInt(1, rowid);
    remove.run();
    transaction.commit();
}
