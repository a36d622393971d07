// The "contains" test of the memo searches, in memory and as the SQL pattern, and the filter text
// the windows show and compare.

#include "DataFixture.h"
#include "TextMatch.h"

#include <QTest>
#include <memory>

using namespace fixture;

// Checks that a substring search gives the same answer in memory and in SQL, and that filters
// render to exact text. Qt Test runs initTestCase once first, then runs each test once per row of
// the table built by the matching _data function. Both search tables end up in contains(), which
// puts each row through two in-memory searches and a LIKE query on the shared database. That query
// reads no table, so the database serves only to evaluate the expression. The rendering test does
// not use it.
class SearchTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void contains_data();
    void contains();
    void containsInLongText_data();
    void containsInLongText();
    void rendered_data();
    void rendered();

private:
    // Declared before m_db so that it is destroyed after it: the database is closed before its
    // directory is removed.
    QTemporaryDir m_dir;
    std::unique_ptr<Database> m_db;
};

void SearchTest::initTestCase()
{
    // A failure here returns before m_db is set, and Qt Test then runs none of the test functions,
    // so contains() never dereferences a null pointer.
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
    QTest::newRow("Chinese, absent") << "周一会议记录"
                                     << "会话" << false;
    QTest::newRow("Chinese and Latin") << "项目Plan第二版"
                                       << "plan第二" << true;
    // Only ASCII letters match across case, so a capital Я in the text does not match a small я in
    // the needle.
    QTest::newRow("Cyrillic keeps case") << "Ярмарка"
                                         << "ярм" << false;
    QTest::newRow("Cyrillic, same case") << "Ярмарка"
                                         << "марк" << true;
    QTest::newRow("percent, present") << "100% done"
                                      << "0%" << true;
    // Guards the escaping: an unescaped % would match any run of characters, and "0%" would then
    // be found in "1000 done".
    QTest::newRow("percent, absent") << "1000 done"
                                     << "0%" << false;
    QTest::newRow("underscore, present") << "a_b"
                                         << "a_b" << true;
    // An unescaped underscore stands for any one character, so it would match the x.
    QTest::newRow("underscore, absent") << "axb"
                                        << "a_b" << false;
    QTest::newRow("backslash, present") << "C:\\temp"
                                        << ":\\t" << true;
    // Left unescaped, the backslash would merely escape the t, and the pattern would match the
    // plain t of "temp".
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
    QTest::newRow("empty needle") << "anything"
                                  << "" << true;
    // The match starts at offset 1, inside the three letters already matched at offset 0. A search
    // that skipped past them would miss it.
    QTest::newRow("overlap") << "aaaab"
                             << "aaab" << true;
    // Offset 0 fails on the sixth character, c against d; the match starts at offset 3, within the
    // part already compared.
    QTest::newRow("partial repeat") << "abcabcabd"
                                    << "abcabd" << true;
    QTest::newRow("at start") << "abcdef"
                              << "ABC" << true;
    QTest::newRow("at end") << "abcdef"
                            << "DEF" << true;
    QTest::newRow("near miss at end") << "abcdex"
                                      << "def" << false;
}

void SearchTest::contains()
{
    QFETCH(QString, text);
    QFETCH(QString, needle);
    QFETCH(bool, found);
    const TextMatch match(needle);
    QCOMPARE(match.foundIn(text.toUtf8()), found);
    // The byte-at-a-time search, which builds without SSE2, finds the same.
    QCOMPARE(match.foundBytewise(text.toUtf8()), found);

    // The SQL form of the same test agrees.
    Statement like(*m_db, QStringLiteral("SELECT ?1 LIKE ?2 ESCAPE '\\'"));
    // The bind numbers follow ?1 and ?2: the text is the left operand of LIKE, the pattern the
    // right.
    like.bindText(1, text);
    like.bindText(2, TextMatch::likePattern(needle));
    QVERIFY(like.step());
    // LIKE yields an integer, turned into a bool because QCOMPARE needs both sides to be of one
    // type.
    QCOMPARE(like.columnInt(0) != 0, found);
}

