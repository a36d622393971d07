#include "Compactor.h"

#include "DataError.h"
#include "Database.h"
#include "NewFile.h"
#include "Statement.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

[[noreturn]] void fail(const QString& what, const QString& path, int error)
{
    throw DataError(
        QStringLiteral("%1 %2: %3").arg(what, path, QString::fromLocal8Bit(std::strerror(error))));
}

// Opens path (a file or a folder), fsyncs it and closes it again.
void syncPath(const QString& path, int flags, const QString& what)
{
    const int fd = ::open(native(path).constData(), flags | O_CLOEXEC);
    if (fd < 0)
        fail(what, path, errno);
    if (::fsync(fd) != 0) {
        const int error = errno;
        ::close(fd);
        fail(what, path, error);
    }
    ::close(fd);
}

void removeIfPresent(const QString& path)
{
    if (::unlink(native(path).constData()) != 0 && errno != ENOENT)
        fail(QStringLiteral("Cannot remove the leftover file"), path, errno);
}

} // namespace

Compactor::Compactor(const QString& dataPath, const FileKey& key)
    : m_dataPath(dataPath)
    , m_tempPath(temporaryPathFor(dataPath))
    , m_key(key)
    , m_newKey(key)
{
}

void Compactor::rekeyTo(const FileKey& newKey, std::function<void(Database&)> amendCopy)
{
    m_newKey = newKey;
    m_amendCopy = std::move(amendCopy);
}

QString Compactor::temporaryPathFor(const QString& dataPath)
{
    return dataPath.left(dataPath.size() - 3) + QStringLiteral("da_");
}

void Compactor::run(const StepHook& beforeStep)
{
    const auto step = [&](Step s) {
        if (beforeStep)
            beforeStep(s);
    };
    try {
        step(Step::RemoveLeftover);
        removeLeftover();
        step(Step::Export);
        exportCopy();
        step(Step::Flush);
        flushCopy();
        step(Step::Rename);
        replaceDataFile();
        m_replaced = true;
    } catch (...) {
        discardCopy();
        throw;
    }
    // The compacted file is in place and complete; only the durability of its name is left.
    step(Step::SyncFolder);
    syncFolder();
}

void Compactor::removeLeftover() const
{
    removeIfPresent(m_tempPath + QStringLiteral("-journal"));
    removeIfPresent(m_tempPath);
}

void Compactor::exportCopy() const
{
    // The copy is made by us, empty and with the data file's permissions, so the engine never
    // creates it with looser ones and never finds anything of someone else's under its name.
    struct stat source {};
    if (::stat(native(m_dataPath).constData(), &source) != 0)
        fail(QStringLiteral("Cannot read"), m_dataPath, errno);
    createNewFile(m_tempPath, source.st_mode);

    Database db(m_dataPath, m_key);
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
    exportAll.run();
    if (m_amendCopy)
        m_amendCopy(db);
    // The copy must read back sound, every page through the cipher, before it may replace
    // anything. The check runs on the attached copy, whose key is already derived.
    bool sound = false;
    {
        Statement check(db, QStringLiteral("PRAGMA compacted.quick_check"));
        sound = check.step() && check.columnText(0) == QStringLiteral("ok");
    }
    if (!sound)
        throw DataError(QStringLiteral("The compacted copy %1 is damaged").arg(m_tempPath));
    db.exec("DETACH DATABASE compacted");
}

void Compactor::flushCopy() const
{
    syncPath(m_tempPath, O_RDONLY, QStringLiteral("Cannot write to disk"));
}

void Compactor::replaceDataFile() const
{
    // rename() replaces the target in one step: the name always holds the old or the new file.
    if (::rename(native(m_tempPath).constData(), native(m_dataPath).constData()) != 0)
        fail(QStringLiteral("Cannot replace"), m_dataPath, errno);
}

void Compactor::syncFolder() const
{
    syncPath(QFileInfo(m_dataPath).absolutePath(), O_RDONLY | O_DIRECTORY,
             QStringLiteral("Cannot write to disk"));
}

void Compactor::discardCopy() const noexcept
{
    ::unlink(native(m_tempPath + QStringLiteral("-journal")).constData());
    ::unlink(native(m_tempPath).constData());
}
