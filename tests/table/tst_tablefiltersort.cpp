// Filtering and sorting a table view over the memo and group tables of a real, keyed data file.

#include "ViewMemos.h"

#include <QSignalSpy>
#include <QTest>
#include <algorithm>

using namespace fixture;

// Checks which rows a TableView shows, and in what order, as its filter and sort change, and how
// each change treats the current row and a pending edit. A new filter settles the pending row and
// goes to the first record; a new sort keeps the pending row and follows the current one. Rows
// with equal sort keys stay in stored order in both directions. Later tests change, add and delete
// memos while a sort is active, and compare the result with a written list or with a stable sort
// of the same data.
class TableViewFilterSortTest : public QObject {
    Q_OBJECT

private slots:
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
};

void TableViewFilterSortTest::filter_data()
{
    QTest::addColumn<Filter>("filter");
    QTest::addColumn<QStringList>("shown");
    const QString content = QStringLiteral("内容");
    QTest::newRow("all") << Filter::all() << kStored;
    QTest::newRow("group 1") << Filter::group(1) << list("Apple 北京 apple");
    QTest::newRow("group 2") << Filter::group(2) << list("中文 阿姨 banana");
    QTest::newRow("group without rows") << Filter::group(7) << QStringList();
    // Latin letters match in either case, so "APP" finds both Apple and apple.
    QTest::newRow("title, other case")
        << Filter::fieldContains(kTitle, QStringLiteral("APP")) << list("Apple apple");
    QTest::newRow("title, Chinese") << Filter::fieldContains(kTitle, QStringLiteral("京")) << list("北京");
    QTest::newRow("content, other case")
        << Filter::fieldContains(content, QStringLiteral("plan")) << list("Apple apple banana");
    // Percent, underscore, backslash and quote must be matched as themselves. As pattern signs,
    // the percent would match any content and the underscore any single character.
    QTest::newRow("percent is plain") << Filter::fieldContains(content, QStringLiteral("%")) << list("北京");
    QTest::newRow("underscore is plain")
        << Filter::fieldContains(content, QStringLiteral("A_B")) << list("中文");
    QTest::newRow("backslash is plain")
        << Filter::fieldContains(content, QStringLiteral("\\")) << list("中文");
    QTest::newRow("quote is plain") << Filter::fieldContains(content, QStringLiteral("'")) << list("中文");
    QTest::newRow("leading space counts")
        << Filter::fieldContains(content, QStringLiteral(" w")) << list("banana");
    // Ignoring case stops at Latin letters: the lower-case Cyrillic search is expected to find
    // nothing.
    QTest::newRow("Cyrillic keeps case")
        << Filter::fieldContains(content, QStringLiteral("ярм")) << QStringList();
    // Both conditions must hold: the content search alone also finds banana, which is in group 2
    // and so drops out here.
    QTest::newRow("group and field") << Filter::groupAndFieldContains(1, content, QStringLiteral("PLAN"))
                                     << list("Apple apple");
    // One match is enough: banana is found by its title, and 阿姨, whose title lacks the word, by
    // its content.
    QTest::newRow("title or content")
        << Filter::titleOrContentContains(QStringLiteral("Banana")) << list("阿姨 banana");
    QTest::newRow("marked") << Filter::marked() << list("Apple 中文");
}

void TableViewFilterSortTest::filter()
{
    QFETCH(Filter, filter);
    QFETCH(QStringList, shown);
    MemoFile file(kMemos);
    TableView& view = file.view();
    // Start from another filter, away from the first row.
    view.setFilter(Filter::fieldContains(kTitle, QStringLiteral("a")));
    // The first filter leaves Apple, apple and banana, with apple current at record 2. A filter
    // that kept the old position would fail the check for record 1 below.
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

void TableViewFilterSortTest::groupNameFilter()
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
    // The second filter replaces the first instead of narrowing it: together they could show at
    // most the two groups counted above.
    groups->setFilter(Filter::nameIsNot(QStringLiteral("其他")));
    QCOMPARE(groups->recordCount(), 3);
}

