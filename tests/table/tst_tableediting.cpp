// Moving through a table view over the memo and group tables of a real, keyed data file, editing,
// adding and deleting its rows, its fields, and the row store beneath it.

#include "RowStore.h"
#include "ViewMemos.h"

#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <limits>

using namespace fixture;

using ViewOp = std::function<void(TableView&)>;
// Drives a TableView through opening, moving, editing, posting, deleting and closing, and checks
// both what the view shows and which titles the file holds. A change begins with edit or insert,
// is held as a pending row, and ends with a post, a cancel, a close, a move or a delete. Data
// methods hand operations to their tests as ViewOp values, which need this metatype declaration to
// pass through QTest columns and QFETCH. The blank-row test works on a RowStore directly, with no
// file or view.
Q_DECLARE_METATYPE(ViewOp)

class TableViewEditingTest : public QObject {
    Q_OBJECT

private slots:
    void blankRowsAreEmpty_data();
    void blankRowsAreEmpty();
    void openShowsStoredRowsWithFirstCurrent();
    void emptyViewHasNoCurrentRow();
    void navigationStopsAtEnds();
    void movesPostPendingChange_data();
    void movesPostPendingChange();
    void closedViewRefuses_data();
    void closedViewRefuses();
    void closeDropsPendingRow();

    void insertPostsToFile();
    void editWhilePendingKeepsChanges();
    void editOnEmptyViewStartsNewRow();
    void browseStateRefusesPostAndWrites_data();
    void browseStateRefusesPostAndWrites();
    void deleteRecord_data();
    void deleteRecord();
    void deleteDropsPendingNewRow();
    void deleteOnEmptyViewFails();

    void typedFieldsRoundTrip();
    void fieldsWithoutValueReadEmpty();
    void missingFieldFails();
    void postToVanishedRowFailsAndKeepsValues();
};

void TableViewEditingTest::blankRowsAreEmpty_data()
{
    QTest::addColumn<int>("before"); // rows appended one at a time first
    QTest::addColumn<int>("blank");
    QTest::newRow("few rows") << 3 << 5;
    // Enough for arrays of pages of their own, whose room the store never writes before a row.
    QTest::newRow("many rows") << 1000 << 300000;
}

// Fills a two-column store row by row, removes the odd rows, then adds the blank rows in one call
// and probes the first, middle and last of them. With 3 rows before and 5 blank, those are rows 3,
// 5 and 7. The later checks read rows 1 and 2, so "before" must be at least 3.
void TableViewEditingTest::blankRowsAreEmpty()
{
    QFETCH(int, before);
    QFETCH(int, blank);
    RowStore rows;
    rows.reset(2);
    for (int i = 0; i < before; ++i) {
        const int row = rows.append(100 + i);
        // The integer equals the row's index and the rowid is that index plus 100, so a value that
        // ended up in the wrong row or column would show.
        rows.set(row, 0, Cell::fromInteger(i));
        rows.set(row, 1, FieldValue::fromString(QStringLiteral("标题")));
        if (i % 2 == 1)
            rows.remove(row);
    }
    rows.appendBlank(blank);
    QCOMPARE(rows.rowCount(), before + blank);
    for (const int row : {before, before + blank / 2, before + blank - 1}) {
        QCOMPARE(rows.rowid(row), 0);
        QVERIFY(!rows.isDeleted(row));
        QVERIFY(rows.cell(row, 0).isNull());
        QVERIFY(rows.cell(row, 1).isNull());
    }
    // The rows from before kept what they held, moved or not.
    QCOMPARE(rows.rowid(before - 1), 100 + before - 1);
    // Row 2 is the first even row that holds a nonzero integer, so a cell wrongly cleared to zero
    // is told apart from one that was kept. Its text is compared as UTF-8 bytes.
    QCOMPARE(rows.cell(2, 0).integer(), 2);
    QCOMPARE(rows.cell(2, 1).text(), QByteArrayView("标题"));
    // Removal marks the row but leaves its index in use, so later rows don't shift. Its cells read
    // as null, while its rowid stays readable: with 1000 rows before, row 999 is a removed one and
    // still gives 1099 above.
    QVERIFY(rows.isDeleted(1));
    QVERIFY(rows.cell(1, 1).isNull());
    // Half of the earlier rows, rounded down, were removed: 3 - 1 + 5 = 7 live rows in the small
    // case and 1000 - 500 + 300000 = 300500 in the large one. rowCount, by contrast, still counts
    // the removed rows.
    QCOMPARE(rows.liveRowCount(), before - before / 2 + blank);
    // A row appended after the blank ones is empty too, its cells then set.
    const int last = rows.append(7);
    QVERIFY(rows.cell(last, 1).isNull());
    // A blank row can be filled in later, rowid first and then cells, without being appended
    // again.
    rows.setRowid(before, 42);
    rows.put(before, 0, Cell::fromInteger(9));
    QCOMPARE(rows.rowid(before), 42);
    QCOMPARE(rows.cell(before, 0).integer(), 9);
}

