/*
 * Runs the real main window on a small data file and checks how edits travel from the grid and the
 * editor through the table to the file. The tests call start() with their rows, act on Form_qrn by
 * key, click or table call, and compare the table's state with what SQL reads from the file. That
 * split matters: a change still in Edit state must be missing from the file, and a posted one must
 * be there. boxes records the message boxes and supplies their answers, so no test waits for a
 * user.
 */
#include "DBGrid.h"
#include "DBMemo.h"
#include "DataGridModel.h"
#include "LaunchedWindow.h"
#include "RecordingPresenter.h"
#include "Startup.h"
#include "TableView.h"
#include "TestDataFile.h"
#include "Unit_qrn.h"

#include <QAbstractItemModelTester>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

// The memo grid and the content editor: editing, saving and deleting, and what reaches the file.
class tst_memolist : public QObject, LaunchedWindow {
    Q_OBJECT

    QStringList titles() const
    {
        QStringList result;
        // Ordered by rowid, so the result does not follow the sort the grid has at the moment.
        for (const QVariantList& row : file->rows("SELECT \"标题\" FROM \"Quorrin\" ORDER BY rowid"))
            result << row[0].toString();
        return result;
    }
    QString contentOf(const QString& title) const
    {
        return file
            ->scalar(QStringLiteral("SELECT \"内容\" FROM \"Quorrin\" WHERE \"标题\" = '%1'").arg(title))
            .toString();
    }
    // Values stand in the order day, title, content, group. The titles differ because contentOf()
    // finds a row by its title.
    static QList<QVariantList> threeMemos()
    {
        return {{"2024-05-01", "a", "first", 1},
                {"2024-05-02", "b", "second", 1},
                {"2024-05-03", "c", "third", 1}};
    }

private slots:
    // Qt Test calls this after every test function and every data row, failed ones too. The window
    // goes first because it still works with the file and the boxes. After the closing test
    // Form_qrn is already null, and deleting null does nothing.
    void cleanup()
    {
        delete Form_qrn;
        boxes.reset();
        file.reset();
    }

