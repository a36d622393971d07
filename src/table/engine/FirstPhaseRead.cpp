#include "FirstPhaseRead.h"

#include "Connection.h"
#include "ContentLoader.h"
#include "DataError.h"
#include "Database.h"
#include "IndexScan.h"
#include "IsoDay.h"
#include "RowStore.h"
#include "Schema.h"
#include "SqlName.h"
#include "Statement.h"
#include "TwoThreads.h"

#include <QDate>
#include <algorithm>
#include <optional>

namespace {

const QString& kDateField = Schema::memoDate;

// The most rows the first phase makes room for in advance, whatever the rowids' span.
constexpr quint64 kMaxReservedRows = quint64(1) << 24;

// The name of the first column an index is sorted by.
QString firstIndexedColumn(Database& db, const QString& index)
{
    Statement info(db, QStringLiteral("PRAGMA index_info(") + SqlName::quoted(index) + QStringLiteral(")"));
    return info.step() ? info.columnText(2) : QString();
}

// A day about halfway between the first and the last date of a field, as ISO text; none when the
// ends are not ISO days or lie less than two days apart. Each end is one look into the index.
std::optional<QString> middleDay(Database& db, const QString& table, const QString& field)
{
    Statement ends(db, QStringLiteral("SELECT (SELECT min(%1) FROM %2), (SELECT max(%1) FROM %2)")
                           .arg(SqlName::quoted(field), SqlName::quoted(table)));
    if (!ends.step() || ends.isNull(0))
        return std::nullopt;
    const QDate first = IsoDay::read(ends.columnText(0));
    const QDate last = IsoDay::read(ends.columnText(1));
    if (!first.isValid() || !last.isValid() || first.daysTo(last) < 2)
        return std::nullopt;
    return first.addDays(first.daysTo(last) / 2).toString(Qt::ISODate);
}

} // namespace

FirstPhaseRead::FirstPhaseRead(const Connection& connection, const QString& table,
                               const std::vector<FieldDef>& fields, int twoConnectionsFrom)
    : m_connection(connection)
    , m_table(table)
    , m_fields(fields)
    , m_twoConnectionsFrom(twoConnectionsFrom)
{
}

QString FirstPhaseRead::coveringIndex(Database& db, const QStringList& columns) const
{
    Statement list(db, QStringLiteral("PRAGMA index_list(") + SqlName::quoted(m_table) + QStringLiteral(")"));
    QStringList candidates;
    while (list.step())
        if (list.columnCount() < 5 || list.columnInt(4) == 0) // not a partial index
            candidates << list.columnText(1);
    for (const QString& index : candidates) {
        Statement info(db,
                       QStringLiteral("PRAGMA index_info(") + SqlName::quoted(index) + QStringLiteral(")"));
        QStringList held;
        while (info.step())
            held << info.columnText(2);
        if (std::all_of(columns.begin(), columns.end(),
                        [&](const QString& c) { return held.contains(c, Qt::CaseInsensitive); }))
            return index;
    }
    return {};
}

