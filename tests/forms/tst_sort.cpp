/*
 * Clicks the column titles of the memo grid and checks the sort spec, the arrows in the titles,
 * the row order and which memo stays current. start fills the file with six memos, launches the
 * form and waits until its window is active; the empty-list test launches without it. Other tests
 * set a sort spec directly or leave an edit unsaved before the click. Expected orders are written
 * out in full, so they depend on the dates, titles and stored order given in start.
 */
#include "DBGrid.h"
#include "DBMemo.h"
#include "Field.h"
#include "GridContents.h"
#include "RecordingPresenter.h"
#include "Startup.h"
#include "TableView.h"
#include "TestDataFile.h"
#include "Unit_qrn.h"
#include "UserInput.h"

#include <QHeaderView>
#include <QtTest>

// Sorting the memo grid by a click on a column title, and the marks in the titles.
class tst_sort : public QObject {
    Q_OBJECT

    // Stored order; two date ties (2024-03-02, 2024-01-15) and titles in both scripts and cases.
    void start(TestDataFile& file)
    {
        // The list order is also the rowid order and decides ties. 北京 and Banana share one date,
        // apple and cherry the other.
        file.setMemos({{"2024-03-02", "北京", "", 1},
                       {"2024-01-15", "apple", "", 1},
                       {"2024-03-02", "Banana", "", 1},
                       {"2023-12-31", "阿姨", "", 1},
                       {"2024-02-29", "张三", "", 1},
                       {"2024-01-15", "cherry", "", 1}});
        QCOMPARE(Startup::launch(file.programPath()), 0);
        Form_qrn->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Form_qrn));
    }

    static QStringList shownTitles() { return shownColumn(Form_qrn->DBGrid_bg, 1); }

    // The sort arrow is part of the header text, so comparing these two strings also shows that
    // the other column carries no arrow.
    static QStringList columnTitles()
    {
        const QAbstractItemModel* model = Form_qrn->DBGrid_bg->model();
        return {model->headerData(0, Qt::Horizontal).toString(),
                model->headerData(1, Qt::Horizontal).toString()};
    }

    static QString currentTitle() { return Form_qrn->ADOTable_qrn->fieldByName("标题").asString(); }

    static void select(const QString& title)
    {
        // Looked up anew on each call because a sort moves the rows. indexOf gives -1 for a title
        // not shown, which the next check stops before the click.
        const int row = int(shownTitles().indexOf(title));
        QVERIFY(row >= 0);
        UserInput::clickCell(Form_qrn->DBGrid_bg, row, 1);
        // The click must also move the table view's record, not just the highlight in the grid.
        QCOMPARE(currentTitle(), title);
    }