    void gridModelHonoursTheModelContract()
    {
        start(threeMemos());
        // Has to exist before the changes below: it follows the model's signals and turns a broken
        // one into a test failure.
        QAbstractItemModelTester tester(Form_qrn->DBGrid_bg->model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        Form_qrn->ADOTable_qrn->moveTo(2);
        Form_qrn->Button_shch->click();
        Form_qrn->ADOTable_qrn->insert();
        Form_qrn->ADOTable_qrn->fieldByName("标题").setAsString("new");
        Form_qrn->ADOTable_qrn->post();
        Form_qrn->ADOTable_qrn->setSort("标题 DESC");
        // Three rows less "b" plus "new" makes three again; in descending order they are new, c,
        // a, so "new" is at index 0.
        QCOMPARE(Form_qrn->DBGrid_bg->model()->rowCount(), 3);
        QCOMPARE(Form_qrn->DBGrid_bg->model()->index(0, 1).data().toString(), QString("new"));
    }

    void deleteButton()
    {
        start(threeMemos());
        Form_qrn->ADOTable_qrn->moveTo(3);
        Form_qrn->Button_shch->click();
        QCOMPARE(titles(), (QStringList{"a", "b"}));
        QCOMPARE(Form_qrn->ADOTable_qrn->recNo(), 2); // the previous row when the last went
        Form_qrn->Button_shch->click();
        Form_qrn->Button_shch->click();
        Form_qrn->Button_shch->click(); // on the empty list: nothing, no error
        QVERIFY(titles().isEmpty());
        QVERIFY(boxes->log.isEmpty()); // never asked
    }

    void ctrlDeleteAsksFirst_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::newRow("cancel") << false;
        QTest::newRow("ok") << true;
    }
    void ctrlDeleteAsksFirst()
    {
        QFETCH(bool, ok);
        start(threeMemos());
        // Set before the key press, since the question is asked and answered while keyClick runs.
        boxes->answers = {ok};
        Form_qrn->DBGrid_bg->setFocus();
        QTest::keyClick(Form_qrn->DBGrid_bg, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(boxes->log, QStringList{"confirm: 删除这条记录吗？"});
        QCOMPARE(boxes->boxes, QStringList{"确认 | question | OK Cancel | 删除这条记录吗？"});
        QCOMPARE(titles().size(), ok ? 2 : 3);
    }

    // Down is pressed on the last row, where there is no next memo to move to. Browse state and a
    // count of 3 show that neither key began a new one.
    void gridStartsNoRowByKeyboard()
    {
        start(threeMemos());
        Form_qrn->DBGrid_bg->setFocus();
        Form_qrn->ADOTable_qrn->moveTo(3);
        QTest::keyClick(Form_qrn->DBGrid_bg, Qt::Key_Insert);
        QTest::keyClick(Form_qrn->DBGrid_bg, Qt::Key_Down);
        QCOMPARE(Form_qrn->ADOTable_qrn->state(), TableView::State::Browse);
        QCOMPARE(Form_qrn->ADOTable_qrn->recordCount(), 3);
    }

    void saveWritesPendingChange_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("button") << "button";
        QTest::newRow("Ctrl+S in the editor") << "keys";
        QTest::newRow("Ctrl+S in the search box") << "search";
    }
    void saveWritesPendingChange()
    {
        QFETCH(QString, how);
        start(threeMemos());
        Form_qrn->Button_bc->click(); // nothing pending: nothing happens
        QVERIFY(boxes->log.isEmpty());
        Form_qrn->DBMemo_nr->setFocus();
        QTest::keyClicks(Form_qrn->DBMemo_nr, "XY");
        QCOMPARE(Form_qrn->ADOTable_qrn->state(), TableView::State::Edit);
        // Typing only puts the table in Edit state; the file keeps the old content until the save.
        QCOMPARE(contentOf("a"), QString("first"));
        if (how == "button")
            Form_qrn->Button_bc->click();
        else if (how == "keys")
            QTest::keyClick(Form_qrn->DBMemo_nr, Qt::Key_S, Qt::ControlModifier);
        else
            QTest::keyClick(Form_qrn->findChild<QLineEdit*>("DBEdit_ssnr"), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(Form_qrn->ADOTable_qrn->state(), TableView::State::Browse);
        // The cursor stands at the start of a freshly loaded memo, so "XY" lands before "first".
        QCOMPARE(contentOf("a"), QString("XYfirst"));
    }

    void selectingAnotherMemoWritesTheChangeFirst()
    {
        start(threeMemos());
        Form_qrn->DBMemo_nr->setFocus();
        QTest::keyClicks(Form_qrn->DBMemo_nr, "Z");
        // Model rows count from 0 and recNo from 1, so row 2 here is record 3 below. visualRect
        // gives viewport coordinates, hence the click on the viewport.
        const QRect cell = Form_qrn->DBGrid_bg->visualRect(Form_qrn->DBGrid_bg->model()->index(2, 1));
        QTest::mouseClick(Form_qrn->DBGrid_bg->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(Form_qrn->ADOTable_qrn->recNo(), 3);
        QCOMPARE(contentOf("a"), QString("Zfirst"));
        QCOMPARE(Form_qrn->DBMemo_nr->toPlainText(), QString("third"));
    }

    void leavingTheGridWritesATitleChange()
    {
        start(threeMemos());
        DBGrid* grid = Form_qrn->DBGrid_bg;
        grid->setFocus();
        grid->setSelectedColumn(1);
        grid->editCurrentCell();
        QWidget* editor = QApplication::focusWidget();
        // Makes sure the cell editor has opened and taken the focus; otherwise the keys below
        // would not reach the title.
        QVERIFY(editor && editor != grid);
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, "renamed");
        // The new title is still only in the cell editor; moving the focus to the memo is what
        // writes it.
        QCOMPARE(titles()[0], QString("a"));
        Form_qrn->DBMemo_nr->setFocus();
        QCOMPARE(titles()[0], QString("renamed"));
        QCOMPARE(Form_qrn->ADOTable_qrn->state(), TableView::State::Browse);
        QVERIFY(boxes->log.isEmpty());
    }

    void ctrlASelectsTheContentFromAnywhere()
    {
        start(threeMemos());
        Form_qrn->DBGrid_bg->setFocus();
        QTest::keyClick(Form_qrn->DBGrid_bg, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(Form_qrn->DBMemo_nr->textCursor().selectedText(), QString("first"));
        // Even where a control has a select-all of its own.
        Form_qrn->DBMemo_nr->moveCursor(QTextCursor::End);
        auto* search = Form_qrn->findChild<QLineEdit*>("DBEdit_ssnr");
        // Gives the search box text of its own to select, so the check that nothing in it is
        // selected means something.
        search->setText("abc");
        search->setFocus();
        QTest::keyClick(search, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(Form_qrn->DBMemo_nr->textCursor().selectedText(), QString("first"));
        QVERIFY(!search->hasSelectedText());
        // Drops the selection left by Ctrl+A, which would otherwise satisfy the next comparison
        // without the double click.
        Form_qrn->DBMemo_nr->moveCursor(QTextCursor::End);
        QTest::mouseDClick(Form_qrn->DBMemo_nr->viewport(), Qt::LeftButton);
        QCOMPARE(Form_qrn->DBMemo_nr->textCursor().selectedText(), QString("first"));
    }

    void closingWritesThePendingChange()
    {
        start(threeMemos());
        Form_qrn->DBMemo_nr->setFocus();
        QTest::keyClicks(Form_qrn->DBMemo_nr, "Q");
        QVERIFY(Form_qrn->close());
        // The window may be destroyed only once events are processed; this keeps processing them
        // until Form_qrn is null or the wait times out.
        QTRY_VERIFY(!Form_qrn);
        QCOMPARE(contentOf("a"), QString("Qfirst"));
    }

    void editorIsReadOnlyWithoutAMemo()
    {
        start({});
        QVERIFY(Form_qrn->DBMemo_nr->isReadOnly());
        // With no current record there is nothing to hold the text: the keys must neither create a
        // memo nor leave Browse state.
        QTest::keyClicks(Form_qrn->DBMemo_nr, "lost?");
        QCOMPARE(file->scalar("SELECT count(*) FROM \"Quorrin\"").toInt(), 0);
        QCOMPARE(Form_qrn->ADOTable_qrn->state(), TableView::State::Browse);
    }
};

QTEST_MAIN(tst_memolist)
#include "tst_memolist.moc"
