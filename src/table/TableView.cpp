#include "TableView.h"

#include "BackgroundWork.h"
#include "Connection.h"
#include "ContentLoader.h"
#include "DataError.h"
#include "Database.h"
#include "Field.h"
#include "IndexScan.h"
#include "IsoDay.h"
#include "PinyinKeys.h"
#include "PinyinMatch.h"
#include "RowFilter.h"
#include "RowSorter.h"
#include "RowStore.h"
#include "Schema.h"
#include "SqlName.h"
#include "SqlSemantics.h"
#include "Statement.h"
#include "Transaction.h"
#include "TwoThreads.h"

#include <QDate>
#include <QMetaObject>
#include <QScopedValueRollback>
#include <algorithm>
#include <numeric>
#include <optional>

namespace {

const QString& kDateField = Schema::memoDate;

// How many connections read the deferred fields at once, each a part of the rows.
constexpr int kReaders = 2;

// A pinyin search keeps the missing keys once more than one row in this many lacks its key.
constexpr int kKeysMissingForBuild = 64;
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

// The pinyin test of a title search: active when the title is searched, inactive otherwise.
PinyinMatch titlePinyin(const Filter& filter)
{
    return PinyinMatch(filter.searchedFields().contains(Schema::memoTitle) ? filter.text() : QString());
}

// Brackets a change of the whole row set, as the bound grids and editors expect it: aboutToReset
// on entry; on exit resetDone, stateChanged when the state changed, and currentChanged.
class ResetScope {
public:
    explicit ResetScope(TableView& view)
        : m_view(view)
        , m_state(view.state())
    {
        emit m_view.aboutToReset();
    }
    ~ResetScope()
    {
        emit m_view.resetDone();
        if (m_view.state() != m_state)
            emit m_view.stateChanged();
        emit m_view.currentChanged();
    }
    ResetScope(const ResetScope&) = delete;
    ResetScope& operator=(const ResetScope&) = delete;

private:
    TableView& m_view;
    TableView::State m_state;
};

} // namespace

TableView::TableView(const QString& name, Connection& connection, const QString& table,
                     std::vector<FieldDef> fields, QObject* parent)
    : QObject(parent)
    , m_name(name)
    , m_connection(connection)
    , m_table(table)
    , m_fields(std::move(fields))
    , m_rows(std::make_unique<RowStore>())
    , m_pinyinKeys(std::make_unique<PinyinKeys>())
    , m_work(std::make_unique<BackgroundWork>())
    , m_sorter(std::make_unique<RowSorter>(*m_rows, m_fields, *m_work))
{
    for (const FieldDef& f : m_fields)
        m_fieldNames << f.name;
    for (int f = 0; f < int(m_fields.size()); ++f)
        if (m_fields[size_t(f)].deferred)
            m_deferred.push_back(f);
    m_titleField = fieldIndex(Schema::memoTitle);
    m_connection.attach(this);
}

TableView::~TableView()
{
    // The readers and rankings end before anything they could call back into or read goes.
    stopBackgroundWork();
    if (!m_connectionGone)
        m_connection.detach(this);
}

qint64 TableView::rowIdAt(int row) const
{
    return m_rows->rowid(storeIndex(row));
}

int TableView::fieldIndex(const QString& name) const
{
    return int(m_fieldNames.indexOf(name));
}

void TableView::fail(const QString& message) const
{
    throw DataError(m_name + QStringLiteral(": ") + message);
}

