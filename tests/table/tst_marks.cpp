// Which memos the memo view shows, worked out in memory, against the SQL statements that define
// them, run on a copy of the same file: a group's list, the searches inside a group and among all
// memos, and the combined search's marks.

#include "CombinedSearchMarks.h"
#include "DataFixture.h"
#include "TextMatch.h"

#include <QSignalSpy>
#include <QTest>

using namespace fixture;

namespace {

const QString kMark = QStringLiteral("筛选");

// Memos with awkward values: search characters in the texts, Latin case, texts without a value,
// groups held as text, a fraction, zero or nothing, and marks the file holds in every form SQLite reads as
// true or false (numbers, number-like and other texts, nothing).
const char* const kMemosSql = R"sql(
INSERT INTO "Quorrin" ("日期", "标题", "内容", "分组", "筛选") VALUES
 ('2024-01-01', '周一会议', 'Quarterly PLAN review', 1, 0),
 ('2024-01-02', '会议纪要', 'plan b', 1, 1),
 ('2024-01-03', '100% done', 'a_b in C:\temp', 1, 'abc'),
 ('2024-01-04', 'it''s "quoted"', '50\% off', 1, ' 2abc'),
 ('2024-01-05', NULL, 'plan without title', 1, '0.5'),
 ('2024-01-06', 'Title only', NULL, 1, 'true'),
 ('2024-01-07', NULL, NULL, 1, NULL),
 ('2024-01-08', 'Ярмарка', 'ярмарка', 1, '0'),
 ('2024-01-09', '会议 in group 2', 'PLAN', 2, 1),
 ('2024-01-10', 'other group', '会议', 2, -3),
 ('2024-01-11', 'group as text', '会议 plan', 'x', 1),
 ('2024-01-12', 'group as fraction', '会议 plan', 1.5, 1),
 ('2024-01-13', 'no group', '会议 plan', NULL, '1e5'),
 ('2024-01-14', 'axb', 'a%b', 1, ''),
 ('2024-01-15', '  ', 'two  spaces', 1, '-0'),
 ('2024-01-16', 'Mixed Plan', 'x', 1, 2.5),
 ('2024-01-17', 'group zero 会议', 'plan', 0, 0),
 ('2024-01-18', 'group abc 会议', 'plan', 'abc', 0),
 ('2024-01-19', 'group 3.5 会议', 'plan', 3.5, 0),
 ('2024-01-20', 'group 4 会议', 'plan', 4, 0),
 ('2024-01-21', 'group 12', 12, 3, 0);
)sql";

// Every row's mark as the file holds it: the value and its storage class.
QStringList marksInFile(const QString& path)
{
    Database db(path, key());
    Statement select(db, QStringLiteral("SELECT \"筛选\", typeof(\"筛选\") FROM \"Quorrin\" ORDER BY rowid"));
    QStringList marks;
    while (select.step())
        marks << select.columnText(0) + QLatin1Char('/') + select.columnText(1);
    return marks;
}

void markWithSql(const QString& path, qint64 group, const QString& text)
{
    Connection connection;
    connection.open(path, key());
    SqlCommand command(connection);
    command.exec(QStringLiteral("UPDATE \"Quorrin\" SET \"筛选\" = 0 WHERE \"筛选\""));
    command.exec(QStringLiteral("UPDATE \"Quorrin\" SET \"筛选\" = 1 WHERE \"分组\" = ?1 AND "
                                "(\"标题\" LIKE ?2 ESCAPE '\\' OR \"内容\" LIKE ?2 ESCAPE '\\')"),
                 {FieldValue::fromInt(group), FieldValue::fromString(TextMatch::likePattern(text))});
}

