/*
 * Plays out the group selector, the ways of adding a memo and the move-to selector on the real
 * window, each time on a data file of its own. Results are compared in several places, because
 * they can drift apart: the selector's text, the current record of the group table, the settings
 * record, the filter of the memo view, and the file itself. Most tests also record message boxes,
 * so that an unexpected one fails the test. Anything the start depends on, such as the stored
 * group, has to be in the file before Startup::launch.
 */
#include "ClickLabel.h"
#include "DBEdit.h"
#include "DBGrid.h"
#include "DBLookupComboBox.h"
#include "Field.h"
#include "RecordingPresenter.h"
#include "Startup.h"
#include "TableView.h"
#include "TestDataFile.h"
#include "Unit_qrn.h"
#include "UserInput.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QtTest>
#include <climits>

namespace {

// Groups 0 "全部", 1 "工作", 2 "生活" (the fresh file's), memos in 1, 2 and the deleted group 7.
void addMemos(const TestDataFile& file)
{
    // The four memos get rowids 1 to 4 and later checks build on this: the counts of 4, 5 and 6,
    // and the query for rowid > 4 that finds an added memo. Memo d belongs to a group that is not
    // in the group table, so it is seen under 全部 alone.
    file.setMemos({{"2024-05-01", "a", "x", 1},
                   {"2024-05-02", "b", "y", 1},
                   {"2024-05-03", "c", "z", 2},
                   {"2024-05-04", "d", "w", 7}});
}

// Writes straight to the settings table in the file, so it has an effect on the shown group only
// when called before the launch.
void storeGroup(const TestDataFile& file, int number)
{
    file.exec(QStringLiteral("UPDATE \"初始化\" SET \"分组\" = %1").arg(number));
}

// Counts in the file, whatever group or search the window is showing.
int memoCount(const TestDataFile& file)
{
    return file.scalar("SELECT count(*) FROM \"Quorrin\"").toInt();
}

// Reads the record the group table stands on, not the selector's text. The two are compared
// separately, since a selector could show one group while its table stands on another.
QString currentGroupName()
{
    return Form_qrn->ADOTable_fz->fieldByName("分组").asString();
}

qint64 settingsGroup()
{
    return Form_qrn->ADOTable_chshh->fieldByName("分组").asInteger();
}

} // namespace

// The group selector and the memo filter, adding memos into the shown group, and moving a memo.
class tst_groupfilter : public QObject {
    Q_OBJECT
private slots:
    // Runs after each data row too, once the test function has returned and its local data file
    // object is gone.
    void cleanup() { delete Form_qrn; }

