#include "DBMemo.h"
#include "Database.h"
#include "DraftKeeper.h"
#include "Field.h"
#include "FileKey.h"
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

private slots:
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
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc == 3 && QByteArray(argv[1]) == "--type-and-wait")
        return typeAndWait(QString::fromLocal8Bit(argv[2]));
    tst_drafts test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_drafts.moc"
