#include "DataFileLock.h"

#include <QCryptographicHash>
#include <algorithm>
#include <iterator>
#include <system_error>
#include <utility>

DataFileLock::DataFileLock(const QString& dataPath)
    : m_dataPath(dataPath)
{
    const QByteArray target = FileIdentity::targetPath(dataPath).toUtf8();
    m_key =
        QStringLiteral("quorrin-") +
        QString::fromLatin1(QCryptographicHash::hash(target, QCryptographicHash::Sha256).toHex().left(32));
}

DataFileLock::~DataFileLock()
{
    m_letGo.clear();
    if (m_releasing.valid())
        m_releasing.wait();
}

bool DataFileLock::tryLock()
{
    return follow(m_dataPath);
}

bool DataFileLock::holdsFile(const FileIdentity& identity) const
{
    return std::any_of(m_locks.begin(), m_locks.end(),
                       [&](const FileFlock& lock) { return lock.identity() == identity; });
}

bool DataFileLock::follow(const QString& path)
{
    // What was let go of is closed first: the file at path may be one of those files, and a lock
    // of this program's own would refuse it another.
    m_letGo.clear();
    if (m_releasing.valid())
        m_releasing.wait();
    std::optional<FileIdentity> identity = FileIdentity::of(path);
    if (!identity)
        return true;
    if (!holdsFile(*identity)) {
        FileFlock lock;
        switch (lock.take(path)) {
        case FileFlock::Result::HeldElsewhere:
            return false;
        case FileFlock::Result::Taken:
            // The file opened, which a rename may have put under the name after it was looked at.
            identity = lock.identity();
            m_locks.push_back(std::move(lock));
            break;
        case FileFlock::Result::Unavailable:
            // Nothing can lock this file; the engine says what is wrong with it when it opens.
            break;
        }
    }
    m_identity = identity;
    // A file that neither is the one followed nor stands under the data file's name any more (the
    // data file a copy has replaced) needs no lock. The engine's connection has gone with the
    // name, so closing the descriptor drops no record lock of the engine's.
    const std::optional<FileIdentity> data = FileIdentity::of(m_dataPath);
    const auto kept = std::stable_partition(m_locks.begin(), m_locks.end(), [&](const FileFlock& lock) {
        return lock.identity() == *identity || (data && lock.identity() == *data);
    });
    m_letGo.assign(std::make_move_iterator(kept), std::make_move_iterator(m_locks.end()));
    m_locks.erase(kept, m_locks.end());
    return true;
}

void DataFileLock::releaseLetGo()
{
    if (m_letGo.empty())
        return;
    if (m_releasing.valid())
        m_releasing.wait();
    try {
        m_releasing =
            std::async(std::launch::async, [locks = std::exchange(m_letGo, {})]() mutable { locks.clear(); });
    } catch (const std::system_error&) {
        // No thread to be had: the locks went with the task that could not start.
    }
}

QString DataFileLock::keyOf(const FileIdentity& identity)
{
    return QStringLiteral("quorrin-%1-%2").arg(quint64(identity.device)).arg(quint64(identity.inode));
}

QString DataFileLock::identityKey() const
{
    if (m_identity)
        return keyOf(*m_identity);
    const std::optional<FileIdentity> identity = FileIdentity::of(m_dataPath);
    return identity ? keyOf(*identity) : QString();
}
