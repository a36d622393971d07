#include "NewFile.h"

#include "DataError.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

void createNewFile(const QString& path, unsigned mode)
{
    const auto fail = [&](int error) {
        throw DataError(
            QStringLiteral("Cannot create %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(error))));
    };
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        fail(errno);
    const int chmodResult = ::fchmod(fd, mode_t(mode & 0777));
    const int chmodError = errno;
    ::close(fd);
    if (chmodResult != 0)
        fail(chmodError);
}