void TableViewFilterSortTest::changingFilterSettlesPendingRow_data()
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

// A changed row is written before the new filter applies, as with a move. A new row without any
// change is dropped, so that merely starting an insert does not leave a blank memo in the file.
void TableViewFilterSortTest::changingFilterSettlesPendingRow()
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
        // The edited memo moves to the group being filtered for. The view still goes to record 1
        // and does not follow the row it has just posted.
        view.fieldByName(QStringLiteral("分组")).setAsInteger(2);
    }
    view.setFilter(Filter::group(2));
    QCOMPARE(view.state(), TableView::State::Browse);
    QCOMPARE(view.recNo(), 1);
    QCOMPARE(memoTitlesInFile(file.path), inFile);
}

void TableViewFilterSortTest::equalFilterKeepsPendingRow()
{
    MemoFile file(kMemos);
    TableView& view = file.view();
    view.setFilter(Filter::group(1));
    view.moveTo(2);
    view.edit();
    view.fieldByName(kTitle).setAsString(QStringLiteral("Pending"));
    // This is a new Filter object with equal content. Setting it must do nothing: a reload would
    // post the edit or lose it, and would move away from record 2.
    view.setFilter(Filter::group(1));
    QCOMPARE(view.state(), TableView::State::Edit);
    QCOMPARE(view.recNo(), 2);
    QCOMPARE(title(view), QStringLiteral("Pending"));
    QCOMPARE(memoTitlesInFile(file.path), kStored);
}

// Expected orders for one and two keys. The semicolon and the comma separate keys alike, and a
// field the view does not have is ignored, which leaves stored order.
void TableViewFilterSortTest::sort_data()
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
    // Group comes first, and the date decides only within it: Apple, apple and 北京 of group 1 by
    // falling date, then 中文, banana and 阿姨 of group 2.
    QTest::newRow("two keys, semicolon")
        << QStringLiteral("分组 ASC;日期 DESC") << list("Apple apple 北京 中文 banana 阿姨");
    QTest::newRow("two keys, comma") << QStringLiteral("分组 ASC,日期 DESC")
                                     << list("Apple apple 北京 中文 banana 阿姨");
    QTest::newRow("group descending, title")
        << QStringLiteral("分组 DESC;标题 ASC") << list("阿姨 中文 banana 北京 Apple apple");
    QTest::newRow("unknown field") << QStringLiteral("无此字段 ASC") << kStored;
}

void TableViewFilterSortTest::sort()
{
    QFETCH(QString, order);
    QFETCH(QStringList, shown);
    MemoFile file(kMemos);
    TableView& view = file.view();
    // Start from another order, with 北京 current, so that ties must come from stored order and
    // the current row must be followed.
    view.setSort(QStringLiteral("标题 DESC"));
    // List indexes count from 0 and record numbers from 1. In this order 北京 has index 4, so the
    // view moves to record 5.
    view.moveTo(int(shownTitles(view).indexOf(QStringLiteral("北京"))) + 1);
    QCOMPARE(title(view), QStringLiteral("北京"));

    view.setSort(order);
    QCOMPARE(shownTitles(view), shown);
    QCOMPARE(title(view), QStringLiteral("北京"));
    // The current row is followed by identity, not by number: sorting by ascending date takes 北京
    // from record 5 to record 2.
    QCOMPARE(view.recNo(), int(shown.indexOf(QStringLiteral("北京"))) + 1);
    // The sort text is returned just as it was given, even where its field is unknown and has no
    // effect.
    QCOMPARE(view.sort(), order);
}

void TableViewFilterSortTest::sortKeepsPendingChange_data()
{
    QTest::addColumn<bool>("inserting");
    QTest::addColumn<QStringList>("inFile");
    QStringList edited = kStored;
    edited[1] = QStringLiteral("zzz");
    QTest::newRow("changed row") << false << edited;
    QTest::newRow("new row") << true << (kStored + list("zzz"));
}

