#include "RowSorter.h"

#include "RowStore.h"

#include <QLocale>
#include <QStringDecoder>
#include <algorithm>
#include <utility>

namespace {

// Sorts of this many rows or more take their scratch anew each time (a quarter of a million
// entries is 4 MiB).
constexpr size_t kKeptEntries = size_t(1) << 18;

// The calendar day of an ISO date text, read straight from its digits, as year * 512 + month * 32
// + day: in the order of the days, and dense enough that a few decades span some ten thousand
// values. -1 for a value that is not such a date (a month past 12 or a day past 31 included).
int dayKey(QByteArrayView t)
{
    if (t.size() < 10 || t[4] != '-' || t[7] != '-')
        return -1;
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (t[i] < '0' || t[i] > '9')
            return -1;
    const auto number = [&](int from, int to) {
        int n = 0;
        for (int i = from; i < to; ++i)
            n = n * 10 + (t[i] - '0');
        return n;
    };
    const int month = number(5, 7), day = number(8, 10);
    if (month > 12 || day > 31)
        return -1;
    return number(0, 4) * 512 + month * 32 + day;
}

// Single-key sorts of numbers that span at most this many values (or, for more rows, as many
// values as rows) count the rows of each value instead of sorting them: days of a few decades and
// small integers such as groups take one pass that way, with a small table of counts.
constexpr quint64 kCountedSpan = quint64(1) << 16;

// A set of a store's rows as one bit per row, so that they can be walked in stored order whatever
// order they came in: at a million rows that is 128 KiB, which the cache holds. Every row of the
// store (the rows hold no duplicates) needs no bits at all: the set is left empty.
std::vector<quint64> rowBits(const std::vector<int>& rows, int count)
{
    if (rows.size() == size_t(count))
        return {};
    std::vector<quint64> bits((size_t(count) + 63) / 64, 0);
    for (int row : rows)
        bits[size_t(row) / 64] |= quint64(1) << (row % 64);
    return bits;
}

bool hasRow(const std::vector<quint64>& bits, int row)
{
    return bits.empty() || ((bits[size_t(row) / 64] >> (row % 64)) & 1);
}

// Calls f for every row in the set, in stored order.
template <typename F>
void forEachRow(const std::vector<quint64>& bits, int count, F&& f)
{
    if (bits.empty()) {
        for (int row = 0; row < count; ++row)
            f(row);
        return;
    }
    for (size_t word = 0; word < bits.size(); ++word)
        for (quint64 w = bits[word]; w != 0; w &= w - 1)
            f(int(word * 64 + size_t(__builtin_ctzll(w))));
}

} // namespace

RowSorter::RowSorter(const RowStore& rows, const std::vector<FieldDef>& fields, BackgroundWork& work)
    : m_rows(rows)
    , m_fields(fields)
    , m_work(work)
    , m_collator(BackgroundRanking::collator())
{
}

void RowSorter::clear()
{
    m_work.stopRankings();
    m_keys.assign(m_fields.size(), {});
    m_entries = {};
    m_radix = RadixSort();
}

void RowSorter::reset()
{
    clear();
    for (int field = 0; field < int(m_fields.size()); ++field)
        if (isText(field) && m_fields[size_t(field)].ordered)
            m_work.startRanking(field, texts(field));
}

BackgroundRanking::Texts RowSorter::texts(int field) const
{
    const int n = m_rows.rowCount();
    BackgroundRanking::Texts texts;
    texts.reserve(size_t(n));
    for (int row = 0; row < n; ++row)
        texts.push_back(m_rows.cell(row, field).text());
    return texts;
}

void RowSorter::finishRanking()
{
    for (int field = 0; field < int(m_fields.size()); ++field)
        finishRanking(field);
}

void RowSorter::finishRanking(int field)
{
    if (std::optional<BackgroundRanking::Result> ranking = m_work.takeRanking(field))
        installRanking(field, std::move(*ranking));
}

void RowSorter::finishRanking(const SortOrder& spec)
{
    for (const SortOrder::Key& key : spec.keys())
        finishRanking(key.field);
}

void RowSorter::installRanking(int field, BackgroundRanking::Result&& ranking)
{
    FieldKeys& keys = m_keys[size_t(field)];
    keys.text.clear();
    keys.order = std::move(ranking.order);
    keys.ranks = std::move(ranking.ranks);
    keys.ranked = true;
}

