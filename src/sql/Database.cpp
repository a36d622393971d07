#include "Database.h"

#include "DataError.h"
#include "DataFileVfs.h"
#include "FileAccess.h"
#include "JournalPlace.h"
#include "NewFile.h"
#include "Statement.h"

#include <QFile>
#include <QFileInfo>

#include <sqlcipher/sqlite3.h>

void Database::Closer::operator()(sqlite3* db) const
{
    sqlite3_close_v2(db);
}

Database::Database(const QString& path, const FileKey& key, Mode mode)
    : m_path(path)
{
    // Only a regular file the program may read reaches the engine, which would wait for ever on a
    // FIFO and read a device as a file.
    FileAccess::checkOpenable(path);
    // A file is written only with a place for its journal away from its folder, which a sync
    // engine may copy to another computer (see JournalPlace); beside the file it would be rolled
    // into whatever copy lies there.
    if (mode != Mode::ReadOnly && !JournalPlace::makeFolder())
        throw DataError(
            QStringLiteral("无法打开数据文件：无法建立存放日志文件的本机文件夹，Quorrin 不会把日志文件放在"
                           "数据文件旁边（同步软件会把它复制到别的电脑上）。请检查这个文件夹及其上级文件夹"
                           "的权限：\n") +
                JournalPlace::folder(),
            0, path);
    // The file is named to the engine by what it is, so it is made first.
    if (mode == Mode::Create && !QFileInfo::exists(path))
        createNewFile(path, 0600);
    sqlite3* raw = nullptr;
    int flags = (mode == Mode::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
    if (mode == Mode::Create)
        flags |= SQLITE_OPEN_CREATE;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &raw, flags, DataFileVfs::name());
    m_db.reset(raw);
    if (rc != SQLITE_OK) {
        const QString text = raw ? QString::fromUtf8(sqlite3_errmsg(raw)) : QStringLiteral("out of memory");
        throw DataError(text + QStringLiteral(": ") + path, raw ? sqlite3_extended_errcode(raw) : rc, path,
                        raw ? sqlite3_system_errno(raw) : 0);
    }
    sqlite3_extended_result_codes(raw, 1);
    turnOffStoredCode();
    // A backup or a view's background reading holds the file's shared lock for one short step at a
    // time: a write waits for it instead of failing.
    sqlite3_busy_timeout(raw, busyTimeoutMs);
    // A key already derived for this file is handed over as it is; a passphrase is derived again.
    const bool derived = key.isDerivedFor(saltOf(path));
    const QByteArray& secret = derived ? key.keySpec() : key.passphrase();
    if (sqlite3_key(raw, secret.constData(), int(secret.size())) != SQLITE_OK)
        raise(sqlite3_errcode(raw));
    // The derivation cost must be set before the first read derives the key from the passphrase.
    if (!derived)
        exec(QByteArray("PRAGMA kdf_iter = ").append(QByteArray::number(key.kdfIter())).constData());
    // Reading the schema is the first read of the file: a wrong key or a foreign file fails here,
    // before anything could be written.
    exec("SELECT count(*) FROM sqlite_master");
    m_identity = FileIdentity::of(path);
    // Read with the key, the file is a data file: no other user may read it, as when made fresh.
    if (mode != Mode::ReadOnly)
        FileAccess::keepPrivate(path);
    // Temporary tables and indexes stay in memory so no plaintext reaches the disk; the journal
    // stays a rollback journal so the data is one file at rest.
    exec("PRAGMA temp_store = MEMORY");
    // The views keep every row in memory, so SQLite's own page cache only needs the pages a write
    // walks through, not the 2 MB it takes by default.
    exec("PRAGMA cache_size = -256");
    if (mode == Mode::Create)
        exec("PRAGMA journal_mode = DELETE");
}

