#include "Advice.h"
#include "Compactor.h"
#include "DBMemo.h"
#include "DataError.h"
#include "DataFile.h"
#include "DataKey.h"
#include "Database.h"
#include "RecordingPresenter.h"
#include "Startup.h"
#include "Statement.h"
#include "TableView.h"
#include "TestDataFile.h"
#include "Unit_qrn.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QtTest>
#include <cerrno>
#include <sqlcipher/sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

// "压缩": the data file is rewritten compactly under the same key and everything reopens on the
// same memo; a compaction that fails at any step leaves the data file as it was.
class tst_compaction : public QObject {
    Q_OBJECT

    // Every memo, account and group row, in stored order.
    // The rows as the user knows them, without the ids a rewrite may give a file from elsewhere.
    static QList<QVariantList> rowsOf(const TestDataFile& file)
    {
        QList<QVariantList> all = file.rows(
            "SELECT \"日期\", \"标题\", \"内容\", \"分组\", \"筛选\" FROM \"Quorrin\" ORDER BY rowid");
        all += file.rows("SELECT * FROM \"用户表\"");
        all += file.rows("SELECT \"fz\", \"分组\" FROM \"分组\" ORDER BY rowid");
        return all;
    }
    // The compaction's copy beside the data file: a hidden name with this computer's id.
    static QString tempPath(const TestDataFile& file) { return Compactor::temporaryPathFor(file.dataPath()); }
    static void fillWithMemos(const TestDataFile& file, int count)
    {
        QList<QVariantList> memos;
        for (int i = 0; i < count; ++i)
            memos.append({QString("2024-05-%1").arg(i % 28 + 1, 2, 10, QChar('0')), QString("memo %1").arg(i),
                          QString(6000, QChar(u'文')), i % 2 + 1});
        file.setMemos(memos);
    }
    static bool closeMain()
    {
        QPointer<TForm_qrn> window = Form_qrn;
        const bool accepted = window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return accepted && !window;
    }

private slots:
    void cleanup() { delete Form_qrn; }

    void keepsEverything_data()
    {
        QTest::addColumn<QString>("before");
        QTest::newRow("right after start") << "";
        QTest::newRow("after deleting memos") << "delete";
        QTest::newRow("a leftover copy from an earlier run") << "leftover";
        QTest::newRow("a memo being typed") << "typing";
        QTest::newRow("a file made before the memo list's index") << "no index";
    }
    void keepsEverything()
    {
        QFETCH(QString, before);
        TestDataFile file;
        fillWithMemos(file, 12);
        file.exec("UPDATE \"用户表\" SET \"用户\" = '张三', \"密码\" = 'digest-of-a-password'");
        file.exec("UPDATE \"初始化\" SET \"指针\" = 4");
        if (before == "delete")
            file.exec("DELETE FROM \"Quorrin\" WHERE rowid % 3 = 0");
        if (before == "no index")
            file.exec("DROP INDEX \"Quorrin_列表\"");
        if (before == "leftover") {
            QFile leftover(tempPath(file));
            QVERIFY(leftover.open(QIODevice::WriteOnly));
            leftover.write("not a database");
        }
        RecordingPresenter boxes;
        QCOMPARE(Startup::launch(file.programPath()), 0);
        const int position = Form_qrn->ADOTable_qrn->recNo();
        const QString title = Form_qrn->ADOTable_qrn->fieldByName("标题").asString();
        if (before == "typing")
            Form_qrn->DBMemo_nr->setPlainText("typed, not yet saved");
        const qint64 sizeBefore = QFileInfo(file.dataPath()).size();

        QTest::mouseClick(Form_qrn->Button_ys, Qt::LeftButton);

        QVERIFY2(boxes.log.isEmpty(), qPrintable(boxes.log.join('\n')));
        // Reopened on the same memo; the file opens with the same key and holds the same account.
        QCOMPARE(Form_qrn->ADOTable_qrn->recNo(), position);
        QCOMPARE(Form_qrn->ADOTable_qrn->fieldByName("标题").asString(), title);
        QCOMPARE(file.scalar("SELECT \"用户\" || '/' || \"密码\" FROM \"用户表\"").toString(),
                 QString("张三/digest-of-a-password"));
        QCOMPARE(file.scalar("PRAGMA freelist_count").toInt(), 0);
        QCOMPARE(file.scalar("SELECT count(*) FROM \"分组\"").toInt(), 3);
        QCOMPARE(file.scalar("SELECT count(*) FROM sqlite_master WHERE name = 'Quorrin_列表'").toInt(), 1);
        if (before == "typing")
            QCOMPARE(file.scalar("SELECT count(*) FROM \"Quorrin\" WHERE \"内容\" = 'typed, not yet saved'")
                         .toInt(),
                     1);
        if (before == "delete")
            QVERIFY(QFileInfo(file.dataPath()).size() < sizeBefore);
        QVERIFY(!QFile::exists(tempPath(file)));
        QCOMPARE(QFile::permissions(file.dataPath()) & 0x0077, QFileDevice::Permissions());
        // The window goes on working on the new file, and closes with its settings saved.
        QVERIFY(Form_qrn->ADOTable_chshh->isOpen());
        QVERIFY(closeMain());
        QCOMPARE(file.scalar("SELECT \"指针\" FROM \"初始化\"").toInt(), position - 1);
    }

