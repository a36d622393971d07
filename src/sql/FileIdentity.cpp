/*
 * Asks the file system which file a path leads to, as an identity or as a resolved path.
 */
#include "FileIdentity.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

std::optional<FileIdentity> FileIdentity::of(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return FileIdentity{st.st_dev, st.st_ino, st.st_nlink};
}

QString FileIdentity::targetPath(const QString& path)
{
    const QFileInfo info(path);
    QString target = info.canonicalFilePath();
    // canonicalFilePath is empty for a missing file; then only the folder is resolved, or kept
    // absolute if missing too.
    if (!target.isEmpty())
        return target;
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return QDir(folder.isEmpty() ? info.absolutePath() : folder).filePath(info.fileName());
}
