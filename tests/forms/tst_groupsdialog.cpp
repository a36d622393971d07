/*
 * Drives the dialog that edits the memo groups through its real widgets and checks the result both
 * in the data file and in the views. Each test prepares a TestDataFile and calls Startup::launch,
 * which has to come before anything that touches Form_qrn. From there openDialog shows the dialog
 * without a loop, so a test can look at every step, while inGroupsDialog runs an action inside the
 * modal loop and suits checks on what closing does to the main window. The helpers and tests share
 * the globals Form_qrn and Form_fz, which cleanup deletes between tests.
 */
#include "Advice.h"
#include "DBGrid.h"
#include "DBLookupComboBox.h"
#include "Field.h"
#include "RecordingPresenter.h"
#include "Startup.h"
#include "TableView.h"
#include "TestDataFile.h"
#include "Unit_fz.h"
#include "Unit_qrn.h"
#include "UserInput.h"

#include <QHeaderView>
#include <QPushButton>
#include <QtTest>
#include <sqlcipher/sqlite3.h>

namespace {

const QString kFreshGroups = "(0, '全部'), (1, '工作'), (2, '生活')";

// Replaces the whole group table. The values are pasted in as an SQL list of rows such as (1,
// '工作'), and at least one row is needed because VALUES with nothing after it is a syntax error.
void setGroups(const TestDataFile& file, const QString& values)
{
    file.exec("DELETE FROM \"分组\"; INSERT INTO \"分组\" VALUES " + values);
}

// Sorted by rowid, because the position of a row in the table is the order of the groups; a move
// shows up here as changed values, not as changed rowids.
QList<QVariantList> groupsInFile(const TestDataFile& file)
{
    return file.rows("SELECT fz, \"分组\" FROM \"分组\" ORDER BY rowid");
}

// Title and group number of each memo, in the order of insertion. Tests compare it after group
// changes to see that the memos kept their numbers.
QList<QVariantList> memosInFile(const TestDataFile& file)
{
    return file.rows("SELECT \"标题\", \"分组\" FROM \"Quorrin\" ORDER BY rowid");
}

// Reads the texts a user would see in the list, so it also covers which groups a selector leaves
// out.
QStringList itemsOf(const DBLookupComboBox* combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

// Column 1 of each shown row: the group name of a group view, the title of the memo view.
QStringList namesIn(const TableView* view)
{
    QStringList names;
    for (int row = 0; row < view->recordCount(); ++row)
        names << view->valueAt(row, 1).toString();
    return names;
}

// The dialog as the main window's "分组" creates it, shown without its own event loop.
TForm_fz* openDialog()
{
    // Needs a launched main window, since the dialog works directly on that window's two group
    // views. The global is set here as the program would set it, so that cleanup can find the
    // dialog if a test stops early.
    Form_fz = new TForm_fz(Form_qrn, Form_qrn->ADOTable_fz, Form_qrn->ADOTable_zhdfz);
    Form_fz->show();
    // Keyboard focus goes to the active window only, and tests that type into the grid depend on
    // it.
    QApplication::setActiveWindow(Form_fz);
    return Form_fz;
}

// Closes a dialog from openDialog() and lets it free itself.
void closeDialog(TForm_fz* dialog)
{
    dialog->close();
    // A deferred delete is carried out when control returns to an event loop, and there is none
    // between these test steps, so the pending deletion is delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Clicks the main window's "分组", runs action in the modal dialog, then leaves it with "返回".
void inGroupsDialog(const std::function<void(TForm_fz*)>& action)
{
    // Stays false when no dialog came up or another one did, which turns a silently skipped action
    // into a failure below.
    bool ran = false;
    // Must be set up before the click: the click does not return until the modal dialog has
    // closed, so nothing after it could reach the dialog.
    UserInput::onNextModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<TForm_fz*>(modal);
        if (!dialog) {
            if (modal)
                modal->close(); // not the groups dialog: end its loop so the test fails, not hangs
            return;
        }
        ran = true;
        action(dialog);
        // The action may have closed the dialog itself, as the tests of the ways to close do; a
        // second click would then act on a hidden dialog.
        if (dialog->isVisible())
            dialog->Button_fh->click();
    });
    Form_qrn->Button_fz->click();
    QVERIFY(ran);
    // The global has to be null again once the dialog is gone, otherwise cleanup would delete a
    // dangling pointer.
    QVERIFY(!Form_fz);
}

// Moves the grid's current cell, and the view's cursor is expected to follow: the dialog's buttons
// act on the view's current row.
void selectRow(TForm_fz* dialog, int row)
{
    dialog->DBGrid_fz->setCurrentIndex(dialog->DBGrid_fz->model()->index(row, 0));
}

// Types a name over the current row's name in the grid, as a user does, without saving it.
void typeName(TForm_fz* dialog, const QString& name)
{
    // Goes to whichever row is current, so call selectRow first. The view is left in the Edit
    // state with the name still pending.
    UserInput::typeText(dialog->DBGrid_fz, name);
}

} // namespace

