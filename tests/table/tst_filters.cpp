// Which memos the memo view shows, worked out in memory, against the SQL statements that define
// them, run on a copy of the same file: a group's list and the searches inside a group and among
// all memos.

#include "AwkwardMemos.h"

#include <QTest>

using namespace fixture;

class FiltersTest : public QObject {
    Q_OBJECT

private slots:
    void sameRowsAsSql_data();
    void sameRowsAsSql();
};

void FiltersTest::sameRowsAsSql_data()
{
    searchRows();
}

// A group's list, each search and the combined search's result: the view shows the rows the
// statement selects, whatever the group, title and content cells hold.
void FiltersTest::sameRowsAsSql()
{
    QFETCH(qint64, group);
    QFETCH(QString, text);
    TwoFiles files;
    Connection connection;
    connection.open(files.ours, key());
    auto view = memoView(connection);
    view->open();
    const QString title = QStringLiteral("\"标题\" LIKE ?2 ESCAPE '\\'");
    const QString content = QStringLiteral("\"内容\" LIKE ?2 ESCAPE '\\'");
    const QString inGroup = QStringLiteral("\"分组\" = ?1");
    const QString either = QLatin1Char('(') + title + QStringLiteral(" OR ") + content + QLatin1Char(')');
    const auto expect = [&](const Filter& filter, const QString& where) {
        view->setFilter(filter);
        QVERIFY2(shownDates(*view) == datesWithSql(files.theirs, where, group, text),
                 qPrintable(filter.rendered()));
    };
    expect(Filter::group(group), inGroup);
    expect(Filter::groupAndFieldContains(group, QStringLiteral("标题"), text),
           inGroup + QStringLiteral(" AND ") + title);
    expect(Filter::groupAndFieldContains(group, QStringLiteral("内容"), text),
           inGroup + QStringLiteral(" AND ") + content);
    expect(Filter::fieldContains(QStringLiteral("标题"), text), title);
    expect(Filter::fieldContains(QStringLiteral("内容"), text), content);
    expect(Filter::titleOrContentContains(text), either);
    expect(Filter::groupAndTitleOrContentContains(group, text), inGroup + QStringLiteral(" AND ") + either);
}

QTEST_GUILESS_MAIN(FiltersTest)
#include "tst_filters.moc"
