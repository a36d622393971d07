#include "DBEdit.h"
#include "DBLookupComboBox.h"
#include "DBMemo.h"
#include "DataKey.h"
#include "Database.h"
#include "FileCheck.h"
#include "HostileStart.h"
#include "Statement.h"
#include "TypeText.h"
#include "UserInput.h"

#include <QPushButton>

namespace {

// Every row of a table but the combined search's scratch mark, which a search may set.
Rows withoutMarks(Rows rows, const QString& table)
{
    if (table == DataFile::memoTable)
        for (QVariantList& row : rows)
            row.removeLast();
    return rows;
}

} // namespace

// Odd values the user works on, each case through the real start-up: contents holding odd
// characters edited, groups with odd numbers added to and picked, and hostile search texts typed or
// stored. The program works sensibly, never crashes, and writes nothing but what the user changed
// and what closing saves (the view settings).
class tst_oddvalues : public QObject {
    Q_OBJECT

    int m_tried = 0;
    int m_opened = 0;
    int m_searches = 0;

private slots:
    void init() { failOnBrokenPainting(); }

    void cleanup() { delete Form_qrn; }

    void cleanupTestCase()
    {
        qInfo("QUORRIN-FIGURE: odd values: %d cases tried: %d started and worked, %d searches listed "
              "exactly the memos holding the text; nothing the user did not change was written",
              m_tried, m_opened, m_searches);
    }

    // The user adds to the end of a content holding odd characters and saves: the file holds the
    // old content with the addition, every other character kept as it was.
    void editKeepsOddText_data()
    {
        QTest::addColumn<QString>("content");
        QTest::newRow("NUL characters") << nul("a\0b\0");
        QTest::newRow("control characters") << QString("a\tb\fc\v\x1b[0m\x7f");
        QTest::newRow("emoji and combining marks") << QString::fromUtf16(u"\U0001F600e\u0301\uFEFF");
    }
    void editKeepsOddText()
    {
        QFETCH(QString, content);
        ++m_tried;
        TestDataFile file;
        file.setMemos({{"2024-05-01", "odd", content, 1}});
        RecordingPresenter boxes;
        launchShown(file, boxes);
        if (QTest::currentTestFailed())
            return;
        DBMemo* editor = Form_qrn->DBMemo_nr;
        editor->setFocus();
        editor->moveCursor(QTextCursor::End);
        typeText(editor, "加");
        QTest::mouseClick(Form_qrn->Button_bc, Qt::LeftButton);
        QVERIFY2(boxes.log.isEmpty(), qPrintable(message(boxes)));
        QCOMPARE(file.scalar("SELECT 内容 FROM Quorrin").toString(), content + "加");
        ++m_opened;
    }

    // Groups numbered outside 0..255 or sharing a number: adding a memo gives it the shown group's
    // number whole, and moving a memo out and back by name keeps the numbers exact.
    void oddGroupNumbers_data()
    {
        QTest::addColumn<qint64>("number");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown"); // the name the selector shows for the number
        QTest::newRow("negative") << qint64(-1) << "负"
                                  << "负";
        QTest::newRow("above 255") << qint64(256) << "大"
                                   << "大";
        QTest::newRow("beyond 32 bits") << qint64(99999999999) << "巨"
                                        << "巨";
        QTest::newRow("held twice: the first row shows") << qint64(1) << "重复"
                                                         << "工作";
    }
    void oddGroupNumbers()
    {
        QFETCH(qint64, number);
        QFETCH(QString, name);
        QFETCH(QString, shown);
        ++m_tried;
        TestDataFile file;
        baseMemos(file);
        {
            Database db(file.dataPath(), QByteArray(kDataFileKey));
            Statement group(db, "INSERT INTO 分组 VALUES (?, ?)");
            group.bindInt(1, number);
            group.bindText(2, name);
            group.run();
            Statement settings(db, "UPDATE 初始化 SET 分组 = ?");
            settings.bindInt(1, number);
            settings.run();
        }
        RecordingPresenter boxes;
        launchShown(file, boxes);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(Form_qrn->DBLookupComboBox_fz->currentText(), shown);
        const int before = memoView()->recordCount();
        Form_qrn->Button_zj->click();
        QCOMPARE(memoView()->recordCount(), before + 1);
        const QString added = "SELECT 分组 FROM Quorrin ORDER BY rowid DESC LIMIT 1";
        QCOMPARE(file.scalar(added).toLongLong(), number);
        QVERIFY(UserInput::pickItem(Form_qrn->DBLookupComboBox_zhdfz, "生活"));
        QCOMPARE(file.scalar(added).toLongLong(), qint64(2));
        QVERIFY(UserInput::pickItem(Form_qrn->DBLookupComboBox_fz, "全部"));
        memoView()->last();
        QVERIFY(UserInput::pickItem(Form_qrn->DBLookupComboBox_zhdfz, name));
        QCOMPARE(file.scalar(added).toLongLong(), number);
        QVERIFY2(boxes.log.isEmpty(), qPrintable(message(boxes)));
        ++m_opened;
    }