qint64 RowSorter::numberKey(int row, int field) const
{
    const Cell& cell = m_rows.cell(row, field);
    // Dates by calendar day, read as the field reads it: a time after the day does not count, so
    // two memos of one day tie and keep their stored order. A missing date sorts first.
    if (m_fields[size_t(field)].type == FieldType::Date)
        return dayKey(cell.text());
    return cell.toInt();
}

QCollatorSortKey RowSorter::makeTextKey(int row, int field)
{
    // One buffer for every text's conversion instead of a new string each.
    const QByteArrayView bytes = m_rows.cell(row, field).text();
    m_text.resize(bytes.size());
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    m_text.truncate(decoder.appendToBuffer(m_text.data(), bytes) - m_text.constData());
    return m_collator.sortKey(m_text);
}

const QCollatorSortKey& RowSorter::textKey(int row, int field)
{
    auto& keys = m_keys[size_t(field)].text;
    if (keys.size() < size_t(m_rows.rowCount()))
        keys.resize(size_t(m_rows.rowCount()));
    auto& key = keys[size_t(row)];
    if (!key)
        key = makeTextKey(row, field);
    return *key;
}

void RowSorter::prepareKeys(const std::vector<int>& rows, const SortOrder& spec)
{
    for (const SortOrder::Key& key : spec.keys()) {
        if (isText(key.field)) {
            // A ranked field compares by its ranks, which are always at hand.
            if (!m_keys[size_t(key.field)].ranked)
                for (int row : rows)
                    textKey(row, key.field);
        } else {
            prepareNumbers(key.field);
        }
    }
}

void RowSorter::prepareNumbers(int field)
{
    // Numbers are cheap to make: every row at once, so later sorts find them all.
    const int n = m_rows.rowCount();
    FieldKeys& keys = m_keys[size_t(field)];
    auto& numbers = keys.numbers;
    if (numbers.empty())
        numbers.reserve(size_t(n));
    for (int row = int(numbers.size()); row < n; ++row) {
        numbers.push_back(numberKey(row, field));
        keys.widen(numbers.back());
    }
}

bool RowSorter::lessThan(int a, int b, const SortOrder& spec) const
{
    for (const SortOrder::Key& key : spec.keys()) {
        int c;
        const FieldKeys& keys = m_keys[size_t(key.field)];
        if (isText(key.field) && keys.ranked) {
            // Ranks order the rows exactly as their keys do, equal keys sharing a rank.
            const quint32 i = keys.ranks[size_t(a)], j = keys.ranks[size_t(b)];
            c = i < j ? -1 : (i > j ? 1 : 0);
        } else if (isText(key.field)) {
            c = keys.text[size_t(a)]->compare(*keys.text[size_t(b)]);
        } else {
            const qint64 i = keys.numbers[size_t(a)], j = keys.numbers[size_t(b)];
            c = i < j ? -1 : (i > j ? 1 : 0);
        }
        if (c != 0)
            return key.descending ? c > 0 : c < 0;
    }
    return false;
}

void RowSorter::sort(std::vector<int>& rows, const SortOrder& spec)
{
    finishRanking(spec);
    if (spec.isEmpty()) {
        restoreStoredOrder(rows);
        return;
    }
    const SortOrder::Key first = spec.keys().front();
    if (spec.keys().size() == 1) {
        // One key: an ordered text picks its rows out of its ranking's order, a number counts
        // them; either may decline (a few rows out of many, a wide span), and then a radix sort
        // of the rows in stored order keeps ties in it.
        if (isText(first.field) && m_fields[size_t(first.field)].ordered) {
            if (!m_keys[size_t(first.field)].ranked)
                rankAll(first.field);
            if (walkOrder(rows, first))
                return;
        }
        if (!isText(first.field)) {
            prepareKeys(rows, spec);
            if (countingSort(rows, first))
                return;
        }
        if (!isText(first.field) || m_keys[size_t(first.field)].ranked) {
            restoreStoredOrder(rows);
            radixSort(rows, first);
            return;
        }
    }
    prepareKeys(rows, spec);
    restoreStoredOrder(rows);
    std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) { return lessThan(a, b, spec); });
}

