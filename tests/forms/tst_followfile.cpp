#include "BackupPasswordDialog.h"
#include "BothSidesMarks.h"
#include "DBGrid.h"
#include "DBMemo.h"
#include "DataGridModel.h"
#include "Database.h"
#include "FileFollower.h"
#include "GridHint.h"
#include "MemoSession.h"
#include "MemoTrash.h"
#include "ModalAnswerer.h"
#include "PasswordEdit.h"
#include "RecordingPresenter.h"
#include "Startup.h"
#include "TableView.h"
#include "TestDataFile.h"
#include "Unit_qrn.h"
#include "UserInput.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QtTest>
#include <cstdio>

// The window follows a data file that a sync engine replaces under it (another computer's copy
// renamed over the name) and merges the conflict copies it leaves beside the file: the new contents
// show without a box, the same memo stays current, the text being typed stays and lands on the same
// memo (marked when the other computer changed it too, back when it deleted it), and nothing is
// ever a second copy of a memo.
class tst_followfile : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDataFile> file;
    std::unique_ptr<RecordingPresenter> boxes;

    QString copyPath(const QString& name = QStringLiteral("另一台电脑.tmp")) const
    {
        return file->dir() + "/" + name;
    }

    void start()
    {
        file = std::make_unique<TestDataFile>();
        file->setMemos({{"2024-05-01", "甲", "甲的内容", 1},
                        {"2024-05-02", "乙", "乙的内容", 1},
                        {"2024-05-03", "丙", "丙的内容", 1}});
        boxes = std::make_unique<RecordingPresenter>();
        QCOMPARE(Startup::launch(file->programPath()), 0);
        QVERIFY(QTest::qWaitForWindowActive(Form_qrn));
        // Every memo gets its identity by a first write of the window, as on a computer in use.
        editAndSave("甲", "");
    }
    static int rowOf(const QString& title)
    {
        TableView* memos = Form_qrn->ADOTable_qrn;
        for (int row = 0; row < memos->recordCount(); ++row)
            if (memos->valueAt(row, memos->fieldIndex("标题")).toString() == title)
                return row;
        return -1;
    }
    static void moveToTitle(const QString& title)
    {
        const int row = rowOf(title);
        QVERIFY2(row >= 0, qPrintable("no memo " + title));
        Form_qrn->ADOTable_qrn->moveTo(row + 1);
    }
    static void typeInto(const QString& title, const QString& text)
    {
        moveToTitle(title);
        Form_qrn->DBMemo_nr->setFocus();
        Form_qrn->DBMemo_nr->moveCursor(QTextCursor::End);
        UserInput::type(Form_qrn->DBMemo_nr, text);
    }
    static void editAndSave(const QString& title, const QString& text)
    {
        typeInto(title, text);
        QTest::keyClick(Form_qrn->DBMemo_nr, Qt::Key_S, Qt::ControlModifier);
    }
    static QString contentShown(const QString& title)
    {
        const int row = rowOf(title);
        TableView* memos = Form_qrn->ADOTable_qrn;
        return row < 0 ? QString() : memos->valueAt(row, memos->fieldIndex("内容")).toString();
    }
    static QString currentTitle()
    {
        TableView* memos = Form_qrn->ADOTable_qrn;
        return memos->value(memos->fieldIndex("标题")).toString();
    }
    // A copy of the data file as another computer has it, changed there through the views as that
    // computer's window changes it.
    QString otherComputer(const std::function<void(TableView& memos)>& change, const QString& name = {})
    {
        const QString path = copyPath(name.isEmpty() ? QStringLiteral("另一台电脑.tmp") : name);
        QFile::remove(path);
        if (!QFile::copy(file->dataPath(), path))
            return {};
        MemoSession there(path);
        there.open();
        change(there.memos());
        there.close();
        return path;
    }
    static void changeContent(TableView& memos, const QString& title, const QString& content)
    {
        for (int row = 0; row < memos.recordCount(); ++row)
            if (memos.valueAt(row, memos.fieldIndex("标题")).toString() == title) {
                memos.moveTo(row + 1);
                memos.edit();
                memos.fieldByName("内容").setAsString(content);
                memos.post();
                return;
            }
    }
    static void deleteMemo(TableView& memos, const QString& title)
    {
        // Into the trash, as the window deletes.
        memos.setDeleteKeeper(
            [](Database& db, qint64 rowid) { MemoTrash::keep(db, rowid, QDateTime::currentDateTime()); });
        for (int row = 0; row < memos.recordCount(); ++row)
            if (memos.valueAt(row, memos.fieldIndex("标题")).toString() == title) {
                memos.moveTo(row + 1);
                memos.deleteRecord();
                return;
            }
    }
    // The sync engine's step: the finished copy renamed over the data file's name.
    void renameOver(const QString& path) const
    {
        QVERIFY(std::rename(QFile::encodeName(path).constData(),
                            QFile::encodeName(file->dataPath()).constData()) == 0);
    }
    int memosTitled(const QString& title) const
    {
        return file
            ->scalar(QStringLiteral("SELECT count(*) FROM \"Quorrin\" WHERE \"标题\" = '%1'").arg(title))
            .toInt();
    }
    QString contentInFile(const QString& title) const
    {
        return file
            ->scalar(QStringLiteral("SELECT \"内容\" FROM \"Quorrin\" WHERE \"标题\" = '%1'").arg(title))
            .toString();
    }

