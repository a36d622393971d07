/*
 * Does the benchmark's jobs directly on SQLCipher's C API. A job prepares its own statement, binds
 * the values, steps it to the end and drops it; the memo queries share kSelect and hand their rows
 * to read(). The connection made by the constructor serves the jobs, but openAndReadAll() opens
 * one of its own and compact() closes and replaces it. SQLite errors are turned into a DataError
 * by fail(). dropIndexes() needs no RawBaseline object and goes through Database instead.
 */
#include "RawBaseline.h"

#include "DataError.h"
#include "Database.h"
#include "Statement.h"

#include <QFile>
#include <QStringList>
#include <cstdio>
#include <sqlcipher/sqlite3.h>

namespace {

struct Finalizer {
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, Finalizer>;

// The message is that of the latest call on db, so this must come before any other call on the
// connection.
[[noreturn]] void fail(sqlite3* db)
{
    throw DataError(QStringLiteral("raw baseline: ") + QString::fromUtf8(sqlite3_errmsg(db)));
}

Stmt prepare(sqlite3* db, const QString& sql)
{
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &raw, nullptr) != SQLITE_OK)
        fail(db);
    return Stmt(raw);
}

void bindText(sqlite3* db, sqlite3_stmt* stmt, int index, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT has SQLite copy the bytes, since utf8 is gone when this returns and the
    // statement runs later.
    if (sqlite3_bind_text(stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        fail(db);
}

void bindInt(sqlite3* db, sqlite3_stmt* stmt, int index, qint64 value)
{
    if (sqlite3_bind_int64(stmt, index, value) != SQLITE_OK)
        fail(db);
}

void run(sqlite3* db, sqlite3_stmt* stmt)
{
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE)
        fail(db);
}

QString columnString(sqlite3_stmt* stmt, int column)
{
    // The text is fetched before the byte count, because fetching may convert the value and the
    // count must be that of the UTF-8 form. A NULL gives an empty string.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    return QString::fromUtf8(text, sqlite3_column_bytes(stmt, column));
}

// Every row the statement yields, as Qt values.
RawBaseline::Memos read(sqlite3* db, sqlite3_stmt* stmt)
{
    RawBaseline::Memos memos;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        RawBaseline::Memo memo;
        memo.rowid = sqlite3_column_int64(stmt, 0);
        memo.date = QDate::fromString(columnString(stmt, 1), Qt::ISODate);
        memo.title = columnString(stmt, 2);
        memo.content = columnString(stmt, 3);
        memo.group = sqlite3_column_int64(stmt, 4);
        memo.marked = sqlite3_column_int64(stmt, 5) != 0;
        memos.push_back(std::move(memo));
    }
    // An error halfway through throws, so a partial list is not returned as if it were complete.
    if (rc != SQLITE_DONE)
        fail(db);
    return memos;
}

QString like()
{
    return QStringLiteral(" LIKE ?1 ESCAPE '\\'");
}

// "%text%" with %, _ and \ standing for themselves.
QString pattern(const QString& text)
{
    QString p = text;
    // The backslash goes first; done later, it would double the ones put before % and _. As an
    // example, 50%_a becomes %50\%\_a%.
    p.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    p.replace(QLatin1Char('%'), QLatin1String("\\%"));
    p.replace(QLatin1Char('_'), QLatin1String("\\_"));
    return QLatin1Char('%') + p + QLatin1Char('%');
}

// read() takes the columns by position, so a change of order here must be made there too.
const QString kSelect =
    QStringLiteral("SELECT rowid, \"日期\", \"标题\", \"内容\", \"分组\", \"筛选\" FROM \"Quorrin\"");

} // namespace

void RawBaseline::Closer::operator()(sqlite3* db) const
{
    sqlite3_close_v2(db);
}

// connect() reads m_path and m_key. That works because the class declares m_db after them, so it
// is initialised last.
RawBaseline::RawBaseline(const QString& path, const QByteArray& key)
    : m_path(path)
    , m_key(key)
    , m_db(connect())
{
}

RawBaseline::~RawBaseline() = default;

