/*
 * Sorts by one key byte per pass, lowest first, moving the entries through a scratch buffer and
 * back. Each pass keeps the order of equal digits, which preserves the work of the passes before.
 */
#include "RadixSort.h"

#include <algorithm>
#include <array>

void RadixSort::sort(std::vector<Entry>& entries)
{
    const size_t n = entries.size();
    if (n < 2)
        return;
    if (m_buffer.size() < n)
        m_buffer.resize(n);
    for (int shift = 0; shift < 64; shift += 8) {
        std::array<size_t, 256> count{};
        for (const Entry& e : entries)
            ++count[(e.key >> shift) & 0xFF];
        if (count[(entries[0].key >> shift) & 0xFF] == n)
            continue; // every key has this digit: the pass would change nothing
        // Turns counts into starting places: 2, 0, 3 become 0, 2, 2.
        size_t offset = 0;
        for (size_t& c : count) {
            const size_t here = c;
            c = offset;
            offset += here;
        }
        for (const Entry& e : entries)
            m_buffer[count[(e.key >> shift) & 0xFF]++] = e;
        std::copy(m_buffer.begin(), m_buffer.begin() + qsizetype(n), entries.begin());
    }
}
