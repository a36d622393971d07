#include "DBGrid.h"
#include "RecordingPresenter.h"
#include "Startup.h"
#include "TableView.h"
#include "TestDataFile.h"
#include "Unit_qrn.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Start-up: where the data file is looked for, and what happens when it cannot be opened.
class tst_startup : public QObject {
    Q_OBJECT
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
        QTest::newRow("wrong key") << "key" << notData;
        QTest::newRow("foreign file") << "foreign" << notData;
        QTest::newRow("missing table") << "table"
                                       << "no such table: 分组";
        QTest::newRow("missing field") << "field"
                                       << "no such column: 标题";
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
        QCOMPARE(Startup::launch(file.programPath()), 1);
        const QString shown = QString(message).replace("%1", file.dataPath()) + ".";
        QCOMPARE(boxes.log, QStringList{"error: " + shown});
        // The error box: caption "Quorrin", its icon and one OK button.
        QCOMPARE(boxes.boxes, QStringList{"Quorrin | critical | OK | " + shown});
        QVERIFY(!Form_qrn);
        QCOMPARE(file.bytes(), before);
    }
};

QTEST_MAIN(tst_startup)
#include "tst_startup.moc"
