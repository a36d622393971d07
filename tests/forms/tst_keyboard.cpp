/*
 * Starts the real main window on a scratch data file for each test row, sends it keystrokes or
 * triggers menu entries, and compares the focus, the sort, the shown rows and the file with what
 * is expected. start() builds the fixture and launches the window, so every test calls it before
 * touching Form_qrn; cleanup() takes it all down again after each row. The data functions run
 * before any window exists, so they name controls by object name, and press() and control() look
 * the names up later. RecordingPresenter keeps a log of message boxes, which most tests require to
 * be empty at the end.
 */
#include "DBEdit.h"
#include "DBGrid.h"
#include "DBLookupComboBox.h"
#include "DBMemo.h"
#include "Field.h"
#include "GridContents.h"
#include "MemoCommands.h"
#include "RecordingPresenter.h"
#include "Startup.h"
#include "TableView.h"
#include "TestDataFile.h"
#include "Unit_qrn.h"
#include "UserInput.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleFactory>
#include <QtTest>

// The main window from the keyboard alone: the shortcuts to the search box and the group selector,
// the two sorts and adding a memo N days ahead, each also an entry of the grid's right-click menu,
// and the frame that shows the group selector has the focus.
class tst_keyboard : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDataFile> file;
    std::unique_ptr<RecordingPresenter> boxes;
    // Kept as a name, not a pointer: QApplication owns its style and deletes the old one when
    // another is set.
    QString defaultStyle;

    // Group 1 "工作" shown, its memos in stored order; the search box holds "会议".
    void start()
    {
        file = std::make_unique<TestDataFile>();
        // Each row is date, title, content, group. Stored order, date order and title order all
        // differ, so a sort that did nothing or used the wrong column is noticed. Tests that add a
        // memo rely on there being exactly four rows here.
        file->setMemos({{"2024-03-02", "北京", "", 1},
                        {"2024-01-15", "apple", "", 1},
                        {"2023-12-31", "阿姨", "", 1},
                        {"2024-02-29", "张三", "", 1}});
        // Written before the launch, so that the window comes up with this group and search text
        // already in place.
        file->exec("UPDATE \"初始化\" SET \"分组\" = 1, \"搜索内容\" = '会议'");
        boxes = std::make_unique<RecordingPresenter>();
        QCOMPARE(Startup::launch(file->programPath()), 0);
        // Focus and key events are only dependable once the window is active.
        QVERIFY(QTest::qWaitForWindowActive(Form_qrn));
        // A fixed today keeps the dates of memos added N days ahead the same whenever the tests
        // run.
        Form_qrn->today = [] {
            return QDate(2024, 1, 15);
        };
    }
    static QWidget* control(const QString& name)
    {
        auto* widget = Form_qrn->findChild<QWidget*>(name);
        if (!widget)
            qFatal("no control %s", qPrintable(name));
        return widget;
    }
    // Puts the focus on from, then presses Ctrl and key there, as the user does.
    static void press(const QString& from, Qt::Key key)
    {
        // The key goes to whichever widget holds the focus after this call, as real typing would,
        // and not directly to the named control.
        control(from)->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(QApplication::focusWidget(), key, Qt::ControlModifier);
    }
    static QStringList columnTitles()
    {
        const QAbstractItemModel* model = Form_qrn->DBGrid_bg->model();
        return {model->headerData(0, Qt::Horizontal).toString(),
                model->headerData(1, Qt::Horizontal).toString()};
    }
    // Finds an entry by its exact current text, without the shortcut. The add entry's text
    // contains the number of days, so it has to be looked up after the spinner is set.
    static QAction* entry(const QString& text)
    {
        for (QAction* action : Form_qrn->DBGrid_bg->actions())
            if (action->text() == text)
                return action;
        qFatal("no menu entry %s", qPrintable(text));
    }

