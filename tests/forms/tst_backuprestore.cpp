#include "BackupCommands.h"
#include "BackupCopy.h"
#include "BackupDialog.h"
#include "BackupFolder.h"
#include "BackupPasswordDialog.h"
#include "Compactor.h"
#include "ComputerId.h"
#include "DataError.h"
#include "GridHint.h"
#include "MemoCommands.h"
#include "ModalAnswerer.h"
#include "PasswordDigest.h"
#include "PasswordEdit.h"
#include "RecordingPresenter.h"
#include "Rekey.h"
#include "Startup.h"
#include "TableView.h"
#include "TestDataFile.h"
#include "Unit_dl.h"
#include "Unit_qrn.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

// The automatic backups through the real window: made at a day's first start (by the window's
// clock) and rotated, skipped with a line of notice when they cannot be made, and restored with
// "备份与恢复…".
class tst_backuprestore : public QObject {
    Q_OBJECT

    static QDateTime at(const QString& text) { return QDateTime::fromString(text, "yyyy-MM-dd HH:mm"); }
    // A backup's name as this computer makes it: its time, then the computer's digits.
    static QString ours(const QString& time)
    {
        return time + "_" + BackupFolder::shortId(ComputerId::get()) + ".dat";
    }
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
    // Chooses the newest backup in "备份与恢复…" and lists the rows as "time memos".
    static QStringList chooseNewest()
    {
        QStringList listed;
        ModalAnswerer chooser("BackupDialog", [&](QWidget* window) {
            auto* dialog = static_cast<BackupDialog*>(window);
            for (int r = 0; r < dialog->Table_bf->rowCount(); ++r)
                listed << dialog->Table_bf->item(r, 0)->text() + " " + dialog->Table_bf->item(r, 2)->text();
            dialog->Table_bf->selectRow(0);
            if (dialog->Button_hf->isEnabled())
                QTest::mouseClick(dialog->Button_hf, Qt::LeftButton);
            // The list stays open when nothing was restored, or when the backup could not be
            // chosen: it is closed then.
            if (dialog->isVisible())
                dialog->reject();
        });
        Form_qrn->commands->backups->trigger();
        return listed;
    }
    static QStringList filesIn(const QString& folder)
    {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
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
                 (QStringList{ours("2026-12-13_083000"), "2026-12-08_090000.dat", "2026-12-07_090000.dat",
                              "2026-12-06_090000.dat", "2026-12-05_090000.dat", "2026-12-04_090000.dat",
                              "2026-12-03_090000.dat", "2026-11-30_090000.dat", "2026-11-29_090000.dat"}));
        QCOMPARE(BackupCopy::check(folder + "/" + ours("2026-12-13_083000"), FileKey::builtIn()), 5);

