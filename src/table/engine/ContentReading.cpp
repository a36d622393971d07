#include "ContentReading.h"

#include "BackgroundWork.h"
#include "Connection.h"
#include "ContentLoader.h"
#include "Database.h"
#include "Filter.h"
#include "PinyinKeys.h"
#include "RowStore.h"
#include "RowWriter.h"
#include "SortOrder.h"
#include "SqlName.h"
#include "Statement.h"

#include <QMetaObject>
#include <QObject>
#include <QScopedValueRollback>
#include <algorithm>

namespace {

// How many connections read the deferred fields at once, each a part of the rows.
constexpr int kReaders = 2;

} // namespace

ContentReading::ContentReading(QObject& context, const Connection& connection, const QString& table,
                               const std::vector<FieldDef>& fields, int titleField, RowStore& rows,
                               PinyinKeys& keys, BackgroundWork& work, const RowWriter& writer)
    : m_context(context)
    , m_connection(connection)
    , m_table(table)
    , m_fields(fields)
    , m_titleField(titleField)
    , m_rows(rows)
    , m_keys(keys)
    , m_work(work)
    , m_writer(writer)
{
    for (int f = 0; f < int(m_fields.size()); ++f)
        if (m_fields[size_t(f)].deferred)
            m_deferred.push_back(f);
}

QStringList ContentReading::deferredNames() const
{
    QStringList names;
    for (const int f : m_deferred)
        names << m_fields[size_t(f)].name;
    return names;
}

void ContentReading::start(int backgroundFrom, int splitFrom)
{
    m_firstPhaseRows = m_rows.rowCount();
    if (m_deferred.empty() || m_firstPhaseRows == 0) {
        m_unread.clear();
        m_unreadCount = m_unreadTotal = 0;
        return;
    }
    m_unread.assign(size_t(m_firstPhaseRows), 1);
    m_unreadCount = m_unreadTotal = m_firstPhaseRows;
    if (m_firstPhaseRows < backgroundFrom) {
        readRestHere();
        // The titles' pinyin keys are worked out with the contents here too, as the readers work
        // them out for a larger table: otherwise the first pinyin search would make every key,
        // which takes longer than the search itself.
        if (m_titleField >= 0 && !m_fields[size_t(m_titleField)].deferred)
            m_keys.build(m_rows.column(m_titleField), m_firstPhaseRows, splitFrom);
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
    const bool withKeys = m_titleField >= 0 && !m_fields[size_t(m_titleField)].deferred;
    if (withKeys) {
        const Cell* titles = m_rows.column(m_titleField);
        std::vector<size_t> partSizes(size_t(parts), 0);
        for (int part = 0; part < parts; ++part)
            for (int row = partStart(part); row < partStart(part + 1); ++row)
                partSizes[size_t(part)] += size_t(titles[row].text().size());
        writers = m_keys.prepareParts(m_firstPhaseRows, partSizes);
    }
    for (int part = 0; part < parts; ++part) {
        ContentLoader::TitleKeys keys;
        if (size_t(part) < writers.size())
            keys = {m_fields[size_t(m_titleField)].name, writers[size_t(part)]};
        m_work.startReader(m_connection.path(), m_connection.key(), m_table, deferredNames(),
                           m_rows.rowid(partStart(part)), m_rows.rowid(partStart(part + 1) - 1),
                           std::move(keys), [this] { queueMerge(); });
    }
}

bool ContentReading::neededBy(const Filter& filter, const SortOrder& sort,
                              const QStringList& fieldNames) const
{
    if (m_unreadCount == 0)
        return false;
    const auto deferred = [&](int f) {
        return f >= 0 && m_fields[size_t(f)].deferred;
    };
    for (const QString& name : filter.fieldsRead())
        if (deferred(int(fieldNames.indexOf(name))))
            return true;
    return std::any_of(sort.keys().begin(), sort.keys().end(),
                       [&](const SortOrder::Key& key) { return deferred(key.field); });
}

void ContentReading::clear()
{
    m_unread.clear();
    m_unreadCount = m_unreadTotal = m_firstPhaseRows = 0;
}

void ContentReading::queueMerge()
{
    if (m_mergeQueued.exchange(true))
        return;
    // The context owns this object, so a merge still queued when it goes is dropped with it.
    QMetaObject::invokeMethod(
        &m_context,
        [this] {
            m_mergeQueued = false;
            merge();
            if (m_work.readersFinished())
                endBackgroundRead();
        },
        Qt::QueuedConnection);
}

int ContentReading::firstPhaseRow(qint64 rowid) const
{
    int lo = 0;
    int hi = m_firstPhaseRows;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (m_rows.rowid(mid) < rowid)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo < m_firstPhaseRows && m_rows.rowid(lo) == rowid ? lo : -1;
}

void ContentReading::setRead(int storeRow)
{
    if (isRead(storeRow))
        return;
    m_unread[size_t(storeRow)] = 0;
    --m_unreadCount;
}

void ContentReading::merge()
{
    const size_t k = m_deferred.size();
    for (const ContentLoader::Batch& batch : m_work.takeBatches())
        for (size_t j = 0; j < batch.rowids.size(); ++j) {
            const int row = firstPhaseRow(batch.rowids[j]);
            if (row < 0 || isRead(row))
                continue; // gone, or read or written since: the view's copy is newer
            if (!m_rows.isDeleted(row)) {
                for (size_t f = 0; f < k; ++f)
                    m_rows.put(row, m_deferred[f], batch.cells[j * k + f]);
                if (!batch.keys.empty())
                    m_keys.adopt(row, batch.keys[j]);
            }
            setRead(row);
        }
}

void ContentReading::endBackgroundRead()
{
    if (!m_work.hasReaders())
        return;
    merge();
    for (TextArena& texts : m_work.endReaders())
        m_rows.keepTexts(std::move(texts));
}

void ContentReading::stop()
{
    m_work.stopReaders();
    endBackgroundRead();
}

void ContentReading::waitForAll(const std::function<void(int, int)>& progress)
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
    while (m_work.hasReaders()) {
        merge();
        if (m_work.readersFinished()) {
            endBackgroundRead();
            break;
        }
        report(m_unreadTotal - m_unreadCount, m_unreadTotal);
        m_work.waitForReaders(50);
    }
    if (m_unreadCount > 0)
        readRestHere();
    if (m_unreadTotal > 0)
        report(m_unreadTotal, m_unreadTotal);
}

void ContentReading::readRestHere()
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
        if (!m_rows.isDeleted(row))
            for (size_t f = 0; f < m_deferred.size(); ++f)
                m_rows.set(row, m_deferred[f], select.columnCell(int(f) + 1));
        setRead(row);
    }
    // Rows the file no longer holds keep their deferred fields empty, as a row read then would.
    for (int row = 0; row < m_firstPhaseRows; ++row)
        setRead(row);
}

void ContentReading::readRowNow(int storeRow)
{
    if (isRead(storeRow))
        return;
    if (!m_rows.isDeleted(storeRow)) {
        const std::vector<FieldValue> values = m_writer.readRow(m_rows.rowid(storeRow));
        for (const int f : m_deferred)
            m_rows.set(storeRow, f, values.empty() ? FieldValue() : values[size_t(f)]);
    }
    setRead(storeRow);
}
