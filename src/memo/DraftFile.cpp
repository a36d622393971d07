#include "DraftFile.h"

#include "DataError.h"
#include "Database.h"
#include "FileIdentity.h"
#include "FolderHandle.h"
#include "NewFile.h"
#include "Statement.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <cerrno>
#include <unistd.h>

namespace {

// The name a draft file has while it is built; never offered, and removed by the next keep.
const QString kBuilding = QStringLiteral(".part");

// The start of the names of the data file's drafts: the hash of the path of its target.
QString prefixFor(const QString& dataPath)
{
    const QByteArray target = FileIdentity::targetPath(dataPath).toUtf8();
    return QString::fromLatin1(
               QCryptographicHash::hash(target, QCryptographicHash::Sha256).toHex().left(32)) +
           QLatin1Char('-');
}

QRegularExpression keptName(const QString& prefix)
{
    return QRegularExpression(
        QStringLiteral("^%1\\d{8}-\\d{9}(-\\d+)?\\.dat$").arg(QRegularExpression::escape(prefix)));
}

bool sameDraft(const DraftStore::Draft& a, const DraftStore::Draft& b)
{
    return a.memo == b.memo && a.date == b.date && a.title == b.title && a.content == b.content &&
           a.group == b.group;
}

// Opens the draft file just built with key and reads it back; throws unless it holds draft.
void check(const QString& path, const FileKey& key, const DraftStore::Draft& draft)
{
    Database db(path, key);
    {
        Statement quick(db, QStringLiteral("PRAGMA quick_check"));
        if (!quick.step() || quick.columnText(0) != QStringLiteral("ok"))
            throw DataError(QStringLiteral("The draft file %1 is damaged").arg(path));
    }
    const std::optional<DraftStore::Draft> back = DraftStore(db).load();
    if (!back || !sameDraft(*back, draft))
        throw DataError(QStringLiteral("The draft file %1 does not hold the draft written").arg(path));
}

} // namespace

QString DraftFile::folder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("草稿"));
}

QString DraftFile::keep(const QString& dataPath, const FileKey& key, const DraftStore::Draft& draft)
{
    const QString dir = folder();
    if (!QFileInfo::exists(dir)) {
        if (!QDir().mkpath(dir))
            throw DataError(QStringLiteral("Cannot create the folder %1").arg(dir));
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const FolderHandle folder(dir);
    const QString prefix = prefixFor(dataPath);
    // A draft file a kill left half-built is thrown away, never offered.
    for (const QString& left :
         QDir(dir).entryList({prefix + QLatin1Char('*') + kBuilding}, QDir::Files | QDir::Hidden))
        folder.removeIfPresent(left);

    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmsszzz"));
    QString name = prefix + stamp + QStringLiteral(".dat");
    for (int n = 1; folder.identityOf(name) || folder.identityOf(name + kBuilding); ++n)
        name = prefix + stamp + QStringLiteral("-%1.dat").arg(n);
    const QString building = name + kBuilding;
    const QString buildingPath = QDir(dir).filePath(building);
    createNewFile(buildingPath, 0600);
    const std::optional<FileIdentity> made = folder.identityOf(building);
    try {
        if (!made)
            throw DataError(QStringLiteral("Cannot create %1").arg(buildingPath));
        FileKey fileKey(key);
        {
            Database db(buildingPath, fileKey, Database::Mode::Create);
            // A file left half-built is thrown away, never read: it needs no journal, and it is
            // flushed once, when it is complete.
            db.exec("PRAGMA journal_mode = OFF");
            db.exec("PRAGMA synchronous = OFF");
            DraftStore(db).save(draft);
        }
        // The check opens the file with the key derived once already.
        fileKey.deriveFor(Database::saltOf(buildingPath));
        check(buildingPath, fileKey, draft);
        folder.syncFile(building, *made);
        folder.rename(building, name);
        folder.sync();
    } catch (...) {
        if (made && folder.identityOf(building) == made) {
            try {
                folder.removeIfPresent(building);
            } catch (const DataError&) {
                // The next keep removes it; the first error is the one passed on.
            }
        }
        throw;
    }
    return QDir(dir).filePath(name);
}

QStringList DraftFile::keptFor(const QString& dataPath)
{
    const QString dir = folder();
    const QRegularExpression kept = keptName(prefixFor(dataPath));
    QStringList paths;
    for (const QString& name : QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name))
        if (kept.match(name).hasMatch())
            paths << QDir(dir).filePath(name);
    return paths;
}

std::optional<DraftStore::Draft> DraftFile::read(const QString& path, const FileKey& key)
{
    try {
        Database db(path, key);
        return DraftStore(db).load();
    } catch (const DataError&) {
        return std::nullopt;
    }
}

void DraftFile::remove(const QString& path)
{
    if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT)
        throw DataError::fromErrno(QStringLiteral("Cannot remove"), path, errno);
}
