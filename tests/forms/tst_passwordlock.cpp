#include "BackupFolder.h"
#include "DataKey.h"
#include "FileKey.h"
#include "LoginClock.h"
#include "PasswordDigest.h"
#include "PasswordEdit.h"
#include "RecordingPresenter.h"
#include "Rekey.h"
#include "Startup.h"
#include "TableView.h"
#include "TestDataFile.h"
#include "TypeText.h"
#include "Unit_dl.h"
#include "Unit_qrn.h"
#include "Unit_xgmm.h"

#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QtTest>
#include <sys/stat.h>
#include <unistd.h>

// A password locks the data file: its life through the real windows (set, restart, wrong, right,
// compaction, clear), with the file read back by the sqlcipher command-line tool as the README
// tells a user to open it.
class tst_passwordlock : public QObject {
    Q_OBJECT

    static void freeClosedWindows() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // What the sqlcipher tool prints for query on path, keyed with passphrase at kdfIter (none:
    // SQLCipher 3's default), and whether it succeeded.
    static QPair<bool, QString> sqlcipher(const QString& path, const QString& passphrase, int kdfIter,
                                          const QString& query)
    {
        QString script = QStringLiteral("PRAGMA key = '%1';\n").arg(passphrase);
        if (kdfIter)
            script += QStringLiteral("PRAGMA kdf_iter = %1;\n").arg(kdfIter);
        script += query + '\n';
        QProcess tool;
        tool.start(QStringLiteral("sqlcipher"), {QStringLiteral("-batch"), path});
        if (!tool.waitForStarted())
            return {false, QStringLiteral("sqlcipher did not start: ") + tool.errorString()};
        tool.write(script.toUtf8());
        tool.closeWriteChannel();
        tool.waitForFinished(60000);
        const QString out = QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
        const QString err = QString::fromUtf8(tool.readAllStandardError()).trimmed();
        return {tool.exitCode() == 0 && err.isEmpty(), err.isEmpty() ? out : err};
    }

    // The titles and the account's digest as the tool reads them with the password's key.
    static QPair<bool, QString> readWithPassword(const TestDataFile& file, const QString& password)
    {
        return sqlcipher(
            file.dataPath(), password, FileKey::passwordKdfIter,
            "SELECT group_concat(\"标题\", ',') FROM \"Quorrin\"; SELECT \"密码\" FROM \"用户表\";");
    }
    static QPair<bool, QString> readWithBuiltInKey(const TestDataFile& file)
    {
        return sqlcipher(
            file.dataPath(), kDataFileKey, 0,
            "SELECT group_concat(\"标题\", ',') FROM \"Quorrin\"; SELECT \"密码\" FROM \"用户表\";");
    }

    // The password dialog, as "密码" shows it, with old, new and new again typed and "确定" pressed.
    static void changePassword(const QString& oldPassword, const QString& newPassword)
    {
        (new TForm_xgmm(*Form_qrn))->show();
        typeText(Form_xgmm->Edit_jmm, oldPassword);
        typeText(Form_xgmm->Edit_xmm, newPassword);
        typeText(Form_xgmm->Edit_qrxmm, newPassword);
        Form_xgmm->Button_dl->click();
        freeClosedWindows();
    }

