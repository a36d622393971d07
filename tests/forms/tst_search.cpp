/*
 * Launches the real form on a test data file and checks what typing or clicking in the search box
 * does to the memo list, the filter text, the 筛选 marks and the stored memos. A test fills the
 * file, writes the group and search settings with prepare, and only then launches, because the
 * form takes those settings over at start. After that it drives the global Form_qrn with simulated
 * input. Results are read from the form and also straight from the file by SQL, so a change that
 * shows on screen but was not written is noticed. The form outlives each test body and is deleted
 * in cleanup.
 */
#include "DBComboBox.h"
#include "DBEdit.h"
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

#include <QPushButton>
#include <QtTest>

using Rows = QList<QVariantList>;

// The search row: each branch's filter, the combined search's marks in the file, re-marking after
// an edit, and search texts that must stay plain text.
class tst_search : public QObject {
    Q_OBJECT

    // A fourth group "项目" with number 3; the settings row shows group `group` (0 is "全部")
    // with the search field and text given.
    static void prepare(TestDataFile& file, qint64 group, const QString& field, const QString& text = {})
    {
        // The values go in by position: the number that memos refer to, then the name.
        file.exec("INSERT INTO 分组 VALUES (3, '项目')");
        // The two-argument arg fills %2 and %3 in one pass, so a percent sign in the field is not
        // taken for a place marker. Both strings land between SQL quotes as they are, so callers
        // must pass them without a single quote; texts that hold one are typed through search
        // instead.
        file.exec(QString("UPDATE 初始化 SET 分组 = %1, 搜索字段 = '%2', 搜索内容 = '%3'")
                      .arg(group)
                      .arg(field, text));
    }

    static void launch(TestDataFile& file)
    {
        // QCOMPARE and QVERIFY leave the function they stand in with a plain return, so a helper
        // that uses them has to return void.
        QCOMPARE(Startup::launch(file.programPath()), 0);
        Form_qrn->activateWindow();
        // Keyboard focus takes effect only in the active window, so the typing and key clicks that
        // follow depend on this wait.
        QVERIFY(QTest::qWaitForWindowActive(Form_qrn));
    }

    // Types the search text over the box's text and presses Enter.
    static void search(const QString& text)
    {
        // The focus is set by code because a mouse click in this box runs a search by itself, as
        // clickReappliesStoredSearch shows.
        Form_qrn->DBEdit_ssnr->setFocus(Qt::TabFocusReason);
        UserInput::replaceText(Form_qrn->DBEdit_ssnr, text);
        QTest::keyClick(Form_qrn->DBEdit_ssnr, Qt::Key_Return);
    }

    // Grid column 1 holds the title and column 0 the date; the order returned is the order on
    // screen.
    static QStringList shownTitles() { return shownColumn(Form_qrn->DBGrid_bg, 1); }

    // Asks the table view and not the grid, so a test can check that the current record and the
    // highlighted row agree.
    static QString currentTitle() { return Form_qrn->ADOTable_qrn->fieldByName("标题").asString(); }

    // Reads the marks from the file, in rowid order whatever the grid's sort is. SQLite takes the
    // bare column as a condition, so rows with 0 or NULL in it are left out.
    static QStringList marked(const TestDataFile& file)
    {
        QStringList titles;
        for (const QVariantList& row : file.rows("SELECT 标题 FROM Quorrin WHERE 筛选 ORDER BY rowid"))
            titles << row[0].toString();
        return titles;
    }

    // Everything of the memo table but the marks.
    static Rows memos(const TestDataFile& file)
    {
        // The columns are named one by one to keep 筛选 out, since a search may change it. A column
        // added to the table is not watched here until it is added to this list.
        return file.rows("SELECT rowid, 日期, 标题, 内容, 分组 FROM Quorrin ORDER BY rowid");
    }

private slots:
    // Qt Test calls this after each data row, even when a check failed. The test's own file and
    // presenter objects are already gone by then, as they are locals of the test function.
    void cleanup() { delete Form_qrn; }