void Database::turnOffStoredCode()
{
    // A data file is data, never code: a file from elsewhere may carry triggers that would run
    // inside the program's own writes (wiping memos, copying what is saved into another table).
    // They, and the foreign keys' cascades, never fire on this connection; nor can stored SQL
    // point the full-text tokenizer at code.
    for (const int option : {SQLITE_DBCONFIG_ENABLE_TRIGGER, SQLITE_DBCONFIG_ENABLE_FKEY,
                             SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER}) {
        int now = 1;
        if (sqlite3_db_config(m_db.get(), option, 0, &now) != SQLITE_OK || now != 0)
            throw DataError(QStringLiteral("无法打开数据文件：所用的 SQLite 不能停用文件里存放的触发器。"
                                           "请安装 SQLCipher 3.4 或更新的版本。\n") +
                                m_path,
                            0, m_path);
    }
}

QByteArray Database::saltOf(const QString& path)
{
    // The salt is the first 16 bytes of a data file of at least one page; a new or cut-off file
    // has none yet, and what is not a regular file is never opened for it.
    if (!FileAccess::isRegularFile(path))
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < 1024)
        return {};
    const QByteArray salt = file.read(16);
    return salt.size() == 16 ? salt : QByteArray();
}

namespace {

// The engine's message. A refused write names the file, and a file moved or deleted while open says
// so: the engine calls both cases "readonly". A failed read, write or open keeps the errno of the
// system call behind it (a file-size limit fails a write as an I/O error; a folder and a refused
// permission both fail an open); the engine records none for its other errors.
DataError engineError(QString text, int code, sqlite3* db, const QString& path)
{
    if (code == SQLITE_READONLY_DBMOVED)
        text = QStringLiteral("the data file was moved or deleted while in use: ") + path;
    else if ((code & 0xff) == SQLITE_READONLY)
        text += QStringLiteral(": ") + path;
    const int primary = code & 0xff;
    const bool systemCall = primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN;
    return DataError(text, code, path, systemCall ? sqlite3_system_errno(db) : 0);
}

} // namespace

void Database::exec(const char* sql)
{
    char* error = nullptr;
    const int rc = sqlite3_exec(m_db.get(), sql, nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        const QString text = error ? QString::fromUtf8(error) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_free(error);
        throw engineError(text, sqlite3_extended_errcode(m_db.get()), m_db.get(), m_path);
    }
}

qint64 Database::lastInsertRowId() const
{
    return sqlite3_last_insert_rowid(m_db.get());
}

int Database::changes() const
{
    return sqlite3_changes(m_db.get());
}

void Database::raise(int rc) const
{
    if (!m_db)
        throw DataError(QString::fromUtf8(sqlite3_errstr(rc)), rc, m_path);
    throw engineError(QString::fromUtf8(sqlite3_errmsg(m_db.get())), sqlite3_extended_errcode(m_db.get()),
                      m_db.get(), m_path);
}

void Database::checkSameFile() const
{
    if (!m_identity)
        return;
    const std::optional<FileIdentity> now = FileIdentity::of(m_path);
    if (!now)
        throw DataError(QStringLiteral("the data file was moved or deleted while in use: ") + m_path,
                        DataError::fileReplaced, m_path);
    if (now != m_identity)
        throw DataError(QStringLiteral("the data file was replaced by another file while in use: ") + m_path,
                        DataError::fileReplaced, m_path);
}

void Database::checkWholeFile()
{
    const auto pragma = [this](const QString& name) {
        Statement read(*this, QStringLiteral("PRAGMA ") + name);
        return read.step() ? read.columnInt(0) : 0;
    };
    const qint64 pages = pragma(QStringLiteral("page_count"));
    const qint64 pageSize = pragma(QStringLiteral("page_size"));
    if (QFileInfo(m_path).size() < pages * pageSize)
        throw DataError(QString::fromUtf8(sqlite3_errstr(SQLITE_CORRUPT)), SQLITE_CORRUPT, m_path);
}
