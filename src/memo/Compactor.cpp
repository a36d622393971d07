#include "Compactor.h"

#include "ComputerId.h"
#include "CopyIdentities.h"
#include "DataError.h"
#include "Database.h"
#include "MemoIdentity.h"
#include "NewFile.h"
#include "Statement.h"
#include "Transaction.h"
#include "TwoThreads.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <sqlcipher/sqlite3.h>
#include <sys/stat.h>

namespace {

QString fileName(const QString& path)
{
    return QFileInfo(path).fileName();
}

// sqlcipher_export fails as a plain SQLITE_ERROR whose text is the engine's own text for the code
// of the write that failed inside it ("database or disk is full"): the error is given that code
// back, so the user is told what went wrong and not that the file's structure is wrong.
DataError withExportCode(const DataError& error)
{
    if (error.sqliteCode() != SQLITE_ERROR)
        return error;
    for (int code = SQLITE_INTERNAL; code <= SQLITE_NOTADB; ++code)
        if (error.message() == QString::fromUtf8(sqlite3_errstr(code)))
            return DataError(error.message(), code, error.path(), error.systemError());
    return error;
}

} // namespace

Compactor::Compactor(const QString& dataPath, const FileKey& key, const QString& copyName)
    : m_dataPath(FileIdentity::targetPath(dataPath))
    , m_tempPath(copyName.isEmpty() ? temporaryPathFor(m_dataPath)
                                    : QFileInfo(m_dataPath).absoluteDir().filePath(copyName))
    , m_key(key)
    , m_newKey(key)
{
}

void Compactor::rekeyTo(const FileKey& newKey, std::function<void(Database&)> amendCopy)
{
    m_newKey = newKey;
    m_amendCopy = std::move(amendCopy);
    m_rekeying = true;
}

QString Compactor::temporaryPathFor(const QString& dataPath)
{
    const QFileInfo data(dataPath);
    return data.absoluteDir().filePath(QLatin1Char('.') + data.fileName() + QLatin1Char('.') +
                                       ComputerId::get() + QStringLiteral(".da_"));
}

void Compactor::run(const StepHook& beforeStep)
{
    const auto step = [&](Step s) {
        if (beforeStep)
            beforeStep(s);
    };
    m_folder.emplace(QFileInfo(m_dataPath).absolutePath());
    const std::optional<FileIdentity> data = m_folder->identityOf(fileName(m_dataPath));
    if (!data)
        throw DataError(QStringLiteral("Cannot read %1: the file is missing").arg(m_dataPath), 0, m_dataPath,
                        ENOENT);
    if (data->links > 1) {
        // Rewriting within the file keeps its key: a change of key needs the copy, which would
        // split the file's names in two.
        if (m_rekeying)
            throw DataError(
                QStringLiteral("数据文件 %1 有多个硬链接（多个名字），更改密码会把它分成两个文件，"
                               "因此密码没有更改。")
                    .arg(m_dataPath));
        step(Step::RemoveLeftover);
        removeLeftover();
        step(Step::Export);
        compactInPlace();
        return;
    }
    try {
        step(Step::RemoveLeftover);
        removeLeftover();
        step(Step::Export);
        exportCopy([&] { step(Step::Flush); });
        step(Step::Rename);
        replaceDataFile();
        m_replaced = true;
    } catch (...) {
        discardCopy();
        throw;
    }
    // The compacted file is in place and complete; only the durability of its name is left.
    step(Step::SyncFolder);
    m_folder->sync();
}

void Compactor::compactInPlace() const
{
    // The engine rewrites the file within itself under its rollback journal: a failure or a kill
    // leaves the file as it was, and every name of the file sees the result. Its working copy
    // stays in memory (temp_store), so no plaintext reaches the disk.
    Database db(m_dataPath, m_key);
    identifyMemos(db);
    db.exec("VACUUM");
}

void Compactor::identifyMemos(Database& db)
{
    // VACUUM numbers the rows anew, and a memo's derived identity is made from its rowid: every memo
    // gets its ids first, in a transaction of their own, as the old numbers give them. (Of a
    // rewrite within the file, only this step stays when the VACUUM fails.)
    Transaction transaction(db);
    MemoIdentity::ensure(db);
    transaction.commit();
}

