#include "PinyinRowFilter.h"

#include "PinyinKeys.h"
#include "RowStore.h"
#include "Schema.h"

#include <cstdint>

namespace {

// A pinyin search keeps the missing keys once more than one row in this many lacks its key.
constexpr int kKeysMissingForBuild = 64;

// The pinyin test of a title search: active when the title is searched, inactive otherwise.
PinyinMatch titlePinyin(const Filter& filter)
{
    return PinyinMatch(filter.searchedFields().contains(Schema::memoTitle) ? filter.text() : QString());
}

} // namespace

PinyinRowFilter::PinyinRowFilter(const Filter& filter, const RowStore& rows, const QStringList& fieldNames,
                                 int titleField, PinyinKeys& keys, bool keysBeingWritten,
                                 const DateRange& dates, int splitFrom)
    : m_rows(rows)
    , m_keys(keys)
    , m_titleField(titleField)
    , m_splitFrom(splitFrom)
    , m_pinyin(titlePinyin(filter))
    , m_filter(filter, rows, fieldNames, dates, titleTest(keysBeingWritten))
{
}

RowFilter::TitleTest PinyinRowFilter::titleTest(bool keysBeingWritten)
{
    const int rows = m_rows.rowCount();
    if (m_pinyin.isActive() && m_titleField >= 0 && !keysBeingWritten &&
        (!m_keys.hasRoomFor(rows) || m_keys.missing(rows) > rows / kKeysMissingForBuild)) {
        // Every missing key at once, with room made for all: grown a little at a time, the keys
        // of a million titles would be copied over and over into memory never touched before.
        // While readers write keys, the room stays put: a key not made yet is worked out when
        // asked for. So is the key of a title changed since, until many are.
        m_keys.build(m_rows.column(m_titleField), rows, m_splitFrom);
    }
    if (!m_pinyin.isActive())
        return {};
    return [this](int row) {
        return titleSpells(row);
    };
}

bool PinyinRowFilter::titleSpells(int row) const
{
    // Searches of many rows ask from two threads at once, each working out missing keys apart.
    thread_local std::vector<std::uint16_t> scratch;
    return m_pinyin.isActive() && m_titleField >= 0 &&
           m_pinyin.foundIn(m_keys.find(row, m_rows.cell(row, m_titleField).text(), scratch));
}