    // A data file reached through a symlink is compacted beside its target, and the link stays a
    // link to it; one with another hard link is compacted within itself, so both names see the
    // result. Either way every row is kept and the window goes on with the file.
    void keepsLinks_data()
    {
        QTest::addColumn<QString>("link");
        QTest::newRow("symlinked data file") << "symlink";
        QTest::newRow("hard-linked data file") << "hard link";
    }
    void keepsLinks()
    {
        QFETCH(QString, link);
        TestDataFile file;
        fillWithMemos(file, 12);
        file.exec("DELETE FROM \"Quorrin\" WHERE rowid % 3 = 0");
        const QList<QVariantList> before = rowsOf(file);
        QTemporaryDir elsewhere;
        const QString target = elsewhere.filePath("memos.dat");
        if (link == "symlink") {
            QVERIFY(QFile::rename(file.dataPath(), target));
            QVERIFY(QFile::link(target, file.dataPath()));
        } else {
            QVERIFY(::link(QFile::encodeName(file.dataPath()).constData(),
                           QFile::encodeName(target).constData()) == 0);
        }
        const qint64 sizeBefore = QFileInfo(target).size();
        const QStringList entriesBefore = QDir(file.dir()).entryList(QDir::Files | QDir::System);
        RecordingPresenter boxes;
        QCOMPARE(Startup::launch(file.programPath()), 0);

        QTest::mouseClick(Form_qrn->Button_ys, Qt::LeftButton);

        QVERIFY2(boxes.log.isEmpty(), qPrintable(boxes.log.join('\n')));
        QCOMPARE(rowsOf(file), before);
        QVERIFY(QFileInfo(target).size() < sizeBefore);
        QCOMPARE(file.scalar("PRAGMA freelist_count").toInt(), 0);
        if (link == "symlink") {
            QCOMPARE(QFileInfo(file.dataPath()).symLinkTarget(), target);
        } else {
            QCOMPARE(QFileInfo(file.dataPath()).size(), QFileInfo(target).size());
            struct stat a {
            }, b{};
            QVERIFY(::stat(QFile::encodeName(file.dataPath()).constData(), &a) == 0);
            QVERIFY(::stat(QFile::encodeName(target).constData(), &b) == 0);
            QCOMPARE(a.st_ino, b.st_ino);
        }
        // No copy or journal is left beside either name.
        QCOMPARE(QDir(file.dir()).entryList(QDir::Files | QDir::System), entriesBefore);
        QCOMPARE(QDir(elsewhere.path()).entryList(QDir::Files), QStringList{"memos.dat"});
        // Later saves reach the one file both names show.
        Form_qrn->DBMemo_nr->setPlainText("after compaction");
        QVERIFY(closeMain());
        QCOMPARE(file.scalar("SELECT count(*) FROM \"Quorrin\" WHERE \"内容\" = 'after compaction'").toInt(),
                 1);
    }

