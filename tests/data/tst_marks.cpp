// The combined search's marks, worked out in memory by the memo view, against the two UPDATE
// statements that define them, run on a copy of the same file.

#include "DataFixture.h"
#include "TextMatch.h"

#include <QSignalSpy>
#include <QTest>

using namespace fixture;

namespace {

const QString kMark = QStringLiteral("筛选");

// Memos with awkward values: search characters in the texts, Latin case, texts without a value,
// groups held as text or a fraction, and marks the file holds in every form SQLite reads as true or
// false (numbers, number-like and other texts, nothing).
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
 ('2024-01-16', 'Mixed Plan', 'x', 1, 2.5);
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
    const int written = view->markMatches(group, text);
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
    QCOMPARE(view->markMatches(group, text), 0);
    QCOMPARE(marksInFile(files.ours), after);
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
    view->markMatches(1, QStringLiteral("plan"));
    QCOMPARE(reset.count(), 1);
    // The filter reads the text "true" as a mark too, though SQL does not.
    QCOMPARE(shownTitles(*view),
             QStringList({QStringLiteral("Mixed Plan"), QStringLiteral("Title only"), QString(),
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
    view->markMatches(1, QStringLiteral("plan"));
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
        QVERIFY(errorOf([&] { view->markMatches(1, QStringLiteral("plan")); }) !=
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