RawBaseline::Handle RawBaseline::connect() const
{
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(m_path.toUtf8().constData(), &raw,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // sqlite3_open_v2 can hand back a handle even when it fails, so db owns it before the check.
    // fail() reads the message before unwinding closes the handle.
    Handle db(raw);
    if (rc != SQLITE_OK)
        fail(raw);
    // Must come before the first access to the file. It does not test the key: a wrong one shows
    // up when a statement first reads the file.
    if (sqlite3_key(raw, m_key.constData(), int(m_key.size())) != SQLITE_OK)
        fail(raw);
    return db;
}

void RawBaseline::exec(const char* sql)
{
    if (sqlite3_exec(m_db.get(), sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(m_db.get());
}

RawBaseline::Memos RawBaseline::openAndReadAll() const
{
    const Handle db = connect();
    const Stmt stmt = prepare(db.get(), kSelect);
    return read(db.get(), stmt.get());
}

RawBaseline::Memos RawBaseline::selectGroup(qint64 group)
{
    const Stmt stmt = prepare(m_db.get(), kSelect + QStringLiteral(" WHERE \"分组\" = ?1"));
    bindInt(m_db.get(), stmt.get(), 1, group);
    return read(m_db.get(), stmt.get());
}

// field is pasted into the SQL, so it must be a column name. LIKE ignores the case of ASCII
// letters by default, so deadline also finds DEADLINE.
RawBaseline::Memos RawBaseline::selectContaining(const QString& field, qint64 group, const QString& text)
{
    QString where = QStringLiteral(" WHERE \"") + field + QLatin1Char('"') + like();
    // The SQL has a ?2 just for group >= 0; binding it otherwise would fail as out of range.
    if (group >= 0)
        where += QStringLiteral(" AND \"分组\" = ?2");
    const Stmt stmt = prepare(m_db.get(), kSelect + where);
    bindText(m_db.get(), stmt.get(), 1, pattern(text));
    if (group >= 0)
        bindInt(m_db.get(), stmt.get(), 2, group);
    return read(m_db.get(), stmt.get());
}

RawBaseline::Memos RawBaseline::selectOrdered(const QString& field, bool descending)
{
    const Stmt stmt =
        prepare(m_db.get(), kSelect + QStringLiteral(" ORDER BY \"") + field +
                                (descending ? QStringLiteral("\" DESC") : QStringLiteral("\" ASC")));
    return read(m_db.get(), stmt.get());
}

RawBaseline::Memos RawBaseline::combinedSearch(qint64 group, const QString& text)
{
    // Marks are stored in the rows and outlast a search, so old ones must go first or the final
    // SELECT would return them too. The WHERE saves rewriting unmarked rows.
    const Stmt clear =
        prepare(m_db.get(), QStringLiteral("UPDATE \"Quorrin\" SET \"筛选\" = 0 WHERE \"筛选\""));
    run(m_db.get(), clear.get());
    const Stmt mark =
        prepare(m_db.get(), QStringLiteral("UPDATE \"Quorrin\" SET \"筛选\" = 1 WHERE \"分组\" = ?2 AND "
                                           "(\"标题\" LIKE ?1 ESCAPE '\\' OR \"内容\" LIKE ?1 ESCAPE '\\')"));
    bindText(m_db.get(), mark.get(), 1, pattern(text));
    bindInt(m_db.get(), mark.get(), 2, group);
    run(m_db.get(), mark.get());
    const Stmt marked = prepare(m_db.get(), kSelect + QStringLiteral(" WHERE \"筛选\""));
    return read(m_db.get(), marked.get());
}

void RawBaseline::updateContent(qint64 rowid, const QString& content)
{
    // Takes the write lock at once instead of at the UPDATE. A rowid that does not exist changes
    // nothing and raises no error.
    exec("BEGIN IMMEDIATE");
    const Stmt stmt =
        prepare(m_db.get(), QStringLiteral("UPDATE \"Quorrin\" SET \"内容\" = ?1 WHERE rowid = ?2"));
    bindText(m_db.get(), stmt.get(), 1, content);
    bindInt(m_db.get(), stmt.get(), 2, rowid);
    run(m_db.get(), stmt.get());
    exec("COMMIT");
}

qint64 RawBaseline::insert(const QDate& date, const QString& title, const QString& content, qint64 group)
{
    exec("BEGIN IMMEDIATE");
    const Stmt stmt =
        prepare(m_db.get(), QStringLiteral("INSERT INTO \"Quorrin\" (\"日期\", \"标题\", \"内容\", "
                                           "\"分组\", \"筛选\") VALUES (?1, ?2, ?3, ?4, 0)"));
    bindText(m_db.get(), stmt.get(), 1, date.toString(Qt::ISODate));
    bindText(m_db.get(), stmt.get(), 2, title);
    bindText(m_db.get(), stmt.get(), 3, content);
    bindInt(m_db.get(), stmt.get(), 4, group);
    run(m_db.get(), stmt.get());
    // Read before another insert on this connection can replace it.
    const qint64 rowid = sqlite3_last_insert_rowid(m_db.get());
    exec("COMMIT");
    return rowid;
}

void RawBaseline::remove(qint64 rowid)
{
    exec("BEGIN IMMEDIATE");
    const Stmt stmt = prepare(m_db.get(), QStringLiteral("DELETE FROM \"Quorrin\" WHERE rowid = ?1"));
    bindInt(m_db.get(), stmt.get(), 1, rowid);
    run(m_db.get(), stmt.get());
    exec("COMMIT");
}

void RawBaseline::compact()
{
    // Closed before the file is replaced, since an open connection would stay with the old file.
    m_db.reset();
    const QString target = m_path + QStringLiteral(".compact");
    // In a file left from an earlier run the export would collide with the tables already there.
    QFile::remove(target);
    {
        const Handle db = connect();
        const Stmt attach = prepare(db.get(), QStringLiteral("ATTACH DATABASE ?1 AS compacted KEY ?2"));
        bindText(db.get(), attach.get(), 1, target);
        // The key goes through QString and back, so it must be valid UTF-8 to arrive unchanged.
        bindText(db.get(), attach.get(), 2, QString::fromUtf8(m_key));
        run(db.get(), attach.get());
        if (sqlite3_exec(db.get(), "SELECT sqlcipher_export('compacted'); DETACH DATABASE compacted", nullptr,
                         nullptr, nullptr) != SQLITE_OK)
            fail(db.get());
    }
    // Done after the block above has closed its connection. Both names are in one folder, so the
    // new file simply takes the old one's place.
    if (::rename(QFile::encodeName(target).constData(), QFile::encodeName(m_path).constData()) != 0)
        throw DataError(QStringLiteral("raw baseline: cannot rename ") + target);
    m_db = connect();
}

qint64 RawBaseline::someRowid(qint64 group)
{
    const Stmt stmt =
        prepare(m_db.get(), QStringLiteral("SELECT rowid FROM \"Quorrin\" WHERE \"分组\" = ?1 LIMIT 1"));
    bindInt(m_db.get(), stmt.get(), 1, group);
    // Gives -1 when the group has no memo.
    return sqlite3_step(stmt.get()) == SQLITE_ROW ? sqlite3_column_int64(stmt.get(), 0) : -1;
}

void RawBaseline::dropIndexes(const QString& path, const QByteArray& key)
{
    // The raw baseline works on the plain tables, as the file was before Quorrin indexed it.
    Database db(path, key);
    // The names are gathered first and dropped once the list statement is gone, because SQLite
    // refuses to drop an index while a SELECT is still running on the connection.
    QStringList names;
    {
        // Indexes that SQLite makes for PRIMARY KEY or UNIQUE have no SQL text and can't be
        // dropped, so they are left out.
        Statement list(
            db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL"));
        while (list.step())
            names << list.columnText(0);
    }
    // A quote inside a name is doubled: a"b is written "a""b".
    for (QString name : names)
        db.exec(QByteArray("DROP INDEX \"")
                    .append(name.replace(QLatin1Char('"'), QLatin1String("\"\"")).toUtf8())
                    .append('"')
                    .constData());
}
