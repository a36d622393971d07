#pragma once

#include <QtGlobal>
#include <vector>

// Orders rows by an unsigned 64-bit key in time linear in their number: a least-significant-digit
// radix sort, stable, so rows with equal keys keep the order they came in. Only the bits in which
// the keys differ are sorted, so small keys (days, ranks) take two passes.
class RadixSort {
public:
    struct Entry {
        quint64 key;
        int row;
    };

    // The scratch space is kept for the next sort, so repeated sorts allocate nothing.
    void sort(std::vector<Entry>& entries);

private:
    std::vector<Entry> m_buffer;
};
