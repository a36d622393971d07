#include "PinyinKeys.h"

#include "PinyinTable.h"
#include "TwoThreads.h"

#include <algorithm>
#include <cstring>
#include <limits>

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
    m_rows.release();
    m_known = 0;
    BigAllocator<std::uint16_t>().deallocate(m_syllables, m_capacity);
    m_syllables = nullptr;
    m_capacity = m_used = 0;
}

void PinyinKeys::forget(int row)
{
    if (size_t(row) < m_rows.size() && m_rows[size_t(row)].known()) {
        m_rows[size_t(row)] = {};
        --m_known;
    }
}

void PinyinKeys::adopt(int row, Span span)
{
    if (!span.known() || size_t(row) >= m_rows.size())
        return;
    Span& kept = m_rows[size_t(row)];
    if (!kept.known())
        ++m_known;
    kept = span;
}

std::vector<PinyinKeys::Writer> PinyinKeys::prepareParts(int rows, const std::vector<size_t>& partSizes)
{
    size_t total = 0;
    for (const size_t size : partSizes)
        total += size;
    // A span's offset has 32 bits.
    if (m_rows.size() > 0 || m_capacity > 0 || total > std::numeric_limits<std::uint32_t>::max())
        return {};
    m_rows.reserve(size_t(rows) + size_t(rows) / 8);
    m_rows.resize(size_t(rows));
    makeRoom(total);
    // Each part's stretch is as large as its titles' bytes, and a key takes fewer syllables than
    // that: the room past where a writer ends is never touched, so it takes no memory.
    std::vector<Writer> writers;
    size_t at = 0;
    for (const size_t size : partSizes) {
        writers.emplace_back(m_syllables, at, at + size);
        at += size;
    }
    m_used = total;
    return writers;
}

PinyinKeys::Span PinyinKeys::Writer::write(QByteArrayView title)
{
    if (m_base == nullptr || size_t(title.size()) > m_end - m_at)
        return {};
    const size_t written = writeSyllables(title, m_base + m_at);
    const Span span{std::uint32_t(m_at), std::uint32_t(written + 1)};
    m_at += written;
    return span;
}

void PinyinKeys::build(const Cell* titles, int rows, int splitFrom)
{
    // With room to spare, so that memos added later do not make all of it again.
    if (m_rows.capacity() < size_t(rows))
        m_rows.reserve(size_t(rows) + size_t(rows) / 8);
    if (m_rows.size() < size_t(rows))
        m_rows.resize(size_t(rows));
    // A key has at most one syllable a byte. The second half's keys are written from past the
    // most the first half's can take, so that two threads can write them apart without knowing
    // each other's counts; the room between is never touched, so it takes no memory.
    const int split = rows >= splitFrom ? rows / 2 : rows;
    size_t firstBytes = 0;
    size_t bytes = 0;
    for (int row = 0; row < rows; ++row) {
        if (row == split)
            firstBytes = bytes;
        if (!m_rows[size_t(row)].known())
            bytes += size_t(titles[row].text().size());
    }
    makeRoom(bytes);

    const size_t start = m_used;
    int madeFirst = 0;
    int madeSecond = 0;
    if (split == rows) {
        m_used = fill(titles, 0, rows, start, madeFirst);
    } else {
        size_t secondEnd = 0;
        TwoThreads::run([&] { secondEnd = fill(titles, split, rows, start + firstBytes, madeSecond); },
                        [&] { fill(titles, 0, split, start, madeFirst); });
        m_used = secondEnd;
    }
    m_known += madeFirst + madeSecond;
}

size_t PinyinKeys::fill(const Cell* titles, int first, int last, size_t at, int& made)
{
    for (int row = first; row < last; ++row) {
        Span& span = m_rows[size_t(row)];
        if (span.known())
            continue;
        const size_t written = writeSyllables(titles[row].text(), m_syllables + at);
        span = {std::uint32_t(at), std::uint32_t(written + 1)};
        at += written;
        ++made;
    }
    return at;
}

void PinyinKeys::makeRoom(size_t more)
{
    if (m_used + more <= m_capacity)
        return;
    size_t kept = 0;
    for (size_t row = 0; row < m_rows.size(); ++row)
        if (m_rows[row].known())
            kept += m_rows[row].size();
    const size_t grown = kept + more;
    BigAllocator<std::uint16_t> allocator;
    std::uint16_t* room = allocator.allocate(grown);
    size_t at = 0;
    for (size_t row = 0; row < m_rows.size(); ++row) {
        Span& span = m_rows[row];
        if (!span.known())
            continue;
        if (span.size() > 0)
            std::memcpy(room + at, m_syllables + span.offset, span.size() * sizeof(std::uint16_t));
        span.offset = std::uint32_t(at);
        at += span.size();
    }
    allocator.deallocate(m_syllables, m_capacity);
    m_syllables = room;
    m_capacity = grown;
    m_used = at;
}

size_t PinyinKeys::writeSyllables(QByteArrayView utf8, std::uint16_t* to)
{
    const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
    const qsizetype size = utf8.size();
    std::uint16_t* const first = to;
    for (qsizetype at = 0; at < size;) {
        const unsigned char b = s[at];
        // Titles are mostly Chinese characters (three bytes each) and ASCII: both decoded here
        // directly, anything else by the general decoder.
        if (b < 0x80) {
            *to++ = std::uint16_t(PinyinTable::syllable(b));
            ++at;
        } else if ((b & 0xF0) == 0xE0 && at + 2 < size && (s[at + 1] & 0xC0) == 0x80 &&
                   (s[at + 2] & 0xC0) == 0x80) {
            const char32_t c =
                (char32_t(b & 0x0F) << 12) | (char32_t(s[at + 1] & 0x3F) << 6) | char32_t(s[at + 2] & 0x3F);
            *to++ = std::uint16_t(PinyinTable::syllable(c));
            at += 3;
        } else {
            *to++ = std::uint16_t(PinyinTable::syllable(nextCodePoint(s, size, at)));
        }
    }
    return size_t(to - first);
}

std::span<const std::uint16_t> PinyinKeys::find(int row, QByteArrayView title,
                                                std::vector<std::uint16_t>& scratch) const
{
    if (size_t(row) < m_rows.size() && m_rows[size_t(row)].known()) {
        const Span& span = m_rows[size_t(row)];
        return {m_syllables + span.offset, span.size()};
    }
    scratch.resize(size_t(title.size()));
    return {scratch.data(), writeSyllables(title, scratch.data())};
}
