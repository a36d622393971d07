#include "BackupCopy.h"

#include "DataError.h"
#include "DataFile.h"
#include "Database.h"
#include "FolderHandle.h"
#include "NewFile.h"
#include "Statement.h"

#include <QDir>
#include <memory>
#include <sqlcipher/sqlite3.h>

namespace {

// Pages a step copies: a step holds the source's shared lock, so a save by the program waits for
// at most one step (a few milliseconds) before it writes.
constexpr int kPagesPerStep = 256;

struct BackupFinisher {
    void operator()(sqlite3_backup* backup) const { sqlite3_backup_finish(backup); }
};

// Copies every page of from into to; false when progress asked to stop.
bool copyPages(Database& from, Database& to, const BackupCopy::Progress& progress)
{
    std::unique_ptr<sqlite3_backup, BackupFinisher> backup(
        sqlite3_backup_init(to.handle(), "main", from.handle(), "main"));
    if (!backup)
        to.raise(sqlite3_errcode(to.handle()));
    for (;;) {
        const int rc = sqlite3_backup_step(backup.get(), kPagesPerStep);
        if (rc != SQLITE_OK && rc != SQLITE_DONE) {
            // The engine keeps the step's error on the destination once the backup is finished.
            sqlite3_backup_finish(backup.release());
            to.raise(rc);
        }
        const qint64 total = sqlite3_backup_pagecount(backup.get());
        if (progress && !progress(total - sqlite3_backup_remaining(backup.get()), total))
            return false;
        if (rc == SQLITE_DONE)
            break;
    }
    const int rc = sqlite3_backup_finish(backup.release());
    if (rc != SQLITE_OK)
        to.raise(rc);
    return true;
}

} // namespace

BackupCopy::BackupCopy(const FolderHandle& folder, const QString& name)
    : m_folder(folder)
    , m_name(name)
{
}

BackupCopy::~BackupCopy()
{
    discard();
}

bool BackupCopy::make(const QString& source, const FileKey& key, const Progress& progress)
{
    const QString path = QDir(m_folder.path()).filePath(m_name);
    createNewFile(path, 0600);
    m_copy = m_folder.identityOf(m_name);
    if (!m_copy)
        throw DataError(QStringLiteral("Cannot create %1").arg(path));
    try {
        {
            Database from(source, key);
            Database to(path, key, Database::Mode::Create);
            // A copy left half-made is thrown away, never used: it needs no journal, and it is
            // flushed once, when it is complete.
            to.exec("PRAGMA journal_mode = OFF");
            to.exec("PRAGMA synchronous = OFF");
            if (!copyPages(from, to, progress)) {
                discard();
                return false;
            }
        }
        check(path, key);
        m_folder.syncFile(m_name, *m_copy);
    } catch (...) {
        discard();
        throw;
    }
    return true;
}

void BackupCopy::moveTo(const QString& name)
{
    // Only the copy made here may take the name.
    if (!m_copy || m_folder.identityOf(m_name) != m_copy)
        throw DataError(QStringLiteral("%1 was replaced by another file while in use")
                            .arg(QDir(m_folder.path()).filePath(m_name)));
    m_folder.rename(m_name, name);
    m_copy.reset();
}

qint64 BackupCopy::check(const QString& path, const FileKey& key)
{
    Database db(path, key);
    {
        Statement check(db, QStringLiteral("PRAGMA quick_check"));
        if (!check.step() || check.columnText(0) != QStringLiteral("ok"))
            throw DataError(QStringLiteral("The copy %1 is damaged").arg(path));
    }
    Statement count(db, QStringLiteral("SELECT count(*) FROM \"%1\"").arg(DataFile::memoTable));
    count.step();
    return count.columnInt(0);
}

std::optional<qint64> BackupCopy::memoCount(const QString& path, const FileKey& key)
{
    try {
        Database db(path, key);
        Statement count(db, QStringLiteral("SELECT count(*) FROM \"%1\"").arg(DataFile::memoTable));
        count.step();
        return count.columnInt(0);
    } catch (const DataError&) {
        return std::nullopt;
    }
}

bool BackupCopy::opens(const QString& path, const FileKey& key)
{
    try {
        // The open reads the schema.
        Database db(path, key);
        return true;
    } catch (const DataError&) {
        return false;
    }
}

void BackupCopy::discard() noexcept
{
    if (!m_copy || m_folder.identityOf(m_name) != m_copy)
        return;
    try {
        m_folder.removeIfPresent(m_name);
    } catch (const DataError&) {
        // A copy left behind is removed by the next backup; the first error is the one reported.
    }
    m_copy.reset();
}