void FirstPhaseRead::read(Database& db, RowStore& rows) const
{
    // Without deferred fields this is the whole open, from the table itself. With them, the
    // contents are read later, by other connections: a cut-off file is refused now, as reading
    // every row would.
    const bool deferred =
        std::any_of(m_fields.begin(), m_fields.end(), [](const FieldDef& f) { return f.deferred; });
    if (deferred)
        db.checkWholeFile();
    std::vector<int> read;
    QStringList columns;
    for (int f = 0; f < int(m_fields.size()); ++f)
        if (!m_fields[size_t(f)].deferred) {
            read.push_back(f);
            columns << m_fields[size_t(f)].name;
        }
    QStringList quotedColumns;
    for (const QString& c : columns)
        quotedColumns << SqlName::quoted(c);
    const QString select =
        QStringLiteral("SELECT rowid") +
        (columns.isEmpty() ? QString() : QStringLiteral(", ") + quotedColumns.join(QStringLiteral(", "))) +
        QStringLiteral(" FROM ") + SqlName::quoted(m_table);
    const int n = int(read.size());
    const QString index = columns.isEmpty() || !deferred ? QString() : coveringIndex(db, columns);
    if (index.isEmpty()) {
        // Without an index the table itself is read, in stored order.
        Statement rowsInOrder(db, select + QStringLiteral(" ORDER BY rowid"));
        while (rowsInOrder.step()) {
            const int row = rows.append(rowsInOrder.columnInt(0));
            for (int i = 0; i < n; ++i)
                rows.set(row, read[size_t(i)], rowsInOrder.columnCell(i + 1));
        }
        return;
    }
    // The index holds these fields in far fewer pages than the table; it comes in its own order,
    // and the rows are put back into stored order in memory.
    const QString scanSql = select + QStringLiteral(" INDEXED BY ") + SqlName::quoted(index);
    quint64 room = 0;
    {
        // Room for every row the rowids' span can hold.
        Statement span(db, QStringLiteral("SELECT (SELECT min(rowid) FROM %1), (SELECT max(rowid) FROM %1)")
                               .arg(SqlName::quoted(m_table)));
        if (span.step() && !span.isNull(0)) {
            // In unsigned arithmetic: the span of the extreme rowids does not fit a signed number.
            const quint64 apart = quint64(span.columnInt(1)) - quint64(span.columnInt(0));
            room = std::min(apart, kMaxReservedRows - 1) + 1;
        }
    }
    // A large table is read by two connections at once, each on a processor of its own: the
    // memos before a day halfway through the dates by another connection, on a thread of its
    // own, and the others by this one. A connection's part comes in the index's order.
    const std::optional<QString> middle =
        room >= quint64(m_twoConnectionsFrom) && ContentLoader::canRunInBackground() &&
                firstIndexedColumn(db, index).compare(kDateField, Qt::CaseInsensitive) == 0
            ? middleDay(db, m_table, kDateField)
            : std::nullopt;
    const QString date = SqlName::quoted(kDateField);
    const auto readEarlier = [&](Database& on, IndexScan& part) {
        part.reserve(size_t(room));
        Statement none(on, scanSql + QStringLiteral(" WHERE ") + date + QStringLiteral(" IS NULL"));
        part.read(none);
        Statement before(on, scanSql + QStringLiteral(" WHERE ") + date + QStringLiteral(" < ?1"));
        before.bindText(1, *middle);
        part.read(before);
    };
    IndexScan earlier(n);
    IndexScan later(n);
    if (middle) {
        bool otherFailed = false;
        TwoThreads::run(
            [&] {
                try {
                    Database other(m_connection.path(), m_connection.key());
                    readEarlier(other, earlier);
                } catch (const DataError&) {
                    otherFailed = true;
                }
            },
            [&] {
                later.reserve(size_t(room));
                Statement from(db, scanSql + QStringLiteral(" WHERE ") + date + QStringLiteral(" >= ?1"));
                from.bindText(1, *middle);
                later.read(from);
            });
        if (otherFailed) {
            // The other connection could not do its part: this one does it.
            earlier = IndexScan(n);
            readEarlier(db, earlier);
        }
    } else {
        later.reserve(size_t(room));
        Statement all(db, scanSql);
        later.read(all);
    }
    const std::vector<int, BigAllocator<int>> order = IndexScan::storedOrder(earlier, later);
    const size_t firstCount = earlier.rowCount();
    const size_t count = order.size();
    // A field whose texts repeat (the date) keeps them where they were read, held once. The
    // others (the title) are copied in stored order, as a one-phase open holds them, so that a
    // scan of every title (a title or pinyin search) reads its memory in the order it goes.
    std::vector<bool> copied(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        copied[size_t(i)] = earlier.distinct(i) + later.distinct(i) > qint64(count) / 2;
    const int firstRow = rows.rowCount();
    rows.appendBlank(int(count));
    // Where the row at stored position r was read: its scan, and its place there.
    const auto source = [&](size_t r) {
        const size_t k = size_t(order[r]);
        return k < firstCount ? std::pair<const IndexScan*, size_t>(&earlier, k)
                              : std::pair<const IndexScan*, size_t>(&later, k - firstCount);
    };
    // The rows from..to of stored order, their copied texts going into copies (one per field).
    // The rows are gathered from scattered places, so each row's cells are fetched into the
    // cache well before they are read, and its copied texts a little later, once the cells that
    // point at them have arrived.
    constexpr size_t kCellsAhead = 24;
    constexpr size_t kTextsAhead = 12;
    const auto fill = [&](size_t from, size_t to, std::vector<TextArena>& copies) {
        for (size_t r = from; r < to; ++r) {
            if (r + kCellsAhead < to) {
                const auto [part, at] = source(r + kCellsAhead);
                part->prefetchRow(at);
            }
            if (r + kTextsAhead < to) {
                const auto [part, at] = source(r + kTextsAhead);
                for (int i = 0; i < n; ++i)
                    if (copied[size_t(i)])
                        __builtin_prefetch(part->cell(at, i).text().data());
            }
            const auto [part, at] = source(r);
            const int row = firstRow + int(r);
            rows.setRowid(row, part->rowid(at));
            for (int i = 0; i < n; ++i) {
                Cell cell = part->cell(at, i);
                if (copied[size_t(i)] && cell.isText()) {
                    const QByteArrayView text = cell.text();
                    cell = Cell::fromText(copies[size_t(i)].store(text), qint32(text.size()));
                }
                rows.put(row, read[size_t(i)], cell);
            }
        }
    };
    std::vector<TextArena> firstCopies(static_cast<size_t>(n));
    std::vector<TextArena> secondCopies(static_cast<size_t>(n));
    if (middle) {
        // The halves of stored order on both processors, as the index was read.
        TwoThreads::run([&] { fill(0, count / 2, firstCopies); },
                        [&] { fill(count / 2, count, secondCopies); });
    } else {
        fill(0, count, firstCopies);
    }
    earlier.releaseRows();
    later.releaseRows();
    for (int i = 0; i < n; ++i) {
        if (copied[size_t(i)]) {
            earlier.texts(i).clear();
            later.texts(i).clear();
            rows.keepTexts(std::move(firstCopies[size_t(i)]));
            rows.keepTexts(std::move(secondCopies[size_t(i)]));
        } else {
            rows.keepTexts(std::move(earlier.texts(i)));
            rows.keepTexts(std::move(later.texts(i)));
        }
    }
}
