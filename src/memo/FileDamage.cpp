#include "FileDamage.h"

#include "DataError.h"
#include "Database.h"
#include "Statement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <sqlcipher/sqlite3.h>

namespace {

const QByteArray kPlainHeader("SQLite format 3", 16);
constexpr int kHeaderSize = 100;

} // namespace

bool FileDamage::shows(const DataError& error, const QString& path, const FileKey& key)
{
    const int code = error.sqliteCode() & 0xff;
    if (code == SQLITE_CORRUPT)
        return true;
    // A cut-off file fails in many ways: an empty one opens and then lacks every table.
    if (isCutOff(path))
        return true;
    // The engine's error on a file the key reads: damage when the file's own check says so; a file
    // of another layout passes it.
    return code == SQLITE_ERROR && failsCheck(path, key);
}

bool FileDamage::isCutOff(const QString& path)
{
    // Only a regular file is read here: opening a pipe would wait for a writer.
    if (!QFileInfo(path).isFile())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    const QByteArray header = file.read(kHeaderSize);
    qint64 pageSize = encryptedPageSize;
    if (header.startsWith(kPlainHeader)) {
        if (header.size() < kHeaderSize)
            return true;
        const auto bytes = reinterpret_cast<const uchar*>(header.constData());
        const int raw = qFromBigEndian<quint16>(bytes + 16);
        pageSize = raw == 1 ? 65536 : raw;
        if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0)
            return true;
        // The header's page count holds when the change counter it was written with matches.
        const quint32 pages = qFromBigEndian<quint32>(bytes + 28);
        if (pages != 0 && header.mid(24, 4) == header.mid(92, 4) && size < qint64(pages) * pageSize)
            return true;
    }
    return size < pageSize || size % pageSize != 0;
}

bool FileDamage::failsCheck(const QString& path, const FileKey& key)
{
    try {
        Database db(path, key);
        Statement check(db, QStringLiteral("PRAGMA quick_check"));
        return !check.step() || check.columnText(0) != QStringLiteral("ok");
    } catch (const DataError& error) {
        return (error.sqliteCode() & 0xff) == SQLITE_CORRUPT;
    }
}

QString FileDamage::keptName(const QString& dataPath, const QDateTime& when)
{
    static const QString ending = QStringLiteral(".dat");
    const QFileInfo data(dataPath);
    QString base = data.fileName();
    if (base.endsWith(ending) && base.size() > ending.size())
        base.chop(ending.size());
    base += QStringLiteral("-损坏-") + when.toString(QStringLiteral("yyyy-MM-dd_HHmmss"));
    QString name = base + ending;
    for (int n = 2; QFileInfo::exists(data.dir().filePath(name)); ++n)
        name = base + QStringLiteral("-%1").arg(n) + ending;
    return name;
}
