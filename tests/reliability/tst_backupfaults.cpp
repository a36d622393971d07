#include "BackupCommands.h"
#include "BackupCopy.h"
#include "BackupFolder.h"
#include "BackupRekey.h"
#include "ComputerId.h"
#include "DataKey.h"
#include "Database.h"
#include "FaultWindow.h"
#include "PasswordDigest.h"
#include "Rekey.h"

#include <QTemporaryDir>

namespace {

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Disk failures along every write of the start's backup and its rotation, and of locking the
// backups with a new key: for each k the k-th write fails, once or from then on. The data file is
// never touched, every backup is whole under one key, and once the disk works again the backup
// (or the re-keying) runs to its end.
class tst_backupfaults : public QObject, FaultWindow {
    Q_OBJECT

    // A backup's name as this computer makes it: its time, then the computer's digits.
    static QString ours(const QString& time)
    {
        return time + QLatin1Char('_') + BackupFolder::shortId(ComputerId::get()) + QStringLiteral(".dat");
    }
    static inline int backupWarnings = 0;
    static inline QtMessageHandler previousHandler = nullptr;

private slots:
    void initTestCase() { FaultVfs::install(); }

    void cleanup() { closeWindow(); }

    void cleanupTestCase()
    {
        qInfo("QUORRIN-FIGURE: I/O faults of the backups: %ld faults injected and reported",
              FaultVfs::totalInjected());
    }