void TableViewEditingTest::openShowsStoredRowsWithFirstCurrent()
{
    MemoFile file(kMemos);
    TableView& view = file.view();
    QCOMPARE(view.state(), TableView::State::Browse);
    QCOMPARE(view.recordCount(), 6);
    QCOMPARE(view.recNo(), 1);
    QCOMPARE(title(view), QStringLiteral("Apple"));
    QVERIFY(!view.eof());

    // The usual reading loop visits every row once, in stored order.
    QStringList visited;
    // The loop ends because next on the last row sets eof. The limit of 10, above the six stored
    // rows, ends it as a failed comparison instead of a hang should eof stay false.
    for (view.first(); !view.eof() && visited.size() < 10; view.next())
        visited << title(view);
    QCOMPARE(visited, kStored);
}

// With no rows, both end flags are set at once and the record number is -1. Moving changes
// nothing, and reading a field gives an empty text instead of an error.
void TableViewEditingTest::emptyViewHasNoCurrentRow()
{
    MemoFile file({});
    TableView& view = file.view();
    QCOMPARE(view.recordCount(), 0);
    QCOMPARE(view.recNo(), -1);
    QVERIFY(view.eof());
    QVERIFY(view.bof());
    view.next();
    QCOMPARE(view.recNo(), -1);
    QCOMPARE(title(view), QString());
}

// Record numbers start at 1. Landing on an end row does not set bof or eof: only a move that tries
// to pass the end does, and a later move that stays inside clears the flags again.
void TableViewEditingTest::navigationStopsAtEnds()
{
    MemoFile file(kMemos);
    TableView& view = file.view();

    view.prior();
    QCOMPARE(view.recNo(), 1);
    QVERIFY(view.bof());

    view.moveTo(6);
    QCOMPARE(view.recNo(), 6);
    QVERIFY(!view.eof());
    view.next();
    QCOMPARE(view.recNo(), 6);
    QVERIFY(view.eof());
    QCOMPARE(title(view), QStringLiteral("banana"));

    // From record 6 this lands on 3, inside the rows, so both flags are clear. The next step, 3 -
    // 10, is cut to record 1 and sets bof.
    view.moveBy(-3);
    QCOMPARE(view.recNo(), 3);
    QVERIFY(!view.eof());
    QVERIFY(!view.bof());
    view.moveBy(-10);
    QCOMPARE(view.recNo(), 1);
    QVERIFY(view.bof());
    view.moveBy(10);
    QCOMPARE(view.recNo(), 6);
    QVERIFY(view.eof());
    view.moveTo(0);
    QCOMPARE(view.recNo(), 1);
    view.moveTo(99);
    QCOMPARE(view.recNo(), 6);
    // The farthest moves stop at the ends too.
    view.moveTo(2);
    // From record 2 the target is beyond the range of int, so the sum must be limited before or
    // while it is formed. A wrapped sum would be negative and land on the first row.
    view.moveBy(std::numeric_limits<int>::max());
    QCOMPARE(view.recNo(), 6);
    QVERIFY(view.eof());
    view.moveBy(std::numeric_limits<int>::min());
    QCOMPARE(view.recNo(), 1);
    QVERIFY(view.bof());
    view.moveTo(4);
    // The smallest int leaves no room to subtract one, which matters if a record number counted
    // from 1 is turned into an index counted from 0.
    view.moveTo(std::numeric_limits<int>::min());
    QCOMPARE(view.recNo(), 1);
    view.first();
    QCOMPARE(view.recNo(), 1);
    QVERIFY(!view.eof());
    view.last();
    QCOMPARE(title(view), QStringLiteral("banana"));
}

