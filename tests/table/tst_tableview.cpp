// Behaviour of a table view over the memo and group tables of a real, keyed data file.

#include "DataFixture.h"
#include "RowStore.h"

#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <functional>
#include <limits>

using namespace fixture;

using ViewOp = std::function<void(TableView&)>;
// Registers the callable with Qt's meta-type system so that the data functions can store it in a
// table column and QFETCH can take it out again. The macro has to stand at global scope, outside
// the unnamed namespace.
Q_DECLARE_METATYPE(ViewOp)

namespace {

const QString kTitle = QStringLiteral("标题");

// Stored order: Apple, 北京, 中文, 阿姨, apple, banana. The first row's date carries a time part on
// the same day as the third row's; 北京 and banana share a day too.
const std::vector<Memo> kMemos = {
    {QStringLiteral("2024-03-05 09:30"), QStringLiteral("Apple"), QStringLiteral("Quarterly PLAN review"), 1,
     true},
    {QStringLiteral("2024-01-10"), QStringLiteral("北京"), QStringLiteral("会议 at 10% off"), 1, false},
    {QStringLiteral("2024-03-05"), QStringLiteral("中文"), QStringLiteral("it's a_b in C:\\temp"), 2, true},
    {QStringLiteral("2023-12-31"), QStringLiteral("阿姨"), QStringLiteral("Ярмарка banana bread"), 2, false},
    {QStringLiteral("2024-02-01"), QStringLiteral("apple"), QStringLiteral("plan b"), 1, false},
    {QStringLiteral("2024-01-10"), QStringLiteral("banana"), QStringLiteral("plan: two words"), 2, false},
};

// The titles of kMemos in the same order, so the two lists must change together. Tests index it by
// position: entry n belongs to the row that an unsorted, unfiltered view numbers n + 1.
const QStringList kStored = {QStringLiteral("Apple"), QStringLiteral("北京"),  QStringLiteral("中文"),
                             QStringLiteral("阿姨"),  QStringLiteral("apple"), QStringLiteral("banana")};

// Takes UTF-8 and splits at spaces, so a title that itself holds a space cannot be written this
// way and needs a QStringList built by hand.
QStringList list(const char* spaceSeparated)
{
    return QString::fromUtf8(spaceSeparated).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

} // namespace

// Qt Test runs the private slots one by one and feeds each test the rows of the slot with the same
// name plus _data. Each test builds its own data file or row store, so none depends on what
// another left behind.
class TableViewTest : public QObject {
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

    void filter_data();
    void filter();
    void groupNameFilter();
    void changingFilterSettlesPendingRow_data();
    void changingFilterSettlesPendingRow();
    void equalFilterKeepsPendingRow();

    void sort_data();
    void sort();
    void sortKeepsPendingChange_data();
    void sortKeepsPendingChange();
    void sortSurvivesReopen();
    void titleOrderFollowsChanges();
    void sortedSubsetsAndLongTexts();
    void sortsOfFewAndManyRows_data();
    void sortsOfFewAndManyRows();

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

void TableViewTest::openShowsStoredRowsWithFirstCurrent()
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
    // The size limit only ends the loop if eof() never turns true; with six rows it is not
    // reached. eof() stays false on the last row and turns true when next() finds nothing after
    // it, which is why that row is visited too.
    for (view.first(); !view.eof() && visited.size() < 10; view.next())
        visited << title(view);
    QCOMPARE(visited, kStored);
}

// With no rows there is no record number, eof() and bof() hold at once, and moving or reading a
// field gives no error: the position stays -1 and the title reads as empty.
void TableViewTest::emptyViewHasNoCurrentRow()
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

// Record numbers start at 1. The end flags tell that a move was stopped at an end, not merely that
// the current row is the first or last one, so each step checks the position and the flags
// separately.
void TableViewTest::navigationStopsAtEnds()
{
    MemoFile file(kMemos);
    TableView& view = file.view();

    view.prior();
    QCOMPARE(view.recNo(), 1);
    QVERIFY(view.bof());

    // Landing exactly on the last row leaves eof() false; only the next() after it, which cannot
    // move, sets it.
    view.moveTo(6);
    QCOMPARE(view.recNo(), 6);
    QVERIFY(!view.eof());
    view.next();
    QCOMPARE(view.recNo(), 6);
    QVERIFY(view.eof());
    QCOMPARE(title(view), QStringLiteral("banana"));

    // Moving back within the rows clears eof(): 6 - 3 gives row 3 with neither flag set. From
    // there -10 would lead to -7 and is held at 1, and +10 from row 1 would lead to 11 and is held
    // at 6.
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
    // Row 2 plus the largest int does not fit in an int, so the target must be limited without
    // letting the sum wrap round to a negative row.
    view.moveBy(std::numeric_limits<int>::max());
    QCOMPARE(view.recNo(), 6);
    QVERIFY(view.eof());
    view.moveBy(std::numeric_limits<int>::min());
    QCOMPARE(view.recNo(), 1);
    QVERIFY(view.bof());
    view.moveTo(4);
    // Turning this record number into a zero-based row by subtracting one would overflow, so it
    // has to be limited before such a step.
    view.moveTo(std::numeric_limits<int>::min());
    QCOMPARE(view.recNo(), 1);
    // first() goes to row 1 and leaves eof() false, which the reading loop relies on when it
    // starts.
    view.first();
    QCOMPARE(view.recNo(), 1);
    QVERIFY(!view.eof());
    view.last();
    QCOMPARE(title(view), QStringLiteral("banana"));
}

// The expected numbers all count from row 3, where the test stands before the move: next() gives
// 4, prior() 2 and moveBy(2) 5.
void TableViewTest::movesPostPendingChange_data()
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

// No post() is called here: the move itself has to write the changed row, return to Browse and
// then still land where it would have without a pending change. The titles are compared with those
// in the file, so a change kept only in the view would fail.
void TableViewTest::movesPostPendingChange()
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
    // Index 2 is record number 3, the row edited above.
    expected[2] = QStringLiteral("Moved");
    QCOMPARE(memoTitlesInFile(file.path), expected);
}

