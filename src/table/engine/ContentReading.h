#pragma once

#include "FieldDef.h"

#include <QStringList>
#include <QtGlobal>
#include <atomic>
#include <functional>
#include <vector>

class BackgroundWork;
class Connection;
class Filter;
class PinyinKeys;
class QObject;
class RowStore;
class RowWriter;
class SortOrder;

// The second phase of opening a view: the deferred fields (the memos' contents) of the rows the
// first phase read. A small table has them read at once on the view's own connection; a large one
// by readers on connections and threads of their own, started through the view's BackgroundWork,
// their batches merged in on the view's thread. A row read or written meanwhile is never
// overwritten by them, and one needed before the readers reach it is read at once.
class ContentReading {
public:
    // context is the object on whose thread the readers' batches are merged (the view); it must
    // outlive this object. titleField is the index of the field whose pinyin keys the readers work
    // out (-1: none).
    ContentReading(QObject& context, const Connection& connection, const QString& table,
                   const std::vector<FieldDef>& fields, int titleField, RowStore& rows, PinyinKeys& keys,
                   BackgroundWork& work, const RowWriter& writer);

    // Whether any field is deferred.
    bool hasDeferred() const { return !m_deferred.empty(); }
    // Begins on the rows the first phase has just put into the store: tables of fewer than
    // backgroundFrom rows are read here and now, their titles' pinyin keys worked out with them
    // (on two threads from splitFrom rows).
    void start(int backgroundFrom, int splitFrom);
    // Forgets the rows, once the readers have been stopped and the store emptied.
    void clear();
    // Whether every row's deferred fields are in.
    bool allRead() const { return m_unreadCount == 0; }
    // Whether filter or sort reads a deferred field not yet in for every row; fieldNames are the
    // view's fields in order.
    bool neededBy(const Filter& filter, const SortOrder& sort, const QStringList& fieldNames) const;
    // Waits until they are, reporting progress as TableView::ensureContentsLoaded() describes.
    void waitForAll(const std::function<void(int done, int total)>& progress);
    // Stops the readers, keeping what they read, and waits for them.
    void stop();

    // The row's deferred fields are in (or the row is newer than the open).
    bool isRead(int storeRow) const
    {
        return size_t(storeRow) >= m_unread.size() || !m_unread[size_t(storeRow)];
    }
    // Reads one row's deferred fields now when the readers have not yet.
    void readRowNow(int storeRow);

private:
    QStringList deferredNames() const;
    // Called on a reader's thread: queues one merge at a time for the context's thread.
    void queueMerge();
    // Takes what the readers have read into the rows not read or written since.
    void merge();
    // Once every reader has ended or been stopped: takes what they read and keeps their texts.
    void endBackgroundRead();
    // Reads the deferred fields of every row still missing them on the view's own connection.
    void readRestHere();
    void setRead(int storeRow);
    // Index among the rows the first phase read of the row with rowid, -1 when none.
    int firstPhaseRow(qint64 rowid) const;

    QObject& m_context;
    const Connection& m_connection;
    const QString& m_table;
    const std::vector<FieldDef>& m_fields;
    int m_titleField;
    RowStore& m_rows;
    PinyinKeys& m_keys;
    BackgroundWork& m_work;
    const RowWriter& m_writer;

    std::vector<int> m_deferred;  // the deferred fields' indexes
    std::vector<quint8> m_unread; // per row the first phase read: its deferred fields still to come
    int m_unreadCount = 0;
    int m_unreadTotal = 0;
    int m_firstPhaseRows = 0;
    std::atomic<bool> m_mergeQueued{false};
    bool m_waiting = false; // inside waitForAll()
};