// The expected numbers are counted from record 3, where the test starts: next gives 4, prior 2,
// and moveBy(2) gives 5.
void TableViewEditingTest::movesPostPendingChange_data()
{
    QTest::addColumn<ViewOp>("move");
    QTest::addColumn<int>("recNoAfter");
    QTest::newRow("first") << ViewOp([](TableView& v) { v.first(); }) << 1;
    QTest::newRow("last") << ViewOp([](TableView& v) { v.last(); }) << 6;
    QTest::newRow("next") << ViewOp([](TableView& v) { v.next(); }) << 4;
    QTest::newRow("prior") << ViewOp([](TableView& v) { v.prior(); }) << 2;
    QTest::newRow("moveBy") << ViewOp([](TableView& v) { v.moveBy(2); }) << 5;
    QTest::newRow("moveTo") << ViewOp([](TableView& v) { v.moveTo(1); }) << 1;
}

// Leaving a row with a pending edit writes it first, so no move loses typed text. The move then
// counts from the edited row as if no edit had been open.
void TableViewEditingTest::movesPostPendingChange()
{
    QFETCH(ViewOp, move);
    QFETCH(int, recNoAfter);
    MemoFile file(kMemos);
    TableView& view = file.view();
    view.moveTo(3);
    view.edit();
    view.fieldByName(kTitle).setAsString(QStringLiteral("Moved"));
    move(view);
    QCOMPARE(view.state(), TableView::State::Browse);
    QCOMPARE(view.recNo(), recNoAfter);
    QStringList expected = kStored;
    // List index 2 is record 3, the edited row.
    expected[2] = QStringLiteral("Moved");
    QCOMPARE(memoTitlesInFile(file.path), expected);
}

void TableViewEditingTest::closedViewRefuses_data()
{
    QTest::addColumn<ViewOp>("op");
    QTest::newRow("first") << ViewOp([](TableView& v) { v.first(); });
    QTest::newRow("last") << ViewOp([](TableView& v) { v.last(); });
    QTest::newRow("next") << ViewOp([](TableView& v) { v.next(); });
    QTest::newRow("prior") << ViewOp([](TableView& v) { v.prior(); });
    QTest::newRow("moveBy") << ViewOp([](TableView& v) { v.moveBy(1); });
    QTest::newRow("moveTo") << ViewOp([](TableView& v) { v.moveTo(2); });
    QTest::newRow("insert") << ViewOp([](TableView& v) { v.insert(); });
    QTest::newRow("edit") << ViewOp([](TableView& v) { v.edit(); });
    QTest::newRow("post") << ViewOp([](TableView& v) { v.post(); });
    QTest::newRow("cancel") << ViewOp([](TableView& v) { v.cancel(); });
    QTest::newRow("delete") << ViewOp([](TableView& v) { v.deleteRecord(); });
    QTest::newRow("read field") << ViewOp([](TableView& v) { v.fieldByName(kTitle).asString(); });
    QTest::newRow("write field") << ViewOp(
        [](TableView& v) { v.fieldByName(kTitle).setAsString(QStringLiteral("x")); });
}

// Each operation must fail with the closed message, including cancel and a mere read of a field,
// and the file must stay as it was.
void TableViewEditingTest::closedViewRefuses()
{
    QFETCH(ViewOp, op);
    MemoFile file(kMemos);
    TableView& view = file.view();
    // Closing with an edit open makes the case stricter: post and cancel must report the closed
    // view and not act on a row left over from before.
    view.edit();
    view.close();
    QCOMPARE(errorOf([&] { op(view); }),
             QStringLiteral("Memos: Cannot perform this operation on a closed dataset"));
    QCOMPARE(memoTitlesInFile(file.path), kStored);
}

