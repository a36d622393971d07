#include "Advice.h"
#include "BackupDialog.h"
#include "BackupFolder.h"
#include "DBGrid.h"
#include "DamagedFile.h"
#include "LockedLogin.h"
#include "ModalAnswerer.h"
#include "PasswordDigest.h"
#include "RecordingPresenter.h"
#include "Rekey.h"
#include "Startup.h"
#include "TableView.h"
#include "TestDataFile.h"
#include "Unit_qrn.h"

#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <sqlcipher/sqlite3.h>

// Start-up: where the data file is looked for, and what happens when it cannot be opened or is
// damaged.
class tst_startup : public QObject {
    Q_OBJECT

    static QDateTime at(const QString& text) { return QDateTime::fromString(text, "yyyy-MM-dd HH:mm"); }
    // count memos in group 1 titled prefix and a number, each spanning more than a page.
    static QList<QVariantList> memos(const QString& prefix, int count)
    {
        QList<QVariantList> rows;
        for (int i = 0; i < count; ++i)
            rows.append({"2026-12-01", QString("%1 %2").arg(prefix).arg(i), QString(600, QChar(u'文')), 1});
        return rows;
    }

private slots:
    void cleanup() { delete Form_qrn; }

    void opensFileBesideProgram()
    {
        TestDataFile file;
        file.setMemos(
            {{"2024-05-01", "a", "x", 1}, {"2024-05-02", "b", "y", 1}, {"2024-05-03", "c", "z", 2}});
        RecordingPresenter boxes;
        QCOMPARE(Startup::launch(file.programPath()), 0);
        QVERIFY(Form_qrn && Form_qrn->isVisible());
        QCOMPARE(Form_qrn->ADOTable_qrn->recordCount(), 2); // the stored group 1
        QVERIFY(boxes.log.isEmpty());
    }

    // The documented format: a file made with the sqlcipher tool, not by Quorrin, with an extra
    // column Quorrin does not know; edits reach it and keep the extra column's values. The account
    // holds the digest of the empty password, so the start goes straight in.
    void opensFileMadeWithTheCommandLineTool()
    {
        TestDataFile file(false);
        const QByteArray script = R"(PRAGMA key = 'kqlmtpxcvnhfarsoue';
CREATE TABLE "用户表" ("用户" TEXT, "密码" TEXT);
CREATE TABLE "初始化" ("Left" INTEGER, "Top" INTEGER, "W" INTEGER, "H" INTEGER, "day" INTEGER,
  "自动换行" INTEGER, "最前面" INTEGER, "Charset" INTEGER, "Color" INTEGER, "Height" INTEGER, "Name" TEXT,
  "Size" INTEGER, "Pitch" TEXT, "fsBold" TEXT, "fsItalic" TEXT, "fsUnderline" TEXT, "fsStrikeout" TEXT,
  "索引" TEXT, "指针" INTEGER, "分组" INTEGER, "搜索字段" TEXT, "搜索内容" TEXT);
CREATE TABLE "Quorrin" ("日期" TEXT, "标题" TEXT, "内容" TEXT, "分组" INTEGER, "筛选" INTEGER, "extra" TEXT);
CREATE TABLE "分组" ("fz" INTEGER, "分组" TEXT);
INSERT INTO "用户表" VALUES ('me', 'bq3oIlnkx2bgahrJ5pm8');
INSERT INTO "初始化" VALUES (259, 134, 878, 612, 31, 1, 0, 134, 0, -14, '宋体', 11, 'fpDefault',
  '', '', '', '', '', 1, 0, '标题', '');
INSERT INTO "分组" VALUES (0, '全部'), (1, '工作');
INSERT INTO "Quorrin" VALUES ('2024-05-01', '会议', 'x', 1, 0, 'keep'), ('2024-05-02', '读书', 'y', 1, 0, 'me');
)";
        QProcess tool;
        tool.start("sqlcipher", {file.dataPath()});
        QVERIFY2(tool.waitForStarted(), "the sqlcipher tool is installed by scripts/setup");
        tool.write(script);
        tool.closeWriteChannel();
        QVERIFY(tool.waitForFinished());
        QCOMPARE(tool.exitCode(), 0);

