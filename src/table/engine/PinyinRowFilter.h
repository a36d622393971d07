#pragma once

#include "DateRange.h"
#include "Filter.h"
#include "PinyinMatch.h"
#include "RowFilter.h"

#include <QStringList>
#include <vector>

class PinyinKeys;
class RowStore;

// A view's test of which stored rows a filter keeps: RowFilter, with a title search also finding
// the titles that spell the search text in pinyin, by the titles' keys. Made in place for one
// scan and not copied: the title test it hands to RowFilter points back at it.
class PinyinRowFilter {
public:
    // titleField is the title's index (-1: none); keysBeingWritten tells that readers are writing
    // keys, whose room must then stay where it is. A text search of splitFrom rows or more runs on
    // two threads.
    PinyinRowFilter(const Filter& filter, const RowStore& rows, const QStringList& fieldNames, int titleField,
                    PinyinKeys& keys, bool keysBeingWritten, const DateRange& dates, int splitFrom);
    PinyinRowFilter(const PinyinRowFilter&) = delete;
    PinyinRowFilter& operator=(const PinyinRowFilter&) = delete;

    bool accepts(int row) const { return m_filter.accepts(row); }
    // Appends the rows that pass to rows, in stored order.
    void collect(std::vector<int>& rows) const { m_filter.collect(rows, m_splitFrom); }

private:
    // The test RowFilter asks of a title without the text, after making the missing keys when
    // many are; none when pinyin is inactive.
    RowFilter::TitleTest titleTest(bool keysBeingWritten);
    // Whether the row's title spells the search text in pinyin.
    bool titleSpells(int row) const;

    const RowStore& m_rows;
    PinyinKeys& m_keys;
    int m_titleField;
    int m_splitFrom;
    PinyinMatch m_pinyin;
    RowFilter m_filter;
};
