/*
 * Keeps one folder descriptor from constructor to destructor and resolves names against it; after
 * the open, the stored path serves only messages and path(). Flushing a file and flushing the
 * folder are separate steps: for a replacement to survive a power cut, the new file is synced,
 * then renamed, then the folder is synced.
 */
#include "FolderHandle.h"

#include "DataError.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray native(const QString& name)
{
    return QFile::encodeName(name);
}

} // namespace

FolderHandle::FolderHandle(const QString& path)
    : m_path(path)
{
    m_fd = ::open(native(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_fd < 0)
        fail(QStringLiteral("Cannot open the folder"), {}, errno);
}

FolderHandle::~FolderHandle()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// An empty name stands for the folder itself. The error is passed in because calls made on the way
// here could change errno.
void FolderHandle::fail(const QString& what, const QString& name, int error) const
{
    throw DataError::fromErrno(what, name.isEmpty() ? m_path : QDir(m_path).filePath(name), error);
}

std::optional<FileIdentity> FolderHandle::identityOf(const QString& name) const
{
    struct stat st {};
    // Flag 0 follows a symlink to its target. Any failure, not just a missing name, gives nothing.
    if (::fstatat(m_fd, native(name).constData(), &st, 0) != 0)
        return std::nullopt;
    return FileIdentity{st.st_dev, st.st_ino, st.st_nlink};
}

void FolderHandle::removeIfPresent(const QString& name) const
{
    if (::unlinkat(m_fd, native(name).constData(), 0) != 0 && errno != ENOENT)
        fail(QStringLiteral("Cannot remove the leftover file"), name, errno);
}

void FolderHandle::syncFile(const QString& name, const FileIdentity& expected) const
{
    // A symlink fails here with ELOOP. The identity check and the flush share this descriptor, so
    // a rename in between cannot swap the file.
    const int fd = ::openat(m_fd, native(name).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        fail(QStringLiteral("Cannot write to disk"), name, errno);
    struct stat st {};
    const bool same = ::fstat(fd, &st) == 0 && FileIdentity{st.st_dev, st.st_ino, st.st_nlink} == expected;
    if (!same) {
        ::close(fd);
        throw DataError(
            QStringLiteral("%1 was replaced by another file while in use").arg(QDir(m_path).filePath(name)));
    }
    if (::fsync(fd) != 0) {
        // Saved first, since close may overwrite errno.
        const int error = errno;
        ::close(fd);
        fail(QStringLiteral("Cannot write to disk"), name, error);
    }
    ::close(fd);
}

void FolderHandle::rename(const QString& from, const QString& to) const
{
    if (::renameat(m_fd, native(from).constData(), m_fd, native(to).constData()) != 0)
        fail(QStringLiteral("Cannot replace"), to, errno);
}

void FolderHandle::renameToNew(const QString& from, const QString& to) const
{
    const QByteArray source = native(from);
    const QByteArray target = native(to);
    if (::renameat2(m_fd, source.constData(), m_fd, target.constData(), RENAME_NOREPLACE) == 0)
        return;
    // A taken name gives EEXIST, which skips the fallback and is reported as it is.
    int error = errno;
    // A file system without the flag: a second name, which link() never puts over a file, and
    // then the first name goes.
    if (error == EINVAL || error == ENOSYS) {
        if (::linkat(m_fd, source.constData(), m_fd, target.constData(), 0) == 0) {
            if (::unlinkat(m_fd, source.constData(), 0) == 0)
                return;
            // The old name could not be removed, so the new one is taken back and the file keeps
            // its first name alone.
            error = errno;
            ::unlinkat(m_fd, target.constData(), 0);
        } else {
            error = errno;
        }
    }
    fail(QStringLiteral("Cannot rename %1 to").arg(QDir(m_path).filePath(from)), to, error);
}

void FolderHandle::sync() const
{
    if (::fsync(m_fd) != 0)
        fail(QStringLiteral("Cannot write to disk"), {}, errno);
}