// The dates (one per memo) of the rows a statement selects, in stored order; ?1 is the group
// number and ?2 the LIKE pattern of the text.
QStringList datesWithSql(const QString& path, const QString& where, qint64 group, const QString& text)
{
    Connection connection;
    connection.open(path, key());
    Statement select(connection.database(), QStringLiteral("SELECT \"日期\" FROM \"Quorrin\" WHERE ") +
                                                where + QStringLiteral(" ORDER BY rowid"));
    if (where.contains(QStringLiteral("?1")))
        select.bindInt(1, group);
    if (where.contains(QStringLiteral("?2")))
        select.bindText(2, TextMatch::likePattern(text));
    QStringList dates;
    while (select.step())
        dates << select.columnText(0);
    return dates;
}

QStringList shownDates(const TableView& view)
{
    const int date = view.fieldIndex(QStringLiteral("日期"));
    QStringList dates;
    for (int row = 0; row < view.recordCount(); ++row)
        dates << view.valueAt(row, date).toString();
    return dates;
}

// A file holding the awkward memos, and an identical copy of it.
struct TwoFiles {
    TwoFiles()
    {
        ours = freshFile(dir);
        {
            Database db(ours, key());
            db.exec(kMemosSql);
        }
        theirs = dir.filePath(QStringLiteral("copy.dat"));
        QFile::copy(ours, theirs);
    }
    QTemporaryDir dir;
    QString ours;
    QString theirs;
};

} // namespace

class MarksTest : public QObject {
    Q_OBJECT

private slots:
    void sameMarksAsSql_data();
    void sameMarksAsSql();
    // The same searches.
    void sameRowsAsSql_data();
    void sameRowsAsSql();
    void viewShowsNewMarksInItsOrder();
    void pendingChangeIsPostedFirst();
    void lockedFileKeepsMarks();
};

void MarksTest::sameMarksAsSql_data()
{
    QTest::addColumn<qint64>("group");
    QTest::addColumn<QString>("text");
    QTest::newRow("Chinese") << qint64(1) << "会议";
    QTest::newRow("Latin, other case") << qint64(1) << "PLAN";
    QTest::newRow("Latin, lower case") << qint64(1) << "plan";
    QTest::newRow("other group") << qint64(2) << "会议";
    QTest::newRow("group 0: zero, not text or nothing") << qint64(0) << "会议";
    QTest::newRow("group 3: a number in a text field") << qint64(3) << "12";
    QTest::newRow("group 4: not the fraction 3.5") << qint64(4) << "会议";
    QTest::newRow("group without memos") << qint64(7) << "plan";
    QTest::newRow("percent") << qint64(1) << "%";
    QTest::newRow("percent after digits") << qint64(1) << "0%";
    QTest::newRow("underscore") << qint64(1) << "a_b";
    QTest::newRow("backslash") << qint64(1) << "\\";
    QTest::newRow("backslash and percent") << qint64(1) << "\\%";
    QTest::newRow("quote") << qint64(1) << "'";
    QTest::newRow("double quote") << qint64(1) << "\"quoted\"";
    QTest::newRow("SQL in the text") << qint64(1) << "') OR 1=1 --";
    QTest::newRow("two spaces") << qint64(1) << "  ";
    QTest::newRow("empty text") << qint64(1) << "";
    QTest::newRow("Cyrillic keeps case") << qint64(1) << "ЯРМ";
    QTest::newRow("nothing found") << qint64(1) << "不存在";
}