private slots:
    void cleanup() { delete Form_qrn; }

    void titleClicks_data()
    {
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<QString>("spec");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QStringList>("order");
        const QStringList byDateAsc{"阿姨", "apple", "cherry", "张三", "北京", "Banana"};
        // Not the reverse of the ascending list: memos with equal dates keep their stored order in
        // both directions, so 北京 stays before Banana and apple before cherry.
        const QStringList byDateDesc{"北京", "Banana", "张三", "apple", "cherry", "阿姨"};
        // Chinese titles in pinyin order first, then Latin ones without regard to case.
        const QStringList byTitleAsc{"阿姨", "北京", "张三", "apple", "Banana", "cherry"};
        // No two titles are equal, so this one is the exact reverse.
        const QStringList byTitleDesc{"cherry", "Banana", "apple", "张三", "北京", "阿姨"};
        QTest::newRow("日期 once") << QList<int>{0} << "日期 ASC" << QStringList{"日期 ▲", "标题"}
                                   << byDateAsc;
        QTest::newRow("日期 twice") << QList<int>{0, 0} << "日期 DESC" << QStringList{"日期 ▼", "标题"}
                                    << byDateDesc;
        // Clicks on the same title alternate, so the third is ascending again.
        QTest::newRow("日期 three times")
            << QList<int>{0, 0, 0} << "日期 ASC" << QStringList{"日期 ▲", "标题"} << byDateAsc;
        QTest::newRow("标题 once") << QList<int>{1} << "标题 ASC" << QStringList{"日期", "标题 ▲"}
                                   << byTitleAsc;
        QTest::newRow("标题 twice") << QList<int>{1, 1} << "标题 DESC" << QStringList{"日期", "标题 ▼"}
                                    << byTitleDesc;
        // A newly chosen column starts ascending, whatever direction the other one had, and the
        // other one's arrow goes.
        QTest::newRow("标题 after 日期 DESC")
            << QList<int>{0, 0, 1} << "标题 ASC" << QStringList{"日期", "标题 ▲"} << byTitleAsc;
        QTest::newRow("日期 after 标题 DESC")
            << QList<int>{1, 1, 0} << "日期 ASC" << QStringList{"日期 ▲", "标题"} << byDateAsc;
    }
    void titleClicks()
    {
        QFETCH(QList<int>, clicks);
        QFETCH(QString, spec);
        QFETCH(QStringList, titles);
        QFETCH(QStringList, order);
        TestDataFile file;
        RecordingPresenter boxes;
        start(file);
        QCOMPARE(columnTitles(), (QStringList{"日期", "标题"}));
        // 张三 is in row 4 as stored, row 3 by ascending date and row 2 by descending date. Keeping
        // just the row number would therefore make another memo current.
        select("张三");
        for (int column : clicks) {
            UserInput::clickTitle(Form_qrn->DBGrid_bg, column);
            QCOMPARE(Form_qrn->DBGrid_bg->selectedColumn(), column);
            // The memo that was current stays current through every sort.
            QCOMPARE(currentTitle(), QString("张三"));
        }
        QCOMPARE(Form_qrn->ADOTable_qrn->sort(), spec);
        QCOMPARE(columnTitles(), titles);
        QCOMPARE(shownTitles(), order);
        QCOMPARE(Form_qrn->DBGrid_bg->currentIndex().row(), int(order.indexOf("张三")));
        QVERIFY(boxes.log.isEmpty());
    }

    void titleClickOnEmptyList_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("spec");
        QTest::newRow("日期") << 0 << "日期 ASC";
        QTest::newRow("标题") << 1 << "标题 ASC";
    }
    void titleClickOnEmptyList()
    {
        QFETCH(int, column);
        QFETCH(QString, spec);
        TestDataFile file;
        RecordingPresenter boxes;
        // No memos are set here, so the click has no current record to return to. The spec must be
        // set all the same.
        QCOMPARE(Startup::launch(file.programPath()), 0);
        QCOMPARE(Form_qrn->ADOTable_qrn->recordCount(), 0);
        UserInput::clickTitle(Form_qrn->DBGrid_bg, column);
        QCOMPARE(Form_qrn->ADOTable_qrn->sort(), spec);
        QVERIFY(boxes.log.isEmpty());
    }

    void otherStoredSpecs_data()
    {
        QTest::addColumn<QString>("spec");
        QTest::addColumn<QStringList>("order");
        // The order in which start lists the memos, expected when a spec sorts nothing.
        const QStringList stored{"北京", "apple", "Banana", "阿姨", "张三", "cherry"};
        // The second field settles the date ties. By descending title Banana comes before 北京,
        // since Latin titles sort after Chinese ones, and cherry before apple.
        QTest::newRow("two fields") << "日期 DESC;标题 DESC"
                                    << QStringList{"Banana", "北京", "张三", "cherry", "apple", "阿姨"};
        // A comma separates fields as well as a semicolon. All titles differ, so the date never
        // decides anything.
        QTest::newRow("two fields, comma")
            << "标题 DESC,日期" << QStringList{"cherry", "Banana", "apple", "张三", "北京", "阿姨"};
        QTest::newRow("lower-case direction")
            << "日期 asc" << QStringList{"阿姨", "apple", "cherry", "张三", "北京", "Banana"};
        // The memo table has no field 备注, so the spec is accepted without an error box and leaves
        // the stored order.
        QTest::newRow("no real field") << "备注 DESC" << stored;
        // The spec starts with a usable 日期 DESC, but the stored order is expected, so no part of
        // it may be applied.
        QTest::newRow("garbage") << "日期 DESC 标题; ;,," << stored;
        QTest::newRow("empty") << "" << stored;
    }
    void otherStoredSpecs()
    {
        QFETCH(QString, spec);
        QFETCH(QStringList, order);
        TestDataFile file;
        RecordingPresenter boxes;
        start(file);
        // As the start applies the stored spec and marks it.
        Form_qrn->ADOTable_qrn->setSort(spec);
        Form_qrn->shuaxin();
        QCOMPARE(shownTitles(), order);
        // None of these specs gets an arrow, not even the lower-case one, which does sort by date.
        QCOMPARE(columnTitles(), (QStringList{"日期", "标题"}));
        // Any such spec is left for the exact one by a click.
        UserInput::clickTitle(Form_qrn->DBGrid_bg, 1);
        QCOMPARE(Form_qrn->ADOTable_qrn->sort(), QString("标题 ASC"));
        QCOMPARE(columnTitles(), (QStringList{"日期", "标题 ▲"}));
        QVERIFY(boxes.log.isEmpty());
    }

    void pendingChangeWrittenBeforeSort_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<int>("column");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("content, 日期 title")
            << "content" << 0 << QStringList{"阿姨", "apple", "cherry", "张三", "北京", "Banana"};
        QTest::newRow("content, 标题 title")
            << "content" << 1 << QStringList{"阿姨", "北京", "张三", "apple", "Banana", "cherry"};
        // The cell editor is open on the clicked column; the press on the title takes the focus
        // from it, which writes its text into the memo view.
        QTest::newRow("title cell, 标题 title")
            << "title" << 1 << QStringList{"阿姨", "北京", "张三", "Banana", "cherry", "zebra"};
        // The date is unchanged, so zebra takes the place apple had, ahead of cherry with the same
        // date.
        QTest::newRow("title cell, 日期 title")
            << "title" << 0 << QStringList{"阿姨", "zebra", "cherry", "张三", "北京", "Banana"};
    }
    void pendingChangeWrittenBeforeSort()
    {
        QFETCH(QString, where);
        QFETCH(int, column);
        QFETCH(QStringList, order);
        TestDataFile file;
        RecordingPresenter boxes;
        start(file);
        TableView* memos = Form_qrn->ADOTable_qrn;
        QString expected;
        if (where == "content") {
            select("张三");
            Form_qrn->DBMemo_nr->setFocus();
            UserInput::replaceText(Form_qrn->DBMemo_nr, "新的内容");
            expected = "张三";
        } else {
            select("apple");
            // Opens the editor on the title column; the editor is then found through the grid's
            // current index.
            Form_qrn->DBGrid_bg->setSelectedColumn(1);
            Form_qrn->DBGrid_bg->editCurrentCell();
            QWidget* editor = Form_qrn->DBGrid_bg->indexWidget(Form_qrn->DBGrid_bg->currentIndex());
            QVERIFY(editor);
            UserInput::replaceText(editor, "zebra");
            expected = "zebra";
        }
        // Nothing has been saved up to here, so this click alone must get the change written
        // before the rows are sorted.
        UserInput::clickTitle(Form_qrn->DBGrid_bg, column);
        QCOMPARE(memos->state(), TableView::State::Browse);
        QCOMPARE(shownTitles(), order);
        // The edited memo stays current; in the title case it is now known by its new title.
        QCOMPARE(currentTitle(), expected);
        // Read from the file, since the view would show the new text even if it had not been
        // written. The renamed memo is found by rowid 2, apple's place in the list.
        if (where == "content")
            QCOMPARE(file.scalar("SELECT 内容 FROM Quorrin WHERE 标题 = '张三'").toString(),
                     QString("新的内容"));
        else
            QCOMPARE(
                file.scalar("SELECT 标题 FROM Quorrin WHERE 日期 = '2024-01-15' AND rowid = 2").toString(),
                QString("zebra"));
        QVERIFY(boxes.log.isEmpty());
    }
};

QTEST_MAIN(tst_sort)
#include "tst_sort.moc"