        RecordingPresenter boxes;
        QCOMPARE(Startup::launch(file.programPath()), 0);
        TableView* memos = Form_qrn->ADOTable_qrn;
        QCOMPARE(memos->recordCount(), 2);
        QCOMPARE(memos->fieldByName("标题").asString(), QString("读书")); // stored position 1
        memos->edit();
        memos->fieldByName("内容").setAsString("changed");
        memos->post();
        QVERIFY(boxes.log.isEmpty());
        QCOMPARE(file.rows("SELECT \"内容\", extra FROM \"Quorrin\" ORDER BY rowid"),
                 (QList<QVariantList>{{"x", "keep"}, {"changed", "me"}}));
    }

    void missingFileOffersCreation_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("created") << true;
        QTest::newRow("declined") << false;
    }
    void missingFileOffersCreation()
    {
        QFETCH(bool, accept);
        TestDataFile file(false);
        RecordingPresenter boxes;
        boxes.answers = {accept};
        const int status = Startup::launch(file.programPath());
        // A first start is no error: one question, which names the file it would make.
        QCOMPARE(boxes.log.size(), 1);
        QVERIFY(boxes.log[0].startsWith("question: ") && boxes.log[0].contains(file.dataPath()));
        QCOMPARE(status, accept ? 0 : 1);
        QCOMPARE(QFile::exists(file.dataPath()), accept);
        if (accept) {
            QCOMPARE(QFile::permissions(file.dataPath()) & 0x0077, QFileDevice::Permissions());
            // The group view stands on the stored group; its first row is "全部".
            QCOMPARE(Form_qrn->ADOTable_fz->valueAt(0, 1).toString(), QString("全部"));
            QCOMPARE(Form_qrn->ADOTable_fz->fieldByName("分组").asString(), QString("工作"));
        }
    }

    // Installed where it cannot write, the program makes its file in the user's data folder,
    // creating the folder.
    void missingFileMadeInUserDataFolder()
    {
        QTemporaryDir userData;
        const QByteArray before = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(userData.path()));
        RecordingPresenter boxes;
        boxes.answers = {true};
        const int status = Startup::launch("/nonexistent-quorrin/bin/quorrin");
        qputenv("XDG_DATA_HOME", before);
        const QString expected = userData.path() + "/" + QCoreApplication::applicationName() + "/quorrin.dat";
        QCOMPARE(boxes.log,
                 QStringList{"question: 还没有数据文件。是否在以下位置创建新的数据文件？\n" + expected});
        QCOMPARE(status, 0);
        QVERIFY(QFile::exists(expected));
        QCOMPARE(Form_qrn->dataFilePath(), expected);
    }

    // --data names another file; the one beside the program is left alone.
    void dataOptionOpensThatFile()
    {
        TestDataFile beside;
        TestDataFile other;
        other.setMemos({{"2024-05-01", "other", "x", 1}});
        const QByteArray untouched = beside.bytes();
        RecordingPresenter boxes;
        QCOMPARE(Startup::launch(beside.programPath(), other.dataPath()), 0);
        QCOMPARE(Form_qrn->dataFilePath(), other.dataPath());
        QCOMPARE(Form_qrn->ADOTable_qrn->fieldByName("标题").asString(), QString("other"));
        QVERIFY(boxes.log.isEmpty());
        delete Form_qrn;
        QCOMPARE(beside.bytes(), untouched);
    }

    void unopenableFileEndsProgramUnchanged_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("message");
        // What the user can do comes first, then the engine's text and the file ("%1").
        const QString notData =
            "无法读取数据文件：它不是 Quorrin 的数据文件，或已损坏，或用了另一个密钥加密。"
            "请检查文件，或换用备份。\nfile is encrypted or is not a database\n%1";
        // Empty: the file may be locked with a password, so the login asks for one.
        QTest::newRow("wrong key") << "key"
                                   << "";
        QTest::newRow("foreign file") << "foreign" << notData;
        const QString structure = adviceFor(SQLITE_ERROR);
        QTest::newRow("missing table") << "table" << structure + "\nno such table: 分组\n%1";
        QTest::newRow("missing field") << "field" << structure + "\nno such column: 标题\n%1";
    }
    void unopenableFileEndsProgramUnchanged()
    {
        QFETCH(QString, damage);
        QFETCH(QString, message);
        TestDataFile file;
        if (damage == "table")
            file.exec("DROP TABLE \"分组\"");
        if (damage == "field")
            file.exec("ALTER TABLE \"Quorrin\" RENAME TO old; CREATE TABLE \"Quorrin\" (\"日期\", \"内容\", "
                      "\"分组\", \"筛选\"); DROP TABLE old;");
        if (damage == "key" || damage == "foreign") {
            QFile::remove(file.dataPath());
            QFile f(file.dataPath());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(damage == "key" ? QByteArray(4096, 'k') : QByteArray("SQLite format 3\0 not really", 27));
        }
        const QByteArray before = file.bytes();
        RecordingPresenter boxes;
        if (message.isEmpty()) {
            // Nothing opens it, and nothing is written.
            guessAtLockedLogin(file.programPath(), boxes);
            QCOMPARE(file.bytes(), before);
            return;
        }
        QCOMPARE(Startup::launch(file.programPath()), 1);
        const QString shown = QString(message).replace("%1", file.dataPath()) + ".";
        QCOMPARE(boxes.log, QStringList{"error: " + shown});
        // The error box: caption "Quorrin", its icon and one OK button.
        QCOMPARE(boxes.boxes, QStringList{"Quorrin | critical | OK | " + shown});
        QVERIFY(!Form_qrn);
        QCOMPARE(file.bytes(), before);
    }

    // A damaged data file: the start lists the backups with the newest sound one selected, and
    // either restores it, keeping the damaged file beside it under a name of its own, or ends with
    // the file as it was. With no sound backup the error is shown and the program ends, as before.
    void damagedFileOffersBackup_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("answer"); // the button clicked; empty when nothing is offered
        QTest::addColumn<bool>("soundBackup");
        QTest::newRow("malformed, restored") << "junk page"
                                             << "恢复" << true;
        QTest::newRow("malformed, quit") << "junk page"
                                         << "退出" << true;
        QTest::newRow("cut inside the first page, restored") << "first page"
                                                             << "恢复" << true;
        QTest::newRow("malformed, no sound backup") << "junk page" << QString() << false;
    }
    void damagedFileOffersBackup()
    {
        QFETCH(QString, damage);
        QFETCH(QString, answer);
        QFETCH(bool, soundBackup);
        TestDataFile file;
        file.setMemos(memos("旧", 100));
        const BackupFolder folder(file.dataPath());
        const QString sound = folder.backUp(FileKey::builtIn(), at("2026-12-12 09:00"));
        // The newest backup opens but fails its check.
        fixture::damageFile(folder.backUp(FileKey::builtIn(), at("2026-12-13 09:00")), "junk page");
        if (!soundBackup)
            QVERIFY(QFile::remove(sound));
        file.setMemos(memos("新", 120));
        fixture::damageFile(file.dataPath(), damage);
        const QByteArray damaged = file.bytes();

        RecordingPresenter boxes;
        QStringList listed;
        int selected = -1;
        QString notice;
        ModalAnswerer chooser("BackupDialog", [&](QWidget* window) {
            auto* dialog = static_cast<BackupDialog*>(window);
            for (int r = 0; r < dialog->Table_bf->rowCount(); ++r)
                listed << dialog->Table_bf->item(r, 0)->text() + " " + dialog->Table_bf->item(r, 2)->text();
            selected = dialog->chosen();
            for (const QLabel* label : dialog->findChildren<QLabel*>())
                notice += label->text() + "\n";
            QPushButton* button = answer == "恢复" ? dialog->Button_hf : dialog->Button_gb;
            QCOMPARE(button->text(), answer);
            QTest::mouseClick(button, Qt::LeftButton);
        });
        const int status = Startup::launch(file.programPath());
        const QStringList kept = QDir(file.dir()).entryList({"quorrin-损坏-*.dat"}, QDir::Files);
        if (answer.isEmpty()) {
            QVERIFY(listed.isEmpty());
            QCOMPARE(status, 1);
            QCOMPARE(boxes.log.size(), 1);
            QVERIFY2(boxes.log[0].startsWith("error: ") && boxes.log[0].contains("malformed"),
                     qPrintable(boxes.log[0]));
            QVERIFY(!Form_qrn);
            QCOMPARE(file.bytes(), damaged);
            QCOMPARE(kept, QStringList());
            return;
        }
        QCOMPARE(listed, (QStringList{"2026-12-13 09:00:00 已损坏", "2026-12-12 09:00:00 100"}));
        QCOMPARE(selected, 1);
        QVERIFY2(notice.contains("数据文件已损坏，无法打开。") && notice.contains(file.dataPath()) &&
                     notice.contains(QRegularExpression("损坏的数据文件不会删除，而是改名为 " +
                                                        QRegularExpression::escape(file.dir()) +
                                                        "/quorrin-损坏-[-_0-9]+\\.dat 留在原处。")),
                 qPrintable(notice));
        if (answer == "退出") {
            QCOMPARE(status, 1);
            QVERIFY(!Form_qrn);
            QCOMPARE(boxes.log, QStringList());
            QCOMPARE(file.bytes(), damaged);
            QCOMPARE(kept, QStringList());
            return;
        }
        QCOMPARE(status, 0);
        QCOMPARE(kept.size(), 1);
        const QString keptPath = file.dir() + "/" + kept[0];
        QVERIFY(notice.contains(keptPath));
        QFile keptFile(keptPath);
        QVERIFY(keptFile.open(QIODevice::ReadOnly));
        QCOMPARE(keptFile.readAll(), damaged);
        QCOMPARE(boxes.log, QStringList{"information: 已用 2026-12-12 09:00:00 的备份恢复数据文件。\n"
                                        "原来的数据文件没有删除，已改名为：\n" +
                                        keptPath});
        // The restored file opens as any does at the start, and the window works on it.
        QVERIFY(Form_qrn && Form_qrn->isVisible());
        QCOMPARE(Form_qrn->ADOTable_qrn->recordCount(), 100);
        QCOMPARE(Form_qrn->ADOTable_qrn->fieldByName("标题").asString().left(1), QString("旧"));
        Form_qrn->ADOTable_qrn->edit();
        Form_qrn->ADOTable_qrn->fieldByName("内容").setAsString("改过");
        Form_qrn->ADOTable_qrn->post();
        QCOMPARE(file.scalar("SELECT count(*) FROM Quorrin WHERE 内容 = '改过'").toInt(), 1);
        QCOMPARE(boxes.log.size(), 1);
    }

    // A file the built-in key does not read goes to the login, backups or not. A password that
    // opens neither the file nor the newest backup is refused as ever; one that opens the newest
    // backup but not the file offers the backups, with "返回" back to the login; one that opens the
    // file, which then proves damaged, offers them with "退出".
    void unreadableFileOffersBackupAtLogin_data()
    {
        QTest::addColumn<QString>("password"); // the file's and its backups'; empty: the built-in key
        QTest::addColumn<QString>("damage");   // empty: none
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("answer"); // the button clicked; empty when nothing is offered
        QTest::newRow("junk first page, no password typed, restored")
            << QString() << "junk first page" << QString() << "恢复";
        QTest::newRow("junk first page, no password typed, back")
            << QString() << "junk first page" << QString() << "返回";
        QTest::newRow("junk first page, a password typed") << QString() << "junk first page"
                                                           << "猜的" << QString();
        QTest::newRow("locked, malformed, its password, restored") << "甲"
                                                                   << "junk page"
                                                                   << "甲"
                                                                   << "恢复";
        QTest::newRow("locked, malformed, its password, quit") << "甲"
                                                               << "junk page"
                                                               << "甲"
                                                               << "退出";
        QTest::newRow("locked, sound, a wrong password") << "甲" << QString() << "乙" << QString();
    }
    void unreadableFileOffersBackupAtLogin()
    {
        QFETCH(QString, password);
        QFETCH(QString, damage);
        QFETCH(QString, typed);
        QFETCH(QString, answer);
        TestDataFile file;
        file.setMemos(memos("旧", 100));
        const FileKey key = FileKey::forPassword(password);
        if (!password.isEmpty())
            Rekey(file.dataPath(), FileKey::builtIn(), key, passwordDigest(password)).run();
        BackupFolder(file.dataPath()).backUp(key, at("2026-12-12 09:00"));
        if (!damage.isEmpty())
            fixture::damageFile(file.dataPath(), damage, key);
        const QByteArray before = file.bytes();

        RecordingPresenter boxes;
        QString closeText;
        ModalAnswerer chooser("BackupDialog", [&](QWidget* window) {
            auto* dialog = static_cast<BackupDialog*>(window);
            closeText = dialog->Button_gb->text();
            QTest::mouseClick(answer == "恢复" ? dialog->Button_hf : dialog->Button_gb, Qt::LeftButton);
        });
        QCOMPARE(Startup::launch(file.programPath()), 0);
        QVERIFY(Form_dl && Form_dl->isVisible() && !Form_qrn->isVisible());
        Form_dl->Edit_mm->setText(typed);
        Form_dl->Button_dl->click();
        if (answer == "恢复") {
            QCOMPARE(closeText, damage == "junk page" ? QString("退出") : QString("返回"));
            QVERIFY(Form_qrn->isVisible());
            QCOMPARE(Form_qrn->ADOTable_qrn->recordCount(), 100);
            QCOMPARE(boxes.log.size(), 1);
            QVERIFY(boxes.log[0].startsWith("information: 已用 2026-12-12 09:00:00 的备份恢复数据文件。"));
            QCOMPARE(QDir(file.dir()).entryList({"quorrin-损坏-*.dat"}, QDir::Files).size(), 1);
            return;
        }
        QCOMPARE(closeText, answer);
        QVERIFY(!Form_qrn->isVisible());
        QCOMPARE(file.bytes(), before);
        QCOMPARE(QDir(file.dir()).entryList({"quorrin-损坏-*.dat"}, QDir::Files), QStringList());
        if (answer == "退出") {
            // The login ends with the choice: no word of a wrong password.
            QVERIFY(!Form_dl || !Form_dl->isVisible());
            QCOMPARE(boxes.log, QStringList());
        } else {
            QVERIFY(Form_dl->isVisible());
            QCOMPARE(boxes.log, QStringList{"information: 密码错误,请重新输入!"});
        }
    }
};

QTEST_MAIN(tst_startup)
#include "tst_startup.moc"