    static void restart(const TestDataFile& file)
    {
        delete Form_qrn;
        freeClosedWindows();
        QCOMPARE(Startup::launch(file.programPath()), 0);
    }

private slots:
    void lifecycle()
    {
        TestDataFile file;
        file.exec("UPDATE \"用户表\" SET \"用户\" = '张三'");
        file.setMemos({{"2024-05-01", "第一条", "机密内容一", 1}, {"2024-05-02", "second", "secret two", 1}});
        const QString titles = "第一条,second";
        const QString password = "开门 pw'1";
        RecordingPresenter boxes;

        // Set: the file is keyed with the password, and only with it.
        restart(file);
        QVERIFY(Form_qrn->isVisible());
        changePassword("", password);
        QCOMPARE(boxes.log, QStringList{"information: 修改密码成功!"});
        QVERIFY(!Form_xgmm);
        QCOMPARE(Form_qrn->ADOTable_qrn->recordCount(), 2);
        QString quoted = password;
        quoted.replace("'", "''");
        QCOMPARE(readWithPassword(file, quoted), qMakePair(true, titles + "\n" + passwordDigest(password)));
        const auto builtIn = readWithBuiltInKey(file);
        QVERIFY2(!builtIn.first && builtIn.second.contains("file is encrypted or is not a database"),
                 qPrintable(builtIn.second));
        // The cost is part of the key: the password at SQLCipher 3's default cost opens nothing.
        QVERIFY(!sqlcipher(file.dataPath(), quoted, 0, "SELECT count(*) FROM \"Quorrin\";").first);

        // Restart: the login shows no user name; a wrong password is refused with the login's own
        // box and writes nothing; the right one opens the file.
        restart(file);
        QVERIFY(Form_dl && Form_dl->isVisible() && !Form_qrn->isVisible());
        QCOMPARE(Form_dl->Edit_yhm->text(), QString());
        const QByteArray before = file.bytes();
        boxes.log.clear();
        LoginClock clock;
        for (const QString& wrong :
             {QString("开门 pw'2"), QString(), QString("kqlmtpxcvnhfarsoue"), QString("x")}) {
            // Each try after the third wrong one waits its turn (tst_login).
            clock.passWait();
            QTRY_VERIFY(Form_dl->Button_dl->isEnabled());
            typeText(Form_dl->Edit_mm, wrong);
            Form_dl->Button_dl->click();
            QVERIFY(!Form_qrn->isVisible());
            QCOMPARE(Form_dl->Edit_mm->text(), QString());
        }
        const QString wrongBox = "information: 密码错误,请重新输入!";
        QCOMPARE(boxes.log.size(), 5);
        QCOMPARE(boxes.log.mid(0, 4), QStringList(4, wrongBox));
        QVERIFY(boxes.log[4].startsWith("information: 如果重试仍无法进入系统"));
        QCOMPARE(file.bytes(), before);
        clock.passWait();
        QTRY_VERIFY(Form_dl->Button_dl->isEnabled());
        typeText(Form_dl->Edit_mm, password);
        Form_dl->Button_dl->click();
        QVERIFY(Form_qrn->isVisible());
        QCOMPARE(Form_qrn->ADOTable_qrn->recordCount(), 2);
        QCOMPARE(Form_qrn->ADOTable_yhb->fieldByName("用户").asString(), QString("张三"));

        // Compaction keeps the key.
        boxes.log.clear();
        Form_qrn->Button_ys->click();
        QVERIFY2(boxes.log.isEmpty(), qPrintable(boxes.log.join('\n')));
        QCOMPARE(readWithPassword(file, quoted).first, true);

        // Clear (empty, twice): back on the built-in key, and the next start lets the user in.
        changePassword(password, "");
        QCOMPARE(boxes.log, QStringList{"information: 修改密码成功!"});
        QCOMPARE(readWithBuiltInKey(file), qMakePair(true, titles + "\n" + passwordDigest("")));
        QVERIFY(!readWithPassword(file, quoted).first);
        restart(file);
        QVERIFY(Form_qrn->isVisible());
        delete Form_qrn;
    }

