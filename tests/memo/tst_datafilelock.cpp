#include "DataFileLock.h"
#include "DataFixture.h"

#include <QProcess>
#include <QStandardPaths>
#include <QtTest>
#include <sys/stat.h>

using namespace fixture;

// The data file's lock: a flock on the file itself, beside the engine's own locks and never in
// their way, kept on the file through the rename that puts a new file under the data file's name.
class tst_datafilelock : public QObject {
    Q_OBJECT

    // Runs script on path with the sqlcipher tool under the data file's key; what it printed, or
    // its error.
    static QPair<bool, QString> sqlcipher(const QString& path, const QString& script)
    {
        QProcess tool;
        tool.start(QStringLiteral("sqlcipher"), {QStringLiteral("-batch"), path});
        if (!tool.waitForStarted())
            return {false, QStringLiteral("sqlcipher did not start: ") + tool.errorString()};
        tool.write(QStringLiteral("PRAGMA key = '%1';\n%2\n").arg(QLatin1String(key()), script).toUtf8());
        tool.closeWriteChannel();
        if (!tool.waitForFinished(60000))
            return {false, QStringLiteral("sqlcipher did not end")};
        const QString err = QString::fromUtf8(tool.readAllStandardError()).trimmed();
        return {tool.exitCode() == 0 && err.isEmpty(),
                err.isEmpty() ? QString::fromUtf8(tool.readAllStandardOutput()).trimmed() : err};
    }

private slots:
    // The engine's locks and the flock never meet: the engine here and in another program reads
    // and writes the locked file, and the engine closing its own opens of it leaves the lock held.
    void engineWorksBesideTheLock()
    {
        QTemporaryDir dir;
        const QString path = freshFile(dir);
        DataFileLock lock(path);
        QVERIFY(lock.tryLock());
        QVERIFY(lock.holds());
        {
            Database db(path, key());
            db.exec("BEGIN IMMEDIATE; INSERT INTO \"分组\" VALUES (8, '这里'); COMMIT;");
        }
        const QPair<bool, QString> other = sqlcipher(
            path, QStringLiteral("INSERT INTO \"分组\" VALUES (9, '那里');\n"
                                 "SELECT count(*) FROM \"分组\" WHERE \"分组\" IN ('这里', '那里');"));
        QVERIFY2(other.first, qPrintable(other.second));
        QCOMPARE(other.second, QStringLiteral("2"));
        {
            Database db(path, key());
            db.exec("SELECT count(*) FROM \"分组\"");
        }
        DataFileLock second(path);
        QVERIFY(!second.tryLock());
        QVERIFY(!second.holds());
    }

    // Lock files an earlier start left in the runtime folder, empty or unreadable (a start killed
    // in its first moments), mean nothing.
    void leftLockFilesMeanNothing_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("unreadable") << QByteArray("\xff\xfe\x01\n");
    }
    void leftLockFilesMeanNothing()
    {
        QFETCH(QByteArray, contents);
        QTemporaryDir dir;
        const QString path = freshFile(dir);
        const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        QVERIFY(!runtime.isEmpty());
        QVERIFY(QDir().mkpath(runtime));
        const DataFileLock names(path);
        QStringList left;
        for (const QString& name : {names.pathKey(), names.identityKey()}) {
            left << QDir(runtime).filePath(name + QStringLiteral(".lock"));
            QFile file(left.back());
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(contents), contents.size());
        }
        DataFileLock lock(path);
        const bool taken = lock.tryLock();
        for (const QString& file : left)
            QFile::remove(file);
        QVERIFY(taken);
    }

    // A file that is not there yet is locked once it is made; a later file under the data file's
    // name (a compaction's copy renamed over it) is locked before the rename and stays locked
    // after it, and the file it replaced is let go once the new one is the data file: closed in
    // the background when the program says so.
    void lockFollowsTheFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("quorrin.dat"));
        DataFileLock lock(path);
        QVERIFY(lock.tryLock());
        QVERIFY(!lock.holds());
        freshFile(dir);
        QVERIFY(lock.follow(path));
        QVERIFY(!DataFileLock(path).tryLock());

        const QString copy = dir.filePath(QStringLiteral("quorrin.da_"));
        QVERIFY(QFile::copy(path, copy));
        const QString oldName = dir.filePath(QStringLiteral("old.dat"));
        QVERIFY(::link(QFile::encodeName(path).constData(), QFile::encodeName(oldName).constData()) == 0);
        const QString oldKey = lock.identityKey();
        QVERIFY(lock.follow(copy));
        QVERIFY(lock.identityKey() != oldKey);
        // Until the rename both files are held: the data file's name is never unguarded.
        QVERIFY(!DataFileLock(copy).tryLock());
        QVERIFY(!DataFileLock(oldName).tryLock());
        QVERIFY(std::rename(QFile::encodeName(copy).constData(), QFile::encodeName(path).constData()) == 0);
        QVERIFY(!DataFileLock(path).tryLock());
        QVERIFY(lock.follow(path));
        QVERIFY(!DataFileLock(path).tryLock());
        QVERIFY(!DataFileLock(oldName).tryLock());
        lock.releaseLetGo();
        QTRY_VERIFY(DataFileLock(oldName).tryLock());
        QVERIFY(!DataFileLock(path).tryLock());
    }

    // A file let go of and not yet released that comes back under the name (moved away by hand
    // while another stood there, then moved back) is locked again, not refused as held by
    // another program: the program's own lock on it is closed first.
    void fileLetGoComesBack()
    {
        QTemporaryDir dir;
        const QString path = freshFile(dir);
        const QString aside = dir.filePath(QStringLiteral("aside.dat"));
        const QString other = dir.filePath(QStringLiteral("other.dat"));
        QVERIFY(QFile::copy(path, other));
        DataFileLock lock(path);
        QVERIFY(lock.tryLock());
        QVERIFY(QFile::rename(path, aside));
        QVERIFY(QFile::rename(other, path));
        QVERIFY(lock.follow(path));
        QVERIFY(QFile::remove(path));
        QVERIFY(QFile::rename(aside, path));
        QVERIFY(lock.follow(path));
        QVERIFY(lock.holds());
        QVERIFY(!DataFileLock(path).tryLock());
    }

    // Another running program's lock is refused, and refusing it holds nothing.
    void heldFileRefused()
    {
        QTemporaryDir dir;
        const QString path = freshFile(dir);
        const QString copy = dir.filePath(QStringLiteral("quorrin.da_"));
        QVERIFY(QFile::copy(path, copy));
        DataFileLock other(copy);
        QVERIFY(other.tryLock());
        DataFileLock lock(path);
        QVERIFY(lock.tryLock());
        QVERIFY(!lock.follow(copy));
        // The lock kept is the data file's.
        QVERIFY(!DataFileLock(path).tryLock());
    }

    // Something under the name that is no file to lock (a FIFO, which an open for reading would
    // wait on for ever) leaves the lock to the engine's own error when the file is opened.
    void fifoUnderTheName()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("quorrin.dat"));
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        DataFileLock lock(path);
        QVERIFY(lock.tryLock());
        QVERIFY(!lock.holds());
    }
};

QTEST_GUILESS_MAIN(tst_datafilelock)
#include "tst_datafilelock.moc"
