/*
 * Deletes, restores and purges memos through a launched main window, then checks the result both
 * in the data file and on screen. start() puts the memos and settings into a fresh file before the
 * launch, the test presses buttons or keys, and memosInFile() and trashTitles() read the tables
 * back with SQL. The file and the recording presenter are members because the helpers and the
 * tests share them, and cleanup() destroys the window ahead of both. A dialog that blocks its
 * caller is driven by a ModalAnswerer created before the action that opens it.
 */
#include "DBGrid.h"
#include "MemoCommands.h"
#include "ModalAnswerer.h"
#include "RecordingPresenter.h"
#include "Startup.h"
#include "TableView.h"
#include "TestDataFile.h"
#include "TrashCommands.h"
#include "Unit_hshzh.h"
#include "Unit_qrn.h"

#include <QAction>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QtTest>

// The trash through the real window: a deleted memo comes back by "撤销删除" (Ctrl+Z on the grid)
// or from the "回收站" dialog exactly as it was, and compaction empties what is older than 30 days.
class tst_trash : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDataFile> file;
    std::unique_ptr<RecordingPresenter> boxes;

    // Starts the window on memos (date, title, content, group), showing group shownGroup.
    void start(const QList<QVariantList>& memos, int shownGroup = 1, const QString& setUp = {})
    {
        file = std::make_unique<TestDataFile>();
        file->setMemos(memos);
        file->exec(QStringLiteral("UPDATE \"初始化\" SET \"分组\" = %1").arg(shownGroup));
        if (!setUp.isEmpty())
            file->exec(setUp);
        boxes = std::make_unique<RecordingPresenter>();
        QCOMPARE(Startup::launch(file->programPath()), 0);
        // Focus and key events need an active window, so the keyboard steps rely on this wait.
        QVERIFY(QTest::qWaitForWindowActive(Form_qrn));
    }
    QList<QVariantList> memosInFile() const
    {
        // Sorting by title makes the comparison independent of storage order, so a restored memo
        // matches wherever its row was put back.
        return file->rows("SELECT \"日期\", \"标题\", \"内容\", \"分组\" FROM \"Quorrin\" ORDER BY \"标题\"");
    }
    QStringList trashTitles() const
    {
        QStringList titles;
        for (const QVariantList& row : file->rows("SELECT \"标题\" FROM \"回收站\" ORDER BY rowid"))
            titles << row[0].toString();
        return titles;
    }
    static QString currentTitle() { return Form_qrn->ADOTable_qrn->fieldByName("标题").asString(); }
    static void pressUndo()
    {
        // The grid takes the focus first, because in a focused text editor Ctrl+Z is the editor's
        // own undo.
        Form_qrn->DBGrid_bg->setFocus();
        QTest::keyClick(Form_qrn->DBGrid_bg, Qt::Key_Z, Qt::ControlModifier);
    }
    static QList<QVariantList> memos()
    {
        // The contents are a plain word, a text with line breaks, quotation marks and a trailing
        // newline, and an empty string, so a restore that trims or converts text shows up as a
        // difference.
        return {{"2024-05-01", "甲", "first", 1},
                {"2024-05-02", "乙", "第一行\n第二行，“引号”, 逗号\n", 1},
                {"2024-05-03", "丙", "", 1}};
    }