    // The backups are locked with the password too: read back with the sqlcipher tool, each opens
    // with the password, holding the memos and the new digest, and no longer with the built-in
    // key. One that cannot be re-keyed is named in a question that offers to delete it; one under
    // another password stays as it is. Clearing the password leaves them locked.
    void backupsFollowThePassword_data()
    {
        QTest::addColumn<QString>("extra"); // a third, older backup beside two sound ones
        QTest::addColumn<bool>("deleteIt"); // the answer to the question, if one is asked
        QTest::newRow("a damaged one, deleted") << "damaged" << true;
        QTest::newRow("a damaged one, kept") << "damaged" << false;
        QTest::newRow("one under another password") << "another password" << false;
    }
    void backupsFollowThePassword()
    {
        QFETCH(QString, extra);
        QFETCH(bool, deleteIt);
        TestDataFile file;
        file.setMemos({{"2024-05-01", "第一条", "机密内容一", 1}, {"2024-05-02", "second", "secret two", 1}});
        const QString password = "开门";
        const QString query =
            "SELECT group_concat(\"标题\", ',') FROM \"Quorrin\"; SELECT \"密码\" FROM \"用户表\";";
        RecordingPresenter boxes;
        boxes.answers = {deleteIt};
        restart(file);
        const BackupFolder folder(file.dataPath());
        const QStringList sound = {
            folder.backUp(FileKey::builtIn(), QDateTime(QDate(2026, 12, 13), QTime(9, 0))),
            folder.backUp(FileKey::builtIn(), QDateTime(QDate(2026, 12, 12), QTime(9, 0)))};
        const QString third = folder.path() + "/2026-12-11_090000.dat";
        QVERIFY(QFile::copy(sound.last(), third));
        if (extra == "damaged") {
            // The memos' page no longer decrypts; the schema still reads with the built-in key.
            const int page = sqlcipher(third, kDataFileKey, 0,
                                       "SELECT rootpage FROM sqlite_master WHERE name = 'Quorrin';")
                                 .second.toInt();
            QVERIFY(page > 1);
            QFile damaged(third);
            QVERIFY(damaged.open(QIODevice::ReadWrite));
            QVERIFY(damaged.seek(qint64(page - 1) * 1024 + 100));
            damaged.write(QByteArray(512, 'x'));
        } else {
            Rekey(third, FileKey::builtIn(), FileKey::forPassword("另一个"), passwordDigest("另一个")).run();
        }
        const auto thirdOpens = [&](const QString& passphrase, int kdfIter) {
            return sqlcipher(third, passphrase, kdfIter, "SELECT count(*) FROM sqlite_master;").first;
        };

        changePassword("", password);

        if (extra == "damaged") {
            QCOMPARE(boxes.log.size(), 2);
            QVERIFY2(boxes.log[0].startsWith("question: 下列备份没有改用新密码加密，不输入新密码也能打开：\n"
                                             "2026-12-11 09:00:00（不用密码即可打开）\n原因："),
                     qPrintable(boxes.log[0]));
            QVERIFY2(boxes.log[0].endsWith("\n\n删除这些备份吗？删除后就不能用它们恢复了。"),
                     qPrintable(boxes.log[0]));
            boxes.log.removeFirst();
            QCOMPARE(QFile::exists(third), !deleteIt);
            if (!deleteIt)
                QVERIFY(thirdOpens(kDataFileKey, 0));
        } else {
            QVERIFY(thirdOpens("另一个", FileKey::passwordKdfIter));
        }
        QCOMPARE(boxes.log, QStringList{"information: 修改密码成功!"});
        for (const QString& backup : sound)
            QCOMPARE(sqlcipher(backup, password, FileKey::passwordKdfIter, query),
                     qMakePair(true, "第一条,second\n" + passwordDigest(password)));
        const auto builtIn = sqlcipher(sound.last(), kDataFileKey, 0, query);
        QVERIFY2(!builtIn.first && builtIn.second.contains("file is encrypted or is not a database"),
                 qPrintable(builtIn.second));
        QCOMPARE(BackupFolder(file.dataPath()).list().size(), deleteIt ? 2 : 3);

        // Cleared, the password leaves them locked.
        boxes.log.clear();
        changePassword(password, "");
        QCOMPARE(boxes.log, QStringList{"information: 修改密码成功!"});
        QVERIFY(!sqlcipher(sound.first(), kDataFileKey, 0, query).first);
        QCOMPARE(BackupFolder(file.dataPath()).list().size(), deleteIt ? 2 : 3);
        delete Form_qrn;
    }

    // A data file with a second hard link keeps its key: a new key needs a copy under the name,
    // which would part the two names. The change is refused in the error box, the dialog stays
    // open, and both names still show the one file under the built-in key and the old digest.
    void hardLinkKeepsKey()
    {
        TestDataFile file;
        file.setMemos({{"2024-05-01", "第一条", "内容", 1}});
        QTemporaryDir elsewhere;
        const QString other = elsewhere.filePath("memos.dat");
        QVERIFY(::link(QFile::encodeName(file.dataPath()).constData(),
                       QFile::encodeName(other).constData()) == 0);
        RecordingPresenter boxes;
        restart(file);
        QVERIFY(Form_qrn->isVisible());

        changePassword("", "new");

        QCOMPARE(boxes.log.size(), 1);
        QVERIFY2(boxes.log.first().startsWith(
                     "error: 数据文件 " + file.dataPath() +
                     " 有多个硬链接（多个名字），更改密码会把它分成两个文件，因此密码没有更改。"),
                 qPrintable(boxes.log.first()));
        // A sentence closed by "。" gets no second full stop in the error box.
        QVERIFY2(boxes.boxes.first().endsWith("因此密码没有更改。"), qPrintable(boxes.boxes.first()));
        QVERIFY(Form_xgmm && Form_xgmm->isVisible());
        Form_xgmm->reject();
        freeClosedWindows();
        const auto unchanged = qMakePair(true, "第一条\n" + passwordDigest(""));
        QCOMPARE(readWithBuiltInKey(file), unchanged);
        QVERIFY(!readWithPassword(file, "new").first);
        struct stat data {
        }, second{};
        QVERIFY(::stat(QFile::encodeName(file.dataPath()).constData(), &data) == 0);
        QVERIFY(::stat(QFile::encodeName(other).constData(), &second) == 0);
        QCOMPARE(data.st_ino, second.st_ino);
        QCOMPARE(data.st_nlink, nlink_t(2));
        // The window goes on with the file, and the next start asks for no password.
        QCOMPARE(Form_qrn->ADOTable_qrn->recordCount(), 1);
        restart(file);
        QVERIFY(Form_qrn->isVisible());
        delete Form_qrn;
    }
};

QTEST_MAIN(tst_passwordlock)
#include "tst_passwordlock.moc"