private slots:
    void initTestCase() { defaultStyle = QApplication::style()->name(); }
    void cleanup()
    {
        // The window goes first, while the presenter and the data file it was launched with still
        // exist.
        delete Form_qrn;
        boxes.reset();
        file.reset();
        // Undoes the style set by focusFrameOnTheGroupSelector, also when that test fails halfway,
        // so later tests draw as usual.
        QApplication::setStyle(QStyleFactory::create(defaultStyle));
    }

    // The starting points include text editors, a spinner and a button, since such widgets handle
    // keys themselves and could swallow a shortcut.
    void focusShortcuts_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::newRow("Ctrl+F in the grid") << int(Qt::Key_F) << "DBGrid_bg"
                                            << "DBEdit_ssnr";
        QTest::newRow("Ctrl+F in the content editor") << int(Qt::Key_F) << "DBMemo_nr"
                                                      << "DBEdit_ssnr";
        QTest::newRow("Ctrl+F on the group selector") << int(Qt::Key_F) << "DBLookupComboBox_fz"
                                                      << "DBEdit_ssnr";
        QTest::newRow("Ctrl+G in the grid") << int(Qt::Key_G) << "DBGrid_bg"
                                            << "DBLookupComboBox_fz";
        QTest::newRow("Ctrl+G in the search box") << int(Qt::Key_G) << "DBEdit_ssnr"
                                                  << "DBLookupComboBox_fz";
        QTest::newRow("Ctrl+G in the day spinner") << int(Qt::Key_G) << "SpinEdit_day"
                                                   << "DBLookupComboBox_fz";
        QTest::newRow("Ctrl+G on a button") << int(Qt::Key_G) << "Button_bc"
                                            << "DBLookupComboBox_fz";
    }
    void focusShortcuts()
    {
        QFETCH(int, key);
        QFETCH(QString, from);
        QFETCH(QString, to);
        start();
        press(from, Qt::Key(key));
        QCOMPARE(QApplication::focusWidget(), control(to));
        // Only the focus moves: the search box's old text is selected to type over, and no search
        // runs until Enter.
        if (to == "DBEdit_ssnr")
            QCOMPARE(Form_qrn->DBEdit_ssnr->selectedText(), QString("会议"));
        // Still the group filter alone: the "会议" in the search box has not become part of it.
        QCOMPARE(Form_qrn->ADOTable_qrn->filterText(), QString("分组='1'"));
        QVERIFY(Form_qrn->canAdd);
        QVERIFY(boxes->log.isEmpty());
    }

    void groupSelectorByKeys()
    {
        start();
        press("DBGrid_bg", Qt::Key_G);
        // Down picks the next group, as the arrow keys do on the selector.
        QTest::keyClick(Form_qrn->DBLookupComboBox_fz, Qt::Key_Down);
        // start() shows group 1, so one Down lands on group 2, and the filter follows at once
        // without Enter.
        QCOMPARE(Form_qrn->DBLookupComboBox_fz->currentText(), QString("生活"));
        QCOMPARE(Form_qrn->ADOTable_qrn->filterText(), QString("分组='2'"));
    }

    void sortShortcuts_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QString>("sort");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QStringList>("order");
        // From the dates in start(): 2023-12-31, 2024-01-15, 2024-02-29, 2024-03-02.
        const QStringList byDate{"阿姨", "apple", "张三", "北京"};
        const QStringList byDateDown{"北京", "张三", "apple", "阿姨"};
        QTest::newRow("Ctrl+1") << "DBMemo_nr" << QList<int>{Qt::Key_1} << "日期 ASC"
                                << QStringList{"日期 ▲", "标题"} << byDate;
        QTest::newRow("Ctrl+1 twice") << "DBGrid_bg" << QList<int>{Qt::Key_1, Qt::Key_1} << "日期 DESC"
                                      << QStringList{"日期 ▼", "标题"} << byDateDown;
        // The direction flips with each press, so the third is ascending again.
        QTest::newRow("Ctrl+1 three times") << "DBEdit_ssnr" << QList<int>{Qt::Key_1, Qt::Key_1, Qt::Key_1}
                                            << "日期 ASC" << QStringList{"日期 ▲", "标题"} << byDate;
        // Chinese titles come in pinyin order (a, bei, zhang) and before Latin ones. Plain code
        // point order would put apple first and 阿姨 last.
        QTest::newRow("Ctrl+2") << "DBGrid_bg" << QList<int>{Qt::Key_2} << "标题 ASC"
                                << QStringList{"日期", "标题 ▲"}
                                << QStringList{"阿姨", "北京", "张三", "apple"};
        QTest::newRow("Ctrl+2 twice")
            << "DBMemo_nr" << QList<int>{Qt::Key_2, Qt::Key_2} << "标题 DESC" << QStringList{"日期", "标题 ▼"}
            << QStringList{"apple", "张三", "北京", "阿姨"};
        // A descending sort by date must not carry its direction over to the title column.
        QTest::newRow("Ctrl+1 descending, then Ctrl+2 starts ascending")
            << "DBGrid_bg" << QList<int>{Qt::Key_1, Qt::Key_1, Qt::Key_2} << "标题 ASC"
            << QStringList{"日期", "标题 ▲"} << QStringList{"阿姨", "北京", "张三", "apple"};
    }
    void sortShortcuts()
    {
        QFETCH(QString, from);
        QFETCH(QList<int>, keys);
        QFETCH(QString, sort);
        QFETCH(QStringList, titles);
        QFETCH(QStringList, order);
        start();
        for (int key : keys)
            press(from, Qt::Key(key));
        QCOMPARE(Form_qrn->ADOTable_qrn->sort(), sort);
        QCOMPARE(columnTitles(), titles);
        // Column 1 holds the titles, so this checks the rows as displayed, not just the sort
        // expression.
        QCOMPARE(shownColumn(Form_qrn->DBGrid_bg, 1), order);
        // As a click on the title, the sorted column becomes the selected one.
        QCOMPARE(Form_qrn->DBGrid_bg->selectedColumn(), keys.last() == Qt::Key_1 ? 0 : 1);
        QVERIFY(boxes->log.isEmpty());
    }

    void sortWritesThePendingChangeFirst()
    {
        start();
        Form_qrn->DBMemo_nr->setFocus();
        UserInput::type(Form_qrn->DBMemo_nr, "未存");
        // Makes sure the typed text is still pending; otherwise the check of the file below would
        // not show that the sort wrote it.
        QCOMPARE(Form_qrn->ADOTable_qrn->state(), TableView::State::Edit);
        QTest::keyClick(Form_qrn->DBMemo_nr, Qt::Key_2, Qt::ControlModifier);
        // Read from the file itself. 北京 is the first stored memo, the one shown after the start,
        // and its content was empty, so the typed text is all of it.
        QCOMPARE(file->scalar("SELECT \"内容\" FROM \"Quorrin\" WHERE \"标题\" = '北京'").toString(),
                 QString("未存"));
        QCOMPARE(Form_qrn->ADOTable_qrn->sort(), QString("标题 ASC"));
    }

    void addDaysAheadByKeys_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("days");
        QTest::addColumn<QString>("date");
        // Counted from 2024-01-15: 16 days reach January 31 and 15 more February 15. Going back 20
        // days, 15 reach December 31 and 5 more December 26.
        QTest::newRow("31 days, from the content editor") << "DBMemo_nr" << 31 << "2024-02-15";
        QTest::newRow("0 days, from the grid") << "DBGrid_bg" << 0 << "2024-01-15";
        QTest::newRow("back 20 days, from the spinner") << "SpinEdit_day" << -20 << "2023-12-26";
    }
    void addDaysAheadByKeys()
    {
        QFETCH(QString, from);
        QFETCH(int, days);
        QFETCH(QString, date);
        start();
        Form_qrn->SpinEdit_day->setValue(days);
        press(from, Qt::Key_D);
        // The four memos of start() have rowids 1 to 4, so this finds just the added one. It is
        // already in the file, with the placeholder title and the shown group, although the view
        // is in edit.
        QCOMPARE(file->rows("SELECT \"日期\", \"标题\", \"分组\" FROM \"Quorrin\" WHERE rowid > 4"),
                 (QList<QVariantList>{{date, "标题", 1}}));
        // As after a click on "天数": the grid on the new memo's title, the memo view in edit.
        QCOMPARE(Form_qrn->ADOTable_qrn->state(), TableView::State::Edit);
        QCOMPARE(Form_qrn->ADOTable_qrn->fieldByName("日期").asDate(), QDate::fromString(date, Qt::ISODate));
        QCOMPARE(Form_qrn->DBGrid_bg->selectedColumn(), 1);
        QCOMPARE(QApplication::focusWidget(), Form_qrn->DBGrid_bg);
        QVERIFY(boxes->log.isEmpty());
    }

    void gridMenuEntries()
    {
        start();
        QStringList shown;
        for (QAction* action : Form_qrn->DBGrid_bg->actions()) {
            if (action->isSeparator()) {
                shown << "-";
                continue;
            }
            // Qt can hide shortcuts in context menus, so an entry that has one must also be set to
            // show it.
            QVERIFY(action->isShortcutVisibleInContextMenu() || action->shortcut().isEmpty());
            // Trimming removes the space left over when an entry has no shortcut.
            shown << (action->text() + ' ' + action->shortcut().toString()).trimmed();
        }
        // The spinner is untouched so far, so the 31 in the add entry is its starting value.
        QCOMPARE(shown, (QStringList{"只看今天",
                                     "未来 7 天",
                                     "过去 7 天",
                                     "本月",
                                     "全部日期",
                                     "-",
                                     "按日期排序 Ctrl+1",
                                     "按标题排序 Ctrl+2",
                                     "增加31天后的记录 Ctrl+D",
                                     "输入搜索内容 Ctrl+F",
                                     "选择分组 Ctrl+G",
                                     "-",
                                     "撤销删除 Ctrl+Z",
                                     "回收站… Ctrl+Shift+T",
                                     "历史版本… Ctrl+Shift+H",
                                     "备份与恢复… Ctrl+Shift+B",
                                     "导出显示的备忘… Ctrl+Shift+E",
                                     "导出全部备忘… Ctrl+Shift+A",
                                     "导入… Ctrl+Shift+I",
                                     "合并数据文件… Ctrl+Shift+M"}));
        // The entry names the offset a click on "天数" would use.
        Form_qrn->SpinEdit_day->setValue(5);
        QCOMPARE(Form_qrn->commands->addDaysAhead->text(), QString("增加5天后的记录"));
    }

    // Triggers the actions directly, without opening the menu, and runs them in one window, so
    // each step starts from the state the previous one left.
    void gridMenuEntriesAct()
    {
        start();
        entry("按日期排序")->trigger();
        QCOMPARE(Form_qrn->ADOTable_qrn->sort(), QString("日期 ASC"));
        entry("按日期排序")->trigger();
        QCOMPARE(Form_qrn->ADOTable_qrn->sort(), QString("日期 DESC"));
        entry("按标题排序")->trigger();
        QCOMPARE(Form_qrn->ADOTable_qrn->sort(), QString("标题 ASC"));
        QCOMPARE(columnTitles(), (QStringList{"日期", "标题 ▲"}));

        Form_qrn->SpinEdit_day->setValue(3);
        entry("增加3天后的记录")->trigger();
        QCOMPARE(file->rows("SELECT \"日期\", \"标题\" FROM \"Quorrin\" WHERE rowid > 4"),
                 (QList<QVariantList>{{"2024-01-18", "标题"}}));
        // Adding leaves the new memo in edit; posting ends that before the focus entries are
        // tried.
        Form_qrn->ADOTable_qrn->post();

        entry("输入搜索内容")->trigger();
        QCOMPARE(QApplication::focusWidget(), Form_qrn->DBEdit_ssnr);
        entry("选择分组")->trigger();
        QCOMPARE(QApplication::focusWidget(), Form_qrn->DBLookupComboBox_fz);
        QVERIFY(boxes->log.isEmpty());
    }

    // Styles draw focus in their own ways, so the frame is checked under two of them.
    void focusFrameOnTheGroupSelector_data()
    {
        QTest::addColumn<QString>("style");
        QTest::newRow("Fusion") << "Fusion";
        QTest::newRow("Windows") << "Windows";
    }
    void focusFrameOnTheGroupSelector()
    {
        QFETCH(QString, style);
        // Set before start(), so the window is created under this style.
        QApplication::setStyle(QStyleFactory::create(style));
        start();
        DBLookupComboBox* selector = Form_qrn->DBLookupComboBox_fz;
        Form_qrn->DBGrid_bg->setFocus();
        // The reference picture without focus, compared again after the focus has come and gone.
        const QImage without = selector->grab().toImage();
        press("DBGrid_bg", Qt::Key_G);
        QVERIFY(selector->hasFocus());
        const QImage with = selector->grab().toImage();
        QVERIFY(with != without);
        // A frame in the highlight colour runs round the selector's edge.
        const QColor highlight = selector->palette().color(QPalette::Highlight);
        // The picture is in device pixels but the points are in widget coordinates: at a ratio of
        // 2, the point (1, 10) is read at (2, 20).
        const int dpr = int(with.devicePixelRatio());
        // The middles of the left, top, right and bottom edges, each one pixel inside the
        // outermost one; the last column is width - 1, so width - 2 is one in from it.
        for (const QPoint& at : {QPoint(1, selector->height() / 2), QPoint(selector->width() / 2, 1),
                                 QPoint(selector->width() - 2, selector->height() / 2),
                                 QPoint(selector->width() / 2, selector->height() - 2)})
            QCOMPARE(with.pixelColor(at * dpr), highlight);
        // Gone again when the focus leaves.
        Form_qrn->DBGrid_bg->setFocus();
        QCOMPARE(selector->grab().toImage(), without);
    }
};

// Supplies a main() with a QApplication, which widgets need. The moc file is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(tst_keyboard)
#include "tst_keyboard.moc"
