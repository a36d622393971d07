/*
 * Loads a whole table into memory and serves it as a cursor over a filtered, sorted list, writing
 * changes back to the file by rowid. m_rows keeps the rows in stored order and does not shrink
 * while the view is open; m_visible lists indexes into it in display order, and m_current is a
 * position in m_visible. rebuild() makes that list from the filter and applySort() orders it.
 * Changes go through m_buffer: insert() or edit(), then setValue(), then post() or cancel(). Moves
 * and filter changes first settle a pending edit through checkBrowseMode().
 */
#include "TableView.h"

#include "Connection.h"
#include "DataError.h"
#include "Database.h"
#include "Field.h"
#include "SqlSemantics.h"
#include "Statement.h"
#include "TextMatch.h"
#include "Transaction.h"

#include <QLocale>
#include <algorithm>

namespace {

// Names cannot be bound as statement parameters, so they are spliced into the SQL text through
// this. An inner quote is doubled: a"b becomes "a""b" and does not end the name early.
QString quoted(const QString& identifier)
{
    QString q = identifier;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

const QString kGroupField = QStringLiteral("分组");
const QString kTitleField = QStringLiteral("标题");
const QString kContentField = QStringLiteral("内容");
const QString kMarkField = QStringLiteral("筛选");

// The calendar day of an ISO date text as yyyymmdd, read straight from its digits because sorting
// compares it many times; -1 for a value that is not such a date.
int dayKey(const FieldValue& value)
{
    const QByteArray& t = value.utf8();
    if (t.size() < 10 || t[4] != '-' || t[7] != '-')
        return -1;
    int key = 0;
    // These are the digit positions, with the hyphens skipped: 2024-03-05T09:30 gives 20240305, so
    // comparing keys as integers compares days. Eight digits fit in an int. Only digits are
    // checked, not whether the calendar has such a day.
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (t[i] < '0' || t[i] > '9')
            return -1;
        key = key * 10 + (t[i] - '0');
    }
    return key;
}

} // namespace

TableView::TableView(const QString& name, Connection& connection, const QString& table,
                     std::vector<FieldDef> fields, QObject* parent)
    : QObject(parent)
    , m_name(name)
    , m_connection(connection)
    , m_table(table)
    , m_fields(std::move(fields))
    , m_collator(QLocale(QLocale::Chinese, QLocale::China))
{
    // The names follow the order of m_fields, so one index from fieldIndex() serves the
    // definitions, a row's values, the edit buffer and the sort keys alike.
    for (const FieldDef& f : m_fields)
        m_fieldNames << f.name;
    // Must be settled before the first sort key is made, because cached keys compare correctly
    // only when they were made under the same collator settings.
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
    m_connection.attach(this);
}

TableView::~TableView()
{
    m_connection.detach(this);
}

// The match is exact and case-sensitive. The result is -1 for an unknown name, so a caller must
// have checked the name before it uses the result as an index.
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

