/*
 * Gives one stable id for each config folder: the first call reads it from disk, or makes and
 * stores it, and later calls are answered from memory under a mutex.
 */
#include "ComputerId.h"

#include "MemoIdentity.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

bool wellFormed(const QByteArray& id)
{
    if (id.size() != 32)
        return false;
    for (const char c : id)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

} // namespace

QString ComputerId::path()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) +
           QStringLiteral("/computer-id");
}

QString ComputerId::get()
{
    static QMutex mutex;
    static QString known;
    static QString knownFile;
    const QMutexLocker lock(&mutex);
    // Read again only when the config folder is another one (a test plays a second computer so).
    const QString file = path();
    if (!known.isEmpty() && file == knownFile)
        return known;
    knownFile = file;
    QFile stored(file);
    if (stored.open(QIODevice::ReadOnly)) {
        // The newline written after the id is trimmed off here. The read is bounded, and a
        // shorter, longer or damaged text fails wellFormed(), so a new id is made instead.
        const QByteArray id = stored.read(64).trimmed();
        if (wellFormed(id))
            return known = QString::fromLatin1(id);
    }
    known = MemoIdentity::newId();
    QDir().mkpath(QFileInfo(file).absolutePath());
    // QSaveFile puts the new content under the name only at commit(), so an interrupted write
    // leaves no partial id there.
    QSaveFile save(file);
    if (save.open(QIODevice::WriteOnly)) {
        save.write(known.toLatin1() + '\n');
        save.commit();
    }
    return known;
}
