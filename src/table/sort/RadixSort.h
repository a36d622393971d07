#pragma once

#include "BigAllocator.h"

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
    using Entries = std::vector<Entry, BigAllocator<Entry>>;

    // The scratch space is kept for the next sort, so repeated sorts allocate nothing.
    void sort(Entries& entries);

private:
    Entries m_buffer;
};
