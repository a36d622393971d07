#include "FileFlock.h"

#include "FileAccess.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

FileFlock::~FileFlock()
{
    release();
}

FileFlock::FileFlock(FileFlock&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
    , m_identity(other.m_identity)
{
}

FileFlock& FileFlock::operator=(FileFlock&& other) noexcept
{
    if (this != &other) {
        release();
        m_fd = std::exchange(other.m_fd, -1);
        m_identity = other.m_identity;
    }
    return *this;
}

FileFlock::Result FileFlock::take(const QString& path)
{
    release();
    // Nothing but a regular file is opened: even a reader's open that does not wait wakes a
    // program waiting to write into a FIFO.
    if (!FileAccess::isRegularFile(path))
        return Result::Unavailable;
    // Reading is all a flock needs. O_NONBLOCK keeps a FIFO put under the name between the check
    // and the open from stopping the open; on a regular file it changes nothing.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return Result::Unavailable;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return Result::Unavailable;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        return error == EWOULDBLOCK ? Result::HeldElsewhere : Result::Unavailable;
    }
    m_fd = fd;
    m_identity = FileIdentity{st.st_dev, st.st_ino, st.st_nlink};
    return Result::Taken;
}

void FileFlock::release() noexcept
{
    // Closing the descriptor drops the lock with it.
    if (m_fd >= 0)
        ::close(std::exchange(m_fd, -1));
}