    // The copy's key goes to the engine as a bound value, so any key works, quotes and all.
    void keepsAnyKey()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("quorrin.dat");
        const QByteArray key = "it's a \"key\"; --";
        DataFile::createFresh(path, key, "Quorrin", "digest");
        Compactor(path, key).run();
        Database db(path, key);
        Statement user(db, "SELECT \"用户\" FROM \"用户表\"");
        QVERIFY(user.step());
        QCOMPARE(user.columnText(0), QString("Quorrin"));
        QVERIFY_THROWS_EXCEPTION(DataError, Database(path, QByteArray(kDataFileKey)));
        QVERIFY(!QFile::exists(Compactor::temporaryPathFor(path)));
    }

    void keepsRowsAndOrder()
    {
        TestDataFile file;
        fillWithMemos(file, 12);
        file.exec("DELETE FROM \"Quorrin\" WHERE rowid % 4 = 1; "
                  "DELETE FROM \"分组\" WHERE \"fz\" = 1; INSERT INTO \"分组\" VALUES (1, '新的')");
        const QList<QVariantList> before = rowsOf(file);
        RecordingPresenter boxes;
        QCOMPARE(Startup::launch(file.programPath()), 0);
        QTest::mouseClick(Form_qrn->Button_ys, Qt::LeftButton);
        QVERIFY(boxes.log.isEmpty());
        QCOMPARE(rowsOf(file), before);
    }

    void failureLeavesDataFile_data()
    {
        QTest::addColumn<QString>("failAt");   // the step at which the hook throws, if any
        QTest::addColumn<QString>("leftover"); // what stands under the copy's name before
        QTest::addColumn<QString>("error");
        QTest::newRow("export fails") << "export"
                                      << ""
                                      << "error: export failed.";
        QTest::newRow("flush fails") << "flush"
                                     << ""
                                     << "error: flush failed.";
        QTest::newRow("rename fails") << "rename"
                                      << ""
                                      << "error: rename failed.";
        QTest::newRow("a leftover that cannot be removed")
            << ""
            << "folder"
            << "error: " + adviceFor(0, EISDIR) + "\nCannot remove the leftover file %1: Is a directory.";
    }
    void failureLeavesDataFile()
    {
        QFETCH(QString, failAt);
        QFETCH(QString, leftover);
        QFETCH(QString, error);
        TestDataFile file;
        fillWithMemos(file, 12);
        file.exec("DELETE FROM \"Quorrin\" WHERE rowid % 2 = 0; UPDATE \"初始化\" SET \"指针\" = 3");
        if (leftover == "folder")
            QVERIFY(QDir().mkpath(tempPath(file) + "/inside"));
        RecordingPresenter boxes;
        QCOMPARE(Startup::launch(file.programPath()), 0);
        const QString title = Form_qrn->ADOTable_qrn->fieldByName("标题").asString();
        QByteArray atStart;
        QList<Compactor::Step> steps;
        Form_qrn->compactionHook = [&](Compactor::Step step) {
            if (step == Compactor::Step::RemoveLeftover)
                atStart = file.bytes(); // the settings are saved by now
            steps << step;
            const QString names[] = {"remove", "export", "flush", "rename", "sync"};
            if (names[int(step)] == failAt)
                throw DataError(failAt + " failed");
        };

        QTest::mouseClick(Form_qrn->Button_ys, Qt::LeftButton);

        // Reported once; the data file is as it was before the compaction began.
        QCOMPARE(boxes.log.size(), 1);
        QCOMPARE(boxes.log[0], error.contains("%1") ? error.arg(tempPath(file)) : error);
        QVERIFY(!atStart.isEmpty());
        QCOMPARE(file.bytes(), atStart);
        QCOMPARE(QFileInfo(tempPath(file)).isDir(), leftover == "folder");
        if (leftover.isEmpty())
            QVERIFY(!QFile::exists(tempPath(file)));
        QVERIFY(!steps.contains(Compactor::Step::SyncFolder));
        // The window works on: the same memo is current, and it closes with its settings saved.
        QVERIFY(Form_qrn->ADOTable_qrn->isOpen());
        QCOMPARE(Form_qrn->ADOTable_qrn->recNo(), 4);
        QCOMPARE(Form_qrn->ADOTable_qrn->fieldByName("标题").asString(), title);
        Form_qrn->ADOTable_qrn->moveTo(2);
        QVERIFY(closeMain());
        QCOMPARE(boxes.log.size(), 1);
        QCOMPARE(file.scalar("SELECT \"指针\" FROM \"初始化\"").toInt(), 1);
    }
};

QTEST_MAIN(tst_compaction)
#include "tst_compaction.moc"