// Closing discards a pending row, while a move posts it. After reopening, neither the view nor the
// file may hold the dropped title.
void TableViewEditingTest::closeDropsPendingRow()
{
    MemoFile file(kMemos);
    TableView& view = file.view();
    view.insert();
    view.fieldByName(kTitle).setAsString(QStringLiteral("Dropped"));
    view.close();
    QVERIFY(!view.isOpen());
    view.open();
    QCOMPARE(view.state(), TableView::State::Browse);
    QCOMPARE(shownTitles(view), kStored);
    QCOMPARE(memoTitlesInFile(file.path), kStored);
}

void TableViewEditingTest::insertPostsToFile()
{
    MemoFile file(kMemos);
    TableView& view = file.view();
    QSignalSpy posted(&view, &TableView::afterPost);
    view.moveTo(3);
    view.insert();
    QCOMPARE(view.state(), TableView::State::Insert);
    // A pending new row has no record number yet, and its fields start empty instead of copying
    // record 3, which was current.
    QCOMPARE(view.recNo(), -1);
    QCOMPARE(title(view), QString());
    view.fieldByName(kTitle).setAsString(QStringLiteral("New"));
    QCOMPARE(posted.count(), 0);
    view.post();
    QCOMPARE(posted.count(), 1);
    QCOMPARE(view.state(), TableView::State::Browse);
    QCOMPARE(title(view), QStringLiteral("New"));
    // The posted row goes to the end, after the six stored rows, and becomes current there,
    // although the insert began at record 3.
    QCOMPARE(view.recNo(), 7);
    QCOMPARE(view.recordCount(), 7);
    QCOMPARE(memoTitlesInFile(file.path), kStored + list("New"));
}

// A second edit must not reload the row or change the state: a pending edit stays an edit and a
// pending insert stays an insert, each with its typed text.
void TableViewEditingTest::editWhilePendingKeepsChanges()
{
    MemoFile file(kMemos);
    TableView& view = file.view();
    view.edit();
    view.fieldByName(kTitle).setAsString(QStringLiteral("Kept"));
    view.edit();
    QCOMPARE(view.state(), TableView::State::Edit);
    QCOMPARE(title(view), QStringLiteral("Kept"));

    // The cancel ends the first edit, so the second half starts without a pending change.
    view.cancel();
    view.insert();
    view.fieldByName(kTitle).setAsString(QStringLiteral("Kept too"));
    view.edit();
    QCOMPARE(view.state(), TableView::State::Insert);
    QCOMPARE(title(view), QStringLiteral("Kept too"));
}

// Group 7 has no memos, so there is no row to edit and edit acts as insert. The row is given group
// 7 before the post, so it also belongs to the filtered view, where it becomes record 1 of 1.
void TableViewEditingTest::editOnEmptyViewStartsNewRow()
{
    MemoFile file(kMemos);
    TableView& view = file.view();
    view.setFilter(Filter::group(7));
    view.edit();
    QCOMPARE(view.state(), TableView::State::Insert);
    QCOMPARE(view.recNo(), -1);
    view.fieldByName(kTitle).setAsString(QStringLiteral("First of 7"));
    view.fieldByName(QStringLiteral("分组")).setAsInteger(7);
    view.post();
    QCOMPARE(view.recordCount(), 1);
    QCOMPARE(view.recNo(), 1);
    QCOMPARE(memoTitlesInFile(file.path), kStored + QStringList{QStringLiteral("First of 7")});
}

void TableViewEditingTest::browseStateRefusesPostAndWrites_data()
{
    QTest::addColumn<ViewOp>("op");
    QTest::newRow("post") << ViewOp([](TableView& v) { v.post(); });
    QTest::newRow("write text") << ViewOp(
        [](TableView& v) { v.fieldByName(kTitle).setAsString(QStringLiteral("x")); });
    QTest::newRow("write integer") << ViewOp(
        [](TableView& v) { v.fieldByName(QStringLiteral("分组")).setAsInteger(3); });
}

