/*
 * Chooses the data file's path, and turns argv[0] into the absolute program path that choice
 * starts from.
 */
#include "DataLocation.h"

#include "DataFile.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString DataLocation::resolve(const QString& startedAs, const QString& dataOption)
{
    if (!dataOption.isEmpty())
        return QFileInfo(dataOption).absoluteFilePath();
    QString beside = DataFile::pathFor(startedAs);
    const QFileInfo besideInfo(beside);
    // Whether the folder is writable counts only while the file is missing; an existing one is
    // used even in a read-only folder.
    if (besideInfo.exists() || QFileInfo(besideInfo.absolutePath()).isWritable())
        return beside;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return QDir(folder).filePath(besideInfo.fileName());
}

QString DataLocation::startedPath(const QString& argv0)
{
    if (argv0.contains(QLatin1Char('/')))
        return QDir::cleanPath(QFileInfo(argv0).absoluteFilePath());
    return QStandardPaths::findExecutable(argv0);
}