        start(file, at("2026-12-13 21:00"));
        closeMain();
        QCOMPARE(backupNames(file).size(), 9);
        start(file, at("2026-12-14 07:00"));
        closeMain();
        QCOMPARE(backupNames(file).first(), ours("2026-12-14_070000"));
        QVERIFY2(boxes.log.isEmpty(), qPrintable(boxes.log.join('\n')));
    }

    // Backups dated 2038, made while the clock was once ahead, neither push out the day's backup
    // nor are removed themselves.
    void clockOnceAhead()
    {
        TestDataFile file;
        fill(file, 2);
        RecordingPresenter boxes;
        const QString folder = BackupFolder::pathFor(file.dataPath());
        QVERIFY(QDir().mkdir(folder));
        QStringList ahead;
        for (int month = 12; month >= 1; --month) {
            ahead << QString("2038-%1-01_090000.dat").arg(month, 2, 10, QChar('0'));
            QVERIFY(QFile::copy(file.dataPath(), folder + "/" + ahead.last()));
        }
        start(file, at("2026-12-13 09:00"));
        closeMain();
        QCOMPARE(backupNames(file), ahead + QStringList{ours("2026-12-13_090000")});
        start(file, at("2026-12-14 09:00"));
        closeMain();
        QCOMPARE(backupNames(file),
                 ahead + QStringList({ours("2026-12-14_090000"), ours("2026-12-13_090000")}));
        QCOMPARE(BackupCopy::check(folder + "/" + ours("2026-12-14_090000"), FileKey::builtIn()), 2);
        QVERIFY2(boxes.log.isEmpty(), qPrintable(boxes.log.join('\n')));
    }

    // Another computer's backups in a synced folder are listed with every other, marked as that
    // computer's, and neither counted as this computer's day nor rotated here.
    void otherComputersListed()
    {
        TestDataFile file;
        fill(file, 2);
        RecordingPresenter boxes;
        const QString folder = BackupFolder::pathFor(file.dataPath());
        QVERIFY(QDir().mkdir(folder));
        QStringList others;
        for (QDate d(2025, 1, 13); d <= QDate(2026, 12, 13); d = d.addMonths(1)) {
            others << d.toString("yyyy-MM-dd") + "_090000_bbbbbbbb.dat";
            QVERIFY(QFile::copy(file.dataPath(), folder + "/" + others.last()));
        }
        QVERIFY(QFile::copy(file.dataPath(), folder + "/2026-12-11_090000.dat"));
        start(file, at("2026-12-13 10:00"));
        QStringList listed;
        ModalAnswerer lister("BackupDialog", [&](QWidget* window) {
            auto* dialog = static_cast<BackupDialog*>(window);
            for (int r = 0; r < 3; ++r)
                listed << dialog->Table_bf->item(r, 0)->text() + " " + dialog->Table_bf->item(r, 3)->text();
            dialog->reject();
        });
        Form_qrn->commands->backups->trigger();
        QCOMPARE(listed, (QStringList{"2026-12-13 10:00:00 本机", "2026-12-13 09:00:00 其他电脑",
                                      "2026-12-11 09:00:00 本机"}));
        closeMain();
        QStringList names = backupNames(file);
        for (const QString& other : others)
            QVERIFY2(names.removeOne(other), qPrintable(other));
        QCOMPARE(names, (QStringList{ours("2026-12-13_100000"), "2026-12-11_090000.dat"}));
        QVERIFY2(boxes.log.isEmpty(), qPrintable(boxes.log.join('\n')));
    }

    // Hidden copies a killed backup, restore or change of key left in the folder go at the next
    // start, also on a day that has its backup already.
    void leftoversGoAtStart()
    {
        TestDataFile file;
        fill(file, 2);
        RecordingPresenter boxes;
        start(file, at("2026-12-13 09:00"));
        closeMain();
        const QString folder = BackupFolder::pathFor(file.dataPath());
        // This computer's copies go. Another computer's, which a sync engine brought here while it
        // was being made there, and one named as before copies carried a computer's id, stay:
        // removed here, their removal would be copied back to the computer making them.
        const QString other = ".2026-12-13_110000.dat.0123456789abcdef0123456789abcdef.part";
        const QString unnamed = ".2026-12-13_080000.dat.part";
        for (const QString& name :
             {BackupFolder::partNameFor("2026-12-13_100000.dat"),
              BackupFolder::partNameFor("2026-12-13_090000.dat"),
              BackupFolder::partNameFor("2026-12-13_090000.dat") + "-journal", other, unnamed}) {
            QFile leftover(folder + "/" + name);
            QVERIFY(leftover.open(QIODevice::WriteOnly));
            leftover.write("half made");
        }
        start(file, at("2026-12-13 12:00"));
        closeMain();
        QCOMPARE(filesIn(folder), (QStringList{unnamed, other, ours("2026-12-13_090000")}));
        QVERIFY2(boxes.log.isEmpty(), qPrintable(boxes.log.join('\n')));
    }

    // A backup under a password the file no longer has is listed as one, and restoring it asks
    // for that password: a wrong one is refused as at the login, the right one restores it, and
    // the restored file has the backup's key, as the question says. Cancelled, nothing changes.
    void restoreUnderAnotherPassword_data()
    {
        QTest::addColumn<QStringList>("typed"); // into the password box in turn; then it is cancelled
        QTest::addColumn<bool>("restored");
        QTest::newRow("wrong ones first") << QStringList{"错的", "", "别的密码"} << true;
        QTest::newRow("cancelled") << QStringList{"错的"} << false;
    }
    void restoreUnderAnotherPassword()
    {
        QFETCH(QStringList, typed);
        QFETCH(bool, restored);
        const QString password = "别的密码";
        TestDataFile file;
        fill(file, 3);
        RecordingPresenter boxes;
        boxes.answers = {true};
        start(file, at("2026-12-13 09:00"));
        const QString backup = BackupFolder::pathFor(file.dataPath()) + "/" + ours("2026-12-13_090000");
        Rekey(backup, FileKey::builtIn(), FileKey::forPassword(password), passwordDigest(password)).run();
        QTest::mouseClick(Form_qrn->Button_shch, Qt::LeftButton);

        QStringList asked;
        ModalAnswerer box("BackupPasswordDialog", [&](QWidget* window) {
            auto* dialog = static_cast<BackupPasswordDialog*>(window);
            asked << dialog->Label_ts->text();
            for (const QString& text : typed) {
                dialog->Edit_mm->setText(text);
                dialog->Button_qd->click();
            }
            if (dialog->isVisible())
                dialog->Button_qx->click();
        });
        QCOMPARE(chooseNewest(), QStringList{"2026-12-13 09:00:00 密码不同，恢复时输入"});

        QCOMPARE(asked, QStringList{"2026-12-13 09:00:00 的备份用另一个密码加密。\n请输入这份备份的密码："});
        QStringList expected(typed.size() - int(restored), "information: 密码错误,请重新输入!");
        if (restored)
            expected << "question: 用 2026-12-13 09:00:00 的备份（3 条备忘）替换当前的数据文件吗？\n"
                        "当前的数据文件会先另存为一份备份。\n"
                        "这份备份用另一个密码加密：恢复后，数据文件也用这个密码加密，登录时要输入它。";
        QCOMPARE(boxes.log, expected);
        if (restored)
            QCOMPARE(Form_qrn->GridHint_tsh->text(),
                     "已恢复 2026-12-13 09:00:00 的备份：3 条备忘，登录密码已改为这份备份的密码");
        const int memos = restored ? 3 : 2;
        QCOMPARE(Form_qrn->ADOTable_qrn->recordCount(), memos);
        QCOMPARE(Form_qrn->session().key() == FileKey::forPassword(password), restored);
        const FileKey fileKey = restored ? FileKey::forPassword(password) : FileKey::builtIn();
        QCOMPARE(file.rows("SELECT count(*) FROM Quorrin", fileKey), QList<QVariantList>{{memos}});
        closeMain();
    }

    // A backup made before the password was set, restored into the locked file: the question
    // says the restored file has no password.
    void restoreWithoutPassword()
    {
        const QString password = "锁";
        TestDataFile file;
        fill(file, 3);
        const QString folder = BackupFolder::pathFor(file.dataPath());
        QVERIFY(QDir().mkdir(folder));
        QVERIFY(QFile::copy(file.dataPath(), folder + "/2026-12-01_090000.dat"));
        Rekey(file.dataPath(), FileKey::builtIn(), FileKey::forPassword(password), passwordDigest(password))
            .run();
        RecordingPresenter boxes;
        boxes.answers = {true};
        QCOMPARE(Startup::launch(file.programPath()), 0);
        Form_dl->Edit_mm->setText(password);
        Form_dl->Button_dl->click();
        QVERIFY(Form_qrn->isVisible());
        Form_qrn->backupCommands->now = [] {
            return at("2026-12-13 09:00");
        };

        QCOMPARE(chooseNewest(), QStringList{"2026-12-01 09:00:00 3"});
        QCOMPARE(boxes.log,
                 QStringList{"question: 用 2026-12-01 09:00:00 的备份（3 条备忘）替换当前的数据文件吗？\n"
                             "当前的数据文件会先另存为一份备份。\n"
                             "这份备份不用密码即可打开：恢复后，数据文件不再用密码加密。"});
        QCOMPARE(Form_qrn->GridHint_tsh->text(),
                 "已恢复 2026-12-01 09:00:00 的备份：3 条备忘，数据文件不再用密码加密");
        QVERIFY(Form_qrn->session().key() == FileKey::builtIn());
        QCOMPARE(file.scalar("SELECT count(*) FROM Quorrin").toInt(), 3);
        closeMain();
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

    // "备份与恢复…" lists the backups; after one question, whose default is "否", the current file
    // becomes a backup and the chosen one takes its place, the window shows it and one line beside
    // the grid says what was restored. Declined, nothing changes and the list stays open.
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
        bool listStayed = false;
        ModalAnswerer chooser("BackupDialog", [&](QWidget* window) {
            auto* dialog = static_cast<BackupDialog*>(window);
            for (int r = 0; r < dialog->Table_bf->rowCount(); ++r)
                listed << dialog->Table_bf->item(r, 0)->text() + " " + dialog->Table_bf->item(r, 2)->text();
            dialog->Table_bf->selectRow(0);
            QTest::mouseClick(dialog->Button_hf, Qt::LeftButton);
            listStayed = dialog->isVisible();
            if (listStayed)
                QTest::mouseClick(dialog->Button_gb, Qt::LeftButton);
        });
        Form_qrn->commands->backups->trigger();

        QCOMPARE(listed, QStringList{"2026-12-13 09:00:00 3"});
        QCOMPARE(listStayed, !answer);
        QCOMPARE(boxes.log,
                 QStringList{"question: 用 2026-12-13 09:00:00 的备份（3 条备忘）替换当前的数据文件吗？\n"
                             "当前的数据文件会先另存为一份备份。\n"
                             "恢复后，数据文件和现在一样不用密码即可打开。"});
        QVERIFY(boxes.boxes.first().startsWith("Quorrin | question | Yes [No] | "));
        // Declined, the delete's own notice is still the one shown.
        QCOMPARE(Form_qrn->GridHint_tsh->text(),
                 answer ? "已恢复 2026-12-13 09:00:00 的备份：3 条备忘" : "已删除，Ctrl+Z 可撤销");
        const int memos = answer ? 3 : 2;
        QCOMPARE(Form_qrn->ADOTable_qrn->recordCount(), memos);
        QCOMPARE(file.scalar("SELECT count(*) FROM Quorrin").toInt(), memos);
        const QString second = ours("2026-12-13_090000").replace(".dat", "-2.dat");
        const QStringList expected =
            answer ? QStringList{ours("2026-12-13_090000"), second} : QStringList{ours("2026-12-13_090000")};
        QCOMPARE(backupNames(file), expected);
        if (answer)
            QCOMPARE(
                BackupCopy::check(BackupFolder::pathFor(file.dataPath()) + "/" + second, FileKey::builtIn()),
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