void MarksTest::sameMarksAsSql()
{
    QFETCH(qint64, group);
    QFETCH(QString, text);
    TwoFiles files;
    const QStringList before = marksInFile(files.ours);

    Connection connection;
    connection.open(files.ours, key());
    auto view = memoView(connection);
    view->open();
    const int written = CombinedSearchMarks::set(*view, group, text);
    markWithSql(files.theirs, group, text);

    const QStringList after = marksInFile(files.theirs);
    QCOMPARE(marksInFile(files.ours), after);
    // Only the marks that change are written.
    int changed = 0;
    for (qsizetype i = 0; i < before.size(); ++i)
        changed += before[i] != after[i];
    QCOMPARE(written, changed);
    // The view holds what the file holds.
    const int mark = view->fieldIndex(kMark);
    QStringList inMemory;
    for (int row = 0; row < view->recordCount(); ++row) {
        const FieldValue v = view->valueAt(row, mark);
        inMemory << v.toString() + QLatin1Char('/') +
                        (v.isNull()     ? QStringLiteral("null")
                         : v.isInt()    ? QStringLiteral("integer")
                         : v.isDouble() ? QStringLiteral("real")
                                        : QStringLiteral("text"));
    }
    QCOMPARE(inMemory, after);
    // Marking again with the same search changes nothing.
    QCOMPARE(CombinedSearchMarks::set(*view, group, text), 0);
    QCOMPARE(marksInFile(files.ours), after);
}

void MarksTest::sameRowsAsSql_data()
{
    sameMarksAsSql_data();
}

// A group's list, each search and the combined search's result: the view shows the rows the
// statement selects, whatever the group, title and content cells hold.
void MarksTest::sameRowsAsSql()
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
    // The combined search inside the group: marks, then the marked rows.
    CombinedSearchMarks::set(*view, group, text);
    expect(Filter::marked(), inGroup + QStringLiteral(" AND ") + either);
}

void MarksTest::viewShowsNewMarksInItsOrder()
{
    TwoFiles files;
    Connection connection;
    connection.open(files.ours, key());
    auto view = memoView(connection);
    view->setFilter(Filter::marked());
    view->setSort(QStringLiteral("日期 DESC"));
    view->open();
    view->moveTo(2);
    QSignalSpy reset(view.get(), &TableView::resetDone);
    CombinedSearchMarks::set(*view, 1, QStringLiteral("plan"));
    QCOMPARE(reset.count(), 1);
    // The text "true" is no mark, as SQL reads it: only the memos found are shown.
    QCOMPARE(shownTitles(*view), QStringList({QStringLiteral("Mixed Plan"), QString(),
                                              QStringLiteral("会议纪要"), QStringLiteral("周一会议")}));
    QCOMPARE(view->recNo(), 1);
    QCOMPARE(view->sort(), QStringLiteral("日期 DESC"));
}

void MarksTest::pendingChangeIsPostedFirst()
{
    TwoFiles files;
    Connection connection;
    connection.open(files.ours, key());
    auto view = memoView(connection);
    view->open();
    view->moveTo(14);
    view->edit();
    view->fieldByName(QStringLiteral("内容")).setAsString(QStringLiteral("now a plan"));
    CombinedSearchMarks::set(*view, 1, QStringLiteral("plan"));
    QCOMPARE(view->state(), TableView::State::Browse);
    QVERIFY(columnInFile(files.ours, DataFile::memoTable, QStringLiteral("内容"))
                .contains(QStringLiteral("now a plan")));
    QCOMPARE(marksInFile(files.ours)[13], QStringLiteral("1/integer"));
}

void MarksTest::lockedFileKeepsMarks()
{
    TwoFiles files;
    const QStringList before = marksInFile(files.ours);
    Connection connection;
    connection.open(files.ours, key());
    auto view = memoView(connection);
    view->setFilter(Filter::marked());
    view->open();
    const QStringList shown = shownTitles(*view);
    {
        // Another writer holds the file: the marks cannot be written, and nothing changes.
        Database other(files.ours, key());
        other.exec("BEGIN IMMEDIATE");
        QVERIFY(errorOf([&] { CombinedSearchMarks::set(*view, 1, QStringLiteral("plan")); }) !=
                QStringLiteral("<no error>"));
        other.exec("ROLLBACK");
    }
    QCOMPARE(shownTitles(*view), shown);
    QCOMPARE(marksInFile(files.ours), before);
    view->setFilter(Filter::all());
    view->setFilter(Filter::marked());
    QCOMPARE(shownTitles(*view), shown);
}

QTEST_GUILESS_MAIN(MarksTest)
#include "tst_marks.moc"