// Sorting does not touch the file while a row is pending: state and typed title stay, and the row
// is written once, by the later post. Afterwards the posted row is still current, wherever its new
// title places it.
void TableViewFilterSortTest::sortKeepsPendingChange()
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

    QSignalSpy posted(&view, &TableView::afterPost);
    view.post();
    QCOMPARE(posted.count(), 1);
    QCOMPARE(view.state(), TableView::State::Browse);
    QCOMPARE(title(view), QStringLiteral("zzz"));
    QCOMPARE(memoTitlesInFile(file.path), inFile);
}

void TableViewFilterSortTest::sortSurvivesReopen()
{
    MemoFile file(kMemos);
    TableView& view = file.view();
    // The sort is a setting of the view and outlasts closing, while the current row does not: the
    // view reopens at record 1.
    view.setSort(QStringLiteral("日期 DESC"));
    view.close();
    view.open();
    QCOMPARE(view.sort(), QStringLiteral("日期 DESC"));
    QCOMPARE(shownTitles(view), list("Apple 中文 apple 北京 banana 阿姨"));
    QCOMPARE(view.recNo(), 1);
}

// The title order is kept across edits, new rows and deletions, ties included; each step is
// checked in both directions and again after reopening, which orders everything afresh.
void TableViewFilterSortTest::titleOrderFollowsChanges()
{
    MemoFile file(kMemos);
    TableView& view = file.view();
    // Takes the ascending titles and checks both directions, deriving the descending list from
    // them. It leaves the view sorted descending, so a caller that relies on ascending record
    // numbers must set the sort again.
    const auto both = [&](const char* ascending) {
        QStringList expected = list(ascending);
        view.setSort(QStringLiteral("标题 ASC"));
        QCOMPARE(shownTitles(view), expected);
        // Descending reverses the order, but ties keep their stored order.
        view.setSort(QStringLiteral("标题 DESC"));
        QStringList descending = expected;
        std::reverse(descending.begin(), descending.end());
        // Reversing the whole list also reverses ties, so each run of titles equal but for case is
        // turned back. Apple, apple, banana first becomes banana, apple, Apple, and then banana,
        // Apple, apple.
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

    view.setSort(QStringLiteral("标题 ASC"));
    view.moveTo(2); // 北京
    view.edit();
    view.fieldByName(kTitle).setAsString(QStringLiteral("zz"));
    view.post();
    both("阿姨 中文 Apple apple banana zz");

    // New rows: one that ties with a stored title, one before all, one after all.
    for (const char* t : {"Banana", "阿", "zzz"}) {
        view.insert();
        view.fieldByName(kTitle).setAsString(QString::fromUtf8(t));
        view.post();
    }
    // Banana ties with banana and was stored later, so it comes after it; 阿 goes before 阿姨, which
    // it begins.
    both("阿 阿姨 中文 Apple apple banana Banana zz zzz");

    // An edit onto a tie, and one away from a tie.
    view.setSort(QStringLiteral("标题 ASC"));
    view.moveTo(int(shownTitles(view).indexOf(QStringLiteral("zzz"))) + 1);
    view.edit();
    view.fieldByName(kTitle).setAsString(QStringLiteral("APPLE"));
    view.post();
    // The position is looked up again because the post has just moved a row within the order, and
    // an index taken earlier could name another memo.
    view.moveTo(int(shownTitles(view).indexOf(QStringLiteral("Banana"))) + 1);
    view.edit();
    view.fieldByName(kTitle).setAsString(QStringLiteral("北"));
    view.post();
    // APPLE follows Apple and apple because its row was added after theirs: a tie is settled by
    // where the row is stored, not by when its title was edited.
    both("阿 阿姨 北 中文 Apple apple APPLE banana zz");

    // The view is in descending order here, left so by the last check, and the lookup by title
    // works in either direction.
    view.moveTo(int(shownTitles(view).indexOf(QStringLiteral("中文"))) + 1);
    view.deleteRecord();
    both("阿 阿姨 北 Apple apple APPLE banana zz");

    view.close();
    view.open();
    both("阿 阿姨 北 Apple apple APPLE banana zz");
}

// Sorting only some rows (a group) by the title, and texts too long to share a block.
void TableViewFilterSortTest::sortedSubsetsAndLongTexts()
{
    MemoFile file(kMemos);
    TableView& view = file.view();
    // The filter is set after the sort, and the sort is then changed under the filter, so both
    // ways of ordering a subset are covered.
    view.setSort(QStringLiteral("标题 ASC"));
    view.setFilter(Filter::group(2));
    QCOMPARE(shownTitles(view), list("阿姨 中文 banana"));
    view.setSort(QStringLiteral("标题 DESC"));
    QCOMPARE(shownTitles(view), list("banana 中文 阿姨"));
    view.setSort(QStringLiteral("日期 DESC"));
    QCOMPARE(shownTitles(view), list("中文 banana 阿姨"));

    // 400000 characters of three UTF-8 bytes each and a short ending make 1200003 bytes. The
    // ending lets the searches below match only if the text is kept to its last character.
    const QString longText = QStringLiteral("长").repeated(400000) + QStringLiteral("end");
    // By falling date within group 2 the first row is 中文, so that memo receives the long content.
    view.first();
    view.edit();
    view.fieldByName(QStringLiteral("内容")).setAsString(longText);
    view.post();
    view.insert();
    view.fieldByName(kTitle).setAsString(longText);
    view.fieldByName(QStringLiteral("分组")).setAsInteger(2);
    view.post();
    QCOMPARE(view.fieldByName(kTitle).asString(), longText);
    // The added memo has the long text in its title, not its content, so only 中文 matches. After
    // reopening, the title search finds the added memo alone.
    view.setFilter(Filter::fieldContains(QStringLiteral("内容"), QStringLiteral("长end")));
    QCOMPARE(shownTitles(view), list("中文"));
    view.close();
    view.open();
    view.setFilter(Filter::fieldContains(kTitle, QStringLiteral("长长end")));
    QCOMPARE(view.recordCount(), 1);
    QCOMPARE(view.fieldByName(kTitle).asString(), longText);
}

// Forty memos with tied titles and days, in groups of 2, 18 and 20 memos: a sort of all of them,
// of many and of few, each checked against a stable sort of the memos, after edits, an added memo
// and a deleted one have changed the titles' ranking and the days. The days span two months, so
// they are counted, or with one memo undated (sorting first) far more values, so radix-sorted.
void TableViewFilterSortTest::sortsOfFewAndManyRows_data()
{
    QTest::addColumn<int>("group");
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("descending");
    QTest::addColumn<bool>("undated");
    // Group 0 stands for all memos. Titles run only in the undated variant, since the missing date
    // has no part in their order. That gives 6 rows for each group, 24 in all.
    for (int group : {0, 1, 2, 3})
        for (const char* field : {"标题", "日期"})
            for (bool descending : {false, true})
                for (bool undated : {true, false})
                    if (undated || QString::fromUtf8(field) != kTitle)
                        QTest::addRow("group %d, %s %s%s", group, field, descending ? "DESC" : "ASC",
                                      undated ? ", one undated" : "")
                            << group << QString::fromUtf8(field) << descending << undated;
}

void TableViewFilterSortTest::sortsOfFewAndManyRows()
{
    QFETCH(int, group);
    QFETCH(QString, field);
    QFETCH(bool, descending);
    QFETCH(bool, undated);
    std::vector<Memo> memos;
    for (int i = 0; i < 40; ++i) {
        // Odd memos fall in February and even ones in January, on day 1, 4 or 7, so many share a
        // day. Memo 5, for example, gets 1 + 15 % 9 = 7, hence 2024-02-07.
        const QString date =
            undated && i == 7 ? QString() : QStringLiteral("2024-0%1-0%2").arg(1 + i % 2).arg(1 + i * 3 % 9);
        // Titles cycle through five letters and so tie often. The content is the memo's own
        // number, which identifies it in any order. Memos 0 and 20 form group 1, the other even
        // ones group 2 and the odd ones group 3.
        memos.push_back({date, QString(QLatin1Char(char('a' + i * 7 % 5))), QString::number(i),
                         i % 20 == 0 ? 1 : (i % 2 == 0 ? 2 : 3), false});
    }
    MemoFile file(memos);
    TableView& view = file.view();
    // Titles and days changed onto a tie with a later memo, and away from a tie, once the field's
    // order is made.
    view.setSort(field + QStringLiteral(" ASC"));
    // The filter matches parts of a number: 4 also finds 14, 24, 34 and 40 once it exists. The
    // loop therefore steps on to the exact content. The memo must be in the table, or the loop
    // would not end.
    const auto find = [&](int memo) {
        view.setFilter(Filter::fieldContains(QStringLiteral("内容"), QString::number(memo)));
        while (view.fieldByName(QStringLiteral("内容")).asString() != QString::number(memo))
            view.next();
    };
    const auto change = [&](int memo, const char* title, const char* date) {
        find(memo);
        view.edit();
        view.fieldByName(kTitle).setAsString(QString::fromUtf8(title));
        view.fieldByName(QStringLiteral("日期"))
            .setAsDate(QDate::fromString(QString::fromUtf8(date), Qt::ISODate));
        view.post();
        // The same change is made in the vector, which the expected order is built from. The index
        // into it must stay equal to the memo's number.
        memos[size_t(memo)].title = QString::fromUtf8(title);
        memos[size_t(memo)].date = QString::fromUtf8(date);
    };
    change(31, "a", "2024-01-04");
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
    // The new memo lands at index 40, matching its content "40".
    memos.push_back({QStringLiteral("2024-02-04"), QStringLiteral("c"), QStringLiteral("40"), 2, false});
    find(12);
    view.deleteRecord();
    // This also replaces the filter left by find, which would otherwise hide most of the rows.
    view.setFilter(group == 0 ? Filter::all() : Filter::group(group));

    std::vector<int> expected;
    // Memo 12 stays in the vector, so that later indexes still equal memo numbers, and is skipped
    // here instead. Group 2 loses it and gains memo 40, which keeps it at 18.
    for (int i = 0; i < int(memos.size()); ++i)
        if (i != 12 && (group == 0 || memos[size_t(i)].group == group))
            expected.push_back(i);
    // Dates in this fixed-width form sort as text just as they do by day, and the titles are
    // single lower-case letters, so plain string comparison is enough for both fields.
    const auto key = [&](int i) {
        return field == kTitle ? memos[size_t(i)].title : memos[size_t(i)].date;
    };
    // Indexes go in by rising memo number, and the stable sort keeps that for ties. Descending
    // swaps the operands instead of reversing the result, which would turn the ties round too.
    std::stable_sort(expected.begin(), expected.end(),
                     [&](int a, int b) { return descending ? key(b) < key(a) : key(a) < key(b); });
    QStringList wanted;
    for (int i : expected)
        wanted << QString::number(i);

    // In the ascending cases this text equals the one set before the changes, so the order kept up
    // through them is what gets checked.
    view.setSort(field + (descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC")));
    const int content = view.fieldIndex(QStringLiteral("内容"));
    QStringList shown;
    for (int row = 0; row < view.recordCount(); ++row)
        shown << view.valueAt(row, content).toString();
    QCOMPARE(shown, wanted);
}

QTEST_GUILESS_MAIN(TableViewFilterSortTest)
#include "tst_tablefiltersort.moc"
