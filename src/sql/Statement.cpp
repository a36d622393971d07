/*
 * Wraps one SQLite statement from preparing to finalizing, handing error codes from preparing,
 * binding and stepping to the database's raise. Callers bind parameters, numbered from 1, then
 * call step and read columns, numbered from 0, while it returns true. Before binding for another
 * run they call reset.
 */
#include "Statement.h"

#include "Cell.h"
#include "DataError.h"
#include "Database.h"
#include "FieldValue.h"

#include <sqlcipher/sqlite3.h>

void Statement::Finalizer::operator()(sqlite3_stmt* stmt) const
{
    sqlite3_finalize(stmt);
}

Statement::Statement(Database& db, const QString& sql)
    : m_db(db)
{
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* raw = nullptr;
    const int rc = sqlite3_prepare_v2(db.handle(), text.constData(), int(text.size()), &raw, nullptr);
    m_stmt.reset(raw);
    if (rc != SQLITE_OK)
        db.raise(rc);
}

void Statement::bindNull(int index)
{
    if (const int rc = sqlite3_bind_null(m_stmt.get(), index); rc != SQLITE_OK)
        m_db.raise(rc);
}

void Statement::bindInt(int index, qint64 value)
{
    if (const int rc = sqlite3_bind_int64(m_stmt.get(), index, value); rc != SQLITE_OK)
        m_db.raise(rc);
}

void Statement::bindDouble(int index, double value)
{
    if (const int rc = sqlite3_bind_double(m_stmt.get(), index, value); rc != SQLITE_OK)
        m_db.raise(rc);
}

void Statement::bindText(int index, const QByteArray& utf8)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the temporary that the QString overload
    // passes may be destroyed right after the call.
    const int rc = sqlite3_bind_text64(m_stmt.get(), index, utf8.constData(), sqlite3_uint64(utf8.size()),
                                       SQLITE_TRANSIENT, SQLITE_UTF8);
    if (rc != SQLITE_OK)
        m_db.raise(rc);
}

void Statement::bindValue(int index, const FieldValue& value)
{
    if (value.isNull())
        bindNull(index);
    else if (value.isInt())
        bindInt(index, value.toInt());
    else if (value.isDouble())
        bindDouble(index, value.toDouble());
    else
        bindText(index, value.utf8());
}

bool Statement::step()
{
    // Repeated before every step of a statement that may write; one that only reads skips it.
    if (!sqlite3_stmt_readonly(m_stmt.get()))
        m_db.checkSameFile();
    const int rc = sqlite3_step(m_stmt.get());
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Reset so the statement releases its locks before the error travels up.
    sqlite3_reset(m_stmt.get());
    m_db.raise(rc);
}

void Statement::run()
{
    while (step()) {
    }
}

void Statement::reset()
{
    // Resetting alone keeps the bindings; clearing them makes a parameter not bound again NULL
    // instead of the last run's value.
    sqlite3_reset(m_stmt.get());
    sqlite3_clear_bindings(m_stmt.get());
}

int Statement::columnCount() const
{
    return sqlite3_column_count(m_stmt.get());
}

bool Statement::isNull(int column) const
{
    // Ask this before columnBytes: once SQLite has converted a value, its reported type is
    // undefined.
    return sqlite3_column_type(m_stmt.get(), column) == SQLITE_NULL;
}

qint64 Statement::columnInt(int column) const
{
    // NULL reads as 0 here; isNull tells the two apart.
    return sqlite3_column_int64(m_stmt.get(), column);
}

QByteArray Statement::columnBytes(int column) const
{
    // Fetching the text may convert the value to UTF-8, so the byte count is asked for afterwards.
    // NULL gives a null QByteArray.
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt.get(), column));
    const int size = sqlite3_column_bytes(m_stmt.get(), column);
    return data ? QByteArray(data, size) : QByteArray();
}

FieldValue Statement::columnValue(int column) const
{
    // The cell's text points into the statement's row; the value takes a copy of it.
    return columnCell(column).toFieldValue();
}

Cell Statement::columnCell(int column) const
{
    switch (sqlite3_column_type(m_stmt.get(), column)) {
    case SQLITE_INTEGER:
        return Cell::fromInteger(sqlite3_column_int64(m_stmt.get(), column));
    case SQLITE_FLOAT:
        return Cell::fromReal(sqlite3_column_double(m_stmt.get(), column));
    case SQLITE_NULL:
        return {};
    default: {
        // Text first, then its length, as SQLite asks.
        const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt.get(), column));
        const int size = sqlite3_column_bytes(m_stmt.get(), column);
        // SQL NULL has its own case above, so a null pointer here becomes empty text, not a null
        // cell.
        return data ? Cell::fromText(data, size) : Cell::fromText("", 0);
    }
    }
}