// Every operation that needs an open view, field access included. The two field rows pass whether
// the lookup or the read or write after it raises the error, since both run inside one call.
void TableViewTest::closedViewRefuses_data()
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

void TableViewTest::closedViewRefuses()
{
    QFETCH(ViewOp, op);
    MemoFile file(kMemos);
    TableView& view = file.view();
    // Closing with an edit pending makes the case harder: post() and cancel() must report the
    // closed view and not act on a leftover edit state, and nothing of the edit may reach the
    // file.
    view.edit();
    view.close();
    QCOMPARE(errorOf([&] { op(view); }),
             QStringLiteral("Memos: Cannot perform this operation on a closed dataset"));
    QCOMPARE(memoTitlesInFile(file.path), kStored);
}

// Closing discards a pending row, whereas a move or a change of filter posts it. The new row must
// be absent both from the reopened view and from the file.
void TableViewTest::closeDropsPendingRow()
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

// Text is matched as a plain part of the field. ASCII letters match in either case, other letters
// only as written, and the characters that SQL patterns or literals treat specially stand for
// themselves.
void TableViewTest::filter_data()
{
    QTest::addColumn<Filter>("filter");
    QTest::addColumn<QStringList>("shown");
    const QString content = QStringLiteral("内容");
    QTest::newRow("all") << Filter::all() << kStored;
    QTest::newRow("group 1") << Filter::group(1) << list("Apple 北京 apple");
    QTest::newRow("group 2") << Filter::group(2) << list("中文 阿姨 banana");
    QTest::newRow("group without rows") << Filter::group(7) << QStringList();
    QTest::newRow("title, other case")
        << Filter::fieldContains(kTitle, QStringLiteral("APP")) << list("Apple apple");
    QTest::newRow("title, Chinese") << Filter::fieldContains(kTitle, QStringLiteral("京")) << list("北京");
    QTest::newRow("content, other case")
        << Filter::fieldContains(content, QStringLiteral("plan")) << list("Apple apple banana");
    // Taken as a wildcard, the percent sign would match every row instead of the one content that
    // holds it.
    QTest::newRow("percent is plain") << Filter::fieldContains(content, QStringLiteral("%")) << list("北京");
    // Taken as a wildcard for one character, the underscore would also match the "a b" inside
    // "banana bread" and so bring in 阿姨.
    QTest::newRow("underscore is plain")
        << Filter::fieldContains(content, QStringLiteral("A_B")) << list("中文");
    QTest::newRow("backslash is plain")
        << Filter::fieldContains(content, QStringLiteral("\\")) << list("中文");
    QTest::newRow("quote is plain") << Filter::fieldContains(content, QStringLiteral("'")) << list("中文");
    // With the space trimmed off, the remaining "w" would also match "review" in the content of
    // Apple.
    QTest::newRow("leading space counts")
        << Filter::fieldContains(content, QStringLiteral(" w")) << list("banana");
    // The stored word begins with a capital Я, and case is ignored only for ASCII letters, so
    // nothing matches.
    QTest::newRow("Cyrillic keeps case")
        << Filter::fieldContains(content, QStringLiteral("ярм")) << QStringList();
    // banana has "plan" in its content too but lies in group 2, so both conditions have to hold
    // for a row to show.
    QTest::newRow("group and field") << Filter::groupAndFieldContains(1, content, QStringLiteral("PLAN"))
                                     << list("Apple apple");
    // 阿姨 is found through its content and banana through its title.
    QTest::newRow("title or content")
        << Filter::titleOrContentContains(QStringLiteral("Banana")) << list("阿姨 banana");
    QTest::newRow("marked") << Filter::marked() << list("Apple 中文");
}

