#pragma once

#include "DateRange.h"
#include "Field.h"
#include "FieldDef.h"
#include "FieldValue.h"
#include "Filter.h"
#include "SortOrder.h"
#include "TwoThreads.h"

#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class BackgroundWork;
class Connection;
class ContentReading;
class Database;
class PinyinKeys;
class PinyinRowFilter;
class RowSorter;
class RowStore;
class RowKeeper;
class RowWriter;

// A dataset, not a widget: an open cursor over one table of the data file, which grids and editors
// bind to. All rows are read into memory when the view opens (a static cursor: changes made
// elsewhere show after the next open), text kept as the file's UTF-8 and converted only when read;
// the view then filters and sorts in memory and writes each posted change to the file at once.
//
// Deferred fields (the memos' contents) are read in two phases: open() reads every row's other
// fields, from an index that holds them when the file has one, and returns; the deferred ones are
// then read by a second connection on threads of their own and merged in on this object's thread.
// A row read or written meanwhile is never overwritten by them. Whatever needs a deferred field
// of a row not read yet (its value, an edit) reads that row at once; a filter or sort on one waits
// for the whole reading first.
//
// The current row, the state and the pending changes live here; grids and editors only show them.
class TableView : public QObject {
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };

    TableView(const QString& name, Connection& connection, const QString& table, std::vector<FieldDef> fields,
              QObject* parent = nullptr);
    ~TableView() override;

    const QString& name() const { return m_name; }
    const QString& table() const { return m_table; }
    const std::vector<FieldDef>& fields() const { return m_fields; }
    int fieldIndex(const QString& name) const { return int(m_fieldNames.indexOf(name)); }
    Connection& connection() const { return m_connection; }
    // The connection calls this when it is destroyed before the view (both members of one
    // window), so the view's own destruction does not reach back into it.
    void forgetConnection() { m_connectionGone = true; }

    void open();
    // Closing drops a pending change and stops a background reading.
    void close();

    // Waits until the deferred fields of every row are read (at once when they are). progress,
    // if given, is called now and then while it waits with the rows read and the rows to read;
    // it may process events. Export, compaction's callers and anything else reading every
    // row's contents call this first.
    void ensureContentsLoaded(const std::function<void(int done, int total)>& progress = {});
    bool contentsLoaded() const;
    // True once the background readers have ended, though what they read may not be merged yet
    // (that happens on this object's thread, from its event loop or ensureContentsLoaded()).
    bool backgroundReadEnded() const;
    // Tables of fewer rows than this have their deferred fields read at once by open(), on the
    // view's own connection: the readers' connections (each deriving the key) and threads would
    // cost more than they save.
    static constexpr int defaultBackgroundReadFrom = 20000;
    void setBackgroundReadFrom(int rows) { m_backgroundFrom = rows; }
    // Tables of at least this many rows have a text search, and the titles' pinyin keys, worked
    // out on two threads; lower for tests of those paths.
    void setSplitFrom(int rows) { m_splitFrom = rows; }
    // The progress handed to ensureContentsLoaded() when an operation of the view itself waits (a
    // filter or a sort on a deferred field, storedRowsKept() with such a filter).
    void setContentsWaitProgress(std::function<void(int done, int total)> progress)
    {
        m_waitProgress = std::move(progress);
    }
    bool isOpen() const { return m_state != State::Inactive; }
    State state() const { return m_state; }
    bool isEditing() const { return m_state == State::Edit || m_state == State::Insert; }
    // True once a pending row has been changed since Edit or Insert.
    bool isModified() const { return m_modified; }

    // 1 for the first row; -1 when the view is empty or a new row is pending.
    int recNo() const { return m_state == State::Insert || m_current < 0 ? -1 : m_current + 1; }
    int recordCount() const { return int(m_visible.size()); }
    bool isEmpty() const { return m_visible.empty(); }
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }

    // Setting an equal filter does nothing; another one posts a changed pending row (drops an
    // untouched one), applies, and makes the first row current.
    void setFilter(const Filter& filter);
    const Filter& filter() const { return m_filter; }
    QString filterText() const { return m_filter.rendered(); }

    // Keeps only the rows whose "日期" lies in range, on top of the filter; the default range keeps
    // every row. Setting another range posts a changed pending row (drops an untouched one),
    // applies, and makes the first row current. Kept across close and open.
    void setDateRange(const DateRange& range);
    const DateRange& dateRange() const { return m_dates; }

    // Reorders the rows; the current row stays current and a pending change stays pending.
    // The spec is kept across close and open.
    void setSort(const QString& spec);
    const QString& sort() const { return m_sortText; }

    // Moves post a pending change first and stop at the first or last row.
    void first();
    void last();
    void next() { moveBy(1); }
    void prior() { moveBy(-1); }
    void moveBy(int rows);
    void moveTo(int recNo);

    void insert();
    void edit();
    void post();
    void cancel();
    void deleteRecord();
    // Runs inside the delete's transaction, before the row leaves the file, with the row's rowid;
    // whatever it writes commits with the delete or not at all, and a throw keeps the row.
    using DeleteKeeper = std::function<void(Database& db, qint64 rowid)>;
    void setDeleteKeeper(DeleteKeeper keeper) { m_deleteKeeper = std::move(keeper); }
    // What the table keeps beside its rows (RowKeeper), told of every write of this view in the
    // write's own transaction; nullptr for none. The view shares it.
    void setRowKeeper(std::shared_ptr<RowKeeper> keeper);

    // Takes in rows another writer has added to the table (committed already), as if each had been
    // posted here: read back and kept with the rest, so a later filter sees them; those the filter
    // and the date range keep are shown in their sorted place. A pending change is posted first.
    // The last shown one becomes the current row; returns whether any is shown.
    bool adoptRows(const std::vector<qint64>& rowids);

    // Exchanges the contents (every field) of two shown rows, 0-based, writing both rows in one
    // transaction: the file and the view change together or not at all. A pending change is
    // posted first; the current row stays at its position. The rows keep their places in the view
    // (filter and sort are applied again at the next open, filter or sort). Raises afterPost once.
    void exchangeRows(int a, int b);

    // Stored rows: every row the view holds, shown or not, numbered from 0 in the order it keeps
    // them; a row keeps its number until the view closes. The stored rows filter keeps, whatever
    // the date range, in ascending order; a filter on a deferred field waits for the contents.
    std::vector<int> storedRowsKept(const Filter& filter);
    // One field's new value for one stored row.
    struct StoredValue {
        int row;
        FieldValue value;
    };
    // Writes the values into field, leaving out those the row holds already (same kind, same
    // value), in one transaction; memory follows once it has committed. A pending change is posted
    // first. The shown rows are neither filtered nor sorted again and raise no signal: reapply()
    // does that. Returns how many values were written.
    int writeStoredValues(int field, const std::vector<StoredValue>& values);
    // Applies the filter, the date range and the sort again to every stored row and makes the
    // first row current, as after reopening.
    void reapply();

    Field fieldByName(const QString& name);

    // Reading and writing the current row through a field index (Field uses these). Values are
    // copies: they stay valid after the view moves on or closes.
    FieldValue value(int field) const;
    void setValue(int field, const FieldValue& value);

    // Read access to any shown row for grids, without moving; row is 0-based. The current row
    // reads its pending values while it is being edited.
    FieldValue valueAt(int row, int field) const;
    // 0-based index of the current row among the shown rows, -1 when there is none.
    int currentRow() const { return m_current; }
    // A shown row's rowid, and a field's value as the file holds it (a pending change left out).
    qint64 rowIdAt(int row) const;
    FieldValue storedValueAt(int row, int field) const;

    // Errors of the view itself read "<view name>: <message>".
    [[noreturn]] void fail(const QString& message) const;
    // The error of an operation on a closed view, unless the view is open.
    void checkOpen() const;
    // Ends a pending row before an operation that needs browse state: the bound controls hand
    // over their text, then a changed row is posted and an untouched one dropped.
    void checkBrowseMode();

