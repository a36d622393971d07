/*
 * Reads a data file back through a connection of its own, so that tests can compare what is stored
 * with what they expect or with what a view shows. The readers share that one connection and run
 * their queries anew on every call, keeping no rows between calls. contents() joins the integrity
 * verdict with the rows tableRows() gives for the four tables, while viewMismatch() opens a second
 * view on the connection and compares cell by cell.
 */
#include "FileCheck.h"

#include "DataError.h"
#include "DataFile.h"
#include "Database.h"
#include "FieldValue.h"
#include "MemoIdentity.h"
#include "SqlName.h"
#include "Statement.h"
#include "TableView.h"

namespace {

// NULL becomes an invalid QVariant, which keeps it apart from an empty text when rows are
// compared.
QVariant toVariant(const FieldValue& v)
{
    if (v.isNull())
        return {};
    if (v.isInt())
        return v.toInt();
    if (v.isDouble())
        return v.toDouble();
    return v.toString();
}

} // namespace

FileCheck::FileCheck(const QString& path, const FileKey& key)
{
    m_connection.open(path, key);
}

// Only a wrong-key error leads to the second try; any other is thrown on to the caller. locked is
// set before that try, so it reads true even when the password fails too.
FileCheck FileCheck::withEither(const QString& path, const QString& password, bool* locked)
{
    if (locked)
        *locked = false;
    try {
        return FileCheck(path);
    } catch (const DataError& error) {
        if (!FileKey::isWrongKey(error))
            throw;
    }
    if (locked)
        *locked = true;
    return FileCheck(path, FileKey::forPassword(password));
}

FileContents FileCheck::contents() const
{
    Database& db = m_connection.database();
    FileContents contents;
    {
        // A sound file gives the single row "ok", a damaged one a row for each problem found,
        // joined here by line breaks.
        Statement check(db, QStringLiteral("PRAGMA integrity_check"));
        QStringList verdict;
        while (check.step())
            verdict << check.columnText(0);
        contents.integrity = verdict.join(QLatin1Char('\n'));
    }
    for (const QString& table :
         {DataFile::accountTable, DataFile::settingsTable, DataFile::memoTable, DataFile::groupTable})
        contents.tables[table] =
            tableRows(table, MemoIdentity::columns() + QStringList{MemoIdentity::changedOnBoth});
    return contents;
}

QList<QVariantList> FileCheck::tableRows(const QString& table, const QStringList& leftOut) const
{
    Database& db = m_connection.database();
    Statement exists(db, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"));
    exists.bindText(1, table);
    QList<QVariantList> rows;
    if (!exists.step())
        return rows;
    QStringList columns;
    {
        Statement info(db, QStringLiteral("PRAGMA table_info(%1)").arg(SqlName::quoted(table)));
        while (info.step())
            if (!leftOut.contains(info.columnText(1)))
                columns << SqlName::quoted(info.columnText(1));
    }
    // The rowid comes first, so the columns start at index 1 of each row: for columns a, b and c
    // with b left out, a row is rowid, a, c.
    Statement select(db, QStringLiteral("SELECT rowid, %1 FROM %2 ORDER BY rowid")
                             .arg(columns.join(QStringLiteral(", ")), SqlName::quoted(table)));
    while (select.step()) {
        QVariantList row;
        for (int i = 0; i < select.columnCount(); ++i)
            row << toVariant(select.columnValue(i));
        rows << row;
    }
    return rows;
}

QList<QVariantList> FileCheck::identityRows(const QString& table) const
{
    Database& db = m_connection.database();
    QList<QVariantList> rows;
    // This must come before the SELECT: SQLite can read a double-quoted name that matches no
    // column as a plain string, and would then return the names as values.
    if (!MemoIdentity::hasColumns(db, table))
        return rows;
    Statement select(
        db, QStringLiteral("SELECT \"身份\", \"版本\" FROM %1 ORDER BY rowid").arg(SqlName::quoted(table)));
    while (select.step())
        rows << QVariantList{toVariant(select.columnValue(0)), toVariant(select.columnValue(1))};
    return rows;
}

QString FileCheck::viewMismatch(const TableView& view)
{
    TableView fresh(view.name(), m_connection, view.table(), view.fields());
    fresh.setFilter(view.filter());
    fresh.setSort(view.sort());
    fresh.open();
    // Equal counts come first, so that each row index below is valid in both views.
    if (fresh.recordCount() != view.recordCount())
        return QStringLiteral("%1: %2 rows shown, %3 in the file")
            .arg(view.name())
            .arg(view.recordCount())
            .arg(fresh.recordCount());
    for (int row = 0; row < view.recordCount(); ++row) {
        if (view.state() == TableView::State::Edit && row == view.currentRow())
            continue;
        // The field's name and both values go in through one arg() call, so a memo text that
        // itself contains %5 is not filled in. Rows are numbered from 0.
        for (int field = 0; field < int(view.fields().size()); ++field)
            if (!(view.valueAt(row, field) == fresh.valueAt(row, field)))
                return QStringLiteral("%1: row %2, field %3 shows '%4', the file holds '%5'")
                    .arg(view.name())
                    .arg(row)
                    .arg(view.fields()[size_t(field)].name, view.valueAt(row, field).toString(),
                         fresh.valueAt(row, field).toString());
    }
    return {};
}