// The rowid comes first, so field i is read from result column i + 1; open() and readRow() both
// count on that.
QString TableView::selectSql() const
{
    QStringList columns;
    for (const FieldDef& f : m_fields)
        columns << quoted(f.name);
    return QStringLiteral("SELECT rowid, ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
           quoted(m_table);
}

void TableView::checkColumns(Database& db) const
{
    // SQLite reads a double-quoted name that matches no column as a text literal, so a missing
    // field would read as its own name; the table's columns are checked before the first read.
    Statement info(db, QStringLiteral("PRAGMA table_info(") + quoted(m_table) + QStringLiteral(")"));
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
    // The rows are read into a local list before any member changes, so a read that throws leaves
    // the view closed and no signal sent.
    std::vector<Row> rows;
    {
        Statement select(db, selectSql() + QStringLiteral(" ORDER BY rowid"));
        const int n = int(m_fields.size());
        while (select.step()) {
            Row row;
            row.rowid = select.columnInt(0);
            row.values.reserve(size_t(n));
            for (int i = 0; i < n; ++i)
                row.values.push_back(select.columnValue(i + 1));
            rows.push_back(std::move(row));
        }
    }
    emit aboutToReset();
    m_rows = std::move(rows);
    // One empty key list per field, filled on demand by collationKey(). Keys are addressed by row
    // index, so those of an earlier load must not survive.
    m_keys.assign(m_fields.size(), {});
    m_state = State::Browse;
    m_modified = false;
    rebuild();
    setCurrent(m_visible.empty() ? -1 : 0);
    m_bof = true;
    m_eof = m_visible.empty();
    emit resetDone();
    emit stateChanged();
    emit currentChanged();
}

// Unposted changes are dropped here, not written. The filter and the sort are kept and apply again
// at the next open().
void TableView::close()
{
    if (!isOpen())
        return;
    emit aboutToReset();
    m_rows.clear();
    m_visible.clear();
    m_keys.clear();
    m_buffer.clear();
    m_changed.clear();
    m_modified = false;
    m_current = -1;
    m_bof = m_eof = true;
    m_state = State::Inactive;
    emit resetDone();
    emit stateChanged();
    emit currentChanged();
}

// Counts from 1 within the visible rows. A row being inserted has no place in the list yet, so it
// reports -1, as an empty view does.
int TableView::recNo() const
{
    if (m_state == State::Insert || m_current < 0)
        return -1;
    return m_current + 1;
}

// Field indexes are used unchecked because setFilter() refuses a filter whose fields the view
// lacks. rebuild() comes here for the kinds that need no text matcher.
bool TableView::matches(const Row& row) const
{
    auto text = [&](const QString& field) -> const QByteArray& {
        return row.values[size_t(fieldIndex(field))].utf8();
    };
    switch (m_filter.kind()) {
    case Filter::Kind::All:
        return true;
    case Filter::Kind::Group: {
        // A memo without a group number belongs to no group.
        const FieldValue& group = row.values[size_t(fieldIndex(kGroupField))];
        return !group.isNull() && group.toInt() == m_filter.group();
    }
    case Filter::Kind::FieldContains:
        return TextMatch(m_filter.text()).foundIn(text(m_filter.field()));
    case Filter::Kind::GroupAndFieldContains:
        return row.values[size_t(fieldIndex(kGroupField))].toInt() == m_filter.group() &&
               TextMatch(m_filter.text()).foundIn(text(m_filter.field()));
    case Filter::Kind::TitleOrContentContains: {
        const TextMatch match(m_filter.text());
        return match.foundIn(text(kTitleField)) || match.foundIn(text(kContentField));
    }
    case Filter::Kind::Marked:
        return row.values[size_t(fieldIndex(kMarkField))].toBool();
    case Filter::Kind::NameIsNot:
        return row.values[size_t(fieldIndex(kGroupField))].toString() != m_filter.text();
    }
    return true;
}

// Leaves m_current alone. The old position may lie beyond the new list, so callers set the current
// row before they report the reset as done.
void TableView::rebuild()
{
    m_visible.clear();
    const int n = int(m_rows.size());
    m_visible.reserve(size_t(n));
    switch (m_filter.kind()) {
    case Filter::Kind::FieldContains:
    case Filter::Kind::GroupAndFieldContains:
    case Filter::Kind::TitleOrContentContains: {
        // The text filters build their matcher once rather than once a row.
        const TextMatch match(m_filter.text());
        const bool byGroup = m_filter.kind() == Filter::Kind::GroupAndFieldContains;
        const int group = fieldIndex(kGroupField);
        const int first =
            fieldIndex(m_filter.kind() == Filter::Kind::TitleOrContentContains ? kTitleField : m_filter.field());
        // Only the title-or-content filter looks in a second field; -1 makes the loop below skip
        // that test.
        const int second = m_filter.kind() == Filter::Kind::TitleOrContentContains ? fieldIndex(kContentField) : -1;
        for (int i = 0; i < n; ++i) {
            const Row& row = m_rows[size_t(i)];
            if (row.deleted || (byGroup && row.values[size_t(group)].toInt() != m_filter.group()))
                continue;
            if (match.foundIn(row.values[size_t(first)].utf8()) ||
                (second >= 0 && match.foundIn(row.values[size_t(second)].utf8())))
                m_visible.push_back(i);
        }
        break;
    }
    default:
        for (int i = 0; i < n; ++i)
            if (!m_rows[size_t(i)].deleted && matches(m_rows[size_t(i)]))
                m_visible.push_back(i);
        break;
    }
    applySort();
}

// Sort keys cost far more to make than to compare, so each is made on first use and kept until
// post() changes the text. The list grows to the full row count in one step, so a reference from
// one call stays valid during the second call in lessThan().
const QCollatorSortKey& TableView::collationKey(int row, int field) const
{
    auto& keys = m_keys[size_t(field)];
    if (keys.size() < m_rows.size())
        keys.resize(m_rows.size());
    auto& key = keys[size_t(row)];
    if (!key)
        key = m_collator.sortKey(m_rows[size_t(row)].values[size_t(field)].toString());
    return *key;
}

// Later sort keys count only when the earlier ones tie. With a date descending and then a title,
// two memos of different days are settled by the date alone. Rows equal in every key give false
// both ways, in descending order too, which the standard sorting algorithms require.
bool TableView::lessThan(int a, int b) const
{
    for (const SortSpec::Key& key : m_sort.keys()) {
        const FieldValue& x = m_rows[size_t(a)].values[size_t(key.field)];
        const FieldValue& y = m_rows[size_t(b)].values[size_t(key.field)];
        int c = 0;
        switch (m_fields[size_t(key.field)].type) {
        case FieldType::Integer:
        case FieldType::Boolean: {
            const qint64 i = x.toInt(), j = y.toInt();
            c = i < j ? -1 : (i > j ? 1 : 0);
            break;
        }
        case FieldType::Date: {
            // By calendar day, read as the field reads it: a time after the day does not count, so
            // two memos of one day tie and keep their stored order. A missing date sorts first.
            const int i = dayKey(x), j = dayKey(y);
            c = i < j ? -1 : (i > j ? 1 : 0);
            break;
        }
        case FieldType::Text:
            c = collationKey(a, key.field).compare(collationKey(b, key.field));
            break;
        }
        if (c != 0)
            return key.descending ? c > 0 : c < 0;
    }
    return false;
}

void TableView::applySort()
{
    if (m_sort.isEmpty())
        return;
    // Makes the text keys before sorting starts, so the comparisons only read the cache.
    for (const SortSpec::Key& key : m_sort.keys())
        if (m_fields[size_t(key.field)].type == FieldType::Text)
            for (int row : m_visible)
                collationKey(row, key.field);
    // Stable, so rows that compare equal keep their stored order.
    std::stable_sort(m_visible.begin(), m_visible.end(), [this](int a, int b) { return lessThan(a, b); });
}

// Where a new row belongs in the sorted list, after the rows equal to it: among days 1, 3, 3, 5 a
// new 3 goes to position 3. Without a sort it goes to the end. The row must already be in m_rows,
// because lessThan() compares by index.
int TableView::sortedPosition(int rowIndex) const
{
    if (m_sort.isEmpty())
        return int(m_visible.size());
    const auto it = std::upper_bound(m_visible.begin(), m_visible.end(), rowIndex,
                                     [this](int a, int b) { return lessThan(a, b); });
    return int(it - m_visible.begin());
}

// Sends no signal; callers emit currentChanged() once the rest of their state is consistent.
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

void TableView::setFilter(const Filter& filter)
{
    // An equal filter changes nothing, so the current row stays where it is instead of jumping to
    // the first.
    if (filter == m_filter)
        return;
    // Fields are checked before the filter is stored, so a refused filter leaves the old one in
    // force and matches() never indexes with -1.
    const auto needs = [&](const QString& field) {
        if (fieldIndex(field) < 0)
            fail(QStringLiteral("Field '%1' not found").arg(field));
    };
    switch (filter.kind()) {
    case Filter::Kind::Group:
    case Filter::Kind::NameIsNot:
        needs(kGroupField);
        break;
    case Filter::Kind::FieldContains:
        needs(filter.field());
        break;
    case Filter::Kind::GroupAndFieldContains:
        needs(kGroupField);
        needs(filter.field());
        break;
    case Filter::Kind::TitleOrContentContains:
        needs(kTitleField);
        needs(kContentField);
        break;
    case Filter::Kind::Marked:
        needs(kMarkField);
        break;
    case Filter::Kind::All:
        break;
    }
    if (!isOpen()) {
        m_filter = filter;
        return;
    }
    // A pending edit is settled while m_current still points at its row. If posting throws, the
    // old filter and list remain.
    checkBrowseMode();
    emit aboutToReset();
    m_filter = filter;
    rebuild();
    setCurrent(m_visible.empty() ? -1 : 0);
    m_bof = true;
    m_eof = m_visible.empty();
    emit resetDone();
    emit currentChanged();
}

void TableView::setSort(const QString& spec)
{
    m_sortText = spec;
    m_sort = SortSpec::parse(spec, m_fieldNames);
    if (!isOpen())
        return;
    // Remembers the current row by its index in m_rows, as its position may change: with rows 4,
    // 1, 7 listed and the first current, a return to stored order gives 1, 4, 7 and row 4 is found
    // again at position 1.
    const int currentIndex = m_current >= 0 ? m_visible[size_t(m_current)] : -1;
    emit aboutToReset();
    // Goes back to stored order first. The sort is stable, so ties would otherwise keep the order
    // of the previous sort; with no sort keys this is already the final order.
    std::sort(m_visible.begin(), m_visible.end());
    applySort();
    if (currentIndex >= 0)
        setCurrent(int(std::find(m_visible.begin(), m_visible.end(), currentIndex) - m_visible.begin()));
    emit resetDone();
    emit currentChanged();
}

// Ends any edit before the cursor moves or the list changes. A post() that throws passes through
// to the caller, which then goes no further.
void TableView::checkBrowseMode()
{
    checkOpen();
    if (!isEditing())
        return;
    // Gives listeners the chance to hand in pending input through setValue(), so m_modified must
    // be read only after this.
    emit updateRecord();
    if (m_modified)
        post();
    else
        cancel();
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
    // The flags tell of an attempt to go past an end, not of standing on the end row. With 5 rows
    // and position 3, moving by 1 reaches position 4 with m_eof false; moving by 1 again stays
    // there and sets it.
    m_bof = target < 0;
    m_eof = target >= count;
    const int row = int(std::clamp<qint64>(target, 0, count - 1));
    if (row != m_current) {
        setCurrent(row);
        emit currentChanged();
    }
}

// Sets the flag even when the row does not change, but reports a change only when there is one.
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

// Takes a number counted from 1. Zero and one past the count are let through the clamp so that
// moveBy() still sees an overshoot: with 5 rows, 9 becomes 6, aims at position 5, stops at 4 and
// sets m_eof.
void TableView::moveTo(int recNo)
{
    checkBrowseMode();
    if (m_visible.empty())
        return;
    // Clamped first, so the distance to move always fits in an int.
    moveBy(std::clamp(recNo, 0, int(m_visible.size()) + 1) - 1 - m_current);
}

// m_current keeps its position while the new row is typed, so cancel() returns to the row that was
// current before.
void TableView::insert()
{
    checkBrowseMode();
    m_buffer.assign(m_fields.size(), FieldValue());
    // Fields never set stay unmarked and are left out of the INSERT, which lets the file supply
    // their defaults.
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
    // With no row to edit, as in an empty view, editing starts a new row instead.
    if (m_current < 0) {
        insert();
        return;
    }
    m_buffer = m_rows[size_t(m_visible[size_t(m_current)])].values;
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
    m_buffer.clear();
    m_changed.clear();
    m_modified = false;
    setState(State::Browse);
    // The buffer no longer stands in for this row, so listeners must read the stored values again.
    if (m_current >= 0)
        emit rowChanged(m_current);
    // Leaving an insert switches value() from the new row's buffer back to the row at m_current;
    // leaving an edit stays on the same row.
    if (wasInsert)
        emit currentChanged();
}

// Returns an empty list when no row has this rowid; post() tells that case by the size.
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

// Writes only the changed fields, and changes memory only after the file has accepted them. If the
// statement throws, the buffer and the editing state remain, so the caller can correct the values
// and post again, or cancel.
void TableView::post()
{
    checkOpen();
    if (!isEditing())
        fail(QStringLiteral("Dataset not in edit or insert mode"));
    // Must come before the changed fields are collected, because listeners may still call
    // setValue() in answer.
    emit updateRecord();
    Database& db = m_connection.database();
    QStringList names;
    // These point into m_buffer, so the buffer must stay untouched until the statement has run.
    std::vector<const FieldValue*> values;
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (m_changed[i]) {
            names << quoted(m_fields[i].name);
            values.push_back(&m_buffer[i]);
        }

    if (m_state == State::Edit) {
        const int rowIndex = m_visible[size_t(m_current)];
        Row& row = m_rows[size_t(rowIndex)];
        // An edit that changed no field sends nothing to the file.
        if (!names.isEmpty()) {
            // Joining two names gives "a" = ?, "b" = ? WHERE rowid = ?. The values are bound from
            // 1 in the same order, which leaves i at 3 for the rowid.
            Statement update(db, QStringLiteral("UPDATE ") + quoted(m_table) + QStringLiteral(" SET ") +
                                     names.join(QStringLiteral(" = ?, ")) + QStringLiteral(" = ? WHERE rowid = ?"));
            int i = 1;
            for (const FieldValue* v : values)
                update.bindValue(i++, *v);
            update.bindInt(i, row.rowid);
            update.run();
            // No row with this rowid is left in the file. Throwing here keeps the edit open and
            // the row in memory unchanged.
            if (db.changes() == 0)
                fail(QStringLiteral("Row cannot be located for updating. Some values may have been changed "
                                    "since it was last read"));
            for (size_t f = 0; f < m_fields.size(); ++f)
                if (m_changed[f]) {
                    row.values[f] = m_buffer[f];
                    // The cached sort key was made from the old text; the next comparison makes a
                    // new one.
                    if (f < m_keys.size() && size_t(rowIndex) < m_keys[f].size())
                        m_keys[f][size_t(rowIndex)].reset();
                }
        }
        m_buffer.clear();
        m_changed.clear();
        m_modified = false;
        setState(State::Browse);
        // The row keeps its place in the list: neither the filter nor the sort is applied again
        // after an edit.
        emit rowChanged(m_current);
    } else {
        QString sql = QStringLiteral("INSERT INTO ") + quoted(m_table);
        // SQLite does not accept an empty column list, so a row with no field set needs this form.
        if (names.isEmpty()) {
            sql += QStringLiteral(" DEFAULT VALUES");
        } else {
            QStringList marks;
            for (int i = 1; i <= int(values.size()); ++i)
                marks << QStringLiteral("?");
            sql += QStringLiteral(" (") + names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                   marks.join(QStringLiteral(", ")) + QStringLiteral(")");
        }
        Statement insertRow(db, sql);
        int i = 1;
        for (const FieldValue* v : values)
            insertRow.bindValue(i++, *v);
        insertRow.run();
        Row row;
        row.rowid = db.lastInsertRowId();
        // Read the row back so defaults the file supplies show as stored.
        row.values = readRow(row.rowid);
        if (row.values.size() != m_fields.size())
            row.values = m_buffer;
        // Appended before its position is sought, because sortedPosition() compares rows through
        // their indexes in m_rows.
        m_rows.push_back(std::move(row));
        const int rowIndex = int(m_rows.size()) - 1;
        const int position = sortedPosition(rowIndex);
        m_buffer.clear();
        m_changed.clear();
        m_modified = false;
        emit rowAboutToBeInserted(position);
        // The new row is listed whether or not the filter accepts it, so it stays in view after
        // posting; the next rebuild() judges it like the others.
        m_visible.insert(m_visible.begin() + position, rowIndex);
        setCurrent(position);
        // Set directly rather than through setState(), so that stateChanged() goes out only after
        // listeners know of the new row.
        m_state = State::Browse;
        emit rowInserted(position);
        emit stateChanged();
        emit currentChanged();
    }
    emit afterPost();
}

// A row still being inserted is not in the file, so deleting it just cancels the insert. In an
// edit, the changes are dropped first and then the stored row is deleted.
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
    Row& row = m_rows[size_t(m_visible[size_t(position)])];
    Statement remove(m_connection.database(),
                     QStringLiteral("DELETE FROM ") + quoted(m_table) + QStringLiteral(" WHERE rowid = ?"));
    remove.bindInt(1, row.rowid);
    remove.run();
    // Flagged rather than erased from m_rows: erasing would shift the later rows and make the
    // indexes in m_visible and the cached keys point at the wrong ones. Only the values are
    // released.
    row.deleted = true;
    row.values.clear();
    row.values.shrink_to_fit();
    emit rowAboutToBeRemoved(position);
    m_visible.erase(m_visible.begin() + position);
    // The row that followed moves into this position and becomes current. After deleting the last
    // of 3 rows, position 2 is cut to 1; an emptied list gives -1.
    setCurrent(m_visible.empty() ? -1 : std::min(position, int(m_visible.size()) - 1));
    emit rowRemoved(position);
    emit currentChanged();
}

