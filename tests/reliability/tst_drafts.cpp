#include "Compactor.h"
#include "DBMemo.h"
#include "DataFile.h"
#include "DataKey.h"
#include "Database.h"
#include "DraftFile.h"
#include "DraftKeeper.h"
#include "DraftStore.h"
#include "DrivenProgram.h"
#include "Field.h"
#include "FileKey.h"
#include "PasswordDigest.h"
#include "RecordingPresenter.h"
#include "Startup.h"
#include "Statement.h"
#include "TableView.h"
#include "TestDataFile.h"
#include "TypeText.h"
#include "Unit_qrn.h"

#include <QProcess>
#include <QPushButton>
#include <QtTest>
#include <csignal>
#include <cstdio>

namespace {

const QString kTyped = QStringLiteral("草稿标记 draft-marker-7731");

// The child's part: starts the program on the folder of programPath, types into the current
// memo's content and keeps the window open, the change unposted, until it is killed. It reports
// "drafted" once the draft is in the file.
int typeAndWait(const QString& programPath)
{
    RecordingPresenter boxes;
    if (Startup::launch(programPath) != 0)
        return 2;
    Form_qrn->DBMemo_nr->setFocus();
    Form_qrn->DBMemo_nr->moveCursor(QTextCursor::End);
    typeText(Form_qrn->DBMemo_nr, kTyped);
    const QString dataPath = Form_qrn->dataFilePath();
    // The draft is kept within about two seconds of the last keystroke: wait until it is there.
    for (int i = 0; i < 200; ++i) {
        QTest::qWait(100);
        if (Form_qrn->ADOTable_qrn->state() != TableView::State::Edit)
            return 3;
        try {
            Database db(dataPath, FileKey::builtIn());
            Statement find(db, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = '草稿'"));
            if (find.step() && find.columnValue(0).toInt() == 1) {
                std::printf("drafted\n");
                std::fflush(stdout);
                for (;;)
                    QTest::qWait(1000);
            }
        } catch (const std::exception&) {
        }
    }
    return 4;
}

// What the sqlcipher tool prints for sql on the file at path keyed with the built-in key: a line a
// row, the columns joined by "|".
QStringList toolRows(const QString& path, const QString& sql)
{
    QProcess tool;
    tool.start(QStringLiteral("sqlcipher"), {QStringLiteral("-batch"), path});
    if (!tool.waitForStarted())
        return {QStringLiteral("the sqlcipher tool is installed by scripts/setup")};
    tool.write("PRAGMA key = '" + QByteArray(kDataFileKey) + "';\n" + sql.toUtf8() + "\n");
    tool.closeWriteChannel();
    if (!tool.waitForFinished(30000))
        return {QStringLiteral("the sqlcipher tool did not end")};
    return QString::fromUtf8(tool.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

const QString kDraftQuestion = QStringLiteral("找到上次意外退出前未保存的备忘录修改（");
const QString kDraftFileQuestion = QStringLiteral("找到上次退出时未能写入数据文件的备忘录修改（");

} // namespace

// A memo change typed and never posted survives a kill as an encrypted draft in the data file, and
// the next start offers it back.
class tst_drafts : public QObject {
    Q_OBJECT

    // Starts a child that types into the first memo and is killed once its draft is kept.
    static void typeThenKill(const TestDataFile& file)
    {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--type-and-wait"), file.programPath()});
        QVERIFY(child.waitForStarted());
        while (!child.readAllStandardOutput().contains("drafted"))
            QVERIFY2(child.waitForReadyRead(30000), "the child kept no draft");
        child.kill();
        QVERIFY(child.waitForFinished(10000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    }

    QTemporaryDir m_userData;

private slots:
    void initTestCase()
    {
        // The draft files go to the user's data folder: here, one of the test's own, which the
        // programs it starts share.
        QVERIFY(m_userData.isValid());
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_userData.path()));
    }
    void cleanup() { QDir(DraftFile::folder()).removeRecursively(); }

    void offeredAfterKill_data()
    {
        QTest::addColumn<bool>("restore");
        QTest::newRow("restored and posted") << true;
        QTest::newRow("declined") << false;
    }
    void offeredAfterKill()
    {
        QFETCH(bool, restore);
        TestDataFile file;
        file.setMemos({{"2024-05-01", "要改的", "原来的内容", 1}, {"2024-05-02", "另一条", "别的", 1}});
        typeThenKill(file);
        if (QTest::currentTestFailed())
            return;
        // The draft is in the file, which is encrypted: the typed text is nowhere in its bytes.
        QCOMPARE(file.scalar("SELECT \"内容\" FROM \"草稿\"").toString(), "原来的内容" + kTyped);
        QVERIFY(!file.bytes().contains(kTyped.toUtf8()));
        QCOMPARE(file.scalar("SELECT \"内容\" FROM \"Quorrin\" WHERE \"标题\" = '要改的'").toString(),
                 QString("原来的内容"));

        RecordingPresenter boxes;
        boxes.answers = {restore};
        QCOMPARE(Startup::launch(file.programPath()), 0);
        QTRY_COMPARE(boxes.log.size(), 1);
        QVERIFY(boxes.log[0].startsWith("question: 找到上次意外退出前未保存的备忘录修改（要改的）"));
        TableView& memos = *Form_qrn->ADOTable_qrn;
        if (restore) {
            // A pending change of its memo, to post as usual; the post clears the draft.
            QCOMPARE(memos.state(), TableView::State::Edit);
            QCOMPARE(memos.fieldByName("标题").asString(), QString("要改的"));
            QCOMPARE(Form_qrn->DBMemo_nr->toPlainText(), "原来的内容" + kTyped);
            Form_qrn->Button_bc->click();
            QCOMPARE(memos.state(), TableView::State::Browse);
            QCOMPARE(file.scalar("SELECT \"内容\" FROM \"Quorrin\" WHERE \"标题\" = '要改的'").toString(),
                     "原来的内容" + kTyped);
        } else {
            QCOMPARE(memos.state(), TableView::State::Browse);
            QCOMPARE(file.scalar("SELECT \"内容\" FROM \"Quorrin\" WHERE \"标题\" = '要改的'").toString(),
                     QString("原来的内容"));
        }
        QCOMPARE(file.scalar("SELECT count(*) FROM \"草稿\"").toInt(), 0);
        QCOMPARE(boxes.log.size(), 1);
        delete Form_qrn;
    }

    // Cancelling a change clears its draft; a draft write is no post, so it never marks memos for
    // the combined search.
    void cancelClearsDraft()
    {
        TestDataFile file;
        file.setMemos({{"2024-05-01", "一", "内容", 1}});
        RecordingPresenter boxes;
        QCOMPARE(Startup::launch(file.programPath()), 0);
        int posts = 0;
        connect(Form_qrn->ADOTable_qrn, &TableView::afterPost, this, [&] { ++posts; });
        Form_qrn->DBMemo_nr->setFocus();
        typeText(Form_qrn->DBMemo_nr, "新");
        Form_qrn->findChild<DraftKeeper*>()->saveNow();
        QCOMPARE(file.scalar("SELECT count(*) FROM \"草稿\"").toInt(), 1);
        QCOMPARE(posts, 0);
        Form_qrn->ADOTable_qrn->cancel();
        QCOMPARE(file.scalar("SELECT count(*) FROM \"草稿\"").toInt(), 0);
        QVERIFY(boxes.log.isEmpty());
        delete Form_qrn;
    }

    // A signal while the start asks about a draft takes the box away unanswered: that is no "否",
    // so the draft stays for the next start, which asks again; an explicit "否" removes it.
    void unansweredQuestionKeepsDraft_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("inDraftFile");
        QTest::newRow("SIGTERM, the data file's draft") << int(SIGTERM) << false;
        QTest::newRow("SIGHUP, the data file's draft") << int(SIGHUP) << false;
        QTest::newRow("SIGTERM, a draft file") << int(SIGTERM) << true;
        QTest::newRow("SIGHUP, a draft file") << int(SIGHUP) << true;
    }
    void unansweredQuestionKeepsDraft()
    {
        QFETCH(int, signal);
        QFETCH(bool, inDraftFile);
        TestDataFile file;
        file.setMemos({{"2024-05-01", "一", "内容", 1}});
        DraftStore::Draft draft;
        draft.date = FieldValue::fromString(QStringLiteral("2024-05-03"));
        draft.title = FieldValue::fromString(QStringLiteral("草稿标题"));
        draft.content = FieldValue::fromString(kTyped);
        draft.group = FieldValue::fromInt(1);
        QString kept = file.dataPath();
        if (inDraftFile) {
            kept = DraftFile::keep(file.dataPath(), FileKey::builtIn(), draft);
        } else {
            Database db(file.dataPath(), FileKey::builtIn());
            DraftStore(db).save(draft);
        }
        const QString question =
            (inDraftFile ? kDraftFileQuestion : kDraftQuestion) + QStringLiteral("草稿标题）");

        DrivenProgram program(file.programPath());
        const QString box = program.waitFor(QStringLiteral("box "));
        QVERIFY2(box.startsWith(QStringLiteral("box ") + question), qPrintable(box));
        QVERIFY(program.endBy(signal));
        QCOMPARE(toolRows(kept, QStringLiteral("SELECT \"标题\", \"内容\" FROM \"草稿\";")),
                 QStringList{QStringLiteral("草稿标题|") + kTyped});

        RecordingPresenter boxes;
        boxes.answers = {false};
        QCOMPARE(Startup::launch(file.programPath()), 0);
        QTRY_COMPARE(boxes.log.size(), 1);
        QVERIFY2(boxes.log[0].startsWith(QStringLiteral("question: ") + question), qPrintable(boxes.log[0]));
        if (inDraftFile)
            QCOMPARE(DraftFile::keptFor(file.dataPath()), QStringList());
        else
            QCOMPARE(file.scalar("SELECT count(*) FROM \"草稿\"").toInt(), 0);
        delete Form_qrn;
    }

    // SIGTERM with a change the data file cannot take: typed after the file under the window was
    // replaced, removed or made to refuse the memo's write. The text goes into the file now under
    // the name when that file opens, otherwise into an encrypted draft file of its own, readable
    // by its owner only, which the next start offers back.
    void unwritableChangeKept_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("inFileAtPath");
        QTest::addColumn<int>("answer"); // at the next start: 1 restore, 0 decline, -1 no next start
        QTest::newRow("file replaced") << "replaced" << true << -1;
        QTest::newRow("file replaced by one of another key") << "another key" << false << -1;
        QTest::newRow("file removed, restored") << "removed" << false << 1;
        QTest::newRow("memo table made a view, declined") << "view" << false << 0;
    }
    void unwritableChangeKept()
    {
        QFETCH(QString, fault);
        QFETCH(bool, inFileAtPath);
        QFETCH(int, answer);
        TestDataFile file;
        file.setMemos({{"2024-05-01", "a", "first", 1}, {"2024-05-02", "b", "second", 1}});
        DrivenProgram program(file.programPath());
        QVERIFY(program.waitReady());
        TestDataFile other;
        if (fault == "replaced" || fault == "another key") {
            other.setMemos({{"2024-06-01", "别处", "别处的内容", 1}});
            if (fault == "another key") {
                Compactor rekey(other.dataPath(), FileKey::builtIn());
                rekey.rekeyTo(FileKey::forPassword(QStringLiteral("别的密码")));
                rekey.run();
            }
            QVERIFY(::rename(QFile::encodeName(other.dataPath()).constData(),
                             QFile::encodeName(file.dataPath()).constData()) == 0);
        } else if (fault == "removed") {
            QVERIFY(QFile::remove(file.dataPath()));
        } else {
            file.exec(
                R"(ALTER TABLE "Quorrin" RENAME TO "备忘"; CREATE VIEW "Quorrin" AS SELECT * FROM "备忘";)");
        }
        QVERIFY(program.type(kTyped));
        QVERIFY(program.endBy(SIGTERM));

        const QStringList kept = DraftFile::keptFor(file.dataPath());
        if (inFileAtPath) {
            QCOMPARE(kept, QStringList());
            QCOMPARE(toolRows(file.dataPath(),
                              QStringLiteral("SELECT \"标题\", \"内容\" FROM \"Quorrin\" ORDER BY rowid;")),
                     (QStringList{QStringLiteral("别处|别处的内容"), QStringLiteral("a|first") + kTyped}));
            return;
        }
        QCOMPARE(kept.size(), 1);
        QCOMPARE(toolRows(kept[0], QStringLiteral("SELECT \"标题\", \"内容\" FROM \"草稿\";")),
                 QStringList{QStringLiteral("a|first") + kTyped});
        QFile keptFile(kept[0]);
        QVERIFY(keptFile.open(QIODevice::ReadOnly));
        QVERIFY(!keptFile.readAll().contains(kTyped.toUtf8()));
        QCOMPARE(keptFile.permissions() & ~(QFile::ReadUser | QFile::WriteUser),
                 QFile::ReadOwner | QFile::WriteOwner);
        if (answer < 0)
            return;

        // The data file is back for the next start, which offers the draft file.
        if (fault == "removed")
            DataFile::createFresh(file.dataPath(), QByteArray(kDataFileKey), QStringLiteral("Quorrin"),
                                  passwordDigest({}));
        else
            file.exec(R"(DROP VIEW "Quorrin"; ALTER TABLE "备忘" RENAME TO "Quorrin";)");
        RecordingPresenter boxes;
        boxes.answers = {answer == 1};
        QCOMPARE(Startup::launch(file.programPath()), 0);
        QTRY_COMPARE(boxes.log.size(), 1);
        QVERIFY2(boxes.log[0].startsWith(QStringLiteral("question: ") + kDraftFileQuestion +
                                         QStringLiteral("a）")),
                 qPrintable(boxes.log[0]));
        QVERIFY2(boxes.log[0].contains(kept[0]), qPrintable(boxes.log[0]));
        // Restored, it is the data file's draft; declined, it is gone.
        QCOMPARE(DraftFile::keptFor(file.dataPath()), QStringList());
        TableView& memos = *Form_qrn->ADOTable_qrn;
        if (answer == 1) {
            // Its memo was in the file that went: a new memo, to post as usual.
            QCOMPARE(memos.state(), TableView::State::Insert);
            QCOMPARE(Form_qrn->DBMemo_nr->toPlainText(), "first" + kTyped);
            QCOMPARE(file.scalar("SELECT \"内容\" FROM \"草稿\"").toString(), "first" + kTyped);
            Form_qrn->Button_bc->click();
            QCOMPARE(memos.state(), TableView::State::Browse);
            QCOMPARE(file.scalar("SELECT \"内容\" FROM \"Quorrin\" WHERE \"标题\" = 'a'").toString(),
                     "first" + kTyped);
            QCOMPARE(file.scalar("SELECT count(*) FROM \"草稿\"").toInt(), 0);
        } else {
            QCOMPARE(memos.state(), TableView::State::Browse);
            QCOMPARE(file.scalar("SELECT \"内容\" FROM \"Quorrin\" WHERE \"标题\" = 'a'").toString(),
                     QString("first"));
        }
        QCOMPARE(boxes.log.size(), 1);
        delete Form_qrn;
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The programs the test starts have this name, which names their data folder.
    QCoreApplication::setApplicationName(QStringLiteral("Quorrin"));
    if (argc == 3 && QByteArray(argv[1]) == "--type-and-wait")
        return typeAndWait(QString::fromLocal8Bit(argv[2]));
    tst_drafts test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_drafts.moc"