bool RowSorter::walkOrder(std::vector<int>& rows, const SortOrder::Key& key) const
{
    // The ranking's order already holds every row by its title, ties in stored order: picking out
    // the rows wanted is one pass over it, where sorting them would take a pass and scratch space
    // per digit. For a few rows out of many, sorting them is less work.
    const FieldKeys& keys = m_keys[size_t(key.field)];
    const std::vector<int>& order = keys.order;
    if (order.size() != size_t(m_rows.rowCount()) || rows.size() * 16 < order.size())
        return false;
    if (rows.empty())
        return true;
    const std::vector<quint64> wanted = rowBits(rows, m_rows.rowCount());
    size_t next = 0;
    // The rows from..to of the order that are wanted; every one of them when every row is.
    const auto pick = [&](size_t from, size_t to) {
        if (wanted.empty() && to - from >= 16) {
            std::copy(order.begin() + qsizetype(from), order.begin() + qsizetype(to),
                      rows.begin() + qsizetype(next));
            next += to - from;
            return;
        }
        for (size_t i = from; i < to; ++i)
            if (hasRow(wanted, order[i]))
                rows[next++] = order[i];
    };
    if (!key.descending) {
        pick(0, order.size());
        return true;
    }
    // Descending: the runs of equal titles from the last to the first, each run in stored order.
    // A run begins where the rank changes. The rows lie anywhere in the ranks, so the rank of the
    // row some places further down is fetched into the cache before it is compared.
    constexpr size_t kAhead = 16;
    const std::vector<quint32>& ranks = keys.ranks;
    size_t end = order.size();
    quint32 rank = ranks[size_t(order[end - 1])];
    for (size_t i = end - 1; i > 0; --i) {
        if (i >= kAhead)
            __builtin_prefetch(&ranks[size_t(order[i - kAhead])]);
        const quint32 before = ranks[size_t(order[i - 1])];
        if (before != rank) {
            pick(i, end);
            end = i;
            rank = before;
        }
    }
    pick(0, end);
    return true;
}

bool RowSorter::countingSort(std::vector<int>& rows, const SortOrder::Key& key) const
{
    // The numbers of every row lie within the field's span; when it is narrow, a count of the
    // rows at each value gives every row its place, and walking the rows in stored order keeps
    // ties in it.
    const FieldKeys& keys = m_keys[size_t(key.field)];
    if (rows.empty() || keys.high < keys.low)
        return true;
    const quint64 span = quint64(keys.high) - quint64(keys.low) + 1;
    if (span == 0 || span > std::max<quint64>(kCountedSpan, rows.size()))
        return false;
    const auto slot = [&](int row) {
        const quint64 k = quint64(keys.numbers[size_t(row)]) - quint64(keys.low);
        return size_t(key.descending ? span - 1 - k : k);
    };
    const std::vector<quint64> wanted = rowBits(rows, m_rows.rowCount());
    std::vector<quint32> next(size_t(span), 0);
    forEachRow(wanted, m_rows.rowCount(), [&](int row) { ++next[slot(row)]; });
    quint32 offset = 0;
    for (quint32& n : next)
        offset += std::exchange(n, offset);
    forEachRow(wanted, m_rows.rowCount(), [&](int row) { rows[next[slot(row)]++] = row; });
    return true;
}

void RowSorter::radixSort(std::vector<int>& rows, const SortOrder::Key& key)
{
    // One number, or one ordered text by its ranks, over a wide span: a linear sort of numbers.
    const bool text = isText(key.field);
    const std::vector<quint32>& ranks = m_keys[size_t(key.field)].ranks;
    const auto& numbers = m_keys[size_t(key.field)].numbers;
    m_entries.clear();
    m_entries.reserve(rows.size());
    for (int row : rows) {
        // Signed numbers flipped into unsigned order; descending by the complement, so equal
        // keys still keep their stored order.
        const quint64 k =
            text ? quint64(ranks[size_t(row)]) : quint64(numbers[size_t(row)]) ^ (quint64(1) << 63);
        m_entries.push_back({key.descending ? ~k : k, row});
    }
    m_radix.sort(m_entries);
    for (size_t i = 0; i < m_entries.size(); ++i)
        rows[i] = m_entries[i].row;
    if (m_entries.size() >= kKeptEntries) {
        // Kept for a whole session, the scratch of a large table would be tens of megabytes
        // held for the next sort; made anew, it costs that sort a few page faults.
        m_entries = {};
        m_radix = RadixSort();
    }
}

