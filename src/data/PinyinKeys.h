#pragma once

#include "BigAllocator.h"

#include <QByteArrayView>
#include <cstdint>
#include <span>
#include <vector>

// The titles of a view as pinyin syllables (PinyinTable's numbers, 0 for any other character),
// worked out the first time a search asks for a row and kept until the row's title changes, so
// that later searches read one compact stretch of memory instead of decoding every title again.
class PinyinKeys {
public:
    using Syllables = std::vector<std::uint16_t, BigAllocator<std::uint16_t>>;

    void clear();
    // Whether the keys of rows rows fit in the room made so far.
    bool hasRoomFor(int rows) const { return m_rows.capacity() >= size_t(rows); }
    // Makes room for the keys of rows rows whose titles hold titleBytes bytes in all, so that
    // working them out moves nothing already worked out; room they do not use is never touched.
    void reserve(int rows, size_t titleBytes);
    // The row's title changed: its key is worked out again when next asked for.
    void forget(int row);
    // The key of row, worked out from its title's UTF-8 when missing.
    std::span<const std::uint16_t> key(int row, QByteArrayView title);

    // The syllables of utf8's characters, one a character, appended to out.
    static void appendSyllables(QByteArrayView utf8, Syllables& out);

private:
    struct Span {
        std::uint32_t offset = 0;
        std::int32_t size = -1; // -1: not worked out
    };
    std::vector<Span, BigAllocator<Span>> m_rows;
    Syllables m_syllables;
};
