#pragma once

#include "BigAllocator.h"
#include "Cell.h"
#include "TextArena.h"

#include <QtGlobal>
#include <vector>

class Statement;

// The rows one scan of a covering index yields: their rowids, and for each row its fields' cells,
// row after row, in the order the index gave them. The texts go into one arena per field. The
// index comes sorted by its first field (the date), so a text equal to the one just read is held
// once: most memos share their day with others.
class IndexScan {
public:
    explicit IndexScan(int fields);

    // Makes room for rows in all, so that nothing read is moved while the vectors grow; the pages
    // of room the rows do not use are never touched.
    void reserve(size_t rows);
    // Reads every row of select: the rowid, then the fields.
    void read(Statement& select);

    size_t rowCount() const { return m_rowids.size(); }
    qint64 rowid(size_t k) const { return m_rowids[k]; }
    const Cell& cell(size_t k, int field) const { return m_cells[k * size_t(m_fields) + size_t(field)]; }
    // Asks for a row's rowid and cells to be brought into the cache, ahead of reading them.
    void prefetchRow(size_t k) const
    {
        __builtin_prefetch(&m_rowids[k]);
        __builtin_prefetch(&m_cells[k * size_t(m_fields)]);
    }
    // How many texts of a field were stored (runs of equal texts count once).
    qint64 distinct(int field) const { return m_distinct[size_t(field)]; }
    // The arena holding a field's texts, for the caller to keep or to clear.
    TextArena& texts(int field) { return m_texts[size_t(field)]; }
    // The rows of two scans in stored order (ascending rowid), each given by its position when
    // the second scan's rows are numbered after the first's. In linear time.
    static std::vector<int, BigAllocator<int>> storedOrder(const IndexScan& first, const IndexScan& second);

    // Frees the rowids and cells; the texts stay.
    void releaseRows();

private:
    int m_fields;
    std::vector<qint64, BigAllocator<qint64>> m_rowids;
    std::vector<Cell, BigAllocator<Cell>> m_cells;
    std::vector<TextArena> m_texts;
    std::vector<qint64> m_distinct;
    std::vector<Cell> m_last; // each field's text last stored
};