    void filterFollowsPick_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("titles");
        // 全部 means no filter at all, which is what lets memo d of the deleted group 7 appear.
        QTest::newRow("all") << "全部" << 0 << "" << QStringList{"a", "b", "c", "d"};
        QTest::newRow("one group") << "生活" << 2 << "分组='2'" << QStringList{"c"};
        // The selector's value does not change with this pick, so a handler that reacts to changes
        // alone would leave the search in the filter.
        QTest::newRow("the shown group again") << "工作" << 1 << "分组='1'" << QStringList{"a", "b"};
    }
    void filterFollowsPick()
    {
        QFETCH(QString, name);
        QFETCH(int, number);
        QFETCH(QString, filter);
        QFETCH(QStringList, titles);
        TestDataFile file;
        addMemos(file);
        RecordingPresenter boxes;
        QCOMPARE(Startup::launch(file.programPath()), 0);
        QCOMPARE(Form_qrn->ADOTable_qrn->filterText(), QString("分组='1'"));
        QCOMPARE(currentGroupName(), QString("工作"));
        // A search narrows the list first, so that every pick, that of the shown group too, must
        // set the filter anew.
        Form_qrn->DBEdit_ssnr->setFocus(Qt::TabFocusReason);
        UserInput::replaceText(Form_qrn->DBEdit_ssnr, "a");
        QTest::keyClick(Form_qrn->DBEdit_ssnr, Qt::Key_Return);
        // The search is joined to the group's condition. The filters expected after the pick have
        // no search part, so picking a group also drops the search.
        QCOMPARE(Form_qrn->ADOTable_qrn->filterText(), QString("分组='1' and 标题 like %a%"));

        QVERIFY(UserInput::pickItem(Form_qrn->DBLookupComboBox_fz, name));
        QCOMPARE(Form_qrn->DBLookupComboBox_fz->currentText(), name);
        QCOMPARE(Form_qrn->ADOTable_qrn->filterText(), filter);
        QCOMPARE(settingsGroup(), qint64(number));
        QCOMPARE(currentGroupName(), name);
        QStringList shown;
        // The view counts and numbers the filtered records, so this reads the titles as listed;
        // column 1 is the title.
        for (int row = 0; row < Form_qrn->ADOTable_qrn->recordCount(); ++row)
            shown << Form_qrn->ADOTable_qrn->valueAt(row, 1).toString();
        QCOMPARE(shown, titles);
        QVERIFY(boxes.log.isEmpty());
    }

    void canAddFollowsSelector_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("pick");
        QTest::addColumn<bool>("canAdd");
        QTest::addColumn<bool>("adds");
        QTest::newRow("group at start") << 1 << "" << true << true;
        QTest::newRow("全部 at start") << 0 << "" << false << false;
        QTest::newRow("全部 at start, group picked") << 0 << "生活" << true << true;
        // Picking 全部 leaves canAdd true, yet nothing is added. The flag alone therefore does not
        // tell whether a memo can be added, and the two columns are kept apart.
        QTest::newRow("group at start, 全部 picked") << 1 << "全部" << true << false;
        // Here canAdd is false from the start and stays so; picking a real group, as in the row
        // before last, is what turns it on.
        QTest::newRow("全部 at start, 全部 picked") << 0 << "全部" << false << false;
    }
    void canAddFollowsSelector()
    {
        QFETCH(int, stored);
        QFETCH(QString, pick);
        QFETCH(bool, canAdd);
        QFETCH(bool, adds);
        TestDataFile file;
        addMemos(file);
        storeGroup(file, stored);
        RecordingPresenter boxes;
        QCOMPARE(Startup::launch(file.programPath()), 0);
        if (!pick.isEmpty())
            QVERIFY(UserInput::pickItem(Form_qrn->DBLookupComboBox_fz, pick));
        QCOMPARE(Form_qrn->canAdd, canAdd);

        Form_qrn->Button_zj->click();
        // The button and the label each add one memo when a group is shown, hence 4 + 2 = 6; under
        // 全部 both leave the file at 4.
        QTest::mouseClick(Form_qrn->Label_day, Qt::LeftButton);
        QCOMPARE(memoCount(file), adds ? 6 : 4);
        QVERIFY(boxes.log.isEmpty());
    }

    void addsMemoIntoShownGroup_data()
    {
        QTest::addColumn<bool>("byLabel");
        QTest::addColumn<int>("days");
        QTest::addColumn<int>("offset"); // days from today the memo is dated
        // The button dates the memo today and ignores the day count, so 31 days still give an
        // offset of 0.
        QTest::newRow("增加") << false << 31 << 0;
        QTest::newRow("天数 31") << true << 31 << 31;
        QTest::newRow("天数 0") << true << 0 << 0;
        // A negative count dates the memo in the past.
        QTest::newRow("天数 negative") << true << -45 << -45;
        QTest::newRow("天数 a year and more") << true << 400 << 400;
    }
    void addsMemoIntoShownGroup()
    {
        QFETCH(bool, byLabel);
        QFETCH(int, days);
        QFETCH(int, offset);
        TestDataFile file;
        addMemos(file);
        // Group 2 is not the one a new file starts with, so a memo put into the default group 1
        // would be noticed.
        storeGroup(file, 2);
        RecordingPresenter boxes;
        QCOMPARE(Startup::launch(file.programPath()), 0);
        Form_qrn->SpinEdit_day->setValue(days);

        // Today is read before and after the click, and a date counted from either is accepted, so
        // a run across midnight does not fail.
        const QDate before = QDate::currentDate();
        if (byLabel)
            QTest::mouseClick(Form_qrn->Label_day, Qt::LeftButton);
        else
            Form_qrn->Button_zj->click();
        const QDate after = QDate::currentDate();
        QVERIFY(boxes.log.isEmpty());

        const QList<QVariantList> added =
            file.rows("SELECT \"日期\", \"标题\", \"分组\" FROM \"Quorrin\" WHERE rowid > 4");
        // The new memo is already in the file at this point, although the view is found in edit
        // below: it is stored first and then opened for editing.
        QCOMPARE(added.size(), 1);
        const QDate date = QDate::fromString(added[0][0].toString(), Qt::ISODate);
        QVERIFY2(date == before.addDays(offset) || date == after.addDays(offset),
                 qPrintable(added[0][0].toString()));
        QCOMPARE(added[0][1].toString(), QString("标题"));
        QCOMPARE(added[0][2].toInt(), 2);

        // The grid holds the focus on the new memo's title, with the memo view in edit.
        TableView* memos = Form_qrn->ADOTable_qrn;
        QCOMPARE(memos->state(), TableView::State::Edit);
        QCOMPARE(memos->fieldByName("标题").asString(), QString("标题"));
        QCOMPARE(memos->fieldByName("日期").asDate(), date);
        QCOMPARE(Form_qrn->DBGrid_bg->selectedColumn(), 1);
        // The grid and the view each have a current row. They must agree, or the typing that
        // follows would go into another memo.
        QCOMPARE(Form_qrn->DBGrid_bg->currentIndex().row(), memos->currentRow());
        QCOMPARE(Form_qrn->focusWidget(), Form_qrn->DBGrid_bg);
    }

    void typedTitleReplacesPlaceholder()
    {
        TestDataFile file;
        RecordingPresenter boxes;
        QCOMPARE(Startup::launch(file.programPath()), 0);
        Form_qrn->Button_zj->click();
        // Typing into the grid opens the title cell with the placeholder selected.
        UserInput::typeText(Form_qrn->DBGrid_bg, "周会");
        // The line edit exists inside the grid only while a cell is open, so finding it shows that
        // the typing opened one. Its text is 周会 alone: the first character replaced the selected
        // placeholder.
        auto* editor = Form_qrn->DBGrid_bg->findChild<QLineEdit*>();
        QVERIFY(editor);
        QCOMPARE(editor->text(), QString("周会"));
        UserInput::typeText(editor, "纪要");
        // The cell is still open here, so saving has to take over the text in the editor before it
        // posts the record. The single row expected below relies on the file having started
        // without memos.
        Form_qrn->Button_bcClick();
        QCOMPARE(file.rows("SELECT \"标题\", \"分组\" FROM \"Quorrin\""),
                 (QList<QVariantList>{{"周会纪要", 1}}));
        QCOMPARE(Form_qrn->ADOTable_qrn->state(), TableView::State::Browse);
        QVERIFY(boxes.log.isEmpty());
    }

    void dateOutOfRangeAddsNothing()
    {
        TestDataFile file;
        RecordingPresenter boxes;
        QCOMPARE(Startup::launch(file.programPath()), 0);
        // Today plus this many days is beyond the dates accepted, so the click must end in one
        // message, with no memo in the file and no half-made record left in the view.
        Form_qrn->SpinEdit_day->setValue(INT_MAX);
        QTest::mouseClick(Form_qrn->Label_day, Qt::LeftButton);
        QCOMPARE(boxes.log.size(), 1);
        // Compares just the beginning of the message, so the rest of its text may change.
        QVERIFY(boxes.log[0].startsWith("error: 日期超出范围"));
        QCOMPARE(memoCount(file), 0);
        QCOMPARE(Form_qrn->ADOTable_qrn->state(), TableView::State::Browse);
    }

    void dayHint_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("hint");
        QTest::newRow("31") << "31"
                            << "增加31天后的记录";
        QTest::newRow("0") << "0"
                           << "增加0天后的记录";
        QTest::newRow("negative") << "-7"
                                  << "增加-7天后的记录";
        // An empty box counts as 0 in the hint.
        QTest::newRow("not a number") << ""
                                      << "增加0天后的记录";
    }
    void dayHint()
    {
        QFETCH(QString, text);
        QFETCH(QString, hint);
        TestDataFile file;
        QCOMPARE(Startup::launch(file.programPath()), 0);
        auto* spinText = Form_qrn->SpinEdit_day->findChild<QLineEdit*>();
        // The text is typed into the spin box's own line edit because setValue could not leave it
        // empty. Clearing with Backspace first gives the empty case when there are no keys to
        // type.
        spinText->selectAll();
        QTest::keyClick(spinText, Qt::Key_Backspace);
        QTest::keyClicks(spinText, text);
        QCOMPARE(Form_qrn->SpinEdit_day->cleanText(), text);
        const QPointF at(3, 3);
        // The hint is made when the mouse moves over the label, from the text in the box at that
        // moment. The event is sent directly, so the test does not depend on where the real
        // pointer is.
        QMouseEvent move(QEvent::MouseMove, at, Form_qrn->Label_day->mapToGlobal(at), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(Form_qrn->Label_day, &move);
        QCOMPARE(Form_qrn->Label_day->toolTip(), hint);
    }

    void moveToSelectorMovesCurrentMemo()
    {
        TestDataFile file;
        addMemos(file);
        RecordingPresenter boxes;
        QCOMPARE(Startup::launch(file.programPath()), 0);
        DBLookupComboBox* moveTo = Form_qrn->DBLookupComboBox_zhdfz;
        QStringList offered;
        for (int i = 0; i < moveTo->count(); ++i)
            offered << moveTo->itemText(i);
        // 全部 is not offered here, as it is a way of viewing and not a group a memo is stored
        // under.
        QCOMPARE(offered, (QStringList{"工作", "生活"}));
        QCOMPARE(moveTo->currentText(), QString("工作"));

        TableView* memos = Form_qrn->ADOTable_qrn;
        // Records are counted from 1, so this is memo b; the file below shows a still in group 1.
        memos->moveTo(2);
        // Set up after the move to b, so that it counts the posts of the pick alone. One pick
        // stores the memo once and leaves the view out of edit.
        QSignalSpy posted(memos, &TableView::afterPost);
        QVERIFY(UserInput::pickItem(moveTo, "生活"));
        QCOMPARE(posted.count(), 1);
        QCOMPARE(memos->state(), TableView::State::Browse);
        QCOMPARE(moveTo->currentText(), QString("生活"));
        // Checks all four memos, so a move that touched a neighbour or the memo without a group
        // would show.
        QCOMPARE(file.rows("SELECT \"标题\", \"分组\" FROM \"Quorrin\" ORDER BY rowid"),
                 (QList<QVariantList>{{"a", 1}, {"b", 2}, {"c", 2}, {"d", 7}}));
        // The moved memo shows under its new group.
        QVERIFY(UserInput::pickItem(Form_qrn->DBLookupComboBox_fz, "生活"));
        // Memo c was there before, and b has joined it.
        QCOMPARE(memos->recordCount(), 2);
        QVERIFY(boxes.log.isEmpty());
    }

    void moveToSelectorOnEmptyListDoesNothing()
    {
        TestDataFile file;
        RecordingPresenter boxes;
        QCOMPARE(Startup::launch(file.programPath()), 0);
        TableView* memos = Form_qrn->ADOTable_qrn;
        // A new file has no memos, so there is no current record for the pick to change.
        QVERIFY(memos->isEmpty());
        QSignalSpy posted(memos, &TableView::afterPost);
        QVERIFY(UserInput::pickItem(Form_qrn->DBLookupComboBox_zhdfz, "生活"));
        QCOMPARE(posted.count(), 0);
        QCOMPARE(memos->state(), TableView::State::Browse);
        // With no memo there is no group to show, so the selector goes back to blank instead of
        // keeping the picked name.
        QCOMPARE(Form_qrn->DBLookupComboBox_zhdfz->currentIndex(), -1);
        QCOMPARE(memoCount(file), 0);
        QVERIFY(boxes.log.isEmpty());
    }

    void escapeInOpenListKeepsShownGroup()
    {
        TestDataFile file;
        RecordingPresenter boxes;
        QCOMPARE(Startup::launch(file.programPath()), 0);
        DBLookupComboBox* selector = Form_qrn->DBLookupComboBox_fz;
        selector->showPopup();
        QAbstractItemView* list = selector->view();
        QVERIFY(list->isVisible());
        // Moves the highlight in the open list without choosing. Neither the group table nor the
        // settings may follow it before the choice is confirmed.
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->currentIndex().data().toString(), QString("生活"));
        QTest::keyClick(list, Qt::Key_Escape);
        QVERIFY(!list->isVisible());

        QCOMPARE(selector->currentText(), QString("工作"));
        QCOMPARE(currentGroupName(), QString("工作"));
        QCOMPARE(settingsGroup(), qint64(1));
        QCOMPARE(Form_qrn->ADOTable_qrn->filterText(), QString("分组='1'"));
        // Adding a memo shows where the program really stands: had the highlight moved the group
        // table, the memo would land in group 2.
        Form_qrn->Button_zj->click();
        QCOMPARE(file.scalar("SELECT \"分组\" FROM \"Quorrin\"").toInt(), 1);
        QVERIFY(boxes.log.isEmpty());
    }

    void storedGroupThatIsGoneFallsBack_data()
    {
        QTest::addColumn<QString>("groups");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("canAdd");
        // 全部 is second in the table here and still wins over 甲, so it is looked for by itself and
        // not by position. No memo can be added under it.
        QTest::newRow("to 全部") << "(5, '甲'), (0, '全部'), (1, '工作')"
                                 << "全部"
                                 << "" << false;
        // Without 全部 the first group in the table is taken, although 工作 has the lower number.
        QTest::newRow("to the first group") << "(5, '甲'), (1, '工作')"
                                            << "甲"
                                            << "分组='5'" << true;
    }
    void storedGroupThatIsGoneFallsBack()
    {
        QFETCH(QString, groups);
        QFETCH(QString, shown);
        QFETCH(QString, filter);
        QFETCH(bool, canAdd);
        TestDataFile file;
        addMemos(file);
        // Both statements go in one call, and the groups keep the order in which they are listed,
        // which the second row depends on.
        file.exec("DELETE FROM \"分组\"; INSERT INTO \"分组\" VALUES " + groups);
        // No row of either table has the number 9, so the stored group points nowhere at start.
        storeGroup(file, 9);
        RecordingPresenter boxes;
        QCOMPARE(Startup::launch(file.programPath()), 0);
        QCOMPARE(Form_qrn->DBLookupComboBox_fz->currentText(), shown);
        QCOMPARE(currentGroupName(), shown);
        QCOMPARE(Form_qrn->ADOTable_qrn->filterText(), filter);
        QCOMPARE(Form_qrn->canAdd, canAdd);
        Form_qrn->Button_zj->click();
        // A click on the add button must use the group fallen back to. Reading the stored number
        // instead would put the memo into group 9, where no selector entry could show it.
        QCOMPARE(file.scalar("SELECT count(*) FROM \"Quorrin\" WHERE \"分组\" = 9").toInt(), 0);
        QCOMPARE(memoCount(file), canAdd ? 5 : 4);
        QVERIFY(boxes.log.isEmpty());
    }
};

// Makes a QApplication for the widgets and runs the private slots, each _data slot supplying the
// rows for the test of the same name.
QTEST_MAIN(tst_groupfilter)
#include "tst_groupfilter.moc"