// The groups dialog: numbers of new groups, delete, reorder, rename, saving and closing.
class tst_groupsdialog : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls this after every test function and after every data row, failed ones included,
    // so each launch starts without forms from the one before.
    void cleanup()
    {
        // The dialog goes first because it works on tables that belong to the main window.
        // Deleting a null pointer does nothing, so tests that already closed their dialog need no
        // special case.
        delete Form_fz;
        delete Form_qrn;
    }

    // Fixes the look of the dialog: title, sizes, fonts and the place of each button. A layout
    // change has to be repeated in these numbers.
    void opensModallyAtItsPlaces()
    {
        TestDataFile file;
        RecordingPresenter boxes;
        QCOMPARE(Startup::launch(file.programPath()), 0);
        inGroupsDialog([](TForm_fz* dialog) {
            QVERIFY(dialog->isModal());
            QCOMPARE(dialog, Form_fz);
            QCOMPARE(dialog->windowTitle(), QString("分组"));
            QCOMPARE(dialog->size(), QSize(205, 323));
            QCOMPARE(dialog->DBGrid_fz->geometry(), QRect(1, 1, 113, 321));
            QCOMPARE(dialog->DBGrid_fz->columnWidth(0), 78);
            QCOMPARE(dialog->DBGrid_fz->model()->headerData(0, Qt::Horizontal).toString(), QString("分组"));
            QCOMPARE(dialog->DBGrid_fz->font().pixelSize(), 12);
            QCOMPARE(dialog->DBGrid_fz->horizontalHeader()->font().pixelSize(), 11);
            // One row per button, checked in a single loop; the rectangles are x, y, width and
            // height inside the dialog.
            const QList<std::tuple<QPushButton*, QString, QRect>> buttons = {
                {dialog->Button_zj, "增加", {122, 8, 75, 25}},
                {dialog->Button_shch, "删除", {122, 36, 75, 25}},
                {dialog->Button_sy, "上移", {122, 63, 75, 25}},
                {dialog->Button_xy, "下移", {122, 91, 75, 25}},
                {dialog->Button_bc, "保存", {121, 119, 75, 25}},
                {dialog->Button_fh, "返回", {121, 147, 75, 25}}};
            for (const auto& [button, text, place] : buttons) {
                QCOMPARE(button->text(), text);
                QCOMPARE(button->geometry(), place);
                QCOMPARE(button->font().pixelSize(), 12);
            }
            // The dialog edits the main window's own view, so the groups are read from there
            // rather than from the grid.
            QCOMPARE(namesIn(Form_qrn->ADOTable_fz), (QStringList{"全部", "工作", "生活"}));
        });
        QVERIFY(boxes.log.isEmpty());
    }

    // Each case lists the groups at the start and the numbers that successive clicks on "增加" must
    // give. With 0, 1 and 3 taken the first free number is 2, and after that 4. With 1, 2, 300 and
    // -1 it is 0 and then 3, since the last two lie outside the range.
    void addTakesSmallestFreeNumber_data()
    {
        QTest::addColumn<QString>("groups");
        QTest::addColumn<QList<int>>("numbers");
        QTest::newRow("gap") << "(0, '全部'), (1, '工作'), (3, '生活')" << QList<int>{2, 4};
        QTest::newRow("zero free, numbers outside 0..255 ignored")
            << "(1, '全部'), (2, '工作'), (300, 'x'), (-1, 'y')" << QList<int>{0, 3};
        QTest::newRow("no groups") << "" << QList<int>{0, 1};
    }
    void addTakesSmallestFreeNumber()
    {
        QFETCH(QString, groups);
        QFETCH(QList<int>, numbers);
        TestDataFile file;
        // A case without groups only empties the table, as setGroups cannot insert an empty list.
        if (groups.isEmpty())
            file.exec("DELETE FROM \"分组\"");
        else
            setGroups(file, groups);
        const QList<QVariantList> before = groupsInFile(file);
        RecordingPresenter boxes;
        QCOMPARE(Startup::launch(file.programPath()), 0);
        TForm_fz* dialog = openDialog();
        TableView* view = Form_qrn->ADOTable_fz;
        // Grows by one row per click, so the final comparison also shows that new groups go to the
        // end and leave the existing rows as they were.
        QList<QVariantList> expected = before;
        for (int number : numbers) {
            dialog->Button_zj->click();
            // The dialog keeps the number it gave last, and the view's cursor must stand on the
            // new row for the two field checks that follow.
            QCOMPARE(dialog->newNumber, number);
            QCOMPARE(view->fieldByName("fz").asInteger(), qint64(number));
            QCOMPARE(view->fieldByName("分组").asString(), QString("分组"));
            // Back in Browse means the new row is already posted; "增加" needs no separate save.
            QCOMPARE(view->state(), TableView::State::Browse);
            expected << QVariantList{number, "分组"};
        }
        QCOMPARE(groupsInFile(file), expected);
        closeDialog(dialog);
        QVERIFY(boxes.log.isEmpty());
    }

    // Takes all of 0 to 255, one row each, so the search for a free number finds nothing. The
    // click must then report this and leave the view and the file at 256 rows.
    void addWithAllNumbersTakenRefuses()
    {
        TestDataFile file;
        QStringList rows;
        for (int n = 0; n < 256; ++n)
            rows << QString("(%1, '%2')").arg(n).arg(n == 0 ? QString("全部") : QString::number(n));
        setGroups(file, rows.join(", "));
        RecordingPresenter boxes;
        QCOMPARE(Startup::launch(file.programPath()), 0);
        TForm_fz* dialog = openDialog();
        // An arbitrary marker: if it is still 17 after the click, the refusal did not touch the
        // last number given.
        dialog->newNumber = 17;
        dialog->Button_zj->click();
        QCOMPARE(boxes.log, QStringList{"information: " + TForm_fz::allNumbersTaken});
        QCOMPARE(dialog->newNumber, 17);
        QCOMPARE(Form_qrn->ADOTable_fz->recordCount(), 256);
        QCOMPARE(Form_qrn->ADOTable_fz->state(), TableView::State::Browse);
        QCOMPARE(file.scalar("SELECT count(*) FROM \"分组\"").toInt(), 256);
        closeDialog(dialog);
    }

    // The button deletes without asking, so "confirmed" has no effect in its two rows. The
    // keyboard route asks first, and the group named 全部 stays even when the answer is yes.
    void deleteSparesAll_data()
    {
        QTest::addColumn<bool>("byKeyboard"); // Ctrl+Delete in the grid rather than "删除"
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("删除 on 全部") << false << false << 0 << false;
        QTest::newRow("删除 on a group") << false << false << 1 << true;
        QTest::newRow("Ctrl+Delete on 全部") << true << true << 0 << false;
        QTest::newRow("Ctrl+Delete on a group") << true << true << 2 << true;
        QTest::newRow("Ctrl+Delete cancelled") << true << false << 2 << false;
    }
    void deleteSparesAll()
    {
        QFETCH(bool, byKeyboard);
        QFETCH(bool, confirmed);
        QFETCH(int, row);
        QFETCH(bool, deleted);
        TestDataFile file;
        file.setMemos({{"2024-05-01", "a", "x", 1}, {"2024-05-02", "b", "y", 2}});
        RecordingPresenter boxes;
        // The answer given to the confirmation question, set before the launch so that it is ready
        // when the key is pressed.
        boxes.answers = {confirmed};
        QCOMPARE(Startup::launch(file.programPath()), 0);
        TForm_fz* dialog = openDialog();
        selectRow(dialog, row);
        const QList<QVariantList> before = groupsInFile(file);
        if (byKeyboard)
            QTest::keyClick(dialog->DBGrid_fz, Qt::Key_Delete, Qt::ControlModifier);
        else
            dialog->Button_shch->click();
        QList<QVariantList> expected = before;
        // Grid rows and file rows are in the same order, so the row selected in the grid is also
        // the index to remove.
        if (deleted)
            expected.removeAt(row);
        QCOMPARE(groupsInFile(file), expected);
        // The question comes up for 全部 as well: the key asks first and the row is spared
        // afterwards, without a further message.
        QCOMPARE(boxes.log, byKeyboard ? QStringList{"confirm: 删除这条记录吗？"} : QStringList{});
        // The memos of a deleted group keep its number.
        QCOMPARE(memosInFile(file), (QList<QVariantList>{{"a", 1}, {"b", 2}}));
        closeDialog(dialog);
    }

    // Deleting a group leaves its memos with a number that no group has. Here 3 is deleted, 0, 1
    // and 2 remain, so the next new group gets 3 again and the memos m3a and m3b turn up under it.
    void freedNumberIsReusedAndItsMemosReappear()
    {
        TestDataFile file;
        setGroups(file, "(0, '全部'), (1, '工作'), (2, '生活'), (3, '旧')");
        file.setMemos(
            {{"2024-05-01", "m1", "", 1}, {"2024-05-02", "m3a", "", 3}, {"2024-05-03", "m3b", "", 3}});
        RecordingPresenter boxes;
        QCOMPARE(Startup::launch(file.programPath()), 0);
        inGroupsDialog([&](TForm_fz* dialog) {
            selectRow(dialog, 3);
            dialog->Button_shch->click();
            QCOMPARE(groupsInFile(file), (QList<QVariantList>{{0, "全部"}, {1, "工作"}, {2, "生活"}}));
            dialog->Button_zj->click();
        });
        QCOMPARE(groupsInFile(file),
                 (QList<QVariantList>{{0, "全部"}, {1, "工作"}, {2, "生活"}, {3, "分组"}}));
        // Picked by the default name that "增加" gave the new group, which sets the filter of the
        // memo view to number 3.
        QVERIFY(UserInput::pickItem(Form_qrn->DBLookupComboBox_fz, "分组"));
        QCOMPARE(namesIn(Form_qrn->ADOTable_qrn), (QStringList{"m3a", "m3b"}));
        QVERIFY(boxes.log.isEmpty());
    }

    // "groups" is the expected content of the file after one click and "current" the row where the
    // moved group ends up. A move past either end must leave both as they were.
    void moveSwapsWithNeighbour_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("up");
        QTest::addColumn<QString>("typed"); // a name typed over the row's name first, not saved
        QTest::addColumn<QList<QVariantList>>("groups");
        QTest::addColumn<int>("current");
        const QList<QVariantList> fresh{{0, "全部"}, {1, "工作"}, {2, "生活"}};
        QTest::newRow("上移 on the first row") << 0 << true << "" << fresh << 0;
        QTest::newRow("下移 on the last row") << 2 << false << "" << fresh << 2;
        // Row 1 goes up: number and name change places with row 0, so 1 now comes before 0 and the
        // cursor is on row 0.
        QTest::newRow("上移") << 1 << true << "" << QList<QVariantList>{{1, "工作"}, {0, "全部"}, {2, "生活"}}
                              << 0;
        QTest::newRow("下移 of 全部")
            << 0 << false << "" << QList<QVariantList>{{1, "工作"}, {0, "全部"}, {2, "生活"}} << 1;
        QTest::newRow("下移 in the middle")
            << 1 << false << "" << QList<QVariantList>{{0, "全部"}, {2, "生活"}, {1, "工作"}} << 2;
        // The typed name must not be lost or left behind: it is posted and travels with number 2
        // from row 2 to row 1.
        QTest::newRow("上移 after typing a name")
            << 2 << true << "家庭" << QList<QVariantList>{{0, "全部"}, {2, "家庭"}, {1, "工作"}} << 1;
    }
    void moveSwapsWithNeighbour()
    {
        QFETCH(int, row);
        QFETCH(bool, up);
        QFETCH(QString, typed);
        QFETCH(QList<QVariantList>, groups);
        QFETCH(int, current);
        TestDataFile file;
        file.setMemos({{"2024-05-01", "a", "", 1}, {"2024-05-02", "b", "", 2}});
        RecordingPresenter boxes;
        QCOMPARE(Startup::launch(file.programPath()), 0);
        TForm_fz* dialog = openDialog();
        TableView* view = Form_qrn->ADOTable_fz;
        selectRow(dialog, row);
        if (!typed.isEmpty())
            typeName(dialog, typed);
        // Read before the click, because afterwards the row at this position holds the neighbour's
        // values.
        const qint64 moved = view->fieldByName("fz").asInteger();
        (up ? dialog->Button_sy : dialog->Button_xy)->click();

        QCOMPARE(groupsInFile(file), groups);
        QStringList names;
        for (const QVariantList& group : groups)
            names << group[1].toString();
        QCOMPARE(namesIn(view), names);
        // The cursor stays on the moved group.
        QCOMPARE(view->currentRow(), current);
        // Number, view row and grid row are checked separately, as the grid's current row could
        // lag behind the view's cursor.
        QCOMPARE(view->fieldByName("fz").asInteger(), moved);
        QCOMPARE(dialog->DBGrid_fz->currentIndex().row(), current);
        QCOMPARE(view->state(), TableView::State::Browse);
        QCOMPARE(memosInFile(file), (QList<QVariantList>{{"a", 1}, {"b", 2}}));
        closeDialog(dialog);
        QVERIFY(boxes.log.isEmpty());
    }

    // An exchange is two writes, and a failure of the second must also undo the first; otherwise
    // one number would be in the file twice and the other lost.
    void failedMoveChangesNothing()
    {
        TestDataFile file;
        // Fails the second write of an exchange, the moment two rows hold one number: moving "工作"
        // (row 2) up writes its values into row 1, then those of "全部" (number 0) into row 2, which
        // a constraint of the group table made anew (rows and rowids kept) refuses. No trigger
        // could: none fires on the program's connections.
        const auto groupTable = [&file](const QString& constraint) {
            // SQLite cannot add a CHECK to an existing table, so the table is built again under
            // another name, filled and renamed. Copying the rowids matters, since both the order
            // of the groups and the constraint go by them.
            file.exec("CREATE TABLE \"新表\" (fz INTEGER, \"分组\" TEXT" + constraint +
                      ");"
                      "INSERT INTO \"新表\" (rowid, fz, \"分组\") SELECT rowid, fz, \"分组\" FROM \"分组\";"
                      "DROP TABLE \"分组\"; ALTER TABLE \"新表\" RENAME TO \"分组\";");
        };
        // True for the rows as they stand, where rowid 2 holds number 1, so the copy succeeds.
        // Only number 0 in rowid 2 is refused, and that is just what the second write attempts.
        groupTable(", CONSTRAINT half_swap CHECK (rowid <> 2 OR fz <> 0)");
        RecordingPresenter boxes;
        QCOMPARE(Startup::launch(file.programPath()), 0);
        TForm_fz* dialog = openDialog();
        TableView* view = Form_qrn->ADOTable_fz;
        selectRow(dialog, 1);
        dialog->Button_sy->click();
        // A constraint's refusal is the engine's constraint error: what to do comes first.
        QCOMPARE(boxes.log.size(), 1);
        QVERIFY2(boxes.log[0].startsWith("error: " + adviceFor(SQLITE_CONSTRAINT) + "\n") &&
                     boxes.log[0].contains("CHECK constraint failed: half_swap"),
                 qPrintable(boxes.log[0]));
        QCOMPARE(groupsInFile(file), (QList<QVariantList>{{0, "全部"}, {1, "工作"}, {2, "生活"}}));
        QCOMPARE(namesIn(view), (QStringList{"全部", "工作", "生活"}));
        // The cursor is still on "工作" in row 1, so the same click can be repeated below without
        // selecting again.
        QCOMPARE(view->fieldByName("fz").asInteger(), 1);
        QCOMPARE(view->currentRow(), 1);

        // What the view holds is what the file holds: once writing works, the move is exact.
        groupTable(QString());
        // If the view had kept a half-done exchange, this click would start from wrong values and
        // the file would not match.
        dialog->Button_sy->click();
        QCOMPARE(groupsInFile(file), (QList<QVariantList>{{1, "工作"}, {0, "全部"}, {2, "生活"}}));
        QCOMPARE(boxes.log.size(), 1);
        closeDialog(dialog);
    }

    // The save button follows two things: a pending change in the view and the focus being in a
    // control that edits it. Taking away either one disables it.
    void saveEnabledOnlyWithPendingChange()
    {
        TestDataFile file;
        RecordingPresenter boxes;
        QCOMPARE(Startup::launch(file.programPath()), 0);
        TForm_fz* dialog = openDialog();
        // Focus changes count only in an active window, and activation may arrive late, so the
        // test waits for it before relying on focus.
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        dialog->DBGrid_fz->setFocus();
        selectRow(dialog, 1);
        QVERIFY(!dialog->Button_bc->isEnabled());

        typeName(dialog, "项目");
        QCOMPARE(Form_qrn->ADOTable_fz->state(), TableView::State::Edit);
        QVERIFY(dialog->Button_bc->isEnabled());
        // The focus on a control that edits no view leaves nothing to post.
        dialog->Button_zj->setFocus();
        QVERIFY(!dialog->Button_bc->isEnabled());
        dialog->DBGrid_fz->setFocus();
        QVERIFY(dialog->Button_bc->isEnabled());

        // A real mouse click rather than click(), because only a press can move the focus. The
        // grid must still have it afterwards, as the button would otherwise disable itself before
        // saving.
        QTest::mouseClick(dialog->Button_bc, Qt::LeftButton);
        QCOMPARE(groupsInFile(file), (QList<QVariantList>{{0, "全部"}, {1, "项目"}, {2, "生活"}}));
        QVERIFY(!dialog->Button_bc->isEnabled());
        QVERIFY(dialog->DBGrid_fz->hasFocusWithin());
        closeDialog(dialog);
        QVERIFY(boxes.log.isEmpty());
    }

    // New groups need a number from "增加", so the grid must not open an empty row when Down is
    // pressed on the last row or Insert anywhere.
    void gridStartsNoRowByKeyboard()
    {
        TestDataFile file;
        RecordingPresenter boxes;
        QCOMPARE(Startup::launch(file.programPath()), 0);
        TForm_fz* dialog = openDialog();
        selectRow(dialog, 2);
        QTest::keyClick(dialog->DBGrid_fz, Qt::Key_Down);
        QTest::keyClick(dialog->DBGrid_fz, Qt::Key_Insert);
        QCOMPARE(Form_qrn->ADOTable_fz->state(), TableView::State::Browse);
        QCOMPARE(Form_qrn->ADOTable_fz->recordCount(), 3);
        closeDialog(dialog);
        QCOMPARE(groupsInFile(file).size(), 3);
        QVERIFY(boxes.log.isEmpty());
    }

    // Each way of leaving the dialog has to post a name that is still being typed, not drop it,
    // Esc included.
    void nameBeingTypedIsPostedOnClose_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("返回") << "button";
        QTest::newRow("close box") << "close";
        QTest::newRow("Esc") << "escape";
    }
    void nameBeingTypedIsPostedOnClose()
    {
        QFETCH(QString, how);
        TestDataFile file;
        RecordingPresenter boxes;
        QCOMPARE(Startup::launch(file.programPath()), 0);
        inGroupsDialog([&](TForm_fz* dialog) {
            selectRow(dialog, 2);
            typeName(dialog, "家庭");
            if (how == "button")
                dialog->Button_fh->click();
            else if (how == "close")
                dialog->close();
            else
                QTest::keyClick(dialog, Qt::Key_Escape);
            // Already hidden here, so inGroupsDialog does not press "返回" again and the result
            // comes from the way under test alone.
            QVERIFY(!dialog->isVisible());
        });
        QCOMPARE(groupsInFile(file), (QList<QVariantList>{{0, "全部"}, {1, "工作"}, {2, "家庭"}}));
        QCOMPARE(itemsOf(Form_qrn->DBLookupComboBox_fz), (QStringList{"全部", "工作", "家庭"}));
        // The list of groups to move a memo to leaves out 全部, which is no real target.
        QCOMPARE(itemsOf(Form_qrn->DBLookupComboBox_zhdfz), (QStringList{"工作", "家庭"}));
        QVERIFY(boxes.log.isEmpty());
    }

    // Changes order and number of groups together. 生活 goes from row 2 to row 0 in two moves, then
    // a group with number 3 is added at the end, while the main window keeps showing 工作.
    void closingReopensBothGroupViews()
    {
        TestDataFile file;
        file.setMemos({{"2024-05-01", "a", "", 1}, {"2024-05-02", "b", "", 2}});
        RecordingPresenter boxes;
        QCOMPARE(Startup::launch(file.programPath()), 0);
        inGroupsDialog([](TForm_fz* dialog) {
            selectRow(dialog, 2);
            dialog->Button_sy->click();
            dialog->Button_sy->click();
            dialog->Button_zj->click();
        });
        QCOMPARE(itemsOf(Form_qrn->DBLookupComboBox_fz), (QStringList{"生活", "全部", "工作", "分组"}));
        QCOMPARE(itemsOf(Form_qrn->DBLookupComboBox_zhdfz), (QStringList{"生活", "工作", "分组"}));
        // The selector, the group view and the filter still name the shown group.
        QCOMPARE(Form_qrn->DBLookupComboBox_fz->currentText(), QString("工作"));
        QCOMPARE(Form_qrn->ADOTable_fz->fieldByName("分组").asString(), QString("工作"));
        // The filter goes by number, so 工作 is still 1 although its row changed from 1 to 2.
        QCOMPARE(Form_qrn->ADOTable_qrn->filterText(), QString("分组='1'"));
        QCOMPARE(Form_qrn->DBLookupComboBox_zhdfz->currentText(), QString("工作"));
        Form_qrn->Button_zj->click();
        // Two memos were there at the start, so the added one has rowid 3; it must land in the
        // shown group.
        QCOMPARE(file.scalar("SELECT \"分组\" FROM \"Quorrin\" WHERE rowid = 3").toInt(), 1);
        QVERIFY(boxes.log.isEmpty());
    }

    // Covers what the main window shows once its group is gone: 全部 if there is one, wherever it
    // stands in the list, otherwise the first group.
    void deletingShownGroupFallsBack_data()
    {
        QTest::addColumn<QString>("groups");
        QTest::addColumn<int>("row"); // the shown group's row, deleted in the dialog
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<int>("addedTo"); // group of the memo "增加" adds; -1 for none
        // 全部 is in row 1 here and 甲 in row 0, so falling back to the first row would be noticed.
        // Without a filter there is no group to add to, hence -1.
        QTest::newRow("to 全部") << "(5, '甲'), (0, '全部'), (1, '工作')" << 2 << "全部"
                                 << "" << -1;
        QTest::newRow("to the first group") << "(5, '甲'), (1, '工作')" << 1 << "甲"
                                            << "分组='5'" << 5;
    }
    void deletingShownGroupFallsBack()
    {
        QFETCH(QString, groups);
        QFETCH(int, row);
        QFETCH(QString, shown);
        QFETCH(QString, filter);
        QFETCH(int, addedTo);
        TestDataFile file;
        setGroups(file, groups);
        file.setMemos({{"2024-05-01", "a", "", 1}, {"2024-05-02", "b", "", 5}});
        RecordingPresenter boxes;
        QCOMPARE(Startup::launch(file.programPath()), 0);
        // Checks the starting point: the program opens with group 1, the one that each case
        // deletes.
        QCOMPARE(Form_qrn->DBLookupComboBox_fz->currentText(), QString("工作"));
        inGroupsDialog([&](TForm_fz* dialog) {
            selectRow(dialog, row);
            dialog->Button_shch->click();
        });
        QCOMPARE(Form_qrn->DBLookupComboBox_fz->currentText(), shown);
        QCOMPARE(Form_qrn->ADOTable_fz->fieldByName("分组").asString(), shown);
        QCOMPARE(Form_qrn->ADOTable_qrn->filterText(), filter);
        QCOMPARE(Form_qrn->canAdd, addedTo >= 0);
        Form_qrn->Button_zj->click();
        // The file starts with two memos, so rows above rowid 2 are those that "增加" made; the list
        // is empty when adding is not possible.
        const QList<QVariantList> added = file.rows("SELECT \"分组\" FROM \"Quorrin\" WHERE rowid > 2");
        QCOMPARE(added, addedTo < 0 ? QList<QVariantList>{} : QList<QVariantList>{{addedTo}});
        // The deleted group's memo is still there, listed under 全部.
        QCOMPARE(memosInFile(file).mid(0, 2), (QList<QVariantList>{{"a", 1}, {"b", 5}}));
        QVERIFY(boxes.log.isEmpty());
    }

    // The special treatment hangs on the name 全部, not on number 0. Once renamed, group 0 is
    // filtered, offered as a target and deletable like the others.
    void renamedAllLosesItsSpecialHandling()
    {
        TestDataFile file;
        // Makes the program start with group 0 shown, so the rename hits the group on display.
        file.exec("UPDATE \"初始化\" SET \"分组\" = 0");
        file.setMemos({{"2024-05-01", "a", "", 1}, {"2024-05-02", "b", "", 2}});
        RecordingPresenter boxes;
        QCOMPARE(Startup::launch(file.programPath()), 0);
        QCOMPARE(Form_qrn->ADOTable_qrn->filterText(), QString());
        QVERIFY(!Form_qrn->canAdd);
        inGroupsDialog([](TForm_fz* dialog) {
            selectRow(dialog, 0);
            // Not saved here; leaving the dialog posts the name.
            typeName(dialog, "所有");
        });
        QCOMPARE(groupsInFile(file), (QList<QVariantList>{{0, "所有"}, {1, "工作"}, {2, "生活"}}));
        // Shown as a group like any other: filtered by its number, a target to move to, and
        // "增加" adds to it.
        QCOMPARE(Form_qrn->DBLookupComboBox_fz->currentText(), QString("所有"));
        QCOMPARE(Form_qrn->ADOTable_qrn->filterText(), QString("分组='0'"));
        QCOMPARE(itemsOf(Form_qrn->DBLookupComboBox_zhdfz), (QStringList{"所有", "工作", "生活"}));
        QVERIFY(Form_qrn->canAdd);
        Form_qrn->Button_zj->click();
        QCOMPARE(file.scalar("SELECT \"分组\" FROM \"Quorrin\" WHERE rowid = 3").toInt(), 0);

        // ...and the dialog deletes it; the selector then falls back to the first group.
        inGroupsDialog([](TForm_fz* dialog) {
            selectRow(dialog, 0);
            dialog->Button_shch->click();
        });
        QCOMPARE(groupsInFile(file), (QList<QVariantList>{{1, "工作"}, {2, "生活"}}));
        // No group is called 全部 any more, so the fallback is the first one left, number 1.
        QCOMPARE(Form_qrn->DBLookupComboBox_fz->currentText(), QString("工作"));
        QCOMPARE(Form_qrn->ADOTable_qrn->filterText(), QString("分组='1'"));
        QVERIFY(boxes.log.isEmpty());
    }
};

// The class is declared in a .cpp file, so moc's output for it has to be included here, after the
// class.
QTEST_MAIN(tst_groupsdialog)
#include "tst_groupsdialog.moc"
