/*
 * Creates the file exclusively, then sets its final mode through the descriptor still open; a
 * failure of either step is thrown with its errno.
 */
#include "NewFile.h"

#include "DataError.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

void createNewFile(const QString& path, unsigned mode)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        throw DataError::fromErrno(QStringLiteral("Cannot create"), path, errno);
    const int chmodResult = ::fchmod(fd, mode_t(mode & 0777));
    // Kept before close, which may overwrite errno.
    const int chmodError = errno;
    ::close(fd);
    if (chmodResult != 0)
        throw DataError::fromErrno(QStringLiteral("Cannot create"), path, chmodError);
}
