/*
 * Guards a data file with two lock files in the runtime folder, one named after a hash of the path
 * and one after the file's device and inode, so a second name for the same file is caught too.
 * tryLock() takes the path lock first, then the file lock if the file exists. follow() moves the
 * file lock when the path leads to a different file.
 */
#include "DataFileLock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLockFile>
#include <QStandardPaths>

DataFileLock::DataFileLock(const QString& dataPath)
    : m_dataPath(dataPath)
    , m_folder(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation))
{
    const QByteArray target = FileIdentity::targetPath(dataPath).toUtf8();
    m_key =
        QStringLiteral("quorrin-") +
        QString::fromLatin1(QCryptographicHash::hash(target, QCryptographicHash::Sha256).toHex().left(32));
}

DataFileLock::~DataFileLock() = default;

std::unique_ptr<QLockFile> DataFileLock::lockFor(const QString& name) const
{
    QDir().mkpath(m_folder);
    auto lock = std::make_unique<QLockFile>(QDir(m_folder).filePath(name + QStringLiteral(".lock")));
    // Only a lock whose program has ended is stale, however long the run.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return nullptr;
    return lock;
}

bool DataFileLock::tryLock()
{
    m_pathLock = lockFor(m_key);
    if (!m_pathLock)
        return false;
    if (FileIdentity::of(m_dataPath) && !follow(m_dataPath)) {
        m_pathLock.reset();
        return false;
    }
    return true;
}

bool DataFileLock::follow(const QString& path)
{
    const std::optional<FileIdentity> identity = FileIdentity::of(path);
    if (!identity)
        return true;
    // The file already held must not reach lockFor(), where a second lock of the same name would
    // fail.
    if (m_fileLock && m_identity == identity)
        return true;
    std::unique_ptr<QLockFile> lock =
        lockFor(QStringLiteral("quorrin-%1-%2").arg(quint64(identity->device)).arg(quint64(identity->inode)));
    if (!lock)
        return false;
    // The old file lock is let go only now, so a failure above leaves it and m_identity as they
    // were.
    m_fileLock = std::move(lock);
    m_identity = identity;
    return true;
}
