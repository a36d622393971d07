#include "IndexScan.h"

#include "RadixSort.h"
#include "Statement.h"

#include <algorithm>

IndexScan::IndexScan(int fields)
    : m_fields(fields)
    , m_texts(static_cast<size_t>(fields))
    , m_distinct(static_cast<size_t>(fields), 0)
    , m_last(static_cast<size_t>(fields))
{
}

void IndexScan::reserve(size_t rows)
{
    try {
        m_rowids.reserve(rows);
        m_cells.reserve(rows * size_t(m_fields));
    } catch (const std::bad_alloc&) {
        // No room that large at once: the vectors grow as the rows come.
    }
}

void IndexScan::read(Statement& select)
{
    while (select.step()) {
        m_rowids.push_back(select.columnInt(0));
        for (int i = 0; i < m_fields; ++i) {
            Cell cell = select.columnCell(i + 1);
            if (cell.isText()) {
                const QByteArrayView text = cell.text();
                Cell& previous = m_last[size_t(i)];
                if (!previous.isText() || previous.text() != text) {
                    previous = Cell::fromText(m_texts[size_t(i)].store(text), qint32(text.size()));
                    ++m_distinct[size_t(i)];
                }
                cell = previous;
            }
            m_cells.push_back(cell);
        }
    }
}

void IndexScan::releaseRows()
{
    decltype(m_rowids)().swap(m_rowids);
    decltype(m_cells)().swap(m_cells);
}

std::vector<int, BigAllocator<int>> IndexScan::storedOrder(const IndexScan& first, const IndexScan& second)
{
    const size_t firstCount = first.rowCount();
    const size_t count = firstCount + second.rowCount();
    const auto rowidAt = [&](size_t k) {
        return k < firstCount ? first.rowid(k) : second.rowid(k - firstCount);
    };
    std::vector<int, BigAllocator<int>> order;
    if (count == 0)
        return order;
    order.reserve(count);
    qint64 low = rowidAt(0);
    qint64 high = low;
    for (size_t k = 1; k < count; ++k) {
        low = std::min(low, rowidAt(k));
        high = std::max(high, rowidAt(k));
    }
    // In unsigned arithmetic: the span of the extreme rowids does not fit a signed number.
    const quint64 span = quint64(high) - quint64(low);
    if (span < quint64(count) * 4) {
        // Rowids are unique, and lie close together but for deleted rows: a table indexed by
        // rowid orders them in a fraction of the memory a radix sort takes.
        std::vector<int, BigAllocator<int>> slot(size_t(span) + 1, -1);
        for (size_t k = 0; k < count; ++k)
            slot[size_t(quint64(rowidAt(k)) - quint64(low))] = int(k);
        for (const int k : slot)
            if (k >= 0)
                order.push_back(k);
        return order;
    }
    // The sign bit flipped puts a (rare) negative rowid first.
    constexpr quint64 sign = quint64(1) << 63;
    RadixSort::Entries entries;
    entries.reserve(count);
    for (size_t k = 0; k < count; ++k)
        entries.push_back({quint64(rowidAt(k)) ^ sign, int(k)});
    RadixSort().sort(entries);
    for (const RadixSort::Entry& entry : entries)
        order.push_back(entry.row);
    return order;
}
