#pragma once

#include "Cell.h"
#include "TwoThreads.h"
#include "ZeroedArray.h"

#include <QByteArrayView>
#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

// The titles of a view as pinyin syllables (PinyinTable's numbers, 0 for any other character),
// kept until a title changes, so that searches read one compact stretch of memory instead of
// decoding every title again. They are worked out by the readers that fill in a view's contents
// in the background (prepareParts, adopt), or else all at once (build): by the open that reads a
// small view's contents itself, or by the first pinyin search.
class PinyinKeys {
public:
    // Where a key's syllables lie among those kept.
    struct Span {
        std::uint32_t offset = 0;
        std::uint32_t stored = 0; // the syllables' count plus one; 0: not worked out

        bool known() const { return stored != 0; }
        size_t size() const { return stored - 1; }
    };

    // Writes keys into a stretch of the room kept, on a thread of its own: the room stays where it
    // is until the keys are cleared, and no other writer or build() touches the stretch.
    class Writer {
    public:
        Writer() = default;
        Writer(std::uint16_t* base, size_t from, size_t to)
            : m_base(base)
            , m_at(from)
            , m_end(to)
        {
        }
        // title's key, written on; unknown once the stretch has no room for it.
        Span write(QByteArrayView title);

    private:
        std::uint16_t* m_base = nullptr;
        size_t m_at = 0;
        size_t m_end = 0;
    };

    PinyinKeys() = default;
    ~PinyinKeys() { clear(); }
    PinyinKeys(const PinyinKeys&) = delete;
    PinyinKeys& operator=(const PinyinKeys&) = delete;

    void clear();
    // Whether the keys of rows rows fit in the room made so far.
    bool hasRoomFor(int rows) const { return m_rows.capacity() >= size_t(rows); }
    // How many of the first rows rows have no key kept.
    int missing(int rows) const { return rows - std::min(rows, m_known); }
    // Works out every missing key of the first rows rows, titles holding their titles, with room
    // made for all of them at once (and some rows to spare); on two threads from splitFrom rows.
    void build(const Cell* titles, int rows, int splitFrom = TwoThreads::kRowsWorthSplitting);
    // Room for the keys of rows rows to be written elsewhere, one writer for each part, part i
    // taking at most partSizes[i] syllables (a title's UTF-8 bytes are enough). Only on keys
    // cleared; the keys are taken in with adopt(). build() may move the room, so the caller keeps
    // it from running until the writers are done.
    std::vector<Writer> prepareParts(int rows, const std::vector<size_t>& partSizes);
    // Keeps the key a writer wrote for row, once that writer's work is seen from this thread.
    void adopt(int row, Span span);
    // The row's title changed: its key is worked out again when next asked for.
    void forget(int row);
    // The key of row: the one kept, or, for a row added or changed since, worked out from its
    // title's UTF-8 into scratch. Only reads what is kept, so several threads may ask at once,
    // each with a scratch of its own.
    std::span<const std::uint16_t> find(int row, QByteArrayView title,
                                        std::vector<std::uint16_t>& scratch) const;

    // Writes the syllables of utf8's characters, one a character, from to on and returns how many
    // it wrote: at most one a byte of utf8.
    static size_t writeSyllables(QByteArrayView utf8, std::uint16_t* to);

private:
    // Makes room for more syllables after those written. When it must move them, only the keys
    // kept move, one after another, leaving behind the room no one wrote.
    void makeRoom(size_t more);
    // Works out the missing keys of rows first to last (not included), writing their syllables
    // from at on; returns where the writing ended and adds the keys made to made. The room must
    // be there.
    size_t fill(const Cell* titles, int first, int last, size_t at, int& made);

    // A row's span, zero (not worked out) until its key is kept: room never used stays untouched.
    ZeroedArray<Span> m_rows;
    int m_known = 0;
    // Every key's syllables, one after the other. Written straight into room never zeroed first:
    // at a million titles, zeroing and then writing would touch every byte twice.
    std::uint16_t* m_syllables = nullptr;
    size_t m_capacity = 0;
    size_t m_used = 0;
};
