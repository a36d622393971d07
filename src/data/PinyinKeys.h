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
    PinyinKeys() = default;
    ~PinyinKeys() { clear(); }
    PinyinKeys(const PinyinKeys&) = delete;
    PinyinKeys& operator=(const PinyinKeys&) = delete;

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

    // Writes the syllables of utf8's characters, one a character, from to on and returns how many
    // it wrote: at most one a byte of utf8.
    static size_t writeSyllables(QByteArrayView utf8, std::uint16_t* to);

private:
    struct Span {
        std::uint32_t offset = 0;
        std::int32_t size = -1; // -1: not worked out
    };
    // Makes room for at least more syllables after those written, moving them when it must.
    void makeRoom(size_t more, bool exact);

    std::vector<Span, BigAllocator<Span>> m_rows;
    // Every key's syllables, one after the other. Written straight into room never zeroed first:
    // at a million titles, zeroing and then writing would touch every byte twice.
    std::uint16_t* m_syllables = nullptr;
    size_t m_capacity = 0;
    size_t m_used = 0;
};
