/*
 * Runs each search text through the main window in four settings: title or combined field, with
 * one group or all groups shown. branches_data() works out the expected titles from the list in
 * memos(). For each row, branches() writes those memos and the search settings to a new file,
 * launches the window, types the text and compares the grid with the expectation. It also compares
 * the stored memos before and after, to show that a search leaves them alone.
 */
#include "DBEdit.h"
#include "DBGrid.h"
#include "GridContents.h"
#include "RecordingPresenter.h"
#include "Startup.h"
#include "TableView.h"
#include "TestDataFile.h"
#include "Unit_qrn.h"
#include "UserInput.h"

#include <QtTest>

// Search texts of ASCII letters also find titles by the pinyin of their Chinese characters, in
// every branch of the real window's search; contents and other texts are found literally only.
class tst_pinyinsearch : public QObject {
    Q_OBJECT

    struct Memo {
        QString title;
        QString content;
        int group;
    };
    // Group 3 "项目" is the one shown in the group branches; group 1 holds the others.
    static QList<Memo> memos()
    {
        // The list order counts: branches() dates the memos in this order and sorts by date, so
        // expected titles come out in it too. "杂记" carries another memo's title and its initials
        // as content, which tells a content match from a title match.
        return {{"年终总结", "", 3},          {"安排会议", "", 3}, {"PPT演示稿", "", 3}, {"Q3总结", "", 3},
                {"杂记", "年终总结 nzzj", 3}, {"年终奖", "", 1},   {"Plan B", "", 1},    {"长城旅游", "", 1}};
    }

    static void search(const QString& text)
    {
        Form_qrn->DBEdit_ssnr->setFocus(Qt::TabFocusReason);
        UserInput::replaceText(Form_qrn->DBEdit_ssnr, text);
        QTest::keyClick(Form_qrn->DBEdit_ssnr, Qt::Key_Return);
    }

private slots:
    // Runs after every data row, so each launch starts without a window from the row before.
    void cleanup() { delete Form_qrn; }

    void branches_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("group");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("shown");
        // Both lists hold memo titles, and their order does not matter, because the expectation is
        // picked by walking memos().
        struct Case {
            const char* name;
            QString text;
            QStringList titles;   // found by their titles
            QStringList contents; // found by their contents, literally (综合 only)
        };
        // 年终总结 reads nian zhong zong jie: "nzzj" takes the four initials, "zhongzj" begins at the
        // second syllable, and "zongj" cuts jie to its first letter. "ian" finds nothing because
        // it begins inside nian.
        const QList<Case> cases{
            {"initials", "nzzj", {"年终总结"}, {"杂记"}},
            {"inside, whole syllable then initials", "zhongzj", {"年终总结"}, {}},
            {"initials of two characters", "zj", {"年终总结", "Q3总结", "杂记", "年终奖"}, {}},
            {"full syllables", "nianzhong", {"年终总结", "年终奖"}, {}},
            {"last cut short", "zongj", {"年终总结", "Q3总结"}, {}},
            {"upper case", "NianZhongZ", {"年终总结"}, {}},
            {"mixed Latin and Chinese", "pptys", {"PPT演示稿"}, {}},
            {"literal and pinyin", "an", {"安排会议", "Plan B"}, {}},
            {"common reading of a polyphone", "zhangc", {"长城旅游"}, {}},
            {"no syllable start", "ian", {}, {}},
            {"digit keeps it literal", "q3zj", {}, {}},
            {"digit, literal match", "q3总", {"Q3总结"}, {}},
            {"space keeps it literal", "nian zhong", {}, {}},
            {"Chinese text literal", "年终", {"年终总结", "年终奖"}, {"杂记"}},
        };
        for (const Case& c : cases)
            for (const QString& field : {QStringLiteral("标题"), QStringLiteral("综合")})
                for (const int group : {3, 0}) {
                    // For "nzzj" in group 3 the title field expects 年终总结 alone and the combined
                    // field adds 杂记. For "zj" group 3 gives three titles, and group 0, meaning all
                    // groups, adds 年终奖.
                    QStringList shown;
                    for (const Memo& m : memos())
                        if ((group == 0 || m.group == group) &&
                            (c.titles.contains(m.title) || (field == "综合" && c.contents.contains(m.title))))
                            shown << m.title;
                    QTest::addRow("%s, %s, %s", c.name, qUtf8Printable(field), group ? "one group" : "全部")
                        << field << group << c.text << shown;
                }
    }
    void branches()
    {
        QFETCH(QString, field);
        QFETCH(int, group);
        QFETCH(QString, text);
        QFETCH(QStringList, shown);
        TestDataFile file;
        QList<QVariantList> rows;
        // Gives the dates 2024-03-01 to 2024-03-08, padded to two digits so that they also sort
        // correctly as text.
        int day = 1;
        for (const Memo& m : memos())
            rows << QVariantList{QString("2024-03-%1").arg(day++, 2, 10, QChar('0')), m.title, m.content,
                                 m.group};
        file.setMemos(rows);
        file.exec("INSERT INTO 分组 VALUES (3, '项目')");
        // Group, search field and sort order are set in the file before the launch, so the window
        // starts with them.
        file.exec(
            QString("UPDATE 初始化 SET 分组 = %1, 搜索字段 = '%2', 索引 = '日期 ASC'").arg(group).arg(field));
        RecordingPresenter boxes;
        QCOMPARE(Startup::launch(file.programPath()), 0);
        // Taken after the launch, so that only the search can cause a difference. The mark column
        // 筛选 is left out because one branch writes it.
        const QList<QVariantList> before = file.rows("SELECT rowid, 日期, 标题, 内容, 分组 FROM Quorrin");
        search(text);
        QCOMPARE(shownColumn(Form_qrn->DBGrid_bg, 1), shown);
        // Only the combined search in one group writes, and only its marks.
        QCOMPARE(file.rows("SELECT rowid, 日期, 标题, 内容, 分组 FROM Quorrin"), before);
        if (field == "综合" && group != 0) {
            QStringList marked;
            // The bare column as condition keeps rows with a nonzero mark, so a missing mark fails
            // as well as one too many.
            for (const QVariantList& row : file.rows("SELECT 标题 FROM Quorrin WHERE 筛选 ORDER BY rowid"))
                marked << row[0].toString();
            QCOMPARE(marked, shown);
        }
        // A search that finds nothing, such as "ian", must stay silent too.
        QVERIFY(boxes.log.isEmpty());
    }
};

QTEST_MAIN(tst_pinyinsearch)
#include "tst_pinyinsearch.moc"
