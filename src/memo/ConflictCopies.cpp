#include "ConflictCopies.h"

#include "BackupFolder.h"
#include "DataError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// The three engines' names for a conflict copy of base + ending ("quorrin" + ".dat").
QRegularExpression copyName(const QString& dataFileName)
{
    const QFileInfo data(dataFileName);
    const QString suffix = data.suffix();
    const QString base =
        QRegularExpression::escape(suffix.isEmpty() ? dataFileName : data.completeBaseName());
    const QString ending =
        suffix.isEmpty() ? QString() : QRegularExpression::escape(QLatin1Char('.') + suffix);
    const QStringList forms = {
        // Syncthing: the date, the time and the short id of the device whose change lost.
        base + QStringLiteral("\\.sync-conflict-\\d{8}-\\d{6}-[A-Z0-9]{7}") + ending,
        // Nextcloud and ownCloud: the date and time, newer versions with the user's name first.
        base + QStringLiteral(" \\(conflicted copy (?:[^()/]+ )?\\d{4}-\\d{2}-\\d{2} \\d{6}\\)") + ending,
        // Dropbox: whose copy and the date, a number after it when there are several that day.
        base + QStringLiteral(" \\([^()/]+ conflicted copy \\d{4}-\\d{2}-\\d{2}(?: \\(\\d+\\))?\\)") + ending,
    };
    return QRegularExpression(QStringLiteral("^(?:") + forms.join(QLatin1Char('|')) + QStringLiteral(")$"));
}

} // namespace

bool ConflictCopies::isCopyOf(const QString& dataFileName, const QString& fileName)
{
    return copyName(dataFileName).match(fileName).hasMatch();
}

QStringList ConflictCopies::of(const QString& dataPath)
{
    const QFileInfo data(dataPath);
    const QRegularExpression name = copyName(data.fileName());
    QStringList copies;
    const QDir folder = data.absoluteDir();
    for (const QFileInfo& entry : folder.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name))
        if (name.match(entry.fileName()).hasMatch())
            copies << entry.absoluteFilePath();
    return copies;
}

QString ConflictCopies::putAway(const QString& dataPath, const QString& copyPath)
{
    const QString folder = BackupFolder::pathFor(dataPath);
    if (!QDir().mkpath(folder))
        throw DataError(QStringLiteral("无法创建备份文件夹：%1").arg(folder));
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QFileInfo copy(copyPath);
    QString target = QDir(folder).filePath(copy.fileName());
    const QString ending = copy.suffix().isEmpty() ? QString() : QLatin1Char('.') + copy.suffix();
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = QDir(folder).filePath(
            QStringLiteral("%1 (%2)%3").arg(copy.completeBaseName()).arg(n).arg(ending));
    if (!QFile::rename(copyPath, target))
        throw DataError(QStringLiteral("无法把合并过的副本 %1 移到备份文件夹 %2").arg(copyPath, folder));
    return target;
}
