#include "JournalPlace.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

const QByteArray kStampStart = QByteArrayLiteral("Quorrin journal of ");

std::optional<struct statx> statOf(const QByteArray& path, int flags = 0)
{
    struct statx st {};
    if (::statx(AT_FDCWD, path.constData(), flags, STATX_BASIC_STATS | STATX_BTIME, &st) != 0)
        return std::nullopt;
    return st;
}

qint64 nanoseconds(const struct statx_timestamp& t)
{
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

bool syncFolder(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

bool writeAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// Writes bytes as a new file at path, mode 0600, flushed; false when it cannot (nothing is left).
bool writeNewFile(const QByteArray& path, const QByteArray& bytes, bool exclusive)
{
    const int fd =
        ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC | (exclusive ? O_EXCL : O_TRUNC), 0600);
    if (fd < 0)
        return false;
    const bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
    ::close(fd);
    if (!written)
        ::unlink(path.constData());
    return written;
}

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

// The folder's first file: it holds the time the folder was made, and it is the file the engine
// gives each journal's permissions of ("journal-…" takes them from "journal", as a journal
// beside a database takes the database's).
QByteArray sincePath()
{
    return native(JournalPlace::folder() + QStringLiteral("/journal"));
}

// When a file came into being, in nanoseconds of the file system's clock: its birth time, or where
// the file system keeps none, the last change of its entry (which is never earlier).
qint64 bornAt(const struct statx& st)
{
    return nanoseconds((st.stx_mask & STATX_BTIME) ? st.stx_btime : st.stx_ctime);
}

// When this computer's folder of journals came into being: when its first file did, by the same
// clock as the journals' times; 0 when that is not known.
qint64 folderSince()
{
    const std::optional<struct statx> st = statOf(sincePath(), AT_SYMLINK_NOFOLLOW);
    return st && S_ISREG(st->stx_mode) ? bornAt(*st) : 0;
}

} // namespace

QString JournalPlace::folder()
{
    // The state folder as the XDG base directories name it; a relative one is not to be used.
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    return base + QStringLiteral("/quorrin/journals");
}

bool JournalPlace::makeFolder()
{
    const QString path = folder();
    const QByteArray name = native(path);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    if ((st.st_mode & 0777) != 0700 && ::chmod(name.constData(), 0700) != 0)
        return false;
    if (::access(name.constData(), W_OK | X_OK) != 0)
        return false;
    if (::access(sincePath().constData(), F_OK) != 0) {
        const QByteArray now = QByteArray::number(QDateTime::currentMSecsSinceEpoch()) + '\n';
        if (!writeNewFile(sincePath(), now, true) && errno != EEXIST)
            return false;
        syncFolder(name);
    }
    return true;
}

QByteArray JournalPlace::identityOf(const QByteArray& path)
{
    const std::optional<struct statx> st = statOf(path);
    if (!st)
        return {};
    QByteArray identity = QByteArray::number(quint64(makedev(st->stx_dev_major, st->stx_dev_minor)), 16) +
                          '_' + QByteArray::number(quint64(st->stx_ino), 16);
    if (st->stx_mask & STATX_BTIME)
        identity += '_' + QByteArray::number(qint64(st->stx_btime.tv_sec), 16) + '.' +
                    QByteArray::number(st->stx_btime.tv_nsec, 16);
    return identity;
}

QByteArray JournalPlace::pathFor(const QByteArray& identity, bool log)
{
    return native(folder()) + "/journal-" + identity + (log ? ".wal" : "");
}

QString JournalPlace::journalPathFor(const QString& dataPath)
{
    const QByteArray identity = identityOf(native(dataPath));
    return identity.isEmpty() ? QString() : QFile::decodeName(pathFor(identity));
}

QByteArray JournalPlace::stampFor(const QByteArray& identity)
{
    QByteArray stamp = (kStampStart + identity).left(stampSize);
    stamp.append(stampSize - stamp.size(), '\0');
    return stamp;
}

bool JournalPlace::admit(const QByteArray& path, const QByteArray& identity)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return errno != ENOENT;
    struct stat st {};
    QByteArray head(stampOffset + stampSize, '\0');
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const ssize_t n = regular ? ::pread(fd, head.data(), size_t(head.size()), 0) : 0;
    ::close(fd);
    // Whatever is not a regular file the engine fails on, as it always has.
    if (!regular || n <= 0 || head.at(0) == '\0')
        return true;
    if (n == head.size() && head.mid(stampOffset) == stampFor(identity))
        return true;
    ::rename(path.constData(), (path + ".unmatched").constData());
    return false;
}

bool JournalPlace::adoptOld(const QByteArray& dataPath, const QByteArray& identity)
{
    const QByteArray beside = dataPath + "-journal";
    const std::optional<struct statx> journal = statOf(beside, AT_SYMLINK_NOFOLLOW);
    if (!journal || !S_ISREG(journal->stx_mode) || journal->stx_size == 0)
        return true;
    QFile file(QFile::decodeName(beside));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray content = file.readAll();
    file.close();
    // A blank header is never rolled back; a stamped journal is one of ours, which never belongs
    // beside a file: it was copied there.
    if (content.isEmpty() || content.at(0) == '\0' || content.size() < stampOffset + stampSize ||
        content.mid(stampOffset, kStampStart.size()) == kStampStart)
        return true;
    const qint64 since = folderSince();
    const qint64 born =
        nanoseconds((journal->stx_mask & STATX_BTIME) ? journal->stx_btime : journal->stx_ctime);
    if (since <= 0 || born >= since)
        return true;
    const std::optional<struct statx> data = statOf(dataPath);
    if (data && (data->stx_mask & STATX_BTIME) && (journal->stx_mask & STATX_BTIME) &&
        nanoseconds(data->stx_btime) > born)
        return true;
    // Stamped, flushed and in place here before the one beside goes. The one beside must then be
    // gone for good before anything is written: taken in a second time, after later writes, it
    // would put back pages older than them. A kill between the two steps leaves the same journal
    // in both places, and the next open removes the one beside first.
    content.replace(stampOffset, stampSize, stampFor(identity));
    const QByteArray local = pathFor(identity);
    const QByteArray besideFolder = native(QFileInfo(QFile::decodeName(dataPath)).absolutePath());
    if (::access(local.constData(), F_OK) == 0) {
        QFile here(QFile::decodeName(local));
        if (!here.open(QIODevice::ReadOnly) || here.readAll() != content)
            return true;
        return ::unlink(beside.constData()) == 0 && syncFolder(besideFolder);
    }
    const QByteArray taking = local + ".taking";
    if (!makeFolder() || !writeNewFile(taking, content, false))
        return false;
    if (::rename(taking.constData(), local.constData()) != 0 || !syncFolder(native(folder()))) {
        ::unlink(taking.constData());
        return false;
    }
    if (::unlink(beside.constData()) != 0) {
        ::unlink(local.constData());
        return false;
    }
    return syncFolder(besideFolder);
}