int RowSorter::position(const std::vector<int>& rows, const SortOrder& spec, int row)
{
    finishRanking(spec);
    if (spec.isEmpty())
        return int(rows.size());
    // Only the rows the search meets get keys: a text key for every row would take longer, and
    // at a million rows far more memory, than the search itself.
    prepareKeys({row}, spec);
    const auto it = std::upper_bound(rows.begin(), rows.end(), row, [&](int a, int b) {
        prepareKeys({b}, spec);
        return lessThan(a, b, spec);
    });
    return int(it - rows.begin());
}

void RowSorter::restoreStoredOrder(std::vector<int>& rows) const
{
    const int count = m_rows.rowCount();
    if (rows.size() * 16 < size_t(count)) {
        std::sort(rows.begin(), rows.end());
        return;
    }
    // Many rows: mark them and collect them in row order, in linear time.
    if (std::is_sorted(rows.begin(), rows.end()))
        return;
    size_t next = 0;
    forEachRow(rowBits(rows, count), count, [&](int row) { rows[next++] = row; });
}

void RowSorter::rankAll(int field)
{
    installRanking(field, BackgroundRanking::rank(texts(field)));
}

void RowSorter::rerank(int row, int field, bool isNew)
{
    std::vector<int>& order = m_keys[size_t(field)].order;
    std::vector<quint32>& ranks = m_keys[size_t(field)].ranks;
    if (ranks.size() < size_t(m_rows.rowCount()))
        ranks.resize(size_t(m_rows.rowCount()), 0);
    if (!isNew) {
        const auto it = std::find(order.begin(), order.end(), row);
        if (it != order.end()) {
            const size_t at = size_t(it - order.begin());
            const quint32 old = ranks[size_t(row)];
            const bool shared = (at > 0 && ranks[size_t(order[at - 1])] == old) ||
                                (at + 1 < order.size() && ranks[size_t(order[at + 1])] == old);
            order.erase(it);
            if (!shared)
                for (quint32& r : ranks)
                    if (r > old)
                        --r;
        }
    }
    // The other rows' keys are made as the search meets them and not kept: the ranking keeps
    // none, and a cache of every row's key would cost far more than the few made here.
    // Among equal keys the row goes to its place in stored order, which a sort by the order keeps.
    const QCollatorSortKey key = makeTextKey(row, field);
    const auto at = std::upper_bound(order.begin(), order.end(), row, [&](int, int b) {
        const int c = key.compare(makeTextKey(b, field));
        return c < 0 || (c == 0 && row < b);
    });
    quint32 rank = 0;
    if (at != order.begin() && makeTextKey(*(at - 1), field).compare(key) == 0) {
        rank = ranks[size_t(*(at - 1))];
    } else if (at != order.end() && makeTextKey(*at, field).compare(key) == 0) {
        rank = ranks[size_t(*at)]; // the row starts the run it joins
    } else {
        rank = at == order.begin() ? 0 : ranks[size_t(*(at - 1))] + 1;
        for (quint32& r : ranks)
            if (r >= rank)
                ++r;
    }
    ranks[size_t(row)] = rank;
    order.insert(at, row);
}

void RowSorter::valueChanged(int row, int field)
{
    finishRanking(field);
    if (isText(field)) {
        auto& keys = m_keys[size_t(field)].text;
        if (size_t(row) < keys.size())
            keys[size_t(row)].reset();
        if (m_keys[size_t(field)].ranked)
            rerank(row, field, false);
    } else if (size_t(row) < m_keys[size_t(field)].numbers.size()) {
        FieldKeys& keys = m_keys[size_t(field)];
        keys.numbers[size_t(row)] = numberKey(row, field);
        keys.widen(keys.numbers[size_t(row)]);
    }
}

void RowSorter::rowAdded(int row)
{
    // A number field's keys of new rows are made by the next sort by it.
    finishRanking();
    for (int field = 0; field < int(m_fields.size()); ++field)
        if (m_keys[size_t(field)].ranked)
            rerank(row, field, true);
}