void TableView::checkOpen() const
{
    if (m_state == State::Inactive)
        fail(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

QString TableView::selectSql() const
{
    QStringList columns;
    for (const FieldDef& f : m_fields)
        columns << SqlName::quoted(f.name);
    return QStringLiteral("SELECT rowid, ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
           SqlName::quoted(m_table);
}

void TableView::checkColumns(Database& db) const
{
    // SQLite reads a double-quoted name that matches no column as a text literal, so a missing
    // field would read as its own name; the table's columns are checked before the first read.
    Statement info(db, QStringLiteral("PRAGMA table_info(") + SqlName::quoted(m_table) + QStringLiteral(")"));
    QStringList columns;
    while (info.step())
        columns << info.columnText(1);
    if (columns.isEmpty())
        throw DataError(QStringLiteral("no such table: ") + m_table);
    for (const FieldDef& f : m_fields)
        if (!columns.contains(f.name, Qt::CaseInsensitive))
            throw DataError(QStringLiteral("no such column: ") + f.name);
}

void TableView::open()
{
    if (isOpen())
        return;
    Database& db = m_connection.database();
    checkColumns(db);
    RowStore rows;
    rows.reset(int(m_fields.size()));
    if (!m_deferred.empty()) {
        readFirstPhase(db, rows);
    } else {
        const int n = int(m_fields.size());
        Statement select(db, selectSql() + QStringLiteral(" ORDER BY rowid"));
        while (select.step()) {
            const int row = rows.append(select.columnInt(0));
            for (int i = 0; i < n; ++i)
                rows.set(row, i, select.columnCell(i + 1));
        }
    }
    // Nothing is shown yet, so the rows can go in before the reset is announced; a filter or
    // sort on a deferred field waits for the reading here, before the bound controls look. No
    // ranking of earlier rows may still be reading their texts.
    m_sorter->clear();
    m_pinyinKeys->clear();
    *m_rows = std::move(rows);
    startBackgroundRead();
    if (needsDeferred(m_filter, m_sort))
        ensureContentsLoaded(m_waitProgress);
    {
        const ResetScope reset(*this);
        m_sorter->reset();
        m_state = State::Browse;
        m_modified = false;
        rebuildAtFirstRow();
    }
    emit opened();
}

QStringList TableView::deferredNames() const
{
    QStringList names;
    for (const int f : m_deferred)
        names << m_fields[size_t(f)].name;
    return names;
}

QString TableView::coveringIndex(Database& db, const QStringList& columns) const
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

void TableView::readFirstPhase(Database& db, RowStore& rows) const
{
    // The contents are read later, by other connections: a cut-off file is refused now, as
    // reading every row would.
    db.checkWholeFile();
    std::vector<int> read;
    QStringList columns;
    for (int f = 0; f < int(m_fields.size()); ++f)
        if (!isDeferred(f)) {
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
    const QString index = columns.isEmpty() ? QString() : coveringIndex(db, columns);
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
        room >= quint64(m_backgroundFrom) && ContentLoader::canRunInBackground() &&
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

void TableView::startBackgroundRead()
{
    m_firstPhaseRows = m_rows->rowCount();
    if (m_deferred.empty() || m_firstPhaseRows == 0) {
        m_unread.clear();
        m_unreadCount = m_unreadTotal = 0;
        return;
    }
    m_unread.assign(size_t(m_firstPhaseRows), 1);
    m_unreadCount = m_unreadTotal = m_firstPhaseRows;
    if (m_firstPhaseRows < m_backgroundFrom) {
        readRestHere();
        // The titles' pinyin keys are worked out with the contents here too, as the readers work
        // them out for a larger table: otherwise the first pinyin search would make every key,
        // which takes longer than the search itself.
        if (m_titleField >= 0 && !isDeferred(m_titleField))
            m_pinyinKeys->build(m_rows->column(m_titleField), m_firstPhaseRows, m_splitFrom);
        return;
    }
    if (!ContentLoader::canRunInBackground())
        return; // read when first needed, on this connection
    const int parts = std::min(kReaders, m_firstPhaseRows);
    const auto partStart = [&](int part) {
        return int(qint64(m_firstPhaseRows) * part / parts);
    };
    // The readers also work out the titles' pinyin keys, each into room as large as its part's
    // titles, so that the first pinyin search after the reading finds them made.
    std::vector<PinyinKeys::Writer> writers;
    const bool withKeys = m_titleField >= 0 && !isDeferred(m_titleField);
    if (withKeys) {
        const Cell* titles = m_rows->column(m_titleField);
        std::vector<size_t> partSizes(size_t(parts), 0);
        for (int part = 0; part < parts; ++part)
            for (int row = partStart(part); row < partStart(part + 1); ++row)
                partSizes[size_t(part)] += size_t(titles[row].text().size());
        writers = m_pinyinKeys->prepareParts(m_firstPhaseRows, partSizes);
    }
    for (int part = 0; part < parts; ++part) {
        ContentLoader::TitleKeys keys;
        if (size_t(part) < writers.size())
            keys = {m_fields[size_t(m_titleField)].name, writers[size_t(part)]};
        m_work->startReader(m_connection.path(), m_connection.key(), m_table, deferredNames(),
                            m_rows->rowid(partStart(part)), m_rows->rowid(partStart(part + 1) - 1),
                            std::move(keys), [this] { queueMerge(); });
    }
}

void TableView::queueMerge()
{
    // Called on a reader's thread: one merge at a time is queued for this object's thread.
    if (m_mergeQueued.exchange(true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_mergeQueued = false;
            mergeContents();
            if (backgroundReadEnded())
                endBackgroundRead();
        },
        Qt::QueuedConnection);
}

bool TableView::backgroundReadEnded() const
{
    return m_work->readersFinished();
}

int TableView::firstPhaseRow(qint64 rowid) const
{
    int lo = 0;
    int hi = m_firstPhaseRows;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (m_rows->rowid(mid) < rowid)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo < m_firstPhaseRows && m_rows->rowid(lo) == rowid ? lo : -1;
}

void TableView::setRead(int storeRow)
{
    if (isRead(storeRow))
        return;
    m_unread[size_t(storeRow)] = 0;
    --m_unreadCount;
}

void TableView::mergeContents()
{
    const size_t k = m_deferred.size();
    for (const ContentLoader::Batch& batch : m_work->takeBatches())
        for (size_t j = 0; j < batch.rowids.size(); ++j) {
            const int row = firstPhaseRow(batch.rowids[j]);
            if (row < 0 || isRead(row))
                continue; // gone, or read or written since: the view's copy is newer
            if (!m_rows->isDeleted(row)) {
                for (size_t f = 0; f < k; ++f)
                    m_rows->put(row, m_deferred[f], batch.cells[j * k + f]);
                if (!batch.keys.empty())
                    m_pinyinKeys->adopt(row, batch.keys[j]);
            }
            setRead(row);
        }
}

void TableView::endBackgroundRead()
{
    if (!m_work->hasReaders())
        return;
    mergeContents();
    for (TextArena& texts : m_work->endReaders())
        m_rows->keepTexts(std::move(texts));
}

void TableView::stopBackgroundWork()
{
    m_work->stopReaders();
    endBackgroundRead();
    m_work->stopRankings();
}

void TableView::ensureContentsLoaded(const std::function<void(int, int)>& progress)
{
    // Reported progress may run the event loop, where the queued merge can end the reading, or
    // something may wait here again: each round asks the work afresh what still runs. A wait
    // entered from inside another reports nothing, so a progress dialog is not entered twice.
    const bool nested = m_waiting;
    const QScopedValueRollback waiting(m_waiting, true);
    const auto report = [&](int done, int total) {
        if (progress && !nested)
            progress(done, total);
    };
    while (m_work->hasReaders()) {
        mergeContents();
        if (m_work->readersFinished()) {
            endBackgroundRead();
            break;
        }
        report(m_unreadTotal - m_unreadCount, m_unreadTotal);
        m_work->waitForReaders(50);
    }
    if (m_unreadCount > 0)
        readRestHere();
    if (m_unreadTotal > 0)
        report(m_unreadTotal, m_unreadTotal);
}

void TableView::readRestHere()
{
    const QStringList names = deferredNames();
    QStringList columns;
    for (const QString& name : names)
        columns << SqlName::quoted(name);
    Statement select(m_connection.database(), QStringLiteral("SELECT rowid, ") +
                                                  columns.join(QStringLiteral(", ")) +
                                                  QStringLiteral(" FROM ") + SqlName::quoted(m_table) +
                                                  QStringLiteral(" ORDER BY rowid"));
    while (m_unreadCount > 0 && select.step()) {
        const int row = firstPhaseRow(select.columnInt(0));
        if (row < 0 || isRead(row))
            continue;
        if (!m_rows->isDeleted(row))
            for (size_t f = 0; f < m_deferred.size(); ++f)
                m_rows->set(row, m_deferred[f], select.columnCell(int(f) + 1));
        setRead(row);
    }
    // Rows the file no longer holds keep their deferred fields empty, as a row read then would.
    for (int row = 0; row < m_firstPhaseRows; ++row)
        setRead(row);
}

void TableView::readRowNow(int storeRow) const
{
    if (isRead(storeRow))
        return;
    // Filling in a row the background has not reached changes nothing the view shows.
    auto* self = const_cast<TableView*>(this);
    if (!m_rows->isDeleted(storeRow)) {
        const std::vector<FieldValue> values = self->readRow(m_rows->rowid(storeRow));
        for (const int f : m_deferred)
            self->m_rows->set(storeRow, f, values.empty() ? FieldValue() : values[size_t(f)]);
    }
    self->setRead(storeRow);
}

bool TableView::needsDeferred(const Filter& filter, const SortOrder& sort) const
{
    if (m_unreadCount == 0)
        return false;
    for (const QString& name : filter.fieldsRead()) {
        const int f = fieldIndex(name);
        if (f >= 0 && isDeferred(f))
            return true;
    }
    return std::any_of(sort.keys().begin(), sort.keys().end(),
                       [this](const SortOrder::Key& key) { return isDeferred(key.field); });
}

void TableView::close()
{
    if (!isOpen())
        return;
    const ResetScope reset(*this);
    // Everything that reads the rows on a thread of its own (the readers, a ranking of the
    // titles) ends before the rows go.
    stopBackgroundWork();
    m_sorter->clear();
    m_rows->reset(0);
    m_unread.clear();
    m_unreadCount = m_unreadTotal = m_firstPhaseRows = 0;
    m_pinyinKeys->clear();
    m_visible.clear();
    m_visible.shrink_to_fit();
    dropPending();
    m_current = -1;
    m_bof = m_eof = true;
    m_state = State::Inactive;
}

int TableView::recNo() const
{
    if (m_state == State::Insert || m_current < 0)
        return -1;
    return m_current + 1;
}

bool TableView::titleSpells(const PinyinMatch& pinyin, int row) const
{
    // Searches of many rows ask from two threads at once, each working out missing keys apart.
    thread_local std::vector<std::uint16_t> scratch;
    return pinyin.isActive() && m_titleField >= 0 &&
           pinyin.foundIn(m_pinyinKeys->find(row, m_rows->cell(row, m_titleField).text(), scratch));
}

RowFilter TableView::rowFilter(const Filter& filter, const PinyinMatch& pinyin, const DateRange& dates) const
{
    RowFilter::TitleTest spells;
    const int rows = m_rows->rowCount();
    if (pinyin.isActive() && m_titleField >= 0 && !m_work->hasReaders() &&
        (!m_pinyinKeys->hasRoomFor(rows) || m_pinyinKeys->missing(rows) > rows / kKeysMissingForBuild)) {
        // Every missing key at once, with room made for all: grown a little at a time, the keys
        // of a million titles would be copied over and over into memory never touched before.
        // While readers write keys, the room stays put: a key not made yet is worked out when
        // asked for. So is the key of a title changed since, until many are.
        m_pinyinKeys->build(m_rows->column(m_titleField), rows, m_splitFrom);
    }
    if (pinyin.isActive())
        spells = [this, &pinyin](int row) {
            return titleSpells(pinyin, row);
        };
    return RowFilter(filter, *m_rows, m_fieldNames, dates, std::move(spells));
}

void TableView::rebuild()
{
    m_visible.clear();
    m_visible.reserve(size_t(m_rows->rowCount()));
    const PinyinMatch pinyin = titlePinyin(m_filter);
    rowFilter(m_filter, pinyin, m_dates).collect(m_visible, m_splitFrom);
    applySort();
}

void TableView::applySort()
{
    m_sorter->sort(m_visible, m_sort);
}

void TableView::setCurrent(int row)
{
    m_current = row;
}

void TableView::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged();
}

void TableView::rebuildAtFirstRow()
{
    rebuild();
    setCurrent(m_visible.empty() ? -1 : 0);
    m_bof = true;
    m_eof = m_visible.empty();
}

void TableView::checkFields(const Filter& filter) const
{
    for (const QString& field : filter.fieldsRead())
        if (fieldIndex(field) < 0)
            fail(QStringLiteral("Field '%1' not found").arg(field));
}

void TableView::setFilter(const Filter& filter)
{
    if (filter == m_filter)
        return;
    checkFields(filter);
    select(filter, m_dates);
}

void TableView::setDateRange(const DateRange& range)
{
    if (range == m_dates)
        return;
    if (!range.isAll() && fieldIndex(kDateField) < 0)
        fail(QStringLiteral("Field '%1' not found").arg(kDateField));
    select(m_filter, range);
}

void TableView::select(const Filter& filter, const DateRange& dates)
{
    if (isOpen()) {
        checkBrowseMode();
        if (needsDeferred(filter, m_sort))
            ensureContentsLoaded(m_waitProgress);
        const ResetScope reset(*this);
        m_filter = filter;
        m_dates = dates;
        rebuildAtFirstRow();
    } else {
        m_filter = filter;
        m_dates = dates;
    }
}

void TableView::setSort(const QString& spec)
{
    m_sortText = spec;
    m_sort = SortOrder::parse(spec, m_fieldNames);
    if (!isOpen())
        return;
    if (needsDeferred(m_filter, m_sort))
        ensureContentsLoaded(m_waitProgress);
    const int currentIndex = m_current >= 0 ? m_visible[size_t(m_current)] : -1;
    const ResetScope reset(*this);
    applySort();
    if (currentIndex >= 0)
        setCurrent(int(std::find(m_visible.begin(), m_visible.end(), currentIndex) - m_visible.begin()));
}

void TableView::checkBrowseMode()
{
    checkOpen();
    if (!isEditing())
        return;
    emit updateRecord();
    if (m_modified) {
        post();
        // An after-post handler may have closed the view; the operation that asked cannot go on.
        checkOpen();
    } else {
        cancel();
    }
}

void TableView::moveBy(int rows)
{
    checkBrowseMode();
    const int count = int(m_visible.size());
    if (count == 0) {
        m_bof = m_eof = true;
        return;
    }
    // Computed wide so that the farthest moves stop at an end instead of overflowing.
    const qint64 target = qint64(m_current) + rows;
    m_bof = target < 0;
    m_eof = target >= count;
    const int row = int(std::clamp<qint64>(target, 0, count - 1));
    if (row != m_current) {
        setCurrent(row);
        emit currentChanged();
    }
}

void TableView::first()
{
    checkBrowseMode();
    if (!m_visible.empty() && m_current != 0) {
        setCurrent(0);
        emit currentChanged();
    }
    m_bof = true;
    m_eof = m_visible.empty();
}

void TableView::last()
{
    checkBrowseMode();
    const int end = int(m_visible.size()) - 1;
    if (end >= 0 && m_current != end) {
        setCurrent(end);
        emit currentChanged();
    }
    m_eof = true;
    m_bof = m_visible.empty();
}

void TableView::next()
{
    moveBy(1);
}

void TableView::prior()
{
    moveBy(-1);
}

void TableView::moveTo(int recNo)
{
    checkBrowseMode();
    if (m_visible.empty())
        return;
    // Clamped first, so the distance to move always fits in an int.
    moveBy(std::clamp(recNo, 0, int(m_visible.size()) + 1) - 1 - m_current);
}

void TableView::insert()
{
    checkBrowseMode();
    m_buffer.assign(m_fields.size(), FieldValue());
    m_changed.assign(m_fields.size(), false);
    m_modified = false;
    setState(State::Insert);
    emit currentChanged();
}

void TableView::edit()
{
    checkOpen();
    if (isEditing())
        return;
    if (m_current < 0) {
        insert();
        return;
    }
    readRowNow(storeIndex(m_current));
    m_buffer = m_rows->values(storeIndex(m_current));
    m_changed.assign(m_fields.size(), false);
    m_modified = false;
    setState(State::Edit);
}

void TableView::cancel()
{
    checkOpen();
    if (!isEditing())
        return;
    const bool wasInsert = m_state == State::Insert;
    dropPending();
    setState(State::Browse);
    if (m_current >= 0)
        emit rowChanged(m_current);
    if (wasInsert)
        emit currentChanged();
}

std::vector<FieldValue> TableView::readRow(qint64 rowid)
{
    Statement select(m_connection.database(), selectSql() + QStringLiteral(" WHERE rowid = ?1"));
    select.bindInt(1, rowid);
    std::vector<FieldValue> values;
    if (select.step())
        for (int i = 0; i < int(m_fields.size()); ++i)
            values.push_back(select.columnValue(i + 1));
    return values;
}

void TableView::post()
{
    checkOpen();
    if (!isEditing())
        fail(QStringLiteral("Dataset not in edit or insert mode"));
    emit updateRecord();
    std::vector<int> changed;
    for (int f = 0; f < int(m_fields.size()); ++f)
        if (m_changed[size_t(f)])
            changed.push_back(f);
    if (m_state == State::Edit)
        postEdit(changed);
    else
        postInsert(changed);
    emit afterPost();
}

void TableView::postEdit(const std::vector<int>& changed)
{
    const int rowIndex = storeIndex(m_current);
    if (!changed.empty()) {
        updateRow(m_rows->rowid(rowIndex), changed, m_buffer);
        for (const int f : changed) {
            m_rows->set(rowIndex, f, m_buffer[size_t(f)]);
            m_sorter->valueChanged(rowIndex, f);
        }
        m_pinyinKeys->forget(rowIndex);
    }
    dropPending();
    setState(State::Browse);
    emit rowChanged(m_current);
}

void TableView::postInsert(const std::vector<int>& changed)
{
    Database& db = m_connection.database();
    QString sql = QStringLiteral("INSERT INTO ") + SqlName::quoted(m_table);
    if (changed.empty()) {
        sql += QStringLiteral(" DEFAULT VALUES");
    } else {
        QStringList names;
        QStringList marks;
        for (const int f : changed) {
            names << SqlName::quoted(m_fields[size_t(f)].name);
            marks << QStringLiteral("?");
        }
        sql += QStringLiteral(" (") + names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
               marks.join(QStringLiteral(", ")) + QStringLiteral(")");
    }
    Statement insertRow(db, sql);
    int i = 1;
    for (const int f : changed)
        insertRow.bindValue(i++, m_buffer[size_t(f)]);
    insertRow.run();
    const qint64 rowid = db.lastInsertRowId();
    // Read the row back so defaults the file supplies show as stored.
    std::vector<FieldValue> stored = readRow(rowid);
    if (stored.size() != m_fields.size())
        stored = m_buffer;
    const int rowIndex = storeRow(rowid, stored);
    dropPending();
    m_state = State::Browse;
    showRow(rowIndex);
    emit stateChanged();
    emit currentChanged();
}

int TableView::storeRow(qint64 rowid, const std::vector<FieldValue>& values)
{
    const int rowIndex = m_rows->append(rowid);
    for (size_t f = 0; f < m_fields.size(); ++f)
        m_rows->set(rowIndex, int(f), values[f]);
    m_sorter->rowAdded(rowIndex);
    return rowIndex;
}

void TableView::showRow(int rowIndex)
{
    const int position = m_sorter->position(m_visible, m_sort, rowIndex);
    emit rowAboutToBeInserted(position);
    m_visible.insert(m_visible.begin() + position, rowIndex);
    setCurrent(position);
    emit rowInserted(position);
}

bool TableView::adoptRows(const std::vector<qint64>& rowids)
{
    checkBrowseMode();
    std::vector<int> stored;
    for (const qint64 rowid : rowids) {
        const std::vector<FieldValue> values = readRow(rowid);
        if (values.size() == m_fields.size())
            stored.push_back(storeRow(rowid, values));
    }
    // The filter reads the store's columns, so it is made once every row is in.
    const PinyinMatch pinyin = titlePinyin(m_filter);
    const RowFilter filter = rowFilter(m_filter, pinyin, m_dates);
    bool shown = false;
    for (const int rowIndex : stored)
        if (filter.accepts(rowIndex)) {
            showRow(rowIndex);
            shown = true;
        }
    if (shown) {
        m_bof = m_eof = false;
        emit currentChanged();
    }
    return shown;
}

void TableView::dropPending()
{
    m_buffer.clear();
    m_changed.clear();
    m_modified = false;
}

void TableView::updateRow(qint64 rowid, const std::vector<int>& fields, const std::vector<FieldValue>& values)
{
    Database& db = m_connection.database();
    QStringList assignments;
    for (const int f : fields)
        assignments << SqlName::quoted(m_fields[size_t(f)].name) + QStringLiteral(" = ?");
    Statement update(db, QStringLiteral("UPDATE ") + SqlName::quoted(m_table) + QStringLiteral(" SET ") +
                             assignments.join(QStringLiteral(", ")) + QStringLiteral(" WHERE rowid = ?"));
    int i = 1;
    for (const int f : fields)
        update.bindValue(i++, values[size_t(f)]);
    update.bindInt(i, rowid);
    update.run();
    if (db.changes() == 0)
        fail(QStringLiteral("Row cannot be located for updating. Some values may have been changed "
                            "since it was last read"));
}

void TableView::deleteRecord()
{
    checkOpen();
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    if (m_visible.empty())
        fail(QStringLiteral("Cannot perform this operation on an empty dataset"));
    if (m_state == State::Edit)
        cancel();
    const int position = m_current;
    const int rowIndex = storeIndex(position);
    Database& db = m_connection.database();
    {
        Transaction transaction(db);
        if (m_deleteKeeper)
            m_deleteKeeper(db, m_rows->rowid(rowIndex));
        Statement remove(db, QStringLiteral("DELETE FROM ") + SqlName::quoted(m_table) +
                                 QStringLiteral(" WHERE rowid = ?"));
        remove.bindInt(1, m_rows->rowid(rowIndex));
        remove.run();
        transaction.commit();
    }
    m_rows->remove(rowIndex);
    emit rowAboutToBeRemoved(position);
    m_visible.erase(m_visible.begin() + position);
    setCurrent(m_visible.empty() ? -1 : std::min(position, int(m_visible.size()) - 1));
    emit rowRemoved(position);
    emit currentChanged();
}

void TableView::exchangeRows(int a, int b)
{
    checkBrowseMode();
    const int count = int(m_visible.size());
    if (a < 0 || b < 0 || a >= count || b >= count)
        fail(QStringLiteral("Row index out of range"));
    if (a == b)
        return;
    const int first = storeIndex(a);
    const int second = storeIndex(b);
    readRowNow(first);
    readRowNow(second);
    const std::vector<FieldValue> x = m_rows->values(first);
    const std::vector<FieldValue> y = m_rows->values(second);
    Database& db = m_connection.database();
    {
        // Between the two writes both rows hold the same contents; only the commit makes the
        // exchange visible, and any failure before it rolls both writes back.
        Transaction transaction(db);
        std::vector<int> every(m_fields.size());
        std::iota(every.begin(), every.end(), 0);
        updateRow(m_rows->rowid(second), every, x);
        updateRow(m_rows->rowid(first), every, y);
        transaction.commit();
    }
    for (int f = 0; f < int(m_fields.size()); ++f) {
        m_rows->set(first, f, y[size_t(f)]);
        m_rows->set(second, f, x[size_t(f)]);
        m_sorter->valueChanged(first, f);
        m_sorter->valueChanged(second, f);
    }
    m_pinyinKeys->forget(first);
    m_pinyinKeys->forget(second);
    emit rowChanged(a);
    emit rowChanged(b);
    emit afterPost();
}

int TableView::markMatches(qint64 group, const QString& text)
{
    checkBrowseMode();
    // The marks are written for every memo: each one's content and mark must be in.
    ensureContentsLoaded(m_waitProgress);
    const Filter found = Filter::groupAndTitleOrContentContains(group, text);
    checkFields(found);
    // The marks follow the search alone; a date view only narrows what the grid lists.
    const PinyinMatch pinyin = titlePinyin(found);
    const RowFilter matches = rowFilter(found, pinyin, DateRange());
    const int markField = fieldByName(Schema::memoMark).index();
    const Cell* marks = m_rows->column(markField);

    struct Change {
        int row;
        bool mark;
    };
    std::vector<Change> changes;
    for (int i = 0; i < m_rows->rowCount(); ++i) {
        if (m_rows->isDeleted(i))
            continue;
        const Cell& old = marks[i];
        if (matches.accepts(i)) {
            if (!old.isInteger() || old.integer() != 1)
                changes.push_back({i, true});
        } else if (SqlSemantics::isTrue(old)) {
            changes.push_back({i, false});
        }
    }

    if (!changes.empty()) {
        Database& db = m_connection.database();
        Transaction transaction(db);
        Statement update(db, QStringLiteral("UPDATE ") + SqlName::quoted(m_table) + QStringLiteral(" SET ") +
                                 SqlName::quoted(Schema::memoMark) +
                                 QStringLiteral(" = ?1 WHERE rowid = ?2"));
        for (const Change& change : changes) {
            update.reset();
            update.bindInt(1, change.mark ? 1 : 0);
            update.bindInt(2, m_rows->rowid(change.row));
            update.run();
        }
        transaction.commit();
        for (const Change& change : changes) {
            m_rows->set(change.row, markField, Cell::fromInteger(change.mark ? 1 : 0));
            m_sorter->valueChanged(change.row, markField);
        }
    }

    const ResetScope reset(*this);
    rebuildAtFirstRow();
    return int(changes.size());
}

Field TableView::fieldByName(const QString& name)
{
    const int index = fieldIndex(name);
    if (index < 0)
        fail(QStringLiteral("Field '%1' not found").arg(name));
    return Field(*this, index);
}

FieldValue TableView::value(int field) const
{
    checkOpen();
    if (isEditing())
        return m_buffer[size_t(field)];
    if (m_current < 0)
        return {};
    return storedValueAt(m_current, field);
}

void TableView::setValue(int field, const FieldValue& value)
{
    checkOpen();
    if (!isEditing())
        fail(QStringLiteral("Dataset not in edit or insert mode"));
    m_buffer[size_t(field)] = value;
    m_changed[size_t(field)] = true;
    m_modified = true;
    emit fieldChanged(field);
    if (m_state == State::Edit)
        emit rowChanged(m_current);
}

FieldValue TableView::valueAt(int row, int field) const
{
    if (m_state == State::Edit && row == m_current)
        return m_buffer[size_t(field)];
    return storedValueAt(row, field);
}

FieldValue TableView::storedValueAt(int row, int field) const
{
    if (isDeferred(field))
        readRowNow(storeIndex(row));
    return m_rows->value(storeIndex(row), field);
}
