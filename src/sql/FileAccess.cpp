/*
 * Inspects a data file's path with stat before the engine opens it, and tightens the file's
 * permissions afterwards, without opening it here. A check that fails throws through refuse, the
 * reason first and the path on the last line. Each call stats the path anew, so its answer holds
 * for that moment only.
 */
#include "FileAccess.h"

#include "DataError.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void refuse(const QString& reason, const QString& path)
{
    throw DataError(reason + QLatin1Char('\n') + path, 0, path);
}

// What a path that is not a regular file leads to, as the reason names it.
QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("一个文件夹");
    if (S_ISFIFO(mode))
        return QStringLiteral("一个命名管道（FIFO）");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("一个设备");
    if (S_ISSOCK(mode))
        return QStringLiteral("一个套接字");
    return QStringLiteral("一个特殊文件");
}

} // namespace

void FileAccess::checkOpenable(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::stat(native.constData(), &st) != 0) {
        const int error = errno;
        // ENOTDIR means a part of the path before the last is not a folder, so it counts as a
        // missing file too.
        if (error == ENOENT || error == ENOTDIR)
            return;
        if (error == EACCES)
            refuse(QStringLiteral("无法打开数据文件：没有进入它所在文件夹的权限。请检查文件夹的权限，"
                                  "或把数据文件放到可以访问的位置。"),
                   path);
        if (error == ELOOP)
            refuse(QStringLiteral("无法打开数据文件：它的路径中的符号链接绕成了一个圈，找不到文件。"
                                  "请改正符号链接。"),
                   path);
        char buffer[256];
        // The GNU strerror_r may return a fixed text and leave buffer untouched, so its return
        // value is what gets read.
        refuse(QStringLiteral("无法打开数据文件：读不到它的文件信息。请检查路径。\n") +
                   QString::fromLocal8Bit(strerror_r(error, buffer, sizeof buffer)),
               path);
    }
    if (!S_ISREG(st.st_mode))
        refuse(QStringLiteral("无法打开数据文件：它不是普通文件，而是%1，Quorrin 不会打开它。"
                              "请指定一个 Quorrin 数据文件。")
                   .arg(kindOf(st.st_mode)),
               path);
    // The kernel is asked because the mode bits alone would not show an ACL or who is asking.
    if (::access(native.constData(), R_OK) != 0 && errno == EACCES)
        refuse(QStringLiteral("无法打开数据文件：文件的权限不允许当前用户读取它。"
                              "请检查文件的所有者和权限（数据文件应属于你，权限为 600，只有你可以读写）。"),
               path);
}

bool FileAccess::isRegularFile(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

void FileAccess::keepPrivate(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    // With 0600 the test gives 0 and chmod is skipped; 0640 gives 040, goes on and becomes 0600.
    if (::stat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0 ||
        (st.st_mode & 077) == 0)
        return;
    // A file of another user the group may write stays as its owner set it: the change fails and
    // nothing else depends on it.
    (void)::chmod(native.constData(), st.st_mode & 0700);
}