// Sets the mark on rows of the group whose title or content contains the text and clears it on the
// others. It goes through all rows in memory, not just the visible ones. The result counts the
// marks changed, not the matches, so a repeated search can return 0 while rows are still marked.
int TableView::markMatches(qint64 group, const QString& text)
{
    checkBrowseMode();
    const int groupField = fieldByName(kGroupField).index();
    const int titleField = fieldByName(kTitleField).index();
    const int contentField = fieldByName(kContentField).index();
    const int markField = fieldByName(kMarkField).index();

    struct Change {
        int row;
        bool mark;
    };
    std::vector<Change> changes;
    const TextMatch match(text);
    for (int i = 0; i < int(m_rows.size()); ++i) {
        const Row& row = m_rows[size_t(i)];
        if (row.deleted)
            continue;
        const FieldValue& old = row.values[size_t(markField)];
        const bool found = SqlSemantics::equalsInteger(row.values[size_t(groupField)], group) &&
                           (SqlSemantics::contains(row.values[size_t(titleField)], match) ||
                            SqlSemantics::contains(row.values[size_t(contentField)], match));
        if (found) {
            // A match not yet stored as the integer 1 is written again, so a mark held as 2 or as
            // text becomes 1 as well.
            if (!old.isInt() || old.toInt() != 1)
                changes.push_back({i, true});
        } else if (SqlSemantics::isTrue(old)) {
            changes.push_back({i, false});
        }
    }

    if (!changes.empty()) {
        Database& db = m_connection.database();
        Transaction transaction(db);
        Statement update(db, QStringLiteral("UPDATE ") + quoted(m_table) + QStringLiteral(" SET ") + quoted(kMarkField) +
                                 QStringLiteral(" = ?1 WHERE rowid = ?2"));
        for (const Change& change : changes) {
            update.reset();
            update.bindInt(1, change.mark ? 1 : 0);
            update.bindInt(2, m_rows[size_t(change.row)].rowid);
            update.run();
        }
        transaction.commit();
        // Memory follows only after the commit, so a failed update leaves the marks here as they
        // were.
        for (const Change& change : changes)
            m_rows[size_t(change.row)].values[size_t(markField)] = FieldValue::fromInt(change.mark ? 1 : 0);
    }

    // Done even when no mark changed, since the method also puts the cursor on the first visible
    // row.
    emit aboutToReset();
    rebuild();
    setCurrent(m_visible.empty() ? -1 : 0);
    m_bof = true;
    m_eof = m_visible.empty();
    emit resetDone();
    emit currentChanged();
    return int(changes.size());
}

Field TableView::fieldByName(const QString& name)
{
    const int index = fieldIndex(name);
    if (index < 0)
        fail(QStringLiteral("Field '%1' not found").arg(name));
    return Field(*this, index);
}

// While editing this reads the buffer, which must be tested before m_current because an insert
// into an empty view has no current row. Without a row it returns a shared empty value, so the
// reference stays valid.
const FieldValue& TableView::value(int field) const
{
    static const FieldValue none;
    checkOpen();
    if (isEditing())
        return m_buffer[size_t(field)];
    if (m_current < 0)
        return none;
    return m_rows[size_t(m_visible[size_t(m_current)])].values[size_t(field)];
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
    // A row being inserted is not in the list yet, so there is no listed row to report.
    if (m_state == State::Edit)
        emit rowChanged(m_current);
}

// The buffer replaces the stored values only for the row being edited. During an insert the listed
// rows all show what is stored.
const FieldValue& TableView::valueAt(int row, int field) const
{
    if (m_state == State::Edit && row == m_current)
        return m_buffer[size_t(field)];
    return m_rows[size_t(m_visible[size_t(row)])].values[size_t(field)];
}
