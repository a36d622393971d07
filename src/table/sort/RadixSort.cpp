#include "RadixSort.h"

#include <array>

void RadixSort::sort(Entries& entries)
{
    const size_t n = entries.size();
    if (n < 2)
        return;
    // Only the bits in which some keys differ need sorting: days and ranks span a few dozen
    // thousand values, so two passes of up to 11 bits usually do.
    quint64 varying = 0;
    const quint64 first = entries[0].key;
    for (const Entry& e : entries)
        varying |= e.key ^ first;
    if (varying == 0)
        return;
    const int low = __builtin_ctzll(varying);
    const int bits = 64 - __builtin_clzll(varying) - low;
    const int passes = (bits + 10) / 11;
    const int width = (bits + passes - 1) / passes;
    const quint64 mask = (quint64(1) << width) - 1;
    m_buffer.resize(n);
    std::array<size_t, 2048> count;
    for (int pass = 0; pass < passes; ++pass) {
        const int shift = low + pass * width;
        count.fill(0);
        for (const Entry& e : entries)
            ++count[(e.key >> shift) & mask];
        size_t offset = 0;
        for (size_t d = 0; d <= mask; ++d) {
            const size_t here = count[d];
            count[d] = offset;
            offset += here;
        }
        for (const Entry& e : entries)
            m_buffer[count[(e.key >> shift) & mask]++] = e;
        entries.swap(m_buffer);
    }
}
