#include "BackupCommands.h"
#include "BackupCopy.h"
#include "BackupDialog.h"
#include "BackupFolder.h"
#include "Compactor.h"
#include "MemoCommands.h"
#include "ModalAnswerer.h"
#include "RecordingPresenter.h"
#include "Startup.h"
#include "TableView.h"
#include "TestDataFile.h"
#include "Unit_qrn.h"

#include <QAction>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

// The automatic backups through the real window: made at a day's first start (by the window's
// clock) and rotated, skipped with a line of notice when they cannot be made, and restored with
// "备份与恢复…".
class tst_backuprestore : public QObject {
    Q_OBJECT

    static QDateTime at(const QString& text) { return QDateTime::fromString(text, "yyyy-MM-dd HH:mm"); }
    static void fill(const TestDataFile& file, int count)
    {
        QList<QVariantList> memos;
        for (int i = 0; i < count; ++i)
            memos.append({"2026-12-01", QString("备忘 %1").arg(i), QString("内容，\"%1\"").arg(i), 1});
        file.setMemos(memos);
    }
    static QStringList backupNames(const TestDataFile& file)
    {
        QStringList names;
        for (const BackupFolder::Backup& b : BackupFolder(file.dataPath()).list())
            names << QFileInfo(b.path).fileName();
        return names;
    }
    // Starts the program at the given time, as a user's start does, and lets its backup end.
    static void start(const TestDataFile& file, const QDateTime& now)
    {
        QCOMPARE(Startup::launch(file.programPath()), 0);
        Form_qrn->backupCommands->now = [now] {
            return now;
        };
        Form_qrn->backupCommands->startDelayMs = 0;
        Form_qrn->backupCommands->backUpAtStart();
        QCoreApplication::processEvents();
        Form_qrn->backupCommands->waitForBackup();
    }
    static void closeMain()
    {
        QPointer<TForm_qrn> window = Form_qrn;
        QVERIFY(window->close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!window);
    }

private slots:
    void cleanup() { delete Form_qrn; }

    // One backup on a day's first start, none on the day's later starts; rotation keeps the
    // newest of the last days, weeks and months.
    void onceADayAndRotated()
    {
        TestDataFile file;
        fill(file, 5);
        RecordingPresenter boxes;
        const QString folder = BackupFolder::pathFor(file.dataPath());
        QVERIFY(QDir().mkdir(folder));
        for (QDate d(2026, 11, 29); d <= QDate(2026, 12, 8); d = d.addDays(1))
            QVERIFY(QFile::copy(file.dataPath(), folder + "/" + d.toString("yyyy-MM-dd") + "_090000.dat"));

        start(file, at("2026-12-13 08:30"));
        closeMain();
        QCOMPARE(backupNames(file),
                 (QStringList{"2026-12-13_083000.dat", "2026-12-08_090000.dat", "2026-12-07_090000.dat",
                              "2026-12-06_090000.dat", "2026-12-05_090000.dat", "2026-12-04_090000.dat",
                              "2026-12-03_090000.dat", "2026-11-30_090000.dat", "2026-11-29_090000.dat"}));
        QCOMPARE(BackupCopy::check(folder + "/2026-12-13_083000.dat", FileKey::builtIn()), 5);

        start(file, at("2026-12-13 21:00"));
        closeMain();
        QCOMPARE(backupNames(file).size(), 9);
        start(file, at("2026-12-14 07:00"));
        closeMain();
        QCOMPARE(backupNames(file).first(), QString("2026-12-14_070000.dat"));
        QVERIFY2(boxes.log.isEmpty(), qPrintable(boxes.log.join('\n')));
    }

    // A backup that cannot be made is one line on standard error; the start goes on, with no box,
    // and the data file is untouched.
    void unwritableBackup()
    {
        TestDataFile file;
        fill(file, 4);
        RecordingPresenter boxes;
        QFile inTheWay(BackupFolder::pathFor(file.dataPath()));
        QVERIFY(inTheWay.open(QIODevice::WriteOnly));
        inTheWay.close();
        const QByteArray before = file.bytes();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Quorrin: 今天的自动备份没有完成：.+"));
        start(file, at("2026-12-13 09:00"));
        QVERIFY(Form_qrn->isVisible());
        QCOMPARE(Form_qrn->ADOTable_qrn->recordCount(), 4);
        QCOMPARE(file.bytes(), before);
        QVERIFY(Form_qrn->backupCommands->notice.startsWith("今天的自动备份没有完成："));
        QVERIFY2(boxes.log.isEmpty(), qPrintable(boxes.log.join('\n')));
    }

    // "备份与恢复…" lists the backups; after one question the current file becomes a backup and the
    // chosen one takes its place, and the window shows it. Declined, nothing changes.
    void restore_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }
    void restore()
    {
        QFETCH(bool, answer);
        TestDataFile file;
        fill(file, 3);
        RecordingPresenter boxes;
        boxes.answers = {answer};
        start(file, at("2026-12-13 09:00"));
        QTest::mouseClick(Form_qrn->Button_shch, Qt::LeftButton);
        QCOMPARE(file.scalar("SELECT count(*) FROM Quorrin").toInt(), 2);

        QStringList listed;
        ModalAnswerer chooser("BackupDialog", [&](QWidget* window) {
            auto* dialog = static_cast<BackupDialog*>(window);
            for (int r = 0; r < dialog->Table_bf->rowCount(); ++r)
                listed << dialog->Table_bf->item(r, 0)->text() + " " + dialog->Table_bf->item(r, 2)->text();
            dialog->Table_bf->selectRow(0);
            QTest::mouseClick(dialog->Button_hf, Qt::LeftButton);
        });
        Form_qrn->commands->backups->trigger();

        QCOMPARE(listed, QStringList{"2026-12-13 09:00:00 3"});
        QCOMPARE(boxes.log,
                 QStringList{"question: 用 2026-12-13 09:00:00 的备份（3 条备忘）替换当前的数据文件吗？\n"
                             "当前的数据文件会先另存为一份备份。"});
        const int memos = answer ? 3 : 2;
        QCOMPARE(Form_qrn->ADOTable_qrn->recordCount(), memos);
        QCOMPARE(file.scalar("SELECT count(*) FROM Quorrin").toInt(), memos);
        const QStringList expected = answer ? QStringList{"2026-12-13_090000.dat", "2026-12-13_090000-2.dat"}
                                            : QStringList{"2026-12-13_090000.dat"};
        QCOMPARE(backupNames(file), expected);
        if (answer)
            QCOMPARE(BackupCopy::check(BackupFolder::pathFor(file.dataPath()) + "/2026-12-13_090000-2.dat",
                                       FileKey::builtIn()),
                     2);
        QVERIFY(!QFile::exists(Compactor::temporaryPathFor(file.dataPath())));
        // The window goes on working on the restored file.
        QTest::mouseClick(Form_qrn->Button_shch, Qt::LeftButton);
        QCOMPARE(file.scalar("SELECT count(*) FROM Quorrin").toInt(), memos - 1);
        closeMain();
    }
};

QTEST_MAIN(tst_backuprestore)
#include "tst_backuprestore.moc"
