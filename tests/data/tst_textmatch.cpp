// The "contains" test of the memo searches, in memory and as the SQL pattern, and the filter text
// the windows show and compare.

#include "DataFixture.h"
#include "TextMatch.h"

#include <QTest>
#include <memory>

using namespace fixture;

// Each contains row is judged twice, in memory by TextMatch and by SQLite's LIKE with the pattern
// from likePattern, so a change to one side that the other does not follow fails here. The
// rendered rows need no database.
class SearchTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void contains_data();
    void contains();
    void rendered_data();
    void rendered();

private:
    QTemporaryDir m_dir;
    // Declared after m_dir so that it is destroyed first: the database closes before the temporary
    // directory holding its file is removed.
    std::unique_ptr<Database> m_db;
};

void SearchTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_db =
        std::make_unique<Database>(m_dir.filePath(QStringLiteral("like.db")), key(), Database::Mode::Create);
}

void SearchTest::contains_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("needle");
    QTest::addColumn<bool>("found");
    QTest::newRow("same case") << "Meeting notes"
                               << "notes" << true;
    QTest::newRow("Latin, other case") << "Meeting notes"
                                       << "MEETING" << true;
    QTest::newRow("Latin, mixed case") << "xxABCxx"
                                       << "aBc" << true;
    QTest::newRow("Chinese") << "周一会议记录"
                             << "会议" << true;
    // Shares its first character with a word in the text, so matching 会 alone is not enough.
    QTest::newRow("Chinese, absent") << "周一会议记录"
                                     << "会话" << false;
    QTest::newRow("Chinese and Latin") << "项目Plan第二版"
                                       << "plan第二" << true;
    // LIKE folds only the ASCII letters by default, so Я and я stay different here, and the
    // in-memory test must not fold them either.
    QTest::newRow("Cyrillic keeps case") << "Ярмарка"
                                         << "ярм" << false;
    QTest::newRow("Cyrillic, same case") << "Ярмарка"
                                         << "марк" << true;
    QTest::newRow("percent, present") << "100% done"
                                      << "0%" << true;
    // Left unescaped, the percent would be a wildcard and the 0 in "1000 done" would be enough to
    // match.
    QTest::newRow("percent, absent") << "1000 done"
                                     << "0%" << false;
    QTest::newRow("underscore, present") << "a_b"
                                         << "a_b" << true;
    // An unescaped underscore stands for any one character and would accept the x.
    QTest::newRow("underscore, absent") << "axb"
                                        << "a_b" << false;
    QTest::newRow("backslash, present") << "C:\\temp"
                                        << ":\\t" << true;
    // Left unescaped, the backslash would only escape the t after it, and the plain t that remains
    // does occur in "C:temp".
    QTest::newRow("backslash, absent") << "C:temp"
                                       << "\\t" << false;
    QTest::newRow("backslash before percent") << "50\\% off"
                                              << "\\%" << true;
    QTest::newRow("quote") << "it's"
                           << "t's" << true;
    QTest::newRow("double quote") << "say \"hi\""
                                  << "\"hi\"" << true;
    QTest::newRow("space counts") << "twowords"
                                  << "o w" << false;
    QTest::newRow("space, present") << "two words"
                                    << "o w" << true;
    QTest::newRow("longer than text") << "ab"
                                      << "abc" << false;
    // An empty needle counts as found in every text, so an empty search excludes nothing.
    QTest::newRow("empty needle") << "anything"
                                  << "" << true;
    // The attempt at index 0 fails on its fourth letter, a against b. The match starts at index 1,
    // inside the letters already compared, so a search that skips past them misses it.
    QTest::newRow("overlap") << "aaaab"
                             << "aaab" << true;
    // Five letters match from index 0 before c meets d; the real match starts at index 3, in the
    // middle of that failed attempt.
    QTest::newRow("partial repeat") << "abcabcabd"
                                    << "abcabd" << true;
    QTest::newRow("at start") << "abcdef"
                              << "ABC" << true;
    QTest::newRow("at end") << "abcdef"
                            << "DEF" << true;
    // d and e match at indexes 3 and 4, then x differs from f on the last character, with no room
    // left for another try.
    QTest::newRow("near miss at end") << "abcdex"
                                      << "def" << false;
}

void SearchTest::contains()
{
    QFETCH(QString, text);
    QFETCH(QString, needle);
    QFETCH(bool, found);
    // foundIn works on UTF-8 bytes, hence the conversion, while the LIKE statement below is bound
    // the QString itself.
    QCOMPARE(TextMatch(needle).foundIn(text.toUtf8()), found);

    // The SQL form of the same test agrees.
    Statement like(*m_db, QStringLiteral("SELECT ?1 LIKE ?2 ESCAPE '\\'"));
    like.bindText(1, text);
    like.bindText(2, TextMatch::likePattern(needle));
    // A SELECT without a table gives exactly one row, and it must be stepped to before the column
    // is read.
    QVERIFY(like.step());
    QCOMPARE(like.columnInt(0) != 0, found);
}

void SearchTest::rendered_data()
{
    QTest::addColumn<Filter>("filter");
    QTest::addColumn<QString>("text");
    QTest::newRow("all") << Filter::all() << QString();
    // The group number is shown in quotes like a text, and the windows compare this exact
    // spelling.
    QTest::newRow("group") << Filter::group(3) << "分组='3'";
    QTest::newRow("field") << Filter::fieldContains(QStringLiteral("内容"), QStringLiteral("会议"))
                           << "内容 like %会议%";
    QTest::newRow("group and field") << Filter::groupAndFieldContains(3, QStringLiteral("标题"),
                                                                      QStringLiteral("会议"))
                                     << "分组='3' and 标题 like %会议%";
    QTest::newRow("title or content")
        << Filter::titleOrContentContains(QStringLiteral("ab")) << "标题 like %ab% or 内容 like %ab%";
    QTest::newRow("marked") << Filter::marked() << "筛选=true";
    QTest::newRow("name is not") << Filter::nameIsNot(QStringLiteral("全部")) << "分组<>'全部'";
}

void SearchTest::rendered()
{
    QFETCH(Filter, filter);
    QFETCH(QString, text);
    QCOMPARE(filter.rendered(), text);
}

// Runs on a QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(SearchTest)
#include "tst_textmatch.moc"