    // Search texts the other search tests leave out: emoji (two UTF-16 units), text after a NUL,
    // very long texts, and hostile texts stored in the settings row and applied at start by a click.
    void search_data()
    {
        QTest::addColumn<QString>("how"); // "typed", or "stored": in the settings row, applied by a click
        QTest::addColumn<qint64>("group");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("shown");
        const QString longText = repeated("长文本 long text 😀 ", 50000);
        QTest::newRow("emoji, 综合 in a group")
            << "typed" << qint64(1) << "综合"
            << "😀" << QStringList{"smile 😀", "plain", "long", "long prefix", "odd 50%_'\"\\😀 x"};
        QTest::newRow("emoji, 标题 in 全部")
            << "typed" << qint64(0) << "标题"
            << "😀" << QStringList{"smile 😀", "odd 50%_'\"\\😀 x", "other group 😀"};
        QTest::newRow("emoji sharing the first unit") << "typed" << qint64(0) << "综合"
                                                      << "😁" << QStringList{"grin 😁", "odd 50%_'\"\\😁 x"};
        QTest::newRow("text after a NUL") << "typed" << qint64(1) << "内容"
                                          << "y 😀" << QStringList{"plain"};
        QTest::newRow("long, typed") << "typed" << qint64(1) << "内容" << longText.left(2000)
                                     << QStringList{"long", "long prefix"};
        QTest::newRow("long, stored") << "stored" << qint64(1) << "综合" << longText << QStringList{"long"};
        QTest::newRow("long, stored, 全部")
            << "stored" << qint64(0) << "内容" << longText << QStringList{"long"};
        QTest::newRow("quotes, %, _ and \\, stored") << "stored" << qint64(1) << "综合"
                                                     << "50%_'\"\\😀" << QStringList{"odd 50%_'\"\\😀 x"};
        QTest::newRow("quotes, %, _ and \\, stored, 全部") << "stored" << qint64(0) << "标题"
                                                           << "50%_'\"\\😀" << QStringList{"odd 50%_'\"\\😀 x"};
    }
    void search()
    {
        QFETCH(QString, how);
        QFETCH(qint64, group);
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QStringList, shown);
        ++m_tried;
        const QString longText = repeated("长文本 long text 😀 ", 50000);
        TestDataFile file;
        file.setMemos({{"2024-01-01", "smile 😀", "", 1},
                       {"2024-01-02", "grin 😁", "", 1},
                       {"2024-01-03", "plain", nul("x\0y 😀"), 1},
                       {"2024-01-04", "long", longText, 1},
                       {"2024-01-05", "long prefix", longText.left(40000), 1},
                       {"2024-01-06", "odd 50%_'\"\\😀 x", "", 1},
                       {"2024-01-07", "odd 50%_'\"\\😁 x", "", 1},
                       {"2024-01-08", "other group 😀", "", 2}});
        {
            Database db(file.dataPath(), QByteArray(kDataFileKey));
            Statement settings(db, "UPDATE 初始化 SET 分组 = ?, 搜索字段 = ?, 搜索内容 = ?");
            settings.bindInt(1, group);
            settings.bindText(2, field);
            settings.bindText(3, how == "stored" ? text : QString());
            settings.run();
        }
        const FileContents before = FileCheck(file.dataPath()).contents();
        RecordingPresenter boxes;
        launchShown(file, boxes);
        if (QTest::currentTestFailed())
            return;
        DBEdit* box = Form_qrn->DBEdit_ssnr;
        if (how == "stored") {
            QCOMPARE(box->text(), text);
            QTest::mouseClick(box, Qt::LeftButton);
        } else {
            box->setFocus(Qt::TabFocusReason);
            typeText(box, text);
            QCOMPARE(box->text(), text);
            QTest::keyClick(box, Qt::Key_Return);
        }
        QCOMPARE(shownTitles(), shown);
        QVERIFY(closeMain());
        QVERIFY2(boxes.log.isEmpty(), qPrintable(message(boxes)));
        const FileContents after = FileCheck(file.dataPath()).contents();
        for (const QString& table : {DataFile::accountTable, DataFile::memoTable, DataFile::groupTable})
            QVERIFY2(withoutMarks(after.tables[table], table) == withoutMarks(before.tables[table], table),
                     qPrintable(table + " changed"));
        // The text reached the settings row whole, to be shown again at the next start.
        QCOMPARE(file.scalar("SELECT 搜索内容 FROM 初始化").toString(), text);
        ++m_searches;
    }
};

QTEST_MAIN(tst_oddvalues)
#include "tst_oddvalues.moc"
