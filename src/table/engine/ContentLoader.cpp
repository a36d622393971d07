#include "ContentLoader.h"

#include "DataError.h"
#include "Database.h"
#include "SqlName.h"
#include "Statement.h"

#include <limits>
#include <sqlcipher/sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Rows per read transaction: large enough that starting one costs nothing next to it, small enough
// that a write of the main connection waits only a few milliseconds for the reader to let go.
constexpr int kBatchRows = 2048;

// While the main connection commits, the reader waits for it instead of failing, unless it is
// being stopped or the lock stays taken (a transaction left open): then the reader gives up and
// the view reads the rest on its own connection.
constexpr int kMostWaits = 3000;

// How far the reading threads step back behind the window's thread.
constexpr int kNiceness = 10;

int waitUnlessStopped(void* stopFlag, int waits)
{
    if (static_cast<std::atomic<bool>*>(stopFlag)->load() || waits >= kMostWaits)
        return 0;
    sqlite3_sleep(1);
    return 1;
}

} // namespace

ContentLoader::ContentLoader(const QString& path, const FileKey& key, const QString& table,
                             const QStringList& fields, qint64 first, qint64 last, TitleKeys titleKeys,
                             std::function<void()> ready)
    : m_path(path)
    , m_key(key)
    , m_table(table)
    , m_fields(fields)
    , m_first(first)
    , m_last(last)
    , m_titleKeys(std::move(titleKeys))
    , m_ready(std::move(ready))
{
    m_thread = std::thread([this] { run(); });
}

ContentLoader::~ContentLoader()
{
    stop();
    if (m_thread.joinable())
        m_thread.join();
}

bool ContentLoader::canRunInBackground()
{
    return sqlite3_threadsafe() != 0;
}

void ContentLoader::stop()
{
    const std::lock_guard lock(m_mutex);
    m_stop = true;
    if (m_db)
        sqlite3_interrupt(m_db);
}

std::vector<ContentLoader::Batch> ContentLoader::take()
{
    const std::lock_guard lock(m_mutex);
    return std::exchange(m_batches, {});
}

void ContentLoader::wait(int ms)
{
    std::unique_lock lock(m_mutex);
    m_arrived.wait_for(lock, std::chrono::milliseconds(ms),
                       [this] { return !m_batches.empty() || m_finished; });
}

TextArena ContentLoader::releaseTexts()
{
    if (m_thread.joinable())
        m_thread.join();
    return std::move(m_texts);
}

void ContentLoader::run()
{
    // The reading yields to the window's own thread, which makes and paints the window meanwhile;
    // once that thread waits, the reading has the processor to itself again.
    setpriority(PRIO_PROCESS, id_t(gettid()), kNiceness);
    try {
        readAll();
    } catch (const DataError&) {
        // The reading is given up; the view reads what is missing on its own connection, where an
        // error reaches the user.
    }
    {
        const std::lock_guard lock(m_mutex);
        m_finished = true;
    }
    m_arrived.notify_all();
    if (m_ready)
        m_ready();
}

void ContentLoader::readAll()
{
    if (m_stop)
        return;
    Database db(m_path, m_key);
    {
        const std::lock_guard lock(m_mutex);
        if (m_stop)
            return;
        m_db = db.handle();
    }
    // The handle is forgotten before it closes, so stop() never interrupts a closed handle.
    struct Forget {
        ContentLoader& loader;
        ~Forget()
        {
            const std::lock_guard lock(loader.m_mutex);
            loader.m_db = nullptr;
        }
    } forget{*this};
    sqlite3_busy_handler(db.handle(), waitUnlessStopped, &m_stop);

    QStringList columns;
    for (const QString& f : m_fields)
        columns << SqlName::quoted(f);
    const bool withKeys = !m_titleKeys.field.isEmpty();
    if (withKeys)
        columns << SqlName::quoted(m_titleKeys.field);
    Statement select(db, QStringLiteral("SELECT rowid, ") + columns.join(QStringLiteral(", ")) +
                             QStringLiteral(" FROM ") + SqlName::quoted(m_table) +
                             QStringLiteral(" WHERE rowid >= ?1 AND rowid <= ?2 ORDER BY rowid LIMIT ?3"));
    const int n = int(m_fields.size());
    qint64 from = m_first;
    while (!m_stop) {
        select.reset();
        select.bindInt(1, from);
        select.bindInt(2, m_last);
        select.bindInt(3, kBatchRows);
        Batch batch;
        batch.rowids.reserve(kBatchRows);
        batch.cells.reserve(size_t(kBatchRows) * size_t(n));
        if (withKeys)
            batch.keys.reserve(kBatchRows);
        while (!m_stop && select.step()) {
            batch.rowids.push_back(select.columnInt(0));
            for (int i = 0; i < n; ++i) {
                const Cell cell = select.columnCell(i + 1);
                if (cell.isText()) {
                    const QByteArrayView text = cell.text();
                    batch.cells.push_back(Cell::fromText(m_texts.store(text), qint32(text.size())));
                } else {
                    batch.cells.push_back(cell);
                }
            }
            if (withKeys)
                batch.keys.push_back(m_titleKeys.writer.write(select.columnCell(n + 1).text()));
        }
        // The statement is reset before the batch is handed on: the read transaction ends here.
        select.reset();
        if (m_stop)
            return;
        // A short batch ends the range, and so does the largest rowid there can be, after which
        // the next batch could not start.
        const bool last = int(batch.rowids.size()) < kBatchRows ||
                          batch.rowids.back() == std::numeric_limits<qint64>::max();
        if (!batch.rowids.empty()) {
            if (!last)
                from = batch.rowids.back() + 1;
            publish(std::move(batch));
        }
        if (last) {
            m_complete = true;
            return;
        }
    }
}

void ContentLoader::publish(Batch&& batch)
{
    {
        const std::lock_guard lock(m_mutex);
        m_batches.push_back(std::move(batch));
    }
    m_arrived.notify_all();
    if (m_ready)
        m_ready();
}
