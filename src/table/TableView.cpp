/*
 * Runs an in-memory cursor over one table: open reads the rows into a store, and m_visible lists
 * the store indexes of the shown rows in sorted order. Filtering, sorting and moving therefore
 * change only m_visible and m_current, never the stored rows. An edit or insert lives in m_buffer
 * and m_changed until post hands it to the writer, and memory follows once the file write has
 * succeeded. Operations that need a settled row call checkBrowseMode first. Deferred fields are
 * fetched for a single row on demand, or waited for as a whole before a filter or sort that needs
 * them.
 */
#include "TableView.h"

#include "BackgroundWork.h"
#include "Connection.h"
#include "ContentReading.h"
#include "DataError.h"
#include "Database.h"
#include "Field.h"
#include "FirstPhaseRead.h"
#include "PinyinKeys.h"
#include "PinyinRowFilter.h"
#include "ResetScope.h"
#include "RowSorter.h"
#include "RowStore.h"
#include "RowWriter.h"
#include "Schema.h"

#include <algorithm>

namespace {

const QString& kDateField = Schema::memoDate;

QStringList namesOf(const std::vector<FieldDef>& fields)
{
    QStringList names;
    for (const FieldDef& f : fields)
        names << f.name;
    return names;
}

} // namespace

// Members are initialized in declaration order, and several need an earlier one: the names come
// from m_fields, since the parameter has been moved from, and the title's index comes from the
// names (-1 when the table has no such field).
TableView::TableView(const QString& name, Connection& connection, const QString& table,
                     std::vector<FieldDef> fields, QObject* parent)
    : QObject(parent)
    , m_name(name)
    , m_connection(connection)
    , m_table(table)
    , m_fields(std::move(fields))
    , m_fieldNames(namesOf(m_fields))
    , m_titleField(int(m_fieldNames.indexOf(Schema::memoTitle)))
    , m_rows(std::make_unique<RowStore>())
    , m_pinyinKeys(std::make_unique<PinyinKeys>())
    , m_work(std::make_unique<BackgroundWork>())
    , m_sorter(std::make_unique<RowSorter>(*m_rows, m_fields, *m_work))
    , m_writer(std::make_unique<RowWriter>(m_name, m_connection, m_table, m_fields))
    , m_reading(std::make_unique<ContentReading>(*this, m_connection, m_table, m_fields, m_titleField,
                                                 *m_rows, *m_pinyinKeys, *m_work, *m_writer))
{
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

void TableView::fail(const QString& message) const
{
    throw DataError(m_name + QStringLiteral(": ") + message);
}

void TableView::checkOpen() const
{
    if (m_state == State::Inactive)
        fail(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

void TableView::open()
{
    if (isOpen())
        return;
    Database& db = m_connection.database();
    m_writer->checkColumns(db);
    // Rows go into a local store first, so a throw while reading leaves m_rows and the closed
    // state untouched. The move assignment then fills the same store object that the sorter and
    // the reading were given in the constructor.
    RowStore rows;
    rows.reset(int(m_fields.size()));
    FirstPhaseRead(m_connection, m_table, m_fields, m_backgroundFrom).read(db, rows);
    // Nothing is shown yet, so the rows can go in before the reset is announced; a filter or
    // sort on a deferred field waits for the reading here, before the bound controls look. No
    // ranking of earlier rows may still be reading their texts.
    m_sorter->clear();
    m_pinyinKeys->clear();
    *m_rows = std::move(rows);
    m_reading->start(m_backgroundFrom, m_splitFrom);
    if (m_reading->neededBy(m_filter, m_sort, m_fieldNames))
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

bool TableView::backgroundReadEnded() const
{
    return m_work->readersFinished();
}

bool TableView::contentsLoaded() const
{
    return m_reading->allRead();
}

void TableView::stopBackgroundWork()
{
    m_reading->stop();
    m_work->stopRankings();
}

void TableView::ensureContentsLoaded(const std::function<void(int, int)>& progress)
{
    m_reading->waitForAll(progress);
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
    m_reading->clear();
    m_pinyinKeys->clear();
    m_visible.clear();
    m_visible.shrink_to_fit();
    dropPending();
    m_current = -1;
    m_bof = m_eof = true;
    m_state = State::Inactive;
}

PinyinRowFilter TableView::rowFilter(const Filter& filter, const DateRange& dates) const
{
    return PinyinRowFilter(filter, *m_rows, m_fieldNames, m_titleField, *m_pinyinKeys, m_work->hasReaders(),
                           dates, m_splitFrom);
}

// collect only selects store indexes; their order comes from applySort, which must run after it.
void TableView::rebuild()
{
    m_visible.clear();
    m_visible.reserve(size_t(m_rows->rowCount()));
    rowFilter(m_filter, m_dates).collect(m_visible);
    applySort();
}

void TableView::applySort()
{
    m_sorter->sort(m_visible, m_sort);
}

// open, close and postInsert assign m_state directly instead, and postInsert raises stateChanged
// itself once the new row is shown.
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
    // Checked before anything is posted or stored, so a filter naming an unknown field leaves the
    // view as it was, open or closed.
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

// The pending row is settled and the contents are waited for while the old filter and dates still
// stand, so a throw from either step keeps them. On a closed view the values are only kept, and
// open applies them.
void TableView::select(const Filter& filter, const DateRange& dates)
{
    if (isOpen()) {
        checkBrowseMode();
        if (m_reading->neededBy(filter, m_sort, m_fieldNames))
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
    if (m_reading->neededBy(m_filter, m_sort, m_fieldNames))
        ensureContentsLoaded(m_waitProgress);
    // Sorting changes positions but not store indexes, so the current row is remembered by its
    // index. With m_visible {4, 7, 9} and position 1 current, index 7 is kept; after a sort to {9,
    // 4, 7} the position becomes 2.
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
    // m_modified is read only after the controls have handed over their text; otherwise a row
    // whose typing is still in a control would be cancelled as untouched.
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
    // The flags tell whether the move ran past an end, not whether it reached one. With 10 rows
    // and m_current 3, moveBy(-3) lands on row 0 with bof false, while moveBy(-5) has target -2
    // and lands there with bof true.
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

// recNo counts from 1, and a value outside the rows stops at an end with its flag set: with 5
// rows, 99 is clamped to 6, the target becomes 5, and the last row is current with eof true. The
// pending row is settled before the distance is computed, because posting a new row changes
// m_current.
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
    // m_current keeps its place while the new row is pending, so cancel returns to the row that
    // was current.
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
    // With no current row, editing starts a new row instead. State::Edit therefore implies a valid
    // m_current, which postEdit and valueAt rely on.
    if (m_current < 0) {
        insert();
        return;
    }
    m_reading->readRowNow(storeIndex(m_current));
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

void TableView::setRowKeeper(std::shared_ptr<RowKeeper> keeper)
{
    m_writer->setKeeper(std::move(keeper));
}

void TableView::post()
{
    checkOpen();
    if (!isEditing())
        fail(QStringLiteral("Dataset not in edit or insert mode"));
    // Controls may call setValue during this signal, so the changed fields are collected after it.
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
        // The file comes first: if update throws, the store, the buffer and the edit state are
        // unchanged, and the row can be posted again or cancelled.
        m_writer->update(m_rows->rowid(rowIndex), changed, m_buffer);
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
    const qint64 rowid = m_writer->insert(changed, m_buffer);
    // Read the row back so defaults the file supplies show as stored.
    std::vector<FieldValue> stored = m_writer->readRow(rowid);
    // Falls back on the typed values when the read does not give one value per field, because
    // storeRow indexes values by field.
    if (stored.size() != m_fields.size())
        stored = m_buffer;
    const int rowIndex = storeRow(rowid, stored);
    dropPending();
    // Set without setState, so that handlers of showRow's signals already find browse state, where
    // recNo() gives the new row's number and not -1. The row is shown without testing it against
    // the filter.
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
        const std::vector<FieldValue> values = m_writer->readRow(rowid);
        if (values.size() == m_fields.size())
            stored.push_back(storeRow(rowid, values));
    }
    // The filter reads the store's columns, so it is made once every row is in.
    const PinyinRowFilter filter = rowFilter(m_filter, m_dates);
    bool shown = false;
    // Each position is found against the rows shown so far, so the new rows also sort among
    // themselves. showRow makes each accepted row current in turn, and the last one stays so.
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
    // The file comes first here too: a throw, also one from the keeper, arrives before the store
    // and m_visible are touched.
    m_writer->remove(m_rows->rowid(rowIndex), m_deleteKeeper);
    m_rows->remove(rowIndex);
    emit rowAboutToBeRemoved(position);
    m_visible.erase(m_visible.begin() + position);
    // The row after the deleted one becomes current, or the new last row when the end was deleted:
    // with 5 rows, deleting position 2 keeps 2, and deleting position 4 gives 3.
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
    // Both rows need their deferred fields before the copies are made, because the exchange writes
    // whole rows.
    m_reading->readRowNow(first);
    m_reading->readRowNow(second);
    const std::vector<FieldValue> x = m_rows->values(first);
    const std::vector<FieldValue> y = m_rows->values(second);
    // Between the two writes both rows hold the same contents; only the commit makes the
    // exchange visible, and any failure before it rolls both writes back.
    m_writer->updateBoth(m_rows->rowid(second), x, m_rows->rowid(first), y);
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

// A pending row stays pending, and rows are tested by their stored values. The empty SortOrder
// lets the filter alone decide whether to wait for the contents.
std::vector<int> TableView::storedRowsKept(const Filter& filter)
{
    checkOpen();
    checkFields(filter);
    if (m_reading->neededBy(filter, SortOrder(), m_fieldNames))
        ensureContentsLoaded(m_waitProgress);
    std::vector<int> rows;
    rowFilter(filter, DateRange()).collect(rows);
    return rows;
}

int TableView::writeStoredValues(int field, const std::vector<StoredValue>& values)
{
    checkBrowseMode();
    if (field < 0 || field >= int(m_fields.size()))
        fail(QStringLiteral("Field index out of range"));
    // Three lists kept in step: entry i of each belongs to the same row. The writer is called only
    // after the loop has accepted the whole input, so one bad row index stops the call before any
    // of these values is written.
    std::vector<int> rows;
    std::vector<qint64> rowids;
    std::vector<FieldValue> written;
    for (const StoredValue& v : values) {
        if (v.row < 0 || v.row >= m_rows->rowCount() || m_rows->isDeleted(v.row))
            fail(QStringLiteral("Row index out of range"));
        if (isDeferred(field))
            m_reading->readRowNow(v.row);
        if (m_rows->value(v.row, field) == v.value)
            continue;
        rows.push_back(v.row);
        rowids.push_back(m_rows->rowid(v.row));
        written.push_back(v.value);
    }
    if (!rows.empty())
        m_writer->updateField(field, rowids, written);
    for (size_t i = 0; i < rows.size(); ++i) {
        m_rows->set(rows[i], field, written[i]);
        m_sorter->valueChanged(rows[i], field);
        // The pinyin is worked out from the title, so a change of another field leaves it valid.
        if (field == m_titleField)
            m_pinyinKeys->forget(rows[i]);
    }
    return int(rows.size());
}

// A row that stayed shown after an edit although it no longer fits the filter drops out here,
// because m_visible is built anew from the store.
void TableView::reapply()
{
    checkBrowseMode();
    const ResetScope reset(*this);
    rebuildAtFirstRow();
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
    // A pending new row has no shown position yet, and m_current would name another row.
    if (m_state == State::Edit)
        emit rowChanged(m_current);
}

FieldValue TableView::valueAt(int row, int field) const
{
    // Only Edit counts: during an insert m_current still names the row that was current before,
    // and that row must keep showing its stored values.
    if (m_state == State::Edit && row == m_current)
        return m_buffer[size_t(field)];
    return storedValueAt(row, field);
}

FieldValue TableView::storedValueAt(int row, int field) const
{
    // row must be a shown position, from 0 to recordCount() - 1, since storeIndex does not check
    // it.
    if (isDeferred(field))
        m_reading->readRowNow(storeIndex(row));
    return m_rows->value(storeIndex(row), field);
}
