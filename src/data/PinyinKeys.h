#pragma once

#include "BigAllocator.h"
#include "Cell.h"

#include <QByteArrayView>
#include <cstdint>
#include <span>
#include <vector>

// The titles of a view as pinyin syllables (PinyinTable's numbers, 0 for any other character),
// worked out for every title by the first pinyin search and kept until a title changes, so that
// later searches read one compact stretch of memory instead of decoding every title again.
class PinyinKeys {
public:
    PinyinKeys() = default;
    ~PinyinKeys() { clear(); }
    PinyinKeys(const PinyinKeys&) = delete;
    PinyinKeys& operator=(const PinyinKeys&) = delete;

    void clear();
    // Whether the keys of rows rows fit in the room made so far.
    bool hasRoomFor(int rows) const { return m_rows.capacity() >= size_t(rows); }
    // Works out every missing key of the first rows rows, titles holding their titles, with room
    // made for all of them at once (and some rows to spare); on two threads for many rows.
    void build(const Cell* titles, int rows);
    // The row's title changed: its key is worked out again when next asked for.
    void forget(int row);
    // The key of row: the one kept, or, for a row added or changed since build(), worked out
    // from its title's UTF-8 into scratch. Only reads what is kept, so several threads may ask
    // at once, each with a scratch of its own.
    std::span<const std::uint16_t> find(int row, QByteArrayView title,
                                        std::vector<std::uint16_t>& scratch) const;

    // Writes the syllables of utf8's characters, one a character, from to on and returns how many
    // it wrote: at most one a byte of utf8.
    static size_t writeSyllables(QByteArrayView utf8, std::uint16_t* to);

private:
    // Left unset when made: build() writes every new row's from its own thread.
    struct Span {
        Span() {}
        std::uint32_t offset;
        std::int32_t size; // -1: not worked out
    };

    // Makes room for more syllables after those written, moving them when it must.
    void makeRoom(size_t more);
    // Works out the missing keys of rows first to last (not included), writing their syllables
    // from at on; returns where the writing ended. The room must be there. Rows from fresh on are
    // new, their spans unset.
    size_t fill(const Cell* titles, int first, int last, int fresh, size_t at);

    std::vector<Span, BigAllocator<Span>> m_rows;
    // Every key's syllables, one after the other. Written straight into room never zeroed first:
    // at a million titles, zeroing and then writing would touch every byte twice.
    std::uint16_t* m_syllables = nullptr;
    size_t m_capacity = 0;
    size_t m_used = 0;
};