void TableViewTest::filter()
{
    QFETCH(Filter, filter);
    QFETCH(QStringList, shown);
    MemoFile file(kMemos);
    TableView& view = file.view();
    // Start from another filter, away from the first row.
    view.setFilter(Filter::fieldContains(kTitle, QStringLiteral("a")));
    // Under the first filter the rows are Apple, apple and banana, so this stands on apple. The
    // new filter must then go back to row 1 rather than keep the old position.
    view.moveTo(2);
    view.setFilter(filter);
    QCOMPARE(shownTitles(view), shown);
    QCOMPARE(view.recordCount(), int(shown.size()));
    QCOMPARE(view.recNo(), shown.isEmpty() ? -1 : 1);
    if (!shown.isEmpty())
        QCOMPARE(title(view), shown.first());

    // A filter set before opening applies when the view opens.
    view.close();
    view.open();
    QCOMPARE(shownTitles(view), shown);
}

// The second filter shows more rows than the first, so it must replace the first and bring back
// what that one had hidden, not narrow the result further.
void TableViewTest::groupNameFilter()
{
    QTemporaryDir dir;
    Connection connection;
    connection.open(freshFile(dir), key());
    auto groups = groupView(connection);
    groups->open();
    const int name = groups->fieldIndex(QStringLiteral("分组"));
    groups->setFilter(Filter::nameIsNot(QStringLiteral("全部")));
    QCOMPARE(groups->recordCount(), 2);
    for (int row = 0; row < groups->recordCount(); ++row)
        QVERIFY(groups->valueAt(row, name).toString() != QStringLiteral("全部"));
    groups->setFilter(Filter::nameIsNot(QStringLiteral("其他")));
    QCOMPARE(groups->recordCount(), 3);
}

// In the file a new row comes after the six stored ones, so its title is expected at the end,
// while a changed row keeps its place.
void TableViewTest::changingFilterSettlesPendingRow_data()
{
    QTest::addColumn<bool>("inserting");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<QStringList>("inFile");
    QStringList edited = kStored;
    edited[0] = QStringLiteral("Edited");
    QTest::newRow("changed row is posted") << false << true << edited;
    QTest::newRow("changed new row is posted") << true << true << (kStored + list("Edited"));
    QTest::newRow("untouched new row is dropped") << true << false << kStored;
}

// A new filter ends the pending row before the rows are chosen again: it is posted if something
// was written to it, and a new row that was never touched is dropped without leaving an empty
// record in the file.
void TableViewTest::changingFilterSettlesPendingRow()
{
    QFETCH(bool, inserting);
    QFETCH(bool, changed);
    QFETCH(QStringList, inFile);
    MemoFile file(kMemos);
    TableView& view = file.view();
    if (inserting)
        view.insert();
    else
        view.edit();
    if (changed) {
        view.fieldByName(kTitle).setAsString(QStringLiteral("Edited"));
        // Group 2 makes the changed row part of the new filter's result. The current row is still
        // expected to be the first one shown, not the row just posted.
        view.fieldByName(QStringLiteral("分组")).setAsInteger(2);
    }
    view.setFilter(Filter::group(2));
    QCOMPARE(view.state(), TableView::State::Browse);
    QCOMPARE(view.recNo(), 1);
    QCOMPARE(memoTitlesInFile(file.path), inFile);
}

// The second filter is a separate object with the same value. Setting it must do nothing at all:
// reloading would lose the position, and settling the row would post "Pending" to the file.
void TableViewTest::equalFilterKeepsPendingRow()
{
    MemoFile file(kMemos);
    TableView& view = file.view();
    view.setFilter(Filter::group(1));
    view.moveTo(2);
    view.edit();
    view.fieldByName(kTitle).setAsString(QStringLiteral("Pending"));
    view.setFilter(Filter::group(1));
    QCOMPARE(view.state(), TableView::State::Edit);
    QCOMPARE(view.recNo(), 2);
    QCOMPARE(title(view), QStringLiteral("Pending"));
    QCOMPARE(memoTitlesInFile(file.path), kStored);
}

void TableViewTest::sort_data()
{
    QTest::addColumn<QString>("order");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("none") << QString() << kStored;
    // Same-day dates tie whatever follows the day, and ties keep stored order.
    QTest::newRow("date ascending") << QStringLiteral("日期 ASC")
                                    << list("阿姨 北京 banana apple Apple 中文");
    QTest::newRow("date descending") << QStringLiteral("日期 DESC")
                                     << list("Apple 中文 apple 北京 banana 阿姨");
    // Han characters by pinyin (a, bei, zhong), before Latin; Latin letters regardless of case.
    QTest::newRow("title ascending") << QStringLiteral("标题 ASC")
                                     << list("阿姨 北京 中文 Apple apple banana");
    QTest::newRow("title descending")
        << QStringLiteral("标题 DESC") << list("banana Apple apple 中文 北京 阿姨");
    // Within group 1 the days fall from March 5 through February 1 to January 10, which gives
    // Apple, apple, 北京. Group 2 follows with 中文, banana and 阿姨. Semicolon and comma separate the
    // keys alike.
    QTest::newRow("two keys, semicolon")
        << QStringLiteral("分组 ASC;日期 DESC") << list("Apple apple 北京 中文 banana 阿姨");
    QTest::newRow("two keys, comma") << QStringLiteral("分组 ASC,日期 DESC")
                                     << list("Apple apple 北京 中文 banana 阿姨");
    QTest::newRow("group descending, title")
        << QStringLiteral("分组 DESC;标题 ASC") << list("阿姨 中文 banana 北京 Apple apple");
    // A key naming a field the view lacks is passed over, which leaves stored order, though sort()
    // still returns the text as it was given.
    QTest::newRow("unknown field") << QStringLiteral("无此字段 ASC") << kStored;
}