// Texts long enough to be searched many places at a time: the needle at every offset around the
// block edges, in other case, and near misses that share its first and last character.
void SearchTest::containsInLongText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("needle");
    QTest::addColumn<bool>("found");
    // Holds "deadlime", which differs from the needle "deadline" in one letter, but never the
    // needle itself, so absent rows stay absent.
    const QString filler = QStringLiteral("会议记录 meeting notes 周一 dead line, deadlime; ");
    // Offsets count QString characters, not UTF-8 bytes: 7 takes four Chinese characters and three
    // ASCII ones, which puts the needle at byte 15. The filler has 43 characters, so left(47)
    // returns all of it.
    for (int offset : {0, 1, 7, 14, 15, 16, 17, 31, 33, 47}) {
        const QString before = filler.left(offset);
        const QString text = before + QStringLiteral("DeadLine") + filler + filler;
        QTest::addRow("Latin at %d", offset) << text << "deadline" << true;
        QTest::addRow("Latin near miss at %d", offset) << text << "deadlinf" << false;
        // The match ends on the last byte of the text, so a search by blocks must also cover the
        // remainder.
        QTest::addRow("Latin at the end, %d", offset)
            << filler + filler + before + QStringLiteral("DEADLINE") << "deadline" << true;
        QTest::addRow("Chinese at %d", offset)
            << filler + before + QStringLiteral("年终盘点") + filler << "年终盘点" << true;
        // 算 and 点 share their first UTF-8 byte, so the mismatch shows only in the last two bytes.
        QTest::addRow("Chinese near miss at %d", offset)
            << filler + before + QStringLiteral("年终盘算") + filler << "年终盘点" << false;
    }
    QTest::newRow("one letter") << filler + filler + QStringLiteral("X") << "x" << true;
    QTest::newRow("one letter absent") << filler + filler << "q" << false;
    QTest::newRow("letters around Chinese") << filler + QStringLiteral("a会B") + filler << "A会b" << true;
    // Braces and brackets differ by the same bit, 0x20, as small and capital letters, so folding
    // case by that bit alone would wrongly match them.
    QTest::newRow("bracket is not a letter") << filler + QStringLiteral("{x}") + filler << "[x]" << false;
    QTest::newRow("at sign is not a letter") << filler + QStringLiteral("`x") + filler << "@x" << false;
}

void SearchTest::containsInLongText()
{
    // QFETCH reads the row of the running test, so this works as long as both tables use the same
    // column names and types.
    contains();
}

void SearchTest::rendered_data()
{
    QTest::addColumn<Filter>("filter");
    QTest::addColumn<QString>("text");
    QTest::newRow("all") << Filter::all() << QString();
    QTest::newRow("group") << Filter::group(3) << "分组='3'";
    QTest::newRow("field") << Filter::fieldContains(QStringLiteral("内容"), QStringLiteral("会议"))
                           << "内容 like %会议%";
    QTest::newRow("group and field") << Filter::groupAndFieldContains(3, QStringLiteral("标题"),
                                                                      QStringLiteral("会议"))
                                     << "分组='3' and 标题 like %会议%";
    QTest::newRow("title or content")
        << Filter::titleOrContentContains(QStringLiteral("ab")) << "标题 like %ab% or 内容 like %ab%";
    // The parentheses keep the group condition applied to both alternatives, since "and" binds
    // tighter than "or".
    QTest::newRow("group and title or content")
        << Filter::groupAndTitleOrContentContains(3, QStringLiteral("ab"))
        << "分组='3' and (标题 like %ab% or 内容 like %ab%)";
    QTest::newRow("marked") << Filter::marked() << "筛选=true";
    QTest::newRow("name is not") << Filter::nameIsNot(QStringLiteral("全部")) << "分组<>'全部'";
}

void SearchTest::rendered()
{
    QFETCH(Filter, filter);
    QFETCH(QString, text);
    QCOMPARE(filter.rendered(), text);
}

// Runs the tests without a GUI application, so no display is needed.
QTEST_GUILESS_MAIN(SearchTest)
#include "tst_textmatch.moc"
