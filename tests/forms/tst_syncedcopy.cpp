#include "BackupCommands.h"
#include "BackupFolder.h"
#include "DataFileLock.h"
#include "ProgramRun.h"
#include "RecordingPresenter.h"
#include "Startup.h"
#include "TestDataFile.h"
#include "Unit_qrn.h"

#include <QDirIterator>
#include <QtTest>

// The data file in a folder a sync tool copies to another computer: whatever Quorrin keeps beside
// the data file while it runs goes along, and none of it makes the copy there look in use. The
// lock is a flock on the file itself, and the names later starts reach the running program by are
// sockets in the temporary folder, neither of which a sync tool copies.
class tst_syncedcopy : public QObject {
    Q_OBJECT

    // Copies every file and folder under from (hidden ones too) into to, as a sync tool does.
    static void copyTree(const QString& from, const QString& to, QStringList& copied)
    {
        QDirIterator files(from,
                           QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            const QString relative = QDir(from).relativeFilePath(path);
            const QString target = QDir(to).filePath(relative);
            if (files.fileInfo().isDir()) {
                QVERIFY(QDir().mkpath(target));
            } else {
                QVERIFY(QDir().mkpath(QFileInfo(target).absolutePath()));
                QVERIFY2(QFile::copy(path, target), qPrintable(relative));
                copied << relative;
            }
        }
        copied.sort();
    }
    static ProgramRun import(const QString& dataPath, const QString& csv)
    {
        return ProgramRun::of(QStringLiteral(QUORRIN_PROGRAM),
                              {"--data", dataPath, "--import", csv, "--group", "工作"});
    }

private slots:
    void cleanup() { delete Form_qrn; }

    void copyElsewhereIsNotInUse()
    {
        TestDataFile file;
        file.setMemos({{"2026-12-01", "甲", "一", 1}});
        RecordingPresenter boxes;
        QCOMPARE(Startup::launch(file.programPath()), 0);
        // The day's backup is made beside the data file, as at a user's start.
        Form_qrn->backupCommands->startDelayMs = 0;
        Form_qrn->backupCommands->backUpAtStart();
        QCoreApplication::processEvents();
        Form_qrn->backupCommands->waitForBackup();
        QCOMPARE(BackupFolder(file.dataPath()).list().size(), 1);

        QTemporaryDir otherComputer;
        QStringList copied;
        copyTree(file.dir(), otherComputer.path(), copied);
        const QString name = QFileInfo(file.dataPath()).fileName();
        QVERIFY2(copied.contains(name), qPrintable(copied.join(", ")));
        qInfo("copied along: %s", qPrintable(copied.join(", ")));
        const QString copy = QDir(otherComputer.path()).filePath(name);

        QTemporaryDir csvDir;
        const QString csv = csvDir.filePath("新.csv");
        QFile out(csv);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("日期,标题,内容\n2026-12-02,乙,二\n");
        out.close();
        // The running program's file is in use, for the program's own lock and for a run of it.
        QVERIFY(!DataFileLock(file.dataPath()).tryLock());
        const ProgramRun here = import(file.dataPath(), csv);
        QCOMPARE(here.status, 1);
        QVERIFY2(here.err.contains(QStringLiteral("正在使用")), qPrintable(here.err));
        // Its copy elsewhere is not: the lock is free there, and a run of the program writes to it.
        {
            DataFileLock there(copy);
            QVERIFY(there.tryLock());
            QVERIFY(there.holds());
        }
        const ProgramRun elsewhere = import(copy, csv);
        QCOMPARE(elsewhere.status, 0);
        QVERIFY2(elsewhere.out.contains(QStringLiteral("已导入 1 条备忘")), qPrintable(elsewhere.err));
        QVERIFY(!DataFileLock(file.dataPath()).tryLock());
        QVERIFY2(boxes.log.isEmpty(), qPrintable(boxes.log.join('\n')));
    }
};

QTEST_MAIN(tst_syncedcopy)
#include "tst_syncedcopy.moc"