void TableViewTest::sort()
{
    QFETCH(QString, order);
    QFETCH(QStringList, shown);
    MemoFile file(kMemos);
    TableView& view = file.view();
    // Start from another order, with 北京 current, so that ties must come from stored order and
    // the current row must be followed.
    view.setSort(QStringLiteral("标题 DESC"));
    // The index in the list starts at 0 and moveTo() counts from 1. In descending title order 北京
    // has index 4, so this moves to row 5.
    view.moveTo(int(shownTitles(view).indexOf(QStringLiteral("北京"))) + 1);
    QCOMPARE(title(view), QStringLiteral("北京"));

    view.setSort(order);
    // Three things have to hold after a sort: the rows are in the new order, the same record is
    // still current, and its number is the place it now has.
    QCOMPARE(shownTitles(view), shown);
    QCOMPARE(title(view), QStringLiteral("北京"));
    QCOMPARE(view.recNo(), int(shown.indexOf(QStringLiteral("北京"))) + 1);
    QCOMPARE(view.sort(), order);
}

void TableViewTest::sortKeepsPendingChange_data()
{
    QTest::addColumn<bool>("inserting");
    QTest::addColumn<QStringList>("inFile");
    QStringList edited = kStored;
    edited[1] = QStringLiteral("zzz");
    QTest::newRow("changed row") << false << edited;
    QTest::newRow("new row") << true << (kStored + list("zzz"));
}

// Unlike a change of filter, a sort leaves a pending row pending: its state and written value
// survive and the file stays as it was until post().
void TableViewTest::sortKeepsPendingChange()
{
    QFETCH(bool, inserting);
    QFETCH(QStringList, inFile);
    MemoFile file(kMemos);
    TableView& view = file.view();
    view.moveTo(2);
    if (inserting)
        view.insert();
    else
        view.edit();
    view.fieldByName(kTitle).setAsString(QStringLiteral("zzz"));
    const TableView::State pending = view.state();

    view.setSort(QStringLiteral("标题 ASC"));
    QCOMPARE(view.state(), pending);
    QCOMPARE(title(view), QStringLiteral("zzz"));
    QCOMPARE(memoTitlesInFile(file.path), kStored);

    // The spy is created only after the sort, so the single signal it counts comes from the
    // explicit post().
    QSignalSpy posted(&view, &TableView::afterPost);
    view.post();
    QCOMPARE(posted.count(), 1);
    QCOMPARE(view.state(), TableView::State::Browse);
    // The posted title sorts away from where the row stood, yet the same record must remain
    // current.
    QCOMPARE(title(view), QStringLiteral("zzz"));
    QCOMPARE(memoTitlesInFile(file.path), inFile);
}

// The order belongs to the view and not to the rows it has loaded, so close() keeps it and open()
// applies it without another setSort().
void TableViewTest::sortSurvivesReopen()
{
    MemoFile file(kMemos);
    TableView& view = file.view();
    view.setSort(QStringLiteral("日期 DESC"));
    view.close();
    view.open();
    QCOMPARE(view.sort(), QStringLiteral("日期 DESC"));
    QCOMPARE(shownTitles(view), list("Apple 中文 apple 北京 banana 阿姨"));
    QCOMPARE(view.recNo(), 1);
}

