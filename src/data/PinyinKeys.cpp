#include "PinyinKeys.h"

#include "PinyinTable.h"

#include <algorithm>

namespace {

// The next code point of utf8 from at, moving at past it; 0 for a byte that starts no valid
// sequence (it is taken alone).
char32_t nextCodePoint(const unsigned char* s, qsizetype size, qsizetype& at)
{
    const unsigned char b = s[at++];
    if (b < 0x80)
        return b;
    const int more = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
    if (more < 0 || at + more > size)
        return 0;
    char32_t c = b & (0x3F >> more);
    for (int i = 0; i < more; ++i) {
        if ((s[at] & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (s[at++] & 0x3F);
    }
    return c;
}

} // namespace

void PinyinKeys::clear()
{
    m_rows.clear();
    m_rows.shrink_to_fit();
    m_syllables.clear();
    m_syllables.shrink_to_fit();
}

void PinyinKeys::forget(int row)
{
    if (size_t(row) < m_rows.size())
        m_rows[size_t(row)].size = -1;
}

void PinyinKeys::reserve(int rows, size_t titleBytes)
{
    // With room to spare, so that memos added later do not make all of it again.
    m_rows.reserve(size_t(rows) + size_t(rows) / 8);
    // At most one syllable a byte.
    m_syllables.reserve(m_syllables.size() + titleBytes);
}

void PinyinKeys::appendSyllables(QByteArrayView utf8, Syllables& out)
{
    // Room for one syllable a byte, the most there can be, then cut to those written.
    const size_t start = out.size();
    out.resize(start + size_t(utf8.size()));
    std::uint16_t* to = out.data() + start;
    const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
    for (qsizetype at = 0; at < utf8.size();)
        *to++ = std::uint16_t(PinyinTable::syllable(nextCodePoint(s, utf8.size(), at)));
    out.resize(size_t(to - out.data()));
}

std::span<const std::uint16_t> PinyinKeys::key(int row, QByteArrayView title)
{
    if (size_t(row) >= m_rows.size())
        m_rows.resize(m_rows.capacity() > size_t(row) ? m_rows.capacity()
                                                      : std::max(size_t(row) + 1, m_rows.size() * 2));
    Span& span = m_rows[size_t(row)];
    if (span.size < 0) {
        // A changed title's new key goes at the end; the old one stays unused until clear().
        span.offset = std::uint32_t(m_syllables.size());
        appendSyllables(title, m_syllables);
        span.size = std::int32_t(m_syllables.size() - span.offset);
    }
    return {m_syllables.data() + span.offset, size_t(span.size)};
}
