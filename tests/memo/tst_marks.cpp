// The combined search's marks, worked out in memory, against the SQL statement that defines them,
// run on a copy of the same file; the marked rows the view then shows; and marks written while
// the contents are still being read.

#include "AwkwardMemos.h"
#include "CombinedSearchMarks.h"

#include <QSignalSpy>
#include <QTest>

using namespace fixture;

namespace {

const QString kMark = QStringLiteral("筛选");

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
                 {FieldValue::fromInt(group), FieldValue::fromString(likePattern(text))});
}

} // namespace

class MarksTest : public QObject {
    Q_OBJECT

private slots:
    void sameMarksAsSql_data();
    void sameMarksAsSql();
    void markedRowsAsSql_data();
    void markedRowsAsSql();
    void viewShowsNewMarksInItsOrder();
    void pendingChangeIsPostedFirst();
    void lockedFileKeepsMarks();
    void marksFindByPinyin();
    void marksWhileContentsAreRead();
};

void MarksTest::sameMarksAsSql_data()
{
    searchRows();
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

void MarksTest::markedRowsAsSql_data()
{
    sameMarksAsSql_data();
}

// The combined search inside the group: marks, then the marked rows, as the statement selects them.
void MarksTest::markedRowsAsSql()
{
    QFETCH(qint64, group);
    QFETCH(QString, text);
    TwoFiles files;
    Connection connection;
    connection.open(files.ours, key());
    auto view = memoView(connection);
    view->open();
    CombinedSearchMarks::set(*view, group, text);
    view->setFilter(Filter::marked());
    QCOMPARE(shownDates(*view),
             datesWithSql(files.theirs,
                          QStringLiteral("\"分组\" = ?1 AND (\"标题\" LIKE ?2 ESCAPE '\\' OR "
                                         "\"内容\" LIKE ?2 ESCAPE '\\')"),
                          group, text));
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
    QVERIFY(columnInFile(files.ours, Schema::memoTable, QStringLiteral("内容"))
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

void MarksTest::marksFindByPinyin()
{
    MemoFile file({{"2024-01-01", "会议", "", 1, false},
                   {"2024-01-02", "年终奖", "", 1, false},
                   {"2024-01-03", "回忆", "", 2, false}});
    TableView& view = file.view();
    CombinedSearchMarks::set(view, 1, QStringLiteral("huiy"));
    view.setFilter(Filter::marked());
    QCOMPARE(shownTitles(view), QStringList{QStringLiteral("会议")});
}

// Marked at once after the open, while the contents are still read in the background: every memo
// is searched, not only those read so far.
void MarksTest::marksWhileContentsAreRead()
{
    QTemporaryDir dir;
    const QString path = freshFile(dir);
    std::vector<Memo> memos;
    for (int i = 0; i < 3000; ++i)
        memos.push_back(
            {QStringLiteral("2024-05-01"), QStringLiteral("标题%1").arg(i),
             QStringLiteral("正文").repeated(1 + i % 30) + (i % 7 == 0 ? QStringLiteral("钥匙") : QString()),
             1 + i % 2, i % 5 == 0});
    Connection connection;
    connection.open(path, key());
    SqlCommand(connection).exec(QStringLiteral("BEGIN"));
    addMemos(connection, memos);
    SqlCommand(connection).exec(QStringLiteral("COMMIT"));
    auto view = memoView(connection);
    view->setBackgroundReadFrom(0);
    view->setSplitFrom(2);
    view->open();
    const int written = CombinedSearchMarks::set(*view, 2, QStringLiteral("钥匙"));
    const QStringList marks = columnInFile(path, Schema::memoTable, kMark);
    int expected = 0;
    for (int i = 0; i < 3000; ++i) {
        const bool found = i % 2 == 1 && i % 7 == 0;
        QCOMPARE(marks[i], found ? QStringLiteral("1") : QStringLiteral("0"));
        expected += found;
    }
    QVERIFY(written > expected); // the old marks cleared as well
    view->setFilter(Filter::marked());
    QCOMPARE(view->recordCount(), expected);
}

QTEST_GUILESS_MAIN(MarksTest)
#include "tst_marks.moc"