// The title order is kept across edits, new rows and deletions, ties included; each step is
// checked in both directions and again after reopening, which orders everything afresh.
void TableViewTest::titleOrderFollowsChanges()
{
    MemoFile file(kMemos);
    TableView& view = file.view();
    // Leaves the view sorted in descending order, so a caller that then moves by number must set
    // the ascending order again. A failed QCOMPARE in here returns from the lambda only; the test
    // is marked as failed but goes on with its next step.
    const auto both = [&](const char* ascending) {
        QStringList expected = list(ascending);
        view.setSort(QStringLiteral("标题 ASC"));
        QCOMPARE(shownTitles(view), expected);
        // Descending reverses the order, but ties keep their stored order.
        view.setSort(QStringLiteral("标题 DESC"));
        QStringList descending = expected;
        std::reverse(descending.begin(), descending.end());
        // Reversing the whole list also reverses the tied titles, so each run that is equal apart
        // from case is turned back. "Apple apple banana" first becomes "banana apple Apple" and
        // then "banana Apple apple".
        for (qsizetype i = 0; i < descending.size();) {
            qsizetype end = i + 1;
            while (end < descending.size() &&
                   descending[end].compare(descending[i], Qt::CaseInsensitive) == 0)
                ++end;
            std::reverse(descending.begin() + i, descending.begin() + end);
            i = end;
        }
        QCOMPARE(shownTitles(view), descending);
    };
    both("阿姨 北京 中文 Apple apple banana");

    // The row number below counts in ascending order, where 北京 follows 阿姨; in the descending order
    // left by the last check, row 2 would be another title.
    view.setSort(QStringLiteral("标题 ASC"));
    view.moveTo(2); // 北京
    view.edit();
    view.fieldByName(kTitle).setAsString(QStringLiteral("zz"));
    view.post();
    both("阿姨 中文 Apple apple banana zz");

    // New rows: one that ties with a stored title, one before all, one after all.
    for (const char* t : {"Banana", "阿", "zzz"}) {
        // The rows are added while the view is still sorted in descending order, so each has to
        // find its place in the title order. "Banana" ties with the stored "banana" and, being
        // stored later, comes after it.
        view.insert();
        view.fieldByName(kTitle).setAsString(QString::fromUtf8(t));
        view.post();
    }
    both("阿 阿姨 中文 Apple apple banana Banana zz zzz");

    // An edit onto a tie, and one away from a tie.
    view.setSort(QStringLiteral("标题 ASC"));
    // This row was stored after Apple and apple, so once renamed to APPLE it must come third in
    // that run. Ties follow the place in the file, not the time of the edit.
    view.moveTo(int(shownTitles(view).indexOf(QStringLiteral("zzz"))) + 1);
    view.edit();
    view.fieldByName(kTitle).setAsString(QStringLiteral("APPLE"));
    view.post();
    view.moveTo(int(shownTitles(view).indexOf(QStringLiteral("Banana"))) + 1);
    view.edit();
    view.fieldByName(kTitle).setAsString(QStringLiteral("北"));
    view.post();
    both("阿 阿姨 北 中文 Apple apple APPLE banana zz");

    // The row is looked up by its title, so the descending order left by the last check does not
    // matter here.
    view.moveTo(int(shownTitles(view).indexOf(QStringLiteral("中文"))) + 1);
    view.deleteRecord();
    both("阿 阿姨 北 Apple apple APPLE banana zz");

    view.close();
    view.open();
    both("阿 阿姨 北 Apple apple APPLE banana zz");
}

// Sorting only some rows (a group) by the title, and texts too long to share a block.
void TableViewTest::sortedSubsetsAndLongTexts()
{
    MemoFile file(kMemos);
    TableView& view = file.view();
    view.setSort(QStringLiteral("标题 ASC"));
    // The title order was set while all the rows were shown; narrowing them to one group must keep
    // their relative order.
    view.setFilter(Filter::group(2));
    QCOMPARE(shownTitles(view), list("阿姨 中文 banana"));
    view.setSort(QStringLiteral("标题 DESC"));
    QCOMPARE(shownTitles(view), list("banana 中文 阿姨"));
    view.setSort(QStringLiteral("日期 DESC"));
    QCOMPARE(shownTitles(view), list("中文 banana 阿姨"));

    // Each 长 takes three bytes in UTF-8, so the text comes to 1,200,003 bytes. The distinct ending
    // lets the filters below show that a match is found right at its end.
    const QString longText = QStringLiteral("长").repeated(400000) + QStringLiteral("end");
    // In descending date order within group 2 the first row is 中文, so that is the memo given the
    // long content.
    view.first();
    view.edit();
    view.fieldByName(QStringLiteral("内容")).setAsString(longText);
    view.post();
    view.insert();
    view.fieldByName(kTitle).setAsString(longText);
    // Puts the new row in the group that the view is filtered by while it is posted.
    view.fieldByName(QStringLiteral("分组")).setAsInteger(2);
    view.post();
    QCOMPARE(view.fieldByName(kTitle).asString(), longText);
    // The new memo has the long text as its title and no content, so only 中文 may match.
    view.setFilter(Filter::fieldContains(QStringLiteral("内容"), QStringLiteral("长end")));
    QCOMPARE(shownTitles(view), list("中文"));
    view.close();
    view.open();
    // After the reopening the long title has to be read from the file, and the search and the
    // comparison must both see it whole.
    view.setFilter(Filter::fieldContains(kTitle, QStringLiteral("长长end")));
    QCOMPARE(view.recordCount(), 1);
    QCOMPARE(view.fieldByName(kTitle).asString(), longText);
}

// Forty memos with tied titles and days, in groups of 2, 18 and 20 memos: a sort of all of them,
// of many and of few, each checked against a stable sort of the memos, after edits, an added memo
// and a deleted one have changed the titles' ranking and the days. The days span two months, so
// they are counted, or with one memo undated (sorting first) far more values, so radix-sorted.
void TableViewTest::sortsOfFewAndManyRows_data()
{
    // Group 0 stands for no group filter. The undated memo matters to the day order alone, so the
    // title sorts run only with it and not twice: 4 groups, 2 directions and 3 pairings of field
    // and undated give 24 cases.
    QTest::addColumn<int>("group");
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("descending");
    QTest::addColumn<bool>("undated");
    for (int group : {0, 1, 2, 3})
        for (const char* field : {"标题", "日期"})
            for (bool descending : {false, true})
                for (bool undated : {true, false})
                    if (undated || QString::fromUtf8(field) != kTitle)
                        QTest::addRow("group %d, %s %s%s", group, field, descending ? "DESC" : "ASC",
                                      undated ? ", one undated" : "")
                            << group << QString::fromUtf8(field) << descending << undated;
}