private slots:
    void cleanup()
    {
        // The window was opened on the file, so it goes while the file and the presenter still
        // exist. Deleting a null pointer does nothing, which covers a test that stopped before the
        // launch.
        delete Form_qrn;
        boxes.reset();
        file.reset();
    }

    void undoBringsTheDeletedMemoBack_data()
    {
        QTest::addColumn<bool>("byKeys");
        QTest::newRow("删除") << false;
        QTest::newRow("Ctrl+Delete in the grid") << true;
    }
    void undoBringsTheDeletedMemoBack()
    {
        QFETCH(bool, byKeys);
        start(memos());
        const QList<QVariantList> before = memosInFile();
        // moveTo() counts from 1, so 2 is the middle memo.
        Form_qrn->ADOTable_qrn->moveTo(2);
        QCOMPARE(currentTitle(), QString("乙"));
        if (byKeys) {
            // The key asks for confirmation and needs one yes queued. The button deletes at once,
            // and its row expects an empty log.
            boxes->answers = {true};
            Form_qrn->DBGrid_bg->setFocus();
            QTest::keyClick(Form_qrn->DBGrid_bg, Qt::Key_Delete, Qt::ControlModifier);
        } else {
            Form_qrn->Button_shch->click();
        }
        QCOMPARE(memosInFile().size(), 2);
        QCOMPARE(trashTitles(), QStringList{"乙"});
        // Moving off to 甲 makes the later title check meaningful: 乙 can be current again only if
        // undo selects it.
        Form_qrn->ADOTable_qrn->moveTo(1);

        pressUndo();
        QCOMPARE(memosInFile(), before);
        QVERIFY(trashTitles().isEmpty());
        QCOMPARE(currentTitle(), QString("乙"));
        QCOMPARE(Form_qrn->DBGrid_bg->currentIndex().row(), Form_qrn->ADOTable_qrn->currentRow());
        QCOMPARE(Form_qrn->ADOTable_qrn->recordCount(), 3);
        QCOMPARE(boxes->log, byKeys ? QStringList{"confirm: 删除这条记录吗？"} : QStringList());
    }

    void undoWhenTheGroupIsGone_data()
    {
        QTest::addColumn<int>("shownGroup");
        QTest::addColumn<int>("trashedGroup");
        QTest::addColumn<int>("restoredInto");
        QTest::addColumn<QString>("hint");
        // Here 7 is a group that no longer exists and 0 shows 全部. With 2 shown, the memo moves
        // from 7 to 2; with 0 there is no single group to move it into, so it keeps 7.
        QTest::newRow("gone, a group shown: into the shown group") << 2 << 7 << 2 << QString();
        QTest::newRow("gone, 全部 shown: keeps its number, shown under 全部") << 0 << 7 << 7 << QString();
        QTest::newRow("its group exists but is not shown: into it, with a hint")
            << 2 << 1 << 1 << "已恢复，但当前显示的分组或搜索中看不到它";
    }
    void undoWhenTheGroupIsGone()
    {
        QFETCH(int, shownGroup);
        QFETCH(int, trashedGroup);
        QFETCH(int, restoredInto);
        QFETCH(QString, hint);
        // A file with a trash as an earlier run left it.
        start(
            {{"2024-05-02", "乙", "x", 2}}, shownGroup,
            QStringLiteral("CREATE TABLE \"回收站\" (\"日期\" TEXT, \"标题\" TEXT, \"内容\" TEXT, \"分组\" "
                           "INTEGER, \"删除时间\" TEXT); INSERT INTO \"回收站\" VALUES ('2024-05-01', '甲', "
                           "'内容', %1, '2024-05-20T10:00:00');")
                .arg(trashedGroup));
        // trashCommands is reached through the form, so the spy can be attached only after the
        // launch, and it must be in place before the key is pressed.
        QSignalSpy hints(Form_qrn->trashCommands, &TrashCommands::hinted);
        pressUndo();
        QCOMPARE(file->rows("SELECT \"日期\", \"内容\", \"分组\" FROM \"Quorrin\" WHERE \"标题\" = '甲'"),
                 (QList<QVariantList>{{"2024-05-01", "内容", restoredInto}}));
        QCOMPARE(hints.size(), hint.isEmpty() ? 0 : 1);
        // A restored memo that the view shows becomes the current row. One outside the view
        // cannot, and there the hint tells the user where it went.
        if (hint.isEmpty())
            QCOMPARE(currentTitle(), QString("甲"));
        else
            QCOMPARE(hints[0][0].toString(), hint);
        QVERIFY(boxes->log.isEmpty());
    }

    void nothingToUndoIsOnlyAHint()
    {
        start(memos());
        QSignalSpy hints(Form_qrn->trashCommands, &TrashCommands::hinted);
        pressUndo();
        QCOMPARE(hints.size(), 1);
        QCOMPARE(hints[0][0].toString(), QString("没有可撤销的删除"));
        QCOMPARE(memosInFile().size(), 3);
        QVERIFY(boxes->log.isEmpty());
        // A file that never had a trash: the dialog opens empty and makes no table.
        int listed = -1;
        // trigger() returns once the dialog has closed, so the lambda does its work while the
        // dialog is open and has to close it.
        ModalAnswerer answer("TForm_hshzh", [&](QWidget*) {
            listed = Form_hshzh->TableWidget_lb->rowCount();
            Form_hshzh->Button_gb->click();
        });
        Form_qrn->commands->trash->trigger();
        // The starting value of -1 tells a dialog that was not answered from one that listed
        // nothing.
        QCOMPARE(listed, 0);
        QVERIFY(file->rows("SELECT 1 FROM sqlite_master WHERE name = '回收站'").isEmpty());
    }

    void trashDialogRestoresTheChosen()
    {
        start(memos());
        // Deleted in this order: 甲, 乙, 丙 (the view is in stored order, the first row each time).
        for (int i = 0; i < 3; ++i) {
            Form_qrn->ADOTable_qrn->moveTo(1);
            Form_qrn->Button_shch->click();
        }
        QVERIFY(memosInFile().isEmpty());
        // A single yes is enough: permanent removal asks, restoring does not.
        boxes->answers = {true};
        QStringList listed, afterRestore;
        QString group;
        int afterRemove = -1;
        QString caption;
        ModalAnswerer answer("TForm_hshzh", [&](QWidget* window) {
            caption = window->windowTitle();
            QTableWidget* list = Form_hshzh->TableWidget_lb;
            const auto titles = [list] {
                QStringList t;
                for (int row = 0; row < list->rowCount(); ++row)
                    t << list->item(row, 1)->text();
                return t;
            };
            listed = titles();
            group = list->item(0, 2)->text();
            // 乙 and 甲 back at once; 丙 removed for good.
            list->clearSelection();
            // The range is top, left, bottom, right: rows 1 and 2 over columns 0 to 3.
            list->setRangeSelected(QTableWidgetSelectionRange(1, 0, 2, 3), true);
            Form_hshzh->Button_hf->click();
            afterRestore = titles();
            list->clearSelection();
            // With the other two restored, 丙 is the one row left, at index 0.
            list->setRangeSelected(QTableWidgetSelectionRange(0, 0, 0, 3), true);
            Form_hshzh->Button_yjshch->click();
            afterRemove = list->rowCount();
            Form_hshzh->Button_gb->click();
        });
        Form_qrn->commands->trash->trigger();
        QCOMPARE(caption, QString("回收站"));
        // The dialog lists the latest deletion first, the reverse of the order in which the memos
        // were deleted.
        QCOMPARE(listed, (QStringList{"丙", "乙", "甲"}));
        QCOMPARE(group, QString("工作"));
        QCOMPARE(afterRestore, QStringList{"丙"});
        QCOMPARE(afterRemove, 0);
        QCOMPARE(boxes->boxes,
                 QStringList{"Quorrin | question | Yes [No] | 永久删除选中的 1 条备忘？删除后无法恢复。"});
        QCOMPARE(memosInFile(), (QList<QVariantList>{memos()[1], memos()[0]})); // by title: 乙 before 甲
        QVERIFY(trashTitles().isEmpty());
        // The one deleted last of those restored is the current row.
        QCOMPARE(currentTitle(), QString("乙"));
        QVERIFY(!Form_hshzh);
    }

    void compactionEmptiesWhatIsOlderThanThirtyDays()
    {
        start(memos());
        QDate day(2024, 6, 1);
        // The lambda reads day by reference, so each later assignment to day changes the date the
        // window sees.
        Form_qrn->today = [&day] {
            return day;
        };
        Form_qrn->ADOTable_qrn->moveTo(1);
        Form_qrn->Button_shch->click(); // 甲 on June 1st
        day = QDate(2024, 6, 3);
        // No move is needed, since after the first deletion the next memo is current.
        Form_qrn->Button_shch->click(); // 乙 on June 3rd
        day = QDate(2024, 7, 2);        // 31 and 29 days later
        Form_qrn->Button_ys->click();
        QCOMPARE(trashTitles(), QStringList{"乙"});
        QVERIFY(boxes->log.isEmpty());
        // Undo still works on what compaction kept: 乙 joins 丙, which makes two memos.
        pressUndo();
        QCOMPARE(memosInFile().size(), 2);
        QVERIFY(trashTitles().isEmpty());
    }
};

QTEST_MAIN(tst_trash)
#include "tst_trash.moc"
