/*
 * Keeps dated copies of one data file in a folder of their own and thins them out by age. A
 * backup's file name is the sole record of when it was taken: backUp() writes the time into the
 * name, takenFrom() reads it back, and list(), hasBackupOn() and rotate() rest on that. Nothing is
 * cached, so each call sees the folder as it is then. As rotate() removes every part file it
 * finds, it must not run while a backUp() into the same folder is under way.
 */
#include "BackupFolder.h"

#include "DataError.h"
#include "FolderHandle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <functional>
#include <set>
#include <sys/stat.h>

namespace {

const QString kTimeFormat = QStringLiteral("yyyy-MM-dd_HHmmss");
const QString kEnding = QStringLiteral(".dat");
// A copy being made carries a name of its own, hidden, until it is checked.
const QString kPartEnding = QStringLiteral(".part");

QDateTime takenFrom(const QString& fileName)
{
    // A part file starts with a dot, so an unfinished copy never counts as a backup.
    if (fileName.startsWith(QLatin1Char('.')))
        return {};
    if (!fileName.endsWith(kEnding) || fileName.size() < kTimeFormat.size() + kEnding.size())
        return {};
    // Just the first 17 characters are parsed, so "2026-12-13_184801-2.dat" gives the same time as
    // "2026-12-13_184801.dat".
    return QDateTime::fromString(fileName.left(kTimeFormat.size()), kTimeFormat);
}

void makeFolder(const QString& path)
{
    // A folder that already exists is used with the permissions it has.
    if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0 && errno != EEXIST)
        throw DataError::fromErrno(QStringLiteral("Cannot create the folder"), path, errno);
}

// The newest of each of the first count periods (newest first) that have a backup.
template <typename Period>
void keepNewestOf(const QList<QDateTime>& newestFirst, int count, Period period, std::set<QDateTime>& keep)
{
    // Periods without a backup use up none of count: with count 2 and backups on the 13th, 13th,
    // 11th and 10th, the later one of the 13th and that of the 11th are kept.
    std::set<qint64> seen;
    for (const QDateTime& taken : newestFirst) {
        if (int(seen.size()) == count)
            return;
        if (seen.insert(period(taken.date())).second)
            keep.insert(taken);
    }
}

} // namespace

BackupFolder::BackupFolder(const QString& dataPath)
    : m_dataPath(dataPath)
    , m_path(pathFor(dataPath))
{
}

QDateTime BackupFolder::takenOf(const QString& path)
{
    return takenFrom(QFileInfo(path).fileName());
}

QString BackupFolder::pathFor(const QString& dataPath)
{
    const QFileInfo info(dataPath);
    QString base = info.fileName();
    // A file named just ".dat" keeps its whole name, as cutting the ending would leave nothing.
    if (base.endsWith(kEnding) && base.size() > kEnding.size())
        base.chop(kEnding.size());
    return info.absoluteDir().filePath(base + QStringLiteral("-备份"));
}

QList<BackupFolder::Backup> BackupFolder::list() const
{
    QList<Backup> backups;
    const QFileInfoList files = QDir(m_path).entryInfoList(QDir::Files, QDir::Name | QDir::Reversed);
    for (const QFileInfo& file : files) {
        const QDateTime taken = takenFrom(file.fileName());
        if (taken.isValid())
            backups.append({file.absoluteFilePath(), taken, file.size()});
    }
    std::stable_sort(backups.begin(), backups.end(),
                     [](const Backup& a, const Backup& b) { return a.taken > b.taken; });
    return backups;
}

bool BackupFolder::hasBackupOn(const QDate& day) const
{
    const QList<Backup> backups = list();
    return std::any_of(backups.begin(), backups.end(),
                       [&](const Backup& b) { return b.taken.date() == day; });
}

QString BackupFolder::backUp(const FileKey& key, const QDateTime& taken,
                             const BackupCopy::Progress& progress) const
{
    makeFolder(m_path);
    // Declared before the copy, which holds a reference to it and may still use it in its
    // destructor.
    const FolderHandle folder(m_path);
    // Two backups within a second (a restore right after the start's backup) keep both.
    QString name = taken.toString(kTimeFormat) + kEnding;
    // The number goes before the ending, so takenFrom() still accepts the name.
    for (int n = 2; folder.identityOf(name); ++n)
        name = taken.toString(kTimeFormat) + QStringLiteral("-%1").arg(n) + kEnding;
    BackupCopy copy(folder, QLatin1Char('.') + name + kPartEnding);
    if (!copy.make(m_dataPath, key, progress))
        return {};
    copy.moveTo(name);
    // The rename is flushed before the path is returned, as moveTo() leaves that to its caller.
    folder.sync();
    return QDir(m_path).filePath(name);
}

QStringList BackupFolder::rotate() const
{
    const QList<Backup> backups = list();
    QList<QDateTime> taken;
    for (const Backup& b : backups)
        taken.append(b.taken);
    const QList<QDateTime> keep = kept(taken);
    QStringList removed;
    // Matching is by time, so backups sharing a second stay or go together; a file that cannot be
    // removed is left out of the result.
    for (const Backup& b : backups)
        if (!keep.contains(b.taken) && QFile::remove(b.path))
            removed.append(b.path);
    const QStringList parts = QDir(m_path).entryList({QStringLiteral(".*") + kPartEnding},
                                                     QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& part : parts)
        QFile::remove(QDir(m_path).filePath(part));
    return removed;
}

QList<QDateTime> BackupFolder::kept(QList<QDateTime> taken)
{
    std::sort(taken.begin(), taken.end(), std::greater<>());
    std::set<QDateTime> keep;
    // The three passes add to one set, and a backup may count for its day, week and month at once,
    // so at most 7 + 4 + 12 = 23 times are kept.
    keepNewestOf(
        taken, keptDays, [](const QDate& d) { return d.toJulianDay(); }, keep);
    keepNewestOf(
        taken, keptWeeks,
        [](const QDate& d) {
            // The week's own year is used, not the date's: 2026-12-31 and 2027-01-01 both give
            // 202653, so a week across New Year stays one period.
            int year = 0;
            const int week = d.weekNumber(&year);
            return qint64(year) * 100 + week;
        },
        keep);
    keepNewestOf(
        taken, keptMonths, [](const QDate& d) { return qint64(d.year()) * 12 + d.month(); }, keep);
    QList<QDateTime> result;
    for (const QDateTime& t : taken)
        if (keep.count(t))
            result.append(t);
    return result;
}