void TableViewTest::sortsOfFewAndManyRows()
{
    QFETCH(int, group);
    QFETCH(QString, field);
    QFETCH(bool, descending);
    QFETCH(bool, undated);
    std::vector<Memo> memos;
    for (int i = 0; i < 40; ++i) {
        // The month alternates between January and February and the day is 1, 4 or 7, so many
        // memos share a day. Memo 5, for example, gets 2024-02-07. Memo 7 is the one left without
        // a date.
        const QString date =
            undated && i == 7 ? QString() : QStringLiteral("2024-0%1-0%2").arg(1 + i % 2).arg(1 + i * 3 % 9);
        // The titles run over the letters a to e, so ties are frequent: memo 4 gets 28 % 5 = 3,
        // which is "d". The content is the memo's own number and tells tied rows apart. Memos 0
        // and 20 form group 1, the other even ones group 2 and the odd ones group 3.
        memos.push_back({date, QString(QLatin1Char(char('a' + i * 7 % 5))), QString::number(i),
                         i % 20 == 0 ? 1 : (i % 2 == 0 ? 2 : 3), false});
    }
    MemoFile file(memos);
    TableView& view = file.view();
    // Titles and days changed onto a tie with a later memo, and away from a tie, once the field's
    // order is made.
    view.setSort(field + QStringLiteral(" ASC"));
    // The filter matches part of the number, so a search for 1 also shows 10 and 21; the loop
    // steps on to the exact memo. It has no end check, so the memo must exist.
    const auto find = [&](int memo) {
        view.setFilter(Filter::fieldContains(QStringLiteral("内容"), QString::number(memo)));
        while (view.fieldByName(QStringLiteral("内容")).asString() != QString::number(memo))
            view.next();
    };
    // Makes the same change in the view and in the list of memos, so that the expected order can
    // be worked out from the list alone.
    const auto change = [&](int memo, const char* title, const char* date) {
        find(memo);
        view.edit();
        view.fieldByName(kTitle).setAsString(QString::fromUtf8(title));
        view.fieldByName(QStringLiteral("日期"))
            .setAsDate(QDate::fromString(QString::fromUtf8(date), Qt::ISODate));
        view.post();
        memos[size_t(memo)].title = QString::fromUtf8(title);
        memos[size_t(memo)].date = QString::fromUtf8(date);
    };
    change(31, "a", "2024-01-04");
    // March 1 is later than every day given so far, so the range of days grows once the order
    // exists.
    change(4, "e", "2024-03-01");
    change(21, "b", "2024-01-01");
    change(1, "e", "2024-01-07"); // to the front of a run: memo 2 has that title and day
    // A new memo on a day and with a title others have; a memo deleted.
    view.insert();
    view.fieldByName(QStringLiteral("日期")).setAsDate(QDate(2024, 2, 4));
    view.fieldByName(kTitle).setAsString(QStringLiteral("c"));
    view.fieldByName(QStringLiteral("内容")).setAsString(QStringLiteral("40"));
    view.fieldByName(QStringLiteral("分组")).setAsInteger(2);
    view.post();
    // Appended as element 40 with the content "40", which keeps each memo's index equal to its
    // content.
    memos.push_back({QStringLiteral("2024-02-04"), QStringLiteral("c"), QStringLiteral("40"), 2, false});
    // Memo 12 is deleted from the view only. It stays in the list so that the later indexes do not
    // shift, and is skipped when the expected rows are gathered.
    find(12);
    view.deleteRecord();
    view.setFilter(group == 0 ? Filter::all() : Filter::group(group));

    std::vector<int> expected;
    for (int i = 0; i < int(memos.size()); ++i)
        if (i != 12 && (group == 0 || memos[size_t(i)].group == group))
            expected.push_back(i);
    // Comparing as plain text is enough here: the titles are single lower-case letters, the dates
    // have a fixed width with the year first, and an empty date comes before any other.
    const auto key = [&](int i) {
        return field == kTitle ? memos[size_t(i)].title : memos[size_t(i)].date;
    };
    // Descending order swaps the operands rather than reversing the result, so tied memos keep
    // their stored order in both directions, as the view must do.
    std::stable_sort(expected.begin(), expected.end(),
                     [&](int a, int b) { return descending ? key(b) < key(a) : key(a) < key(b); });
    QStringList wanted;
    for (int i : expected)
        wanted << QString::number(i);

    // In the ascending cases this is the order already set before the changes, so what is checked
    // is the order as kept up to date through them.
    view.setSort(field + (descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC")));
    const int content = view.fieldIndex(QStringLiteral("内容"));
    // The contents are compared and not the sorted field, because two tied rows in the wrong order
    // would look the same by title or day.
    QStringList shown;
    for (int row = 0; row < view.recordCount(); ++row)
        shown << view.valueAt(row, content).toString();
    QCOMPARE(shown, wanted);
}

void TableViewTest::insertPostsToFile()
{
    MemoFile file(kMemos);
    TableView& view = file.view();
    QSignalSpy posted(&view, &TableView::afterPost);
    view.moveTo(3);
    // A new row has no record number until it is posted, and its fields read as empty rather than
    // showing the row that was current before.
    view.insert();
    QCOMPARE(view.state(), TableView::State::Insert);
    QCOMPARE(view.recNo(), -1);
    QCOMPARE(title(view), QString());
    view.fieldByName(kTitle).setAsString(QStringLiteral("New"));
    QCOMPARE(posted.count(), 0);
    view.post();
    QCOMPARE(posted.count(), 1);
    QCOMPARE(view.state(), TableView::State::Browse);
    QCOMPARE(title(view), QStringLiteral("New"));
    // The view is neither sorted nor filtered, so the posted row takes its place after the six
    // stored ones and stays current.
    QCOMPARE(view.recNo(), 7);
    QCOMPARE(view.recordCount(), 7);
    QCOMPARE(memoTitlesInFile(file.path), kStored + list("New"));
}

// A second edit() must not load the stored values over the written ones, and on a new row it must
// not turn Insert into Edit, since there is no stored row to change yet.
void TableViewTest::editWhilePendingKeepsChanges()
{
    MemoFile file(kMemos);
    TableView& view = file.view();
    view.edit();
    view.fieldByName(kTitle).setAsString(QStringLiteral("Kept"));
    view.edit();
    QCOMPARE(view.state(), TableView::State::Edit);
    QCOMPARE(title(view), QStringLiteral("Kept"));

    view.cancel();
    view.insert();
    view.fieldByName(kTitle).setAsString(QStringLiteral("Kept too"));
    view.edit();
    QCOMPARE(view.state(), TableView::State::Insert);
    QCOMPARE(title(view), QStringLiteral("Kept too"));
}

// With no row to edit, edit() starts a new one instead of failing. The row is given group 7 so
// that it belongs to the filter in force and is counted once posted.
void TableViewTest::editOnEmptyViewStartsNewRow()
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

void TableViewTest::browseStateRefusesPostAndWrites_data()
{
    QTest::addColumn<ViewOp>("op");
    QTest::newRow("post") << ViewOp([](TableView& v) { v.post(); });
    QTest::newRow("write text") << ViewOp(
        [](TableView& v) { v.fieldByName(kTitle).setAsString(QStringLiteral("x")); });
    QTest::newRow("write integer") << ViewOp(
        [](TableView& v) { v.fieldByName(QStringLiteral("分组")).setAsInteger(3); });
}

// Writing needs an edit() or insert() first, and post() ends that permission. The last check shows
// that the refused calls left the posted title alone.
void TableViewTest::browseStateRefusesPostAndWrites()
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

// After a deletion the following row moves up and becomes current under the same number. Only when
// the last row goes does the one before it become current, so deleting row 6 leads to row 5.
void TableViewTest::deleteRecord_data()
{
    QTest::addColumn<int>("at");
    QTest::addColumn<QString>("currentAfter");
    QTest::addColumn<int>("recNoAfter");
    QTest::newRow("first row") << 1 << QStringLiteral("北京") << 1;
    QTest::newRow("middle row") << 3 << QStringLiteral("阿姨") << 3;
    QTest::newRow("last row") << 6 << QStringLiteral("apple") << 5;
}

void TableViewTest::deleteRecord()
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

// On a new row that is not yet stored, deleteRecord() works as a cancel: the row is thrown away,
// the row that was current before insert() is current again, and no stored row is removed.
void TableViewTest::deleteDropsPendingNewRow()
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

void TableViewTest::deleteOnEmptyViewFails()
{
    MemoFile file(kMemos);
    TableView& view = file.view();
    // Leaves 北京 as the only row shown, so one deletion empties the view while the file still holds
    // five memos. The second call must fail and not reach any of the hidden ones.
    view.setFilter(Filter::fieldContains(kTitle, QStringLiteral("京")));
    view.deleteRecord();
    QCOMPARE(view.recNo(), -1);
    QCOMPARE(errorOf([&] { view.deleteRecord(); }),
             QStringLiteral("Memos: Cannot perform this operation on an empty dataset"));
    QStringList remaining = kStored;
    remaining.removeAt(1);
    QCOMPARE(memoTitlesInFile(file.path), remaining);
}

void TableViewTest::typedFieldsRoundTrip()
{
    MemoFile file(kMemos);
    // Holds both kinds of quote, a percent sign, an underscore and a backslash, so a value put
    // into SQL text without care would come back altered or fail.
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
        // The first memo is stored as marked, so this checks that a true value can be cleared, not
        // only that a false one can be set.
        view.edit();
        view.fieldByName(QStringLiteral("筛选")).setAsBoolean(false);
        view.post();
    }
    // Read back over a connection of its own.
    Connection other;
    // A second connection sees only what has reached the file, so values still held by the first
    // view cannot make the checks pass.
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
    // The stored text has a time after the day; asDate() gives the day alone, and the edit of
    // another field has not disturbed it.
    QCOMPARE(view->fieldByName(QStringLiteral("日期")).asDate(), QDate(2024, 3, 5));
}

void TableViewTest::fieldsWithoutValueReadEmpty()
{
    MemoFile file(kMemos);
    TableView& view = file.view();
    // An explicit post() stores even an untouched new row, unlike a change of filter, which drops
    // it. Both passes expect the same empty values, so a row without values reads alike before and
    // after storing.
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

// The message carries the view's name and the field's name, and both are compared in full.
void TableViewTest::missingFieldFails()
{
    MemoFile file(kMemos);
    QCOMPARE(errorOf([&] { file.view().fieldByName(QStringLiteral("无此字段")); }),
             QStringLiteral("Memos: Field '无此字段' not found"));
}

void TableViewTest::postToVanishedRowFailsAndKeepsValues()
{
    MemoFile file(kMemos);
    TableView& view = file.view();
    view.moveTo(2);
    view.edit();
    view.fieldByName(kTitle).setAsString(QStringLiteral("Lost"));
    {
        Connection other;
        other.open(file.path, key());
        // The count of one deleted row confirms that the memo being edited has really gone before
        // post() is tried.
        QCOMPARE(SqlCommand(other).exec(QStringLiteral("DELETE FROM \"Quorrin\" WHERE \"标题\" = '北京'")),
                 1);
    }
    // Only the fact of an error is required here, not its wording: errorOf() yields this marker
    // when the call does not fail. The view must stay in Edit with the typed title, so that the
    // user's text is not lost with the row.
    QVERIFY(errorOf([&] { view.post(); }) != QStringLiteral("<no error>"));
    QCOMPARE(view.state(), TableView::State::Edit);
    QCOMPARE(title(view), QStringLiteral("Lost"));
    QVERIFY(!memoTitlesInFile(file.path).contains(QStringLiteral("Lost")));
}

void TableViewTest::blankRowsAreEmpty_data()
{
    QTest::addColumn<int>("before"); // rows appended one at a time first
    QTest::addColumn<int>("blank");
    QTest::newRow("few rows") << 3 << 5;
    // Enough for arrays of pages of their own, whose room the store never writes before a row.
    QTest::newRow("many rows") << 1000 << 300000;
}

// Works on the row store directly, without a file or view. Blank rows added in bulk must read as
// rowid 0, not deleted and null in every column, while the rows already there stay as they were.
void TableViewTest::blankRowsAreEmpty()
{
    QFETCH(int, before);
    QFETCH(int, blank);
    RowStore rows;
    rows.reset(2);
    for (int i = 0; i < before; ++i) {
        // Rowids start at 100, so they differ from the row indexes and a mix-up of the two would
        // show. Every second row is then removed, so live and deleted rows alternate.
        const int row = rows.append(100 + i);
        rows.set(row, 0, Cell::fromInteger(i));
        rows.set(row, 1, FieldValue::fromString(QStringLiteral("标题")));
        if (i % 2 == 1)
            rows.remove(row);
    }
    rows.appendBlank(blank);
    // Deleted rows still count here, since removing one keeps its index; liveRowCount() below
    // leaves them out.
    QCOMPARE(rows.rowCount(), before + blank);
    // Looks at the first, middle and last blank row. For 3 rows and 5 blank ones these are the
    // indexes 3, 5 and 7.
    for (const int row : {before, before + blank / 2, before + blank - 1}) {
        QCOMPARE(rows.rowid(row), 0);
        QVERIFY(!rows.isDeleted(row));
        QVERIFY(rows.cell(row, 0).isNull());
        QVERIFY(rows.cell(row, 1).isNull());
    }
    // The rows from before kept what they held, moved or not.
    QCOMPARE(rows.rowid(before - 1), 100 + before - 1);
    // Row 2 has an even index and was not removed, so both its cells must still hold their values.
    // Row 1 was removed, so it is marked as deleted and its text reads as null.
    QCOMPARE(rows.cell(2, 0).integer(), 2);
    QCOMPARE(rows.cell(2, 1).text(), QByteArrayView("标题"));
    QVERIFY(rows.isDeleted(1));
    QVERIFY(rows.cell(1, 1).isNull());
    // Half of the earlier rows, rounded down, were removed: 3 - 1 + 5 gives 7, and 1000 - 500 +
    // 300000 gives 300500.
    QCOMPARE(rows.liveRowCount(), before - before / 2 + blank);
    // A row appended after the blank ones is empty too, its cells then set.
    const int last = rows.append(7);
    QVERIFY(rows.cell(last, 1).isNull());
    // A blank row can be filled in later, in any order: its rowid and cells are set in place,
    // without appending a row.
    rows.setRowid(before, 42);
    rows.put(before, 0, Cell::fromInteger(9));
    QCOMPARE(rows.rowid(before), 42);
    QCOMPARE(rows.cell(before, 0).integer(), 9);
}

// Runs the tests under a core application without a GUI, so no display is needed. The include
// after it brings in the meta-object code, which is required because the Q_OBJECT class is defined
// in this source file and not in a header.
QTEST_GUILESS_MAIN(TableViewTest)
#include "tst_tableview.moc"
