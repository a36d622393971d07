/*
 * Grows and empties a table held as parallel arrays: one index finds a row's rowid, its deleted
 * flag and its cell in each column, so both append calls lengthen all of them together. Texts
 * given to set() end up in the column's own arena, while keepTexts() takes over arenas filled
 * elsewhere. reset() must come first, as it creates the columns.
 */
#include "RowStore.h"

void RowStore::reset(int fieldCount)
{
    m_rowids.release();
    m_deleted.release();
    m_deletedCount = 0;
    m_columns.clear();
    m_columns.resize(size_t(fieldCount));
    m_keptTexts.clear();
}

void RowStore::keepTexts(TextArena&& texts)
{
    // Moving an arena hands over its blocks without relocating them, so pointers already put in
    // cells stay valid, even when this vector grows.
    m_keptTexts.push_back(std::move(texts));
}

std::vector<FieldValue> RowStore::values(int row) const
{
    std::vector<FieldValue> result;
    result.reserve(m_columns.size());
    for (const Column& column : m_columns)
        result.push_back(column.cells[size_t(row)].toFieldValue());
    return result;
}

int RowStore::append(qint64 rowid)
{
    m_rowids.push_back(rowid);
    m_deleted.push_back(0);
    for (Column& column : m_columns)
        column.cells.resize(column.cells.size() + 1);
    return int(m_rowids.size()) - 1;
}

void RowStore::appendBlank(int count)
{
    const size_t size = m_rowids.size() + size_t(count);
    m_rowids.resize(size);
    m_deleted.resize(size);
    for (Column& column : m_columns)
        column.cells.resize(size);
}

void RowStore::set(int row, int field, const Cell& value)
{
    Column& column = m_columns[size_t(field)];
    if (value.isText()) {
        const QByteArrayView text = value.text();
        column.cells[size_t(row)] = Cell::fromText(column.texts.store(text), qint32(text.size()));
    } else {
        column.cells[size_t(row)] = value;
    }
}

void RowStore::set(int row, int field, const FieldValue& value)
{
    if (value.isText())
        set(row, field, Cell::fromText(value.utf8().constData(), qint32(value.utf8().size())));
    else if (value.isInt())
        set(row, field, Cell::fromInteger(value.toInt()));
    else if (value.isDouble())
        set(row, field, Cell::fromReal(value.toDouble()));
    else
        set(row, field, Cell());
}

void RowStore::remove(int row)
{
    // A second removal must not raise the count again, or liveRowCount() would come out too low.
    if (m_deleted[size_t(row)])
        return;
    m_deleted[size_t(row)] = 1;
    ++m_deletedCount;
    for (Column& column : m_columns)
        column.cells[size_t(row)] = Cell();
}
