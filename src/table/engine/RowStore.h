#pragma once

#include "Cell.h"
#include "TextArena.h"
#include "ZeroedArray.h"

#include <vector>

// The rows of one table in memory, column by column: a table view's copy of the file. Each column
// keeps its cells side by side and its texts in an arena of its own, so a scan of one field (the
// group numbers, the titles) reads one stretch of memory and nothing else. Rows are appended and
// marked deleted, never moved, so a row index stays valid until the store is reset.
class RowStore {
public:
    void reset(int fieldCount);

    int rowCount() const { return int(m_rowids.size()); }
    int liveRowCount() const { return rowCount() - m_deletedCount; }
    qint64 rowid(int row) const { return m_rowids[size_t(row)]; }
    bool isDeleted(int row) const { return m_deleted[size_t(row)]; }
    const Cell& cell(int row, int field) const { return m_columns[size_t(field)].cells[size_t(row)]; }
    // A field's cells, one per row, side by side: for scans.
    const Cell* column(int field) const { return m_columns[size_t(field)].cells.data(); }
    FieldValue value(int row, int field) const { return cell(row, field).toFieldValue(); }
    std::vector<FieldValue> values(int row) const;

    // A new row of empty cells; returns its index.
    int append(qint64 rowid);
    // count new rows of empty cells, their rowids to be given by setRowid(). Different rows may
    // then be given their rowids and put() their cells from different threads at once; the
    // memory a row takes is first touched there.
    void appendBlank(int count);
    void setRowid(int row, qint64 rowid) { m_rowids[size_t(row)] = rowid; }
    // Copies the value in; the text a cell held before stays in the arena until reset.
    void set(int row, int field, const Cell& value);
    void set(int row, int field, const FieldValue& value);
    // Takes the cell as it is, its text not copied: the bytes must be kept by keepTexts() (or
    // already be in this store).
    void put(int row, int field, const Cell& cell) { m_columns[size_t(field)].cells[size_t(row)] = cell; }
    // Keeps texts that cells put() in point into, until reset.
    void keepTexts(TextArena&& texts);
    void remove(int row);

private:
    struct Column {
        ZeroedArray<Cell> cells;
        TextArena texts;
    };
    ZeroedArray<qint64> m_rowids;
    ZeroedArray<quint8> m_deleted;
    int m_deletedCount = 0;
    std::vector<Column> m_columns;
    std::vector<TextArena> m_keptTexts;
};
