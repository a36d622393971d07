#include "BackupFolder.h"

#include "ComputerId.h"
#include "DataError.h"
#include "FolderHandle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <set>
#include <sys/stat.h>

namespace {

const QString kTimeFormat = QStringLiteral("yyyy-MM-dd_HHmmss");
const QString kEnding = QStringLiteral(".dat");
// A copy being made carries a name of its own, hidden and with this computer's id, until it is
// checked.
const QString kPartEnding = QStringLiteral(".part");
// The computer's digits in a name: "2026-12-13_184801_3fa9c0d2.dat", "…_3fa9c0d2-2.dat".
constexpr int kIdDigits = 8;
const QRegularExpression kComputerDigits(QStringLiteral("^_([0-9a-f]{8})(?:[-.]|$)"));

// A date and time as a plain calendar reading, whatever the local rules make of it.
QDateTime plain(const QDateTime& time)
{
    return QDateTime(time.date(), time.time(), Qt::UTC);
}

QDateTime takenFrom(const QString& fileName)
{
    if (fileName.startsWith(QLatin1Char('.')))
        return {};
    if (!fileName.endsWith(kEnding) || fileName.size() < kTimeFormat.size() + kEnding.size())
        return {};
    // The date and the time are read apart and joined in UTC: read as a local time, an hour that
    // summer time skips would not exist.
    const QDate date = QDate::fromString(fileName.left(10), QStringLiteral("yyyy-MM-dd"));
    const QTime time = QTime::fromString(fileName.mid(11, 6), QStringLiteral("HHmmss"));
    if (fileName.at(10) != QLatin1Char('_') || !date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time, Qt::UTC);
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

BackupFolder::BackupFolder(const QString& dataPath, const QString& computer)
    : m_dataPath(dataPath)
    , m_path(pathFor(dataPath))
    , m_computer(shortId(computer))
    , m_computerId(computer)
{
}

QDateTime BackupFolder::takenOf(const QString& path)
{
    return takenFrom(QFileInfo(path).fileName());
}

QString BackupFolder::shortId(const QString& computer)
{
    return computer.left(kIdDigits).toLower();
}

QString BackupFolder::computerOf(const QString& path)
{
    QString name = QFileInfo(path).fileName();
    if (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    if (!takenFrom(name.left(kTimeFormat.size()) + kEnding).isValid())
        return {};
    const QRegularExpressionMatch match = kComputerDigits.match(name.mid(kTimeFormat.size()));
    return match.hasMatch() ? match.captured(1) : QString();
}

bool BackupFolder::ownName(const QString& fileName) const
{
    const QString computer = computerOf(fileName);
    return computer.isEmpty() || computer == m_computer;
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
            backups.append({file.absoluteFilePath(), taken, file.size(), computerOf(file.fileName()),
                            ownName(file.fileName())});
    }
    std::stable_sort(backups.begin(), backups.end(),
                     [](const Backup& a, const Backup& b) { return a.taken > b.taken; });
    return backups;
}

bool BackupFolder::hasBackupOn(const QDate& day) const
{
    const QList<Backup> backups = list();
    return std::any_of(backups.begin(), backups.end(),
                       [&](const Backup& b) { return b.own && b.taken.date() == day; });
}

QString BackupFolder::backUp(const FileKey& key, const QDateTime& taken,
                             const BackupCopy::Progress& progress) const
{
    makeFolder(m_path);
    const FolderHandle folder(m_path);
    // Two backups within a second (a restore right after the start's backup) keep both.
    const QString base =
        taken.toString(kTimeFormat) + (m_computer.isEmpty() ? QString() : QLatin1Char('_') + m_computer);
    QString name = base + kEnding;
    for (int n = 2; folder.identityOf(name); ++n)
        name = base + QStringLiteral("-%1").arg(n) + kEnding;
    BackupCopy copy(folder, partNameFor(name, m_computerId));
    if (!copy.make(m_dataPath, key, progress))
        return {};
    copy.moveTo(name);
    folder.sync();
    return QDir(m_path).filePath(name);
}

QStringList BackupFolder::rotate(const QDateTime& now, const FileKey& key) const
{
    QList<Backup> backups = list();
    // Another computer's backups are its to rotate.
    backups.removeIf([](const Backup& b) { return !b.own; });
    QList<QDateTime> taken;
    for (const Backup& b : backups)
        taken.append(b.taken);
    const QList<QDateTime> keepTimes = kept(taken, now);
    std::set<QString> keep;
    for (const Backup& b : backups)
        if (keepTimes.contains(b.taken))
            keep.insert(b.path);
    // A restore with the file's own key stays possible: after a change of key some backups may
    // open with another key only. Those dated later are kept anyway; normally the first one
    // tried is the backup just made.
    for (const Backup& b : backups) {
        if (plain(b.taken) > plain(now))
            continue;
        if (BackupCopy::opens(b.path, key)) {
            keep.insert(b.path);
            break;
        }
    }
    QStringList removed;
    for (const Backup& b : backups)
        if (!keep.count(b.path) && QFile::remove(b.path))
            removed.append(b.path);
    removeLeftovers();
    return removed;
}

QString BackupFolder::partNameFor(const QString& name, const QString& computer)
{
    return QLatin1Char('.') + name + QLatin1Char('.') + computer + kPartEnding;
}

void BackupFolder::removeLeftovers() const
{
    // Only this computer's own: another computer's copy, which a sync engine brought here, may be
    // in the making there, and removed here its removal would be copied back to it.
    const QDir folder(m_path);
    const QString own = QLatin1Char('.') + m_computerId + kPartEnding;
    const QStringList parts = folder.entryList(
        {QStringLiteral(".*") + own, QStringLiteral(".*") + own + QStringLiteral("-journal")},
        QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& part : parts)
        QFile::remove(folder.filePath(part));
}

QList<QDateTime> BackupFolder::kept(QList<QDateTime> taken, const QDateTime& now)
{
    std::sort(taken.begin(), taken.end(),
              [](const QDateTime& a, const QDateTime& b) { return plain(a) > plain(b); });
    std::set<QDateTime> keep;
    // Backups dated after now were made while the clock was ahead: counted, they would take the
    // places of the real days, and the backup just made would go at once.
    QList<QDateTime> counted;
    for (const QDateTime& t : taken) {
        if (plain(t) > plain(now))
            keep.insert(t);
        else
            counted.append(t);
    }
    if (!taken.isEmpty())
        keep.insert(taken.first());
    keepNewestOf(
        counted, keptDays, [](const QDate& d) { return d.toJulianDay(); }, keep);
    keepNewestOf(
        counted, keptWeeks,
        [](const QDate& d) {
            int year = 0;
            const int week = d.weekNumber(&year);
            return qint64(year) * 100 + week;
        },
        keep);
    keepNewestOf(
        counted, keptMonths, [](const QDate& d) { return qint64(d.year()) * 12 + d.month(); }, keep);
    QList<QDateTime> result;
    for (const QDateTime& t : taken)
        if (keep.count(t))
            result.append(t);
    return result;
}
