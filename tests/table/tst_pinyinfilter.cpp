// A memo view's title search by pinyin: the keys it keeps for its titles follow every change, and
// are the same whether the search, the background readers or two threads made them.

#include "DataFixture.h"

#include <QTest>

using namespace fixture;

class PinyinFilterTest : public QObject {
    Q_OBJECT

private slots:
    void viewFollowsTitleChanges();
    void manyTitles_data();
    void manyTitles();
};

// A view keeps its titles' pinyin between searches; every way a title changes must show in the
// next search.
void PinyinFilterTest::viewFollowsTitleChanges()
{
    MemoFile file({{"2024-01-01", "年终总结", "", 1, false}, {"2024-01-02", "杂记", "", 2, false}});
    TableView& view = file.view();
    const auto searchTitles = [&](const QString& text) {
        view.setFilter(Filter::all());
        view.setFilter(Filter::fieldContains(QStringLiteral("标题"), text));
        return shownTitles(view);
    };
    QCOMPARE(searchTitles("nzzj"), QStringList{"年终总结"});
    QCOMPARE(searchTitles("zj"), QStringList({"年终总结", "杂记"}));

    view.setFilter(Filter::all());
    view.first();
    view.edit();
    view.fieldByName(QStringLiteral("标题")).setAsString(QStringLiteral("安排"));
    view.post();
    QCOMPARE(searchTitles("nzzj"), QStringList());
    QCOMPARE(searchTitles("ap"), QStringList{"安排"});

    view.insert();
    view.fieldByName(QStringLiteral("标题")).setAsString(QStringLiteral("年终奖"));
    view.post();
    QCOMPARE(searchTitles("nzj"), QStringList{"年终奖"});

    // Exchanged rows: the pinyin goes with the title.
    view.setFilter(Filter::all());
    view.exchangeRows(0, 1);
    QCOMPARE(searchTitles("zj"), QStringList({"杂记", "年终奖"}));
    QCOMPARE(searchTitles("anpai"), QStringList{"安排"});

    // Reopened on a title changed in the file behind the view.
    SqlCommand(file.connection).exec(QStringLiteral("UPDATE \"Quorrin\" SET \"标题\" = '会议'"), {});
    view.close();
    view.open();
    QCOMPARE(searchTitles("hy"), QStringList({"会议", "会议", "会议"}));
    QCOMPARE(searchTitles("zj"), QStringList());
}

void PinyinFilterTest::manyTitles_data()
{
    QTest::addColumn<bool>("afterReading");
    QTest::newRow("searched at once, the keys made by the search") << false;
    QTest::newRow("searched after the reading, the keys made by the readers") << true;
}

// Enough titles for the view to work their pinyin out on two threads: every title is found, in
// both halves, and later changes still show.
void PinyinFilterTest::manyTitles()
{
    QFETCH(bool, afterReading);
    const int count = 70000;
    std::vector<Memo> memos;
    QStringList expected;
    for (int i = 0; i < count; ++i) {
        const bool spelt = i % 997 == 0 || i == count / 2 - 1 || i == count / 2;
        const QString title = (spelt ? QStringLiteral("年终总结") : QStringLiteral("会议")) +
                              QString::number(i) + (i % 3 == 0 ? QStringLiteral("Plan") : QString());
        memos.push_back({QStringLiteral("2024-01-01"), title, QString(), 1 + i % 3, false});
        if (spelt)
            expected << title;
    }
    MemoFile file({});
    SqlCommand(file.connection).exec(QStringLiteral("BEGIN"));
    addMemos(file.connection, memos);
    SqlCommand(file.connection).exec(QStringLiteral("COMMIT"));
    TableView& view = file.view();
    view.close();
    view.setBackgroundReadFrom(0);
    view.open();
    if (afterReading) {
        view.ensureContentsLoaded();
        QVERIFY(view.contentsLoaded());
    }
    const auto searchTitles = [&](const QString& text) {
        view.setFilter(Filter::all());
        view.setFilter(Filter::fieldContains(QStringLiteral("标题"), text));
        QStringList titles = shownTitles(view);
        titles.sort();
        return titles;
    };
    expected.sort();
    QCOMPARE(searchTitles("nzzj"), expected);
    QCOMPARE(searchTitles("huiyi").size(), count - expected.size());

    view.setFilter(Filter::all());
    view.last();
    view.moveBy(-10);
    const QString changed = title(view);
    QVERIFY(changed.startsWith(QStringLiteral("会议")));
    view.edit();
    view.fieldByName(QStringLiteral("标题")).setAsString(QStringLiteral("年终总结新"));
    view.post();
    view.insert();
    view.fieldByName(QStringLiteral("标题")).setAsString(QStringLiteral("年终奖"));
    view.post();
    expected << QStringLiteral("年终总结新");
    expected.sort();
    QCOMPARE(searchTitles("nzzj"), expected);
    QCOMPARE(searchTitles("nzj"), QStringList{"年终奖"});
    QVERIFY(!searchTitles("huiyi").contains(changed));
}

QTEST_GUILESS_MAIN(PinyinFilterTest)
#include "tst_pinyinfilter.moc"