private slots:
    void cleanup()
    {
        delete Form_qrn;
        Form_qrn = nullptr;
        boxes.reset();
        file.reset();
    }

    // Another computer's change arrives: shown within moments, no box, the same memo current.
    void replacedFileShowsWithoutBox()
    {
        start();
        moveToTitle("乙");
        const QString other = otherComputer([](TableView& memos) { changeContent(memos, "丙", "那边改的"); });
        renameOver(other);
        QTRY_COMPARE_WITH_TIMEOUT(contentShown("丙"), QStringLiteral("那边改的"), 5000);
        QCOMPARE(currentTitle(), QStringLiteral("乙"));
        QVERIFY2(boxes->log.isEmpty(), qPrintable(boxes->log.join('\n')));
        // A later edit here goes into the file now under the name, on the same memo.
        editAndSave("乙", "这边");
        QCOMPARE(contentInFile("乙"), QStringLiteral("乙的内容这边"));
        QCOMPARE(contentInFile("丙"), QStringLiteral("那边改的"));
        QCOMPARE(memosTitled("乙"), 1);
        QVERIFY2(boxes->log.isEmpty(), qPrintable(boxes->log.join('\n')));
    }

    // The text being typed when the file is replaced: kept in the editor, and saved onto the same
    // memo; when the other computer changed that memo too, this side's text is current, the other
    // one kept as a version and the memo marked; when it deleted it, the memo is back with the text.
    void typingSurvivesReplacement_data()
    {
        QTest::addColumn<QString>("there"); // what the other computer did to 乙
        QTest::addColumn<QString>("saved"); // 乙's content in the file after saving here
        QTest::addColumn<bool>("marked");   // marked as changed on both sides
        QTest::newRow("other memo changed") << "丙"
                                            << "乙的内容，这边打的字" << false;
        QTest::newRow("same memo changed") << "乙"
                                           << "乙的内容，这边打的字" << true;
        QTest::newRow("same memo deleted") << "删除"
                                           << "乙的内容，这边打的字" << false;
    }
    void typingSurvivesReplacement()
    {
        QFETCH(QString, there);
        QFETCH(QString, saved);
        QFETCH(bool, marked);
        start();
        typeInto("乙", "，这边打的字");
        const QString other = otherComputer([&](TableView& memos) {
            if (there == "删除")
                deleteMemo(memos, "乙");
            else
                changeContent(memos, there, "那边改的");
        });
        renameOver(other);
        QTRY_VERIFY_WITH_TIMEOUT(there != "丙" || contentShown("丙") == "那边改的", 5000);
        QTRY_VERIFY_WITH_TIMEOUT(Form_qrn->session().isOpen() && !Form_qrn->session().fileReplaced(), 5000);
        QCOMPARE(Form_qrn->DBMemo_nr->toPlainText(), saved);
        QCOMPARE(currentTitle(), QStringLiteral("乙"));
        QVERIFY(Form_qrn->DBMemo_nr->hasFocus());
        QCOMPARE(Form_qrn->DBMemo_nr->textCursor().position(), saved.size());
        QTest::keyClick(Form_qrn->DBMemo_nr, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(contentInFile("乙"), saved);
        QCOMPARE(memosTitled("乙"), 1);
        QCOMPARE(file->scalar("SELECT count(*) FROM \"Quorrin\"").toInt(), 3);
        QCOMPARE(file->scalar("SELECT count(*) FROM \"Quorrin\" WHERE \"两边改过\" = 1").toInt(),
                 marked ? 1 : 0);
        if (there == "乙")
            QCOMPARE(file->scalar("SELECT count(*) FROM \"版本\" WHERE \"内容\" = '那边改的'").toInt(), 1);
        if (there == "删除")
            QCOMPARE(file->scalar("SELECT count(*) FROM \"回收站\" WHERE \"标题\" = '乙'").toInt(), 0);
        QVERIFY2(boxes->log.isEmpty(), qPrintable(boxes->log.join('\n')));
        QVERIFY2(boxes->log.isEmpty(), qPrintable(boxes->log.join('\n')));
    }

    // A save that finds the file replaced before the window looked: no box, the change lands in the
    // file now under the name.
    void saveIntoReplacedFileWithoutBox()
    {
        start();
        const QString other = otherComputer([](TableView& memos) { changeContent(memos, "丙", "那边改的"); });
        typeInto("甲", "！");
        renameOver(other);
        QTest::keyClick(Form_qrn->DBMemo_nr, Qt::Key_S, Qt::ControlModifier);
        QTRY_COMPARE_WITH_TIMEOUT(contentInFile("甲"), QStringLiteral("甲的内容！"), 5000);
        QCOMPARE(contentInFile("丙"), QStringLiteral("那边改的"));
        QCOMPARE(memosTitled("甲"), 1);
        QVERIFY2(boxes->log.isEmpty(), qPrintable(boxes->log.join('\n')));
    }

    // A conflict copy a sync engine left beside the file is merged in and put away in the backups
    // folder; one line says what came in.
    void conflictCopyIsMergedAndPutAway()
    {
        start();
        const QString name = QStringLiteral("quorrin.sync-conflict-20261218-174833-D3UZ7RI.dat");
        const QString copy = otherComputer(
            [](TableView& memos) {
                changeContent(memos, "丙", "那边改的");
                memos.insert();
                memos.fieldByName("日期").setAsString("2024-06-01");
                memos.fieldByName("标题").setAsString("丁");
                memos.fieldByName("内容").setAsString("那边加的");
                memos.fieldByName("分组").setAsInteger(1);
                memos.post();
            },
            name);
        QVERIFY(!copy.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(copy), 5000);
        QCOMPARE(contentShown("丙"), QStringLiteral("那边改的"));
        QCOMPARE(contentShown("丁"), QStringLiteral("那边加的"));
        QVERIFY(QFile::exists(file->dir() + "/quorrin-备份/" + name));
        QVERIFY2(
            Form_qrn->GridHint_tsh->text().startsWith(QStringLiteral("已合并另一台电脑的修改：2 条备忘")),
            qPrintable(Form_qrn->GridHint_tsh->text()));
        QVERIFY2(boxes->log.isEmpty(), qPrintable(boxes->log.join('\n')));
    }

    // A conflict copy under a password this computer does not know, gone while its question is up
    // (the other computer merged it and put it away, and the sync engine took it away here too):
    // the password typed ends the question without a box saying it is wrong.
    void copyGoneWhileAsked()
    {
        start();
        const QString copy = copyPath(QStringLiteral("quorrin.sync-conflict-20261218-174833-D3UZ7RI.dat"));
        const QString made = copyPath(QStringLiteral("另一个密码.tmp"));
        Database(made, FileKey(QByteArray("另一台电脑的密码")), Database::Mode::Create)
            .exec("CREATE TABLE t (x)");
        int asked = 0;
        bool ended = false;
        ModalAnswerer answer("BackupPasswordDialog", [&](QWidget* window) {
            auto* dialog = static_cast<BackupPasswordDialog*>(window);
            ++asked;
            QFile::remove(copy);
            UserInput::type(dialog->Edit_mm, QStringLiteral("猜的密码"));
            dialog->Button_qd->click();
            ended = !dialog->isVisible();
            if (!ended)
                dialog->reject();
        });
        QVERIFY(std::rename(QFile::encodeName(made).constData(), QFile::encodeName(copy).constData()) == 0);
        QTRY_VERIFY_WITH_TIMEOUT(asked > 0, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(ended, 5000);
        QTest::qWait(2 * FileFollower::lookMs);
        QCOMPARE(asked, 1);
        QVERIFY2(boxes->log.isEmpty(), qPrintable(boxes->log.join('\n')));
    }
};

QTEST_MAIN(tst_followfile)
#include "tst_followfile.moc"