// Posting and writing a field both need a pending row. The second round shows that a post ends
// that permission, and that the refused write leaves the posted title in place.
void TableViewEditingTest::browseStateRefusesPostAndWrites()
{
    QFETCH(ViewOp, op);
    MemoFile file(kMemos);
    TableView& view = file.view();
    // Once after opening, and once after a post has ended an edit.
    QCOMPARE(errorOf([&] { op(view); }), QStringLiteral("Memos: Dataset not in edit or insert mode"));
    view.edit();
    view.fieldByName(kTitle).setAsString(QStringLiteral("Posted"));
    view.post();
    QCOMPARE(errorOf([&] { op(view); }), QStringLiteral("Memos: Dataset not in edit or insert mode"));
    QCOMPARE(title(view), QStringLiteral("Posted"));
}

// The row after the deleted one becomes current and takes over its number. The last row has no
// successor, so deleting record 6 makes record 5 current.
void TableViewEditingTest::deleteRecord_data()
{
    QTest::addColumn<int>("at");
    QTest::addColumn<QString>("currentAfter");
    QTest::addColumn<int>("recNoAfter");
    QTest::newRow("first row") << 1 << QStringLiteral("北京") << 1;
    QTest::newRow("middle row") << 3 << QStringLiteral("阿姨") << 3;
    QTest::newRow("last row") << 6 << QStringLiteral("apple") << 5;
}

void TableViewEditingTest::deleteRecord()
{
    QFETCH(int, at);
    QFETCH(QString, currentAfter);
    QFETCH(int, recNoAfter);
    MemoFile file(kMemos);
    TableView& view = file.view();
    view.moveTo(at);
    view.deleteRecord();
    QStringList remaining = kStored;
    remaining.removeAt(at - 1);
    QCOMPARE(view.recordCount(), 5);
    QCOMPARE(view.recNo(), recNoAfter);
    QCOMPARE(title(view), currentAfter);
    QCOMPARE(shownTitles(view), remaining);
    QCOMPARE(memoTitlesInFile(file.path), remaining);
}

// While a new row is pending, a delete only discards that row. The view returns to record 2, where
// the insert began, and no stored row is removed.
void TableViewEditingTest::deleteDropsPendingNewRow()
{
    MemoFile file(kMemos);
    TableView& view = file.view();
    view.moveTo(2);
    view.insert();
    view.fieldByName(kTitle).setAsString(QStringLiteral("Unwanted"));
    view.deleteRecord();
    QCOMPARE(view.state(), TableView::State::Browse);
    QCOMPARE(view.recNo(), 2);
    QCOMPARE(shownTitles(view), kStored);
    QCOMPARE(memoTitlesInFile(file.path), kStored);
}

void TableViewEditingTest::deleteOnEmptyViewFails()
{
    MemoFile file(kMemos);
    TableView& view = file.view();
    // The filter matches one memo, at list index 1, so the first delete empties the view while the
    // file keeps five rows. The second delete then has nothing to act on and must fail without
    // touching them.
    view.setFilter(Filter::fieldContains(kTitle, QStringLiteral("京")));
    view.deleteRecord();
    QCOMPARE(view.recNo(), -1);
    QCOMPARE(errorOf([&] { view.deleteRecord(); }),
             QStringLiteral("Memos: Cannot perform this operation on an empty dataset"));
    QStringList remaining = kStored;
    remaining.removeAt(1);
    QCOMPARE(memoTitlesInFile(file.path), remaining);
}