    // The start's backup with a clock once ahead (twelve monthly backups dated 2038), each write of
    // the copy failing in turn: a backup that fails leaves the data file and the folder as they
    // were, with a notice; once the disk works the day's backup is made, and rotation keeps it
    // and every backup dated ahead.
    void backupAtEveryWrite_data()
    {
        QTest::addColumn<int>("fault");
        for (int f = 0; f < int(std::size(kFaults)); ++f)
            if (kFaults[f].target == FaultVfs::Target::Write)
                QTest::addRow("%s", kFaults[f].name) << f;
    }
    void backupAtEveryWrite()
    {
        QFETCH(int, fault);
        const FaultKind& kind = kFaults[fault];
        start();
        if (QTest::currentTestFailed())
            return;
        const QString folder = BackupFolder::pathFor(file->dataPath());
        QVERIFY(QDir().mkdir(folder));
        QStringList before;
        for (int month = 12; month >= 1; --month) {
            before << QStringLiteral("2038-%1-01_090000.dat").arg(month, 2, 10, QLatin1Char('0'));
            QVERIFY(QFile::copy(file->dataPath(), folder + QLatin1Char('/') + before.last()));
        }
        before << QStringLiteral("2026-12-12_090000.dat");
        QVERIFY(QFile::copy(file->dataPath(), folder + QLatin1Char('/') + before.last()));
        const QByteArray data = file->bytes();
        BackupCommands& commands = *Form_qrn->backupCommands;
        commands.now = [] {
            return QDateTime(QDate(2026, 12, 13), QTime(9, 0));
        };
        commands.startDelayMs = 0;
        // The line each failed backup writes to standard error is counted here, not printed.
        backupWarnings = 0;
        previousHandler = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context,
                                                    const QString& text) {
            if (type == QtWarningMsg && text.startsWith(QStringLiteral("Quorrin: 今天的自动备份没有完成：")))
                ++backupWarnings;
            else
                previousHandler(type, context, text);
        });
        const auto restoreHandler = qScopeGuard([] { qInstallMessageHandler(previousHandler); });
        const auto names = [&] {
            return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System,
                                          QDir::Name | QDir::Reversed);
        };
        for (int k = 1;; ++k) {
            QVERIFY2(k < 100, "the backup never ran to its end without a fault");
            FaultVfs::arm({kind.target, k, kind.code, kind.lasting});
            QString failure;
            const auto ended = connect(&commands, &BackupCommands::backupEnded, this,
                                       [&](const QString&, const QString& why) { failure = why; });
            commands.backUpAtStart();
            QCoreApplication::processEvents();
            commands.waitForBackup();
            disconnect(ended);
            FaultVfs::disarm();
            QCOMPARE(file->bytes(), data);
            if (FaultVfs::injected() == 0) {
                // No write failed: the warning expected did not come, which QtTest accepts.
                QVERIFY2(failure.isEmpty(), qPrintable(failure));
                QStringList after = before;
                after.insert(before.size() - 1, ours(QStringLiteral("2026-12-13_090000")));
                QCOMPARE(names(), after);
                QCOMPARE(
                    BackupCopy::check(folder + QLatin1Char('/') + ours(QStringLiteral("2026-12-13_090000")),
                                      FileKey::builtIn()),
                    qint64(40));
                qInfo("%s: failed at each of its %d writes", QTest::currentDataTag(), k - 1);
                break;
            }
            QVERIFY2(failure.contains(QString::fromLatin1(kind.message)), qPrintable(failure));
            QCOMPARE(backupWarnings, k);
            QCOMPARE(commands.notice, QStringLiteral("今天的自动备份没有完成：") + failure);
            QCOMPARE(names(), before);
            QVERIFY2(boxes->log.isEmpty(), qPrintable(boxes->log.join('\n')));
            if (QTest::currentTestFailed())
                return;
        }
    }

    // Locking the backups with a new key, each write failing in turn: every backup is complete
    // under its old key or its new one, no copy is left, and those left under the old key are
    // the ones reported; without a fault all are locked.
    void backupRekeyAtEveryWrite_data() { backupAtEveryWrite_data(); }
    void backupRekeyAtEveryWrite()
    {
        QFETCH(int, fault);
        const FaultKind& kind = kFaults[fault];
        // Keys at a low cost, so that every try derives them quickly.
        const FileKey oldKey("原来的密码", 4000);
        const FileKey newKey("新密码", 4000);
        QTemporaryDir dir;
        const QString data = dir.filePath(QStringLiteral("quorrin.dat"));
        DataFile::createFresh(data, QByteArray(kDataFileKey), QStringLiteral("Quorrin"), passwordDigest({}));
        Database(data, FileKey::builtIn())
            .exec("INSERT INTO \"Quorrin\" VALUES ('2024-05-01', 'm', '内容', 1, 0)");
        const QString locked = dir.filePath(QStringLiteral("locked.dat"));
        QVERIFY(QFile::copy(data, locked));
        Rekey(locked, FileKey::builtIn(), oldKey, QStringLiteral("old digest")).run();
        const QByteArray lockedBytes = fileBytes(locked);
        const BackupFolder folder(data);
        QVERIFY(QDir().mkdir(folder.path()));
        const QStringList backups = {folder.path() + QStringLiteral("/2026-12-13_090000.dat"),
                                     folder.path() + QStringLiteral("/2026-12-12_090000.dat")};
        for (int k = 1;; ++k) {
            QVERIFY2(k < 1000, "the re-keying never ran to its end without a fault");
            for (const QString& backup : backups) {
                QFile::remove(backup);
                QVERIFY(QFile::copy(locked, backup));
            }
            FaultVfs::arm({kind.target, k, kind.code, kind.lasting});
            BackupRekey rekey(data, oldKey, newKey, QStringLiteral("new digest"));
            rekey.run();
            FaultVfs::disarm();
            QStringList left;
            for (const BackupRekey::Left& l : rekey.left())
                left << l.backup.path;
            QStringList underOldKey;
            for (const QString& backup : backups) {
                if (BackupCopy::opens(backup, newKey))
                    QCOMPARE(BackupCopy::check(backup, newKey), qint64(1));
                else if (fileBytes(backup) == lockedBytes)
                    underOldKey << backup;
                else
                    QFAIL(qPrintable(backup + " opens with neither key"));
            }
            QCOMPARE(left, underOldKey);
            QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 2);
            if (FaultVfs::injected() == 0) {
                QCOMPARE(left, QStringList());
                qInfo("%s: failed at each of its %d writes", QTest::currentDataTag(), k - 1);
                break;
            }
            QVERIFY(!left.isEmpty());
            if (QTest::currentTestFailed())
                return;
        }
    }
};

QTEST_MAIN(tst_backupfaults)
#include "tst_backupfaults.moc"