void Compactor::removeLeftover() const
{
    m_folder->removeIfPresent(fileName(m_tempPath) + QStringLiteral("-journal"));
    m_folder->removeIfPresent(fileName(m_tempPath));
}

void Compactor::exportCopy(const std::function<void()>& beforeFlush)
{
    // The copy is made by us, empty and with the data file's permissions, so the engine never
    // creates it with looser ones and never finds anything of someone else's under its name.
    struct stat source {};
    if (::stat(QFile::encodeName(m_dataPath).constData(), &source) != 0)
        throw DataError::fromErrno(QStringLiteral("Cannot read"), m_dataPath, errno);
    createNewFile(m_tempPath, source.st_mode);
    m_copy = m_folder->identityOf(fileName(m_tempPath));
    if (!m_copy)
        throw DataError(QStringLiteral("Cannot create %1").arg(m_tempPath));

    Database db(m_dataPath, m_key);
    const CopyIdentities owed(db);
    Statement attach(db, QStringLiteral("ATTACH DATABASE ? AS compacted KEY ?"));
    attach.bindText(1, m_tempPath);
    attach.bindText(2, m_newKey.passphrase());
    attach.run();
    // The copy's derivation cost is set before anything touches it, so its key is derived with it.
    db.exec(QByteArray("PRAGMA compacted.kdf_iter = ")
                .append(QByteArray::number(m_newKey.kdfIter()))
                .constData());
    // The copy needs no rollback journal and no flush after each table: a copy left half-made is
    // thrown away, never used, and the finished copy is flushed once before it replaces anything.
    db.exec("PRAGMA compacted.journal_mode = OFF");
    db.exec("PRAGMA compacted.synchronous = OFF");
    Statement exportAll(db, QStringLiteral("SELECT sqlcipher_export('compacted')"));
    try {
        exportAll.run();
    } catch (const DataError& error) {
        throw withExportCode(error);
    }
    if (!owed.empty()) {
        Database copy(m_tempPath, m_newKey);
        owed.writeInto(copy);
    }
    if (m_amendCopy)
        m_amendCopy(db);
    // The copy must read back sound, every page through the cipher, and be on the disk before it
    // may replace anything. Every page of it has been written, so it is flushed on a thread of its
    // own while it is read back here: the flush waits on the disk, the check on the processor.
    // The check runs on the attached copy, whose key is already derived.
    beforeFlush();
    bool sound = false;
    TwoThreads::run([this] { flushCopy(); },
                    [&] {
                        Statement check(db, QStringLiteral("PRAGMA compacted.quick_check"));
                        sound = check.step() && check.columnText(0) == QStringLiteral("ok");
                    });
    if (!sound)
        throw DataError(QStringLiteral("The compacted copy %1 is damaged").arg(m_tempPath));
    db.exec("DETACH DATABASE compacted");
}

void Compactor::flushCopy() const
{
    m_folder->syncFile(fileName(m_tempPath), *m_copy);
}

void Compactor::replaceDataFile() const
{
    // Only the copy made here may replace the data file.
    if (m_folder->identityOf(fileName(m_tempPath)) != m_copy)
        throw DataError(QStringLiteral("%1 was replaced by another file while in use").arg(m_tempPath));
    m_folder->rename(fileName(m_tempPath), fileName(m_dataPath));
}

void Compactor::discardCopy() const noexcept
{
    // The copy's name may by now hold someone else's file only if the lock was not held; the
    // copy is removed only while it is the one made here.
    if (!m_folder || !m_copy || m_folder->identityOf(fileName(m_tempPath)) != m_copy)
        return;
    try {
        m_folder->removeIfPresent(fileName(m_tempPath) + QStringLiteral("-journal"));
        m_folder->removeIfPresent(fileName(m_tempPath));
    } catch (const DataError&) {
        // A copy left behind is removed by the next compaction; the first error is the one reported.
    }
}