void TableViewEditingTest::typedFieldsRoundTrip()
{
    MemoFile file(kMemos);
    // Both kinds of quotes, a percent sign, an underscore and a backslash have meanings in SQL
    // text or patterns, so the title comes back whole only if it is stored purely as data.
    const QString text = QStringLiteral("会议 'x' 100%_\\ \"q\"");
    {
        TableView& view = file.view();
        view.moveTo(4);
        view.edit();
        view.fieldByName(QStringLiteral("日期")).setAsDate(QDate(2024, 2, 29));
        view.fieldByName(kTitle).setAsString(text);
        view.fieldByName(QStringLiteral("分组")).setAsInteger(42);
        view.fieldByName(QStringLiteral("筛选")).setAsBoolean(true);
        view.post();
        view.first();
        view.edit();
        // The first memo is stored as marked and the fourth is not, so the two writes turn the
        // flag in both directions and neither passes by leaving the old value.
        view.fieldByName(QStringLiteral("筛选")).setAsBoolean(false);
        view.post();
    }
    // Read back over a connection of its own.
    Connection other;
    other.open(file.path, key());
    auto view = memoView(other);
    view->open();
    view->moveTo(4);
    QCOMPARE(view->fieldByName(QStringLiteral("日期")).asDate(), QDate(2024, 2, 29));
    QCOMPARE(view->fieldByName(kTitle).asString(), text);
    QCOMPARE(view->fieldByName(QStringLiteral("分组")).asInteger(), 42);
    QCOMPARE(view->fieldByName(QStringLiteral("筛选")).asBoolean(), true);
    view->first();
    QCOMPARE(view->fieldByName(QStringLiteral("筛选")).asBoolean(), false);
    // The second edit set only the flag, so the date of the first row must still be the stored
    // one.
    QCOMPARE(view->fieldByName(QStringLiteral("日期")).asDate(), QDate(2024, 3, 5));
}

void TableViewEditingTest::fieldsWithoutValueReadEmpty()
{
    MemoFile file(kMemos);
    TableView& view = file.view();
    // The same five reads run on the pending row and again once it is posted. No field is set in
    // between, so a post must accept an untouched new row, and its missing values must read as a
    // null date, empty text, zero and false.
    for (int pass = 0; pass < 2; ++pass) {
        // First the pending new row, then the same row as stored.
        if (pass == 0)
            view.insert();
        else
            view.post();
        QCOMPARE(view.fieldByName(QStringLiteral("日期")).asDate(), QDate());
        QCOMPARE(view.fieldByName(kTitle).asString(), QString());
        QCOMPARE(view.fieldByName(QStringLiteral("内容")).asString(), QString());
        QCOMPARE(view.fieldByName(QStringLiteral("分组")).asInteger(), 0);
        QCOMPARE(view.fieldByName(QStringLiteral("筛选")).asBoolean(), false);
    }
    QCOMPARE(view.recordCount(), 7);
    QCOMPARE(memoTitlesInFile(file.path).size(), 7);
}

void TableViewEditingTest::missingFieldFails()
{
    MemoFile file(kMemos);
    QCOMPARE(errorOf([&] { file.view().fieldByName(QStringLiteral("无此字段")); }),
             QStringLiteral("Memos: Field '无此字段' not found"));
}

void TableViewEditingTest::postToVanishedRowFailsAndKeepsValues()
{
    MemoFile file(kMemos);
    TableView& view = file.view();
    view.moveTo(2);
    view.edit();
    view.fieldByName(kTitle).setAsString(QStringLiteral("Lost"));
    {
        Connection other;
        other.open(file.path, key());
        // The count of 1 proves that the other connection really removed record 2, the row under
        // edit, so the post has no row left to update.
        QCOMPARE(SqlCommand(other).exec(QStringLiteral("DELETE FROM \"Quorrin\" WHERE \"标题\" = '北京'")),
                 1);
    }
    QVERIFY(errorOf([&] { view.post(); }) != QStringLiteral("<no error>"));
    // A failed post leaves the edit open with its text, so the user's input survives and can still
    // be cancelled or copied.
    QCOMPARE(view.state(), TableView::State::Edit);
    QCOMPARE(title(view), QStringLiteral("Lost"));
    QVERIFY(!memoTitlesInFile(file.path).contains(QStringLiteral("Lost")));
}

QTEST_GUILESS_MAIN(TableViewEditingTest)
#include "tst_tableediting.moc"