    void branches_data()
    {
        QTest::addColumn<qint64>("group");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("marks");
        // The two memos that branches() marks beforehand. A branch that filters on the fields
        // directly must leave exactly these marked.
        const QStringList untouched{"会议 other", "无关"};
        // 计划 holds 会议 only in its content and 会议 other is in group 1, so the title search in group
        // 3 lists one memo.
        QTest::newRow("group, 标题") << qint64(3) << "标题"
                                     << "会议"
                                     << "分组='3' and 标题 like %会议%" << QStringList{"周会议纪要"}
                                     << untouched;
        QTest::newRow("group, 内容") << qint64(3) << "内容"
                                     << "会议"
                                     << "分组='3' and 内容 like %会议%" << QStringList{"计划"} << untouched;
        // The filter names only the mark, so the marks must have been rewritten first. The two
        // earlier ones go, 无关 because it does not match and 会议 other because it is in group 1.
        QTest::newRow("group, 综合") << qint64(3) << "综合"
                                     << "会议"
                                     << "筛选=true" << QStringList{"周会议纪要", "计划"}
                                     << QStringList{"周会议纪要", "计划"};
        // abc finds ABC report regardless of case. The memos with abc in their content are in
        // groups 1 and 2 and stay out.
        QTest::newRow("group, 综合, Latin case")
            << qint64(3) << "综合"
            << "abc"
            << "筛选=true" << QStringList{"ABC report"} << QStringList{"ABC report"};
        QTest::newRow("全部, 标题") << qint64(0) << "标题"
                                    << "abc"
                                    << "标题 like %abc%" << QStringList{"ABC report"} << untouched;
        QTest::newRow("全部, 内容") << qint64(0) << "内容"
                                    << "abc"
                                    << "内容 like %abc%" << QStringList{"会议 other", "杂记"} << untouched;
        // Without a group the combined search tests both fields in the filter itself, so it needs
        // no marks and the earlier ones stay.
        QTest::newRow("全部, 综合") << qint64(0) << "综合"
                                    << "abc"
                                    << "标题 like %abc% or 内容 like %abc%"
                                    << QStringList{"ABC report", "会议 other", "杂记"} << untouched;
    }
    void branches()
    {
        QFETCH(qint64, group);
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, filter);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, marks);
        TestDataFile file;
        // Each memo is date, title, content and group number. Matches are spread over title,
        // content and groups 1 to 3, so each branch gives a different list from the same data.
        file.setMemos({{"2024-01-01", "周会议纪要", "讨论", 3},
                       {"2024-01-02", "计划", "会议安排", 3},
                       {"2024-01-03", "ABC report", "", 3},
                       {"2024-01-04", "会议 other", "abc", 1},
                       {"2024-01-05", "杂记", "xabcx", 2},
                       {"2024-01-06", "无关", "", 3}});
        // Marks left over from an earlier search, in another group and in the shown one.
        file.exec("UPDATE Quorrin SET 筛选 = 1 WHERE 标题 IN ('会议 other', '无关')");
        prepare(file, group, field);
        // Logs the message boxes the program would show. It is created before the launch so that
        // boxes from the start are caught too; an empty log at the end means there were none.
        RecordingPresenter boxes;
        launch(file);
        // Taken after the launch and before the search, so a difference found later comes from the
        // search and not from the start.
        const Rows before = memos(file);
        search(text);
        QCOMPARE(Form_qrn->ADOTable_qrn->filterText(), filter);
        QCOMPARE(shownTitles(), shown);
        QCOMPARE(marked(file), marks);
        QCOMPARE(memos(file), before);
        // Adding is off while a search is shown, within a group as well as in 全部.
        QVERIFY(!Form_qrn->canAdd);
        QVERIFY(boxes.log.isEmpty());
    }

    void clickReappliesStoredSearch_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("filter");
        QTest::newRow("标题") << "标题"
                              << "标题"
                              << "分组='3' and 标题 like %会议%";
        QTest::newRow("内容") << "内容"
                              << "内容"
                              << "分组='3' and 内容 like %会议%";
        QTest::newRow("综合") << "综合"
                              << "综合"
                              << "筛选=true";
        // A settings row holding none of the three items searches titles.
        QTest::newRow("unknown") << "备注"
                                 << "标题"
                                 << "分组='3' and 标题 like %会议%";
        // An empty stored field falls back to titles just like an unknown one.
        QTest::newRow("empty") << ""
                               << "标题"
                               << "分组='3' and 标题 like %会议%";
    }
    void clickReappliesStoredSearch()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QFETCH(QString, filter);
        TestDataFile file;
        // 会议 is in the title of the first memo, in the content of the second and nowhere in the
        // third. A search of one field therefore finds one memo and the combined search two.
        file.setMemos(
            {{"2024-01-01", "会议", "", 3}, {"2024-01-02", "计划", "会议", 3}, {"2024-01-03", "x", "", 3}});
        prepare(file, 3, stored, "会议");
        RecordingPresenter boxes;
        launch(file);
        QCOMPARE(Form_qrn->DBComboBox_sszd->currentText(), shown);
        // The stored search waits for the user.
        QCOMPARE(Form_qrn->ADOTable_qrn->filterText(), QString("分组='3'"));
        QCOMPARE(Form_qrn->ADOTable_qrn->recordCount(), 3);
        // The box already holds the stored text, so the click alone has to run the search.
        QTest::mouseClick(Form_qrn->DBEdit_ssnr, Qt::LeftButton);
        QCOMPARE(Form_qrn->ADOTable_qrn->filterText(), filter);
        QCOMPARE(Form_qrn->ADOTable_qrn->recordCount(), shown == "综合" ? 2 : 1);
        QVERIFY(boxes.log.isEmpty());
    }

    void emptySearchShowsGroupAgain_data()
    {
        QTest::addColumn<qint64>("group");
        QTest::addColumn<bool>("byClick");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("canAdd");
        QTest::newRow("group, Enter") << qint64(3) << false << "分组='3'" << true;
        QTest::newRow("group, click") << qint64(3) << true << "分组='3'" << true;
        // Group 0 has no group condition, so its filter is empty, and adding stays off there even
        // without a search.
        QTest::newRow("全部, Enter") << qint64(0) << false << "" << false;
    }
    void emptySearchShowsGroupAgain()
    {
        QFETCH(qint64, group);
        QFETCH(bool, byClick);
        QFETCH(QString, filter);
        QFETCH(bool, canAdd);
        TestDataFile file;
        // Two memos are in group 3 and one in group 1, which gives the counts 2 for the group and
        // 3 for 全部 once the search is gone.
        file.setMemos(
            {{"2024-01-01", "会议", "", 3}, {"2024-01-02", "计划", "", 3}, {"2024-01-03", "x", "", 1}});
        prepare(file, group, "综合");
        RecordingPresenter boxes;
        launch(file);
        // A real search comes first so that the empty one has a filter to remove and a canAdd to
        // restore.
        search("会议");
        QCOMPARE(Form_qrn->ADOTable_qrn->recordCount(), 1);
        QVERIFY(!Form_qrn->canAdd);
        Form_qrn->DBEdit_ssnr->setFocus(Qt::TabFocusReason);
        UserInput::replaceText(Form_qrn->DBEdit_ssnr, {});
        // Makes sure the box is really empty before the key or click; otherwise the test would run
        // an ordinary search.
        QVERIFY(Form_qrn->DBEdit_ssnr->text().isEmpty());
        if (byClick)
            QTest::mouseClick(Form_qrn->DBEdit_ssnr, Qt::LeftButton);
        else
            QTest::keyClick(Form_qrn->DBEdit_ssnr, Qt::Key_Return);
        QCOMPARE(Form_qrn->ADOTable_qrn->filterText(), filter);
        QCOMPARE(Form_qrn->ADOTable_qrn->recordCount(), group == 3 ? 2 : 3);
        QCOMPARE(Form_qrn->canAdd, canAdd);
        QVERIFY(boxes.log.isEmpty());
    }

    void doubleClickSelectsText()
    {
        TestDataFile file;
        file.setMemos({{"2024-01-01", "会议", "", 3}, {"2024-01-02", "计划", "", 3}});
        prepare(file, 3, "标题", "会议");
        RecordingPresenter boxes;
        launch(file);
        // Through the window, so the platform makes the double-click out of two presses.
        const QPoint at = Form_qrn->DBEdit_ssnr->mapTo(Form_qrn, Form_qrn->DBEdit_ssnr->rect().center());
        // This overload sends the events to the native window, so the position must be relative to
        // the form, which mapTo provides.
        QTest::mouseDClick(Form_qrn->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
        QCOMPARE(Form_qrn->ADOTable_qrn->filterText(), QString("分组='3' and 标题 like %会议%"));
        // Filter and selection are checked together: the search has to run, and running it must
        // not undo the selection of the text.
        QCOMPARE(Form_qrn->DBEdit_ssnr->selectedText(), QString("会议"));
        QVERIFY(boxes.log.isEmpty());
    }

    // Sorted by 日期 descending, the combined search for 会议 in group 3 lists C, B 会议, A; one
    // of them is edited so that it no longer contains the text, and saved.
    void editedMemoDropsOut_data()
    {
        QTest::addColumn<QString>("memo");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("current");
        // B 会议 stands in row 1 of C, B 会议, A. When it drops out, the memo after it, A, moves up to
        // row 1 and becomes current.
        QTest::newRow("title in the grid, 保存") << "B 会议"
                                                 << "title" << QStringList{"C", "A"} << "A";
        QTest::newRow("content, Ctrl+S") << "C"
                                         << "content" << QStringList{"B 会议", "A"} << "B 会议";
        // A is the last row and has no successor, so the new last row, B 会议, becomes current.
        QTest::newRow("content of the last row, Ctrl+S")
            << "A"
            << "content" << QStringList{"C", "B 会议"} << "B 会议";
        // The clicked memo must become current. A successor rule would give B 会议 here, so the row
        // tells the two apart.
        QTest::newRow("content, click on another row") << "C"
                                                       << "click" << QStringList{"B 会议", "A"} << "A";
    }
    void editedMemoDropsOut()
    {
        QFETCH(QString, memo);
        QFETCH(QString, how);
        QFETCH(QStringList, shown);
        QFETCH(QString, current);
        TestDataFile file;
        // D does not hold the text and E 会议 is in group 1, so neither may appear or be marked.
        // Dates rise with the rowid, which the check of the marks below relies on.
        file.setMemos({{"2024-01-01", "A", "会议", 3},
                       {"2024-01-02", "B 会议", "", 3},
                       {"2024-01-03", "C", "会议", 3},
                       {"2024-01-04", "D", "", 3},
                       {"2024-01-05", "E 会议", "", 1}});
        prepare(file, 3, "综合");
        RecordingPresenter boxes;
        launch(file);
        DBGrid* grid = Form_qrn->DBGrid_bg;
        // The first click sorts ascending and the second descending. Both come before the search,
        // so the checks after it show whether the sort was kept.
        UserInput::clickTitle(grid, 0);
        UserInput::clickTitle(grid, 0);
        search("会议");
        // The sort and its mark survive the search's reopen.
        QCOMPARE(Form_qrn->ADOTable_qrn->sort(), QString("日期 DESC"));
        QCOMPARE(grid->model()->headerData(0, Qt::Horizontal).toString(), QString("日期 ▼"));
        QCOMPARE(shownTitles(), (QStringList{"C", "B 会议", "A"}));

        // The row is looked up in the list as shown, since the descending sort has moved the memos
        // away from their stored places.
        UserInput::clickCell(grid, int(shownTitles().indexOf(memo)), 1);
        QCOMPARE(currentTitle(), memo);
        if (how == "title") {
            grid->editCurrentCell();
            QWidget* editor = grid->indexWidget(grid->currentIndex());
            // indexWidget returns null when no cell editor is open, and replaceText needs a
            // widget.
            QVERIFY(editor);
            UserInput::replaceText(editor, "B 改了");
            QTest::mouseClick(Form_qrn->Button_bc, Qt::LeftButton);
        } else {
            // C and A hold 会议 only in their content, so replacing the content is enough to make
            // them stop matching.
            Form_qrn->DBMemo_nr->setFocus();
            UserInput::replaceText(Form_qrn->DBMemo_nr, "改了");
            // Ctrl+S saves on the spot, while a click on another row must save by leaving the
            // memo. Row 2 is A, counted in the list before C drops out.
            if (how == "content")
                QTest::keyClick(Form_qrn->DBMemo_nr, Qt::Key_S, Qt::ControlModifier);
            else
                UserInput::clickCell(grid, 2, 1);
        }
        QCOMPARE(Form_qrn->ADOTable_qrn->state(), TableView::State::Browse);
        QCOMPARE(shownTitles(), shown);
        QCOMPARE(currentTitle(), current);
        // The grid's highlighted row has to follow the record. For C, A with A current this is row
        // 1.
        QCOMPARE(grid->currentIndex().row(), int(shown.indexOf(current)));
        QCOMPARE(Form_qrn->ADOTable_qrn->sort(), QString("日期 DESC"));
        QCOMPARE(grid->model()->headerData(0, Qt::Horizontal).toString(), QString("日期 ▼"));
        // The list runs by date descending and marked() by rowid, so the expected list is
        // reversed: C, A on screen is A, C in the file. The dropped memo must have lost its mark
        // too.
        QCOMPARE(marked(file), QStringList(shown.crbegin(), shown.crend()));
        // After a title edit the old title no longer finds the memo, so it is read by rowid 2, its
        // place in setMemos. A content edit leaves the title usable.
        if (how == "title")
            QCOMPARE(file.scalar("SELECT 标题 FROM Quorrin WHERE rowid = 2").toString(), QString("B 改了"));
        else
            QCOMPARE(file.scalar(QString("SELECT 内容 FROM Quorrin WHERE 标题 = '%1'").arg(memo)).toString(),
                     QString("改了"));
        QVERIFY(boxes.log.isEmpty());
    }

    void pendingChangeWrittenBeforeCombinedSearch()
    {
        TestDataFile file;
        // A does not contain 会议 in the file yet, so the search can find it only if the typed
        // content is written before the marks are set.
        file.setMemos({{"2024-01-01", "A", "", 3}, {"2024-01-02", "B 会议", "", 3}});
        prepare(file, 3, "综合");
        RecordingPresenter boxes;
        launch(file);
        QCOMPARE(currentTitle(), QString("A"));
        Form_qrn->DBMemo_nr->setFocus();
        UserInput::type(Form_qrn->DBMemo_nr, "会议记录");
        // Confirms that the change is still pending; if it were already saved, the test would show
        // nothing about the search.
        QCOMPARE(Form_qrn->ADOTable_qrn->state(), TableView::State::Edit);
        search("会议");
        QCOMPARE(file.scalar("SELECT 内容 FROM Quorrin WHERE 标题 = 'A'").toString(), QString("会议记录"));
        QCOMPARE(shownTitles(), (QStringList{"A", "B 会议"}));
        QCOMPARE(marked(file), (QStringList{"A", "B 会议"}));
        QVERIFY(boxes.log.isEmpty());
    }

    // Quotes, %, _, \ and spaces are characters to find: each branch lists exactly the memos
    // holding the text and the file keeps everything but the marks.
    void plainTextSearch_data()
    {
        QTest::addColumn<qint64>("group");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("shown");
        // it's matches by title and x by its content. it's other has the quote as well but is in
        // group 1, so it appears only in the 全部 rows.
        QTest::newRow("quote, 综合") << qint64(3) << "综合"
                                     << "'" << QStringList{"it's", "x"};
        QTest::newRow("quote, 标题, 全部") << qint64(0) << "标题"
                                           << "'" << QStringList{"it's", "it's other"};
        QTest::newRow("quote, 综合, 全部") << qint64(0) << "综合"
                                           << "'" << QStringList{"it's", "x", "it's other"};
        // Read as a wildcard, 50% would also find 5000 off.
        QTest::newRow("percent after digits") << qint64(3) << "标题"
                                              << "50%" << QStringList{"50% off"};
        QTest::newRow("percent, 综合") << qint64(3) << "综合"
                                       << "%" << QStringList{"50% off"};
        QTest::newRow("percent, 综合, 全部") << qint64(0) << "综合"
                                             << "%" << QStringList{"50% off"};
        QTest::newRow("underscore, 综合") << qint64(3) << "综合"
                                          << "_" << QStringList{"a_b"};
        // Read as a wildcard, the underscore would also find axb. The letters still match
        // regardless of case.
        QTest::newRow("underscore, Latin case") << qint64(3) << "标题"
                                                << "A_B" << QStringList{"a_b"};
        QTest::newRow("backslash, 综合") << qint64(3) << "综合"
                                         << "\\" << QStringList{"C:\\temp"};
        QTest::newRow("backslash, 内容, 全部") << qint64(0) << "内容"
                                               << "\\" << QStringList{};
        // The text is a backslash followed by a percent sign, which no memo holds. If the
        // backslash worked as an escape, 50% off would be listed.
        QTest::newRow("escaped percent") << qint64(3) << "综合"
                                         << "\\%" << QStringList{};
        // A single space must not be trimmed to an empty search, which would list the whole group.
        // x is found through its content.
        QTest::newRow("space, 综合") << qint64(3) << "综合"
                                     << " "
                                     << QStringList{"50% off", "5000 off", "x", "two words", "say \"hi\""};
        QTest::newRow("inner space") << qint64(3) << "标题"
                                     << "o w" << QStringList{"two words"};
        QTest::newRow("double quote") << qint64(3) << "综合"
                                      << "\"" << QStringList{"say \"hi\""};
        // The text contains quotes and SQL words, yet it has to be looked for letter by letter. No
        // memo holds it, so the list is empty and the tables stay as they were.
        QTest::newRow("statement, 综合") << qint64(3) << "综合"
                                         << "'; DELETE FROM \"Quorrin\"; --" << QStringList{};
        QTest::newRow("always true, 综合") << qint64(3) << "综合"
                                           << "%' OR 1=1 OR '%" << QStringList{};
        QTest::newRow("always true, 全部") << qint64(0) << "综合"
                                           << "%' or 1=1 or '%" << QStringList{};
    }
    void plainTextSearch()
    {
        QFETCH(qint64, group);
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QStringList, shown);
        TestDataFile file;
        // Most special titles have a near miss beside them, such as C:temp for C:\temp and
        // twowords for two words, so too loose a match shows up as an extra row.
        file.setMemos({{"2024-01-01", "it's", "plain", 3},
                       {"2024-01-02", "50% off", "", 3},
                       {"2024-01-03", "5000 off", "", 3},
                       {"2024-01-04", "a_b", "", 3},
                       {"2024-01-05", "axb", "", 3},
                       {"2024-01-06", "C:\\temp", "", 3},
                       {"2024-01-07", "C:temp", "", 3},
                       {"2024-01-08", "x", "it's in content", 3},
                       {"2024-01-09", "two words", "", 3},
                       {"2024-01-10", "twowords", "", 3},
                       {"2024-01-11", "say \"hi\"", "", 3},
                       {"2024-01-12", "it's other", "", 1}});
        prepare(file, group, field);
        RecordingPresenter boxes;
        launch(file);
        const Rows before = memos(file);
        const Rows groups = file.rows("SELECT rowid, * FROM 分组");
        search(text);
        // The box must still show the text exactly as typed, with its spaces, quotes and
        // backslashes.
        QCOMPARE(Form_qrn->DBEdit_ssnr->text(), text);
        QCOMPARE(shownTitles(), shown);
        QCOMPARE(memos(file), before);
        QCOMPARE(file.rows("SELECT rowid, * FROM 分组"), groups);
        // Only the combined search within a group marks, and then exactly what it lists.
        QCOMPARE(marked(file), group != 0 && field == "综合" ? shown : QStringList{});
        QVERIFY(boxes.log.isEmpty());
    }
};

// Supplies main with an application object and runs the slots. The moc include below is needed
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(tst_search)
#include "tst_search.moc"
