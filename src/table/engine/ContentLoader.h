#pragma once

#include "Cell.h"
#include "FileKey.h"
#include "PinyinKeys.h"
#include "TextArena.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

struct sqlite3;

// Reads some fields of a range of a table's rows on a thread and a connection of its own, so a
// view can show its window before the long texts are read. The rows come in rowid order, in
// batches of a few thousand, each read in a short read transaction of its own: between batches
// the main connection can write. The texts go into the loader's own arena, where they stay put;
// whoever takes a batch keeps its cells and, once the loader has ended, takes the arena too
// (releaseTexts), so every text is held once. Given a title field, it also works out the titles'
// pinyin keys into the room its writer was given, so that the view's first pinyin search finds
// them made.
//
// A connection is only ever used by the thread that opened it: the loader's by the loader.
class ContentLoader {
public:
    struct Batch {
        std::vector<qint64> rowids;
        std::vector<Cell> cells;            // fields().size() per row, row after row
        std::vector<PinyinKeys::Span> keys; // one per row, when a title field is given
    };
    // The title field whose pinyin keys are written while the rows are read.
    struct TitleKeys {
        QString field;
        PinyinKeys::Writer writer;
    };

    // Starts reading fields of the rows whose rowid lies in [first, last] at once. ready is
    // called on the loader's thread whenever a batch has come in and when the loader ends.
    ContentLoader(const QString& path, const FileKey& key, const QString& table, const QStringList& fields,
                  qint64 first, qint64 last, TitleKeys titleKeys, std::function<void()> ready);
    // Stops and waits for the thread.
    ~ContentLoader();
    ContentLoader(const ContentLoader&) = delete;
    ContentLoader& operator=(const ContentLoader&) = delete;

    // Whether this build of the engine lets two connections work on two threads at once.
    static bool canRunInBackground();

    // Ends the reading promptly: a statement running is interrupted. Safe from any thread.
    void stop();
    // The batches read since the last call; from any thread.
    std::vector<Batch> take();
    // Waits until a batch comes in or the loader ends, at most ms milliseconds.
    void wait(int ms);
    // True once the thread has ended: everything read, stopped, or failed.
    bool finished() const { return m_finished; }
    // True when the loader read its whole range (false when stopped or failed).
    bool complete() const { return m_complete; }
    // The texts of every batch taken; only once finished.
    TextArena releaseTexts();

private:
    void run();
    void readAll();
    void publish(Batch&& batch);

    QString m_path;
    FileKey m_key;
    QString m_table;
    QStringList m_fields;
    qint64 m_first;
    qint64 m_last;
    TitleKeys m_titleKeys; // its writer used by the loader's thread only
    std::function<void()> m_ready;

    TextArena m_texts; // touched by the loader's thread only, until it ends

    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::vector<Batch> m_batches;
    sqlite3* m_db = nullptr; // the loader's open handle, for stop() to interrupt
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_finished{false};
    std::atomic<bool> m_complete{false};
    std::thread m_thread;
};