signals:
    // Raised last when open() has read the rows and made the first row current.
    void opened();
    void afterPost();
    // Bound controls write their unsaved text into the pending row when this is raised.
    void updateRecord();
    void aboutToReset();
    void resetDone();
    void rowAboutToBeInserted(int row);
    void rowInserted(int row);
    void rowAboutToBeRemoved(int row);
    void rowRemoved(int row);
    void rowChanged(int row);
    void currentChanged();
    void stateChanged();
    void fieldChanged(int field);

private:
    void checkFields(const Filter& filter) const;
    void setCurrent(int row) { m_current = row; }
    void setState(State state);
    void rebuild();
    // Applies filter and sort again and makes the first row current.
    void rebuildAtFirstRow();
    void applySort();
    // The test of whether a stored row passes filter and dates, a title also by its pinyin.
    PinyinRowFilter rowFilter(const Filter& filter, const DateRange& dates) const;
    // Keeps the rows that pass filter and dates, as setFilter() describes.
    void select(const Filter& filter, const DateRange& dates);
    // Stops the readers (keeping what they read) and the rankings, and waits for them.
    void stopBackgroundWork();
    bool isDeferred(int field) const { return m_fields[size_t(field)].deferred; }
    // Keeps a row just written to the file in memory; returns its index in the store.
    int storeRow(qint64 rowid, const std::vector<FieldValue>& values);
    // Shows a stored row in its sorted place and makes it the current row.
    void showRow(int rowIndex);
    void postEdit(const std::vector<int>& changed);
    void postInsert(const std::vector<int>& changed);
    void dropPending();

    int storeIndex(int shownRow) const { return m_visible[size_t(shownRow)]; }

    QString m_name;
    Connection& m_connection;
    bool m_connectionGone = false;
    QString m_table;
    std::vector<FieldDef> m_fields;
    QStringList m_fieldNames;
    int m_titleField = -1; // 标题, which pinyin searches read

    State m_state = State::Inactive;
    // The engine, the view's own: the table's rows, the titles' keys, the threads, the sorting,
    // the statements and the reading of the deferred fields.
    const std::unique_ptr<RowStore> m_rows; // every row of the table, stored order
    std::vector<int> m_visible;             // rows shown, as indexes into m_rows, in view order
    int m_current = -1;
    bool m_bof = true;
    bool m_eof = true;

    Filter m_filter;
    DateRange m_dates;
    // The titles' pinyin, worked out with the contents or by the first search that needs it.
    const std::unique_ptr<PinyinKeys> m_pinyinKeys;
    QString m_sortText;
    SortOrder m_sort;
    // Every thread of the view's own; declared after the rows, so it ends before they go.
    const std::unique_ptr<BackgroundWork> m_work;
    const std::unique_ptr<RowSorter> m_sorter;
    const std::unique_ptr<RowWriter> m_writer;
    // Its readers call back into it from their threads: the destructor stops them first.
    const std::unique_ptr<ContentReading> m_reading;

    DeleteKeeper m_deleteKeeper;
    std::function<void(int, int)> m_waitProgress;
    int m_backgroundFrom = defaultBackgroundReadFrom;
    int m_splitFrom = TwoThreads::kRowsWorthSplitting;

    std::vector<FieldValue> m_buffer;
    std::vector<bool> m_changed;
    bool m_modified = false;
};
