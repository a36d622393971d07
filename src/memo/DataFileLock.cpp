/*
 * Guards a data file with two QLockFile objects, one for its path and one for its identity on
 * disk. tryLock() takes the path lock first and then lets follow() take the identity lock;
 * follow() is also what moves that second lock to another file later. Destroying a QLockFile
 * releases it, so dropping or replacing a pointer here is the unlock.
 */
#include "DataFileLock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLockFile>
#include <QStandardPaths>

namespace {

// The user's runtime folder (made private to the user by Qt when it has to make it).
QString runtimeFolder()
{
    static const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return folder;
}

} // namespace

DataFileLock::DataFileLock(const QString& dataPath)
    : m_dataPath(dataPath)
    , m_folder(runtimeFolder())
{
    // The hash gives a name of fixed length without slashes, whatever the path holds; 32 of its 64
    // hex digits are kept.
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
    // Zero means no waiting: a lock that cannot be had now gives null at once.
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
    // This program already holds that lock, and a second QLockFile on the same name would be
    // refused.
    if (m_fileLock && m_identity == identity)
        return true;
    std::unique_ptr<QLockFile> lock = lockFor(keyOf(*identity));
    if (!lock)
        return false;
    // The new lock is held before this assignment releases the old one, so a failed move loses
    // nothing.
    m_fileLock = std::move(lock);
    m_identity = identity;
    return true;
}

QString DataFileLock::keyOf(const FileIdentity& identity)
{
    return QStringLiteral("quorrin-%1-%2").arg(quint64(identity.device)).arg(quint64(identity.inode));
}

QString DataFileLock::identityKey() const
{
    // A held lock answers for the file it was taken on, even if the path now leads elsewhere.
    if (m_fileLock)
        return keyOf(*m_identity);
    const std::optional<FileIdentity> identity = FileIdentity::of(m_dataPath);
    return identity ? keyOf(*identity) : QString();
}
