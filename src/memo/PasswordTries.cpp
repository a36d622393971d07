#include "PasswordTries.h"

#include "FileIdentity.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <algorithm>

namespace {

PasswordTries::Clock& installedClock()
{
    static PasswordTries::Clock clock;
    return clock;
}

QString runtimeFolder()
{
    static const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return folder;
}

// Holds the record's own lock for its lifetime. A program that cannot have it within a few seconds
// goes on without it: counting a try twice or not at all is better than a login that hangs.
class RecordLock {
public:
    explicit RecordLock(const QString& path)
        : m_lock(path + QStringLiteral(".lock"))
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        m_lock.setStaleLockTime(0); // only a lock whose program has ended is stale
        m_lock.tryLock(5000);
    }

private:
    QLockFile m_lock;
};

} // namespace

PasswordTries::PasswordTries(const QString& dataPath)
{
    const QByteArray target = FileIdentity::targetPath(dataPath).toUtf8();
    const QString key =
        QString::fromLatin1(QCryptographicHash::hash(target, QCryptographicHash::Sha256).toHex().left(32));
    m_path = QDir(runtimeFolder()).filePath(QStringLiteral("quorrin-%1.tries").arg(key));
}

void PasswordTries::setClock(Clock clock)
{
    installedClock() = std::move(clock);
}

qint64 PasswordTries::now()
{
    return installedClock() ? installedClock()() : QDateTime::currentMSecsSinceEpoch();
}

qint64 PasswordTries::waitAfter(int failures)
{
    if (failures < freeTries)
        return 0;
    const int doublings = failures - freeTries;
    if (doublings >= 5)
        return longestWaitMs;
    return std::min(qint64(1000) << doublings, longestWaitMs);
}

PasswordTries::Record PasswordTries::read() const
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> fields = file.readLine(64).trimmed().split(' ');
    Record record;
    bool counted = false;
    bool timed = false;
    if (fields.size() == 2) {
        record.failures = fields[0].toInt(&counted);
        record.last = fields[1].toLongLong(&timed);
    }
    if (!counted || !timed || record.failures < 0)
        return {};
    // An hour without a try, and the count starts afresh.
    if (now() - record.last >= forgetAfterMs)
        return {};
    // A clock put back makes the last try seem to lie ahead: it is taken to have ended now, so the
    // wait is its delay from now, not from a time the clock may take a day to reach again.
    if (record.last > now()) {
        record.last = now();
        write(record);
    }
    return record;
}

void PasswordTries::write(const Record& record) const
{
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(QByteArray::number(record.failures) + ' ' + QByteArray::number(record.last) + '\n');
    file.commit();
}

qint64 PasswordTries::remaining(const Record& record)
{
    return std::max<qint64>(0, waitAfter(record.failures) - (now() - record.last));
}

qint64 PasswordTries::wait() const
{
    return remaining(read());
}

int PasswordTries::failures() const
{
    return read().failures;
}

qint64 PasswordTries::begin()
{
    const RecordLock lock(m_path);
    Record record = read();
    if (const qint64 left = remaining(record); left > 0)
        return left;
    ++record.failures;
    record.last = now();
    write(record);
    return 0;
}

void PasswordTries::failed()
{
    const RecordLock lock(m_path);
    Record record = read();
    if (record.failures == 0)
        return;
    record.last = std::max(record.last, now());
    write(record);
}

void PasswordTries::succeeded()
{
    const RecordLock lock(m_path);
    QFile::remove(m_path);
}
