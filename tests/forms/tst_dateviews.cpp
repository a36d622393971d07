/*
 * Drives the memo window as a user would and checks which memos its grid lists under each date
 * view. The tests pin the current day, fill a data file and then launch, because the stored group
 * and sort order take effect at start. Menu actions, searches and title clicks follow, and the
 * outcome is read back from the grid's own model. The window is the global Form_qrn, which cleanup
 * deletes so that the next launch begins with a new one.
 */
#include "Clock.h"
#include "DBComboBox.h"
#include "DBEdit.h"
#include "DBGrid.h"
#include "DataGridModel.h"
#include "GridContents.h"
#include "RecordingPresenter.h"
#include "Startup.h"
#include "TableView.h"
#include "TestDataFile.h"
#include "Unit_qrn.h"
#include "UserInput.h"

#include <QAction>
#include <QGuiApplication>
#include <QPalette>
#include <QtTest>

// The memo grid's date views from its right-click menu, across a month end and a year end and
// combined with the group and the search, and how the grid marks today's and future memos.
class tst_dateviews : public QObject {
    Q_OBJECT

    // Memos titled by their dates; those in group 1 carry "会议" in the title.
    static void prepare(TestDataFile& file, qint64 group)
    {
        // The dates sit on and just past the edges of the views. With 2024-02-29 as today, the
        // next seven days count today and end on 03-06, so 03-07 is the first one left out; the
        // past seven begin on 02-23. Two tests also count on there being 15 of them.
        const QStringList dates{"2024-02-01", "2024-02-23", "2024-02-28", "2024-02-29", "2024-03-01",
                                "2024-03-06", "2024-03-07", "2024-11-30", "2024-12-01", "2024-12-25",
                                "2024-12-30", "2024-12-31", "2025-01-01", "2025-01-06", "2025-01-07"};
        // Even positions go to group 1 with 会议 in the title, odd ones to group 3: 2025-01-01 is at
        // position 12, 2025-01-06 at 13. A date inserted in the middle swaps the group of those
        // after it, and with that the rows expected in combined_data.
        QList<QVariantList> rows;
        for (int i = 0; i < dates.size(); ++i)
            rows << QVariantList{dates[i], i % 2 ? dates[i] : dates[i] + " 会议", "", i % 2 ? 3 : 1};
        file.setMemos(rows);
        file.exec("INSERT INTO 分组 VALUES (3, '项目')");
        // The sort order is stored as well as the group, so that the first date title after a
        // launch is known to carry ▲.
        file.exec(QString("UPDATE 初始化 SET 分组 = %1, 索引 = '日期 ASC'").arg(group));
    }

    static void launch(const TestDataFile& file) { QCOMPARE(Startup::launch(file.programPath()), 0); }

    // Goes through the action's text, as a user reads it. A text that matches no action fails the
    // test by name instead of leaving the old view in place unnoticed.
    static void chooseView(const QString& text)
    {
        for (QAction* action : Form_qrn->DBGrid_bg->actions())
            if (action->text() == text) {
                action->trigger();
                return;
            }
        QFAIL(qPrintable("no menu item " + text));
    }

    // The field is set before the text, and Return is what starts the search; typing alone is not
    // relied on. The focus comes first, as it would with a real user.
    static void search(const QString& field, const QString& text)
    {
        Form_qrn->DBComboBox_sszd->setCurrentText(field);
        Form_qrn->DBEdit_ssnr->setFocus(Qt::TabFocusReason);
        UserInput::replaceText(Form_qrn->DBEdit_ssnr, text);
        QTest::keyClick(Form_qrn->DBEdit_ssnr, Qt::Key_Return);
    }

    // The dates of the memos shown, read from their titles.
    static QStringList shownDates()
    {
        QStringList dates;
        // An ISO date takes ten characters, so "2024-02-01 会议" is cut to "2024-02-01".
        for (const QString& title : shownColumn(Form_qrn->DBGrid_bg, 1))
            dates << title.left(10);
        return dates;
    }

    // The header holds three things in one string: the column name, the view if one is chosen, and
    // the sort mark, as in "日期·今天 ▲".
    static QString dateTitle()
    {
        return Form_qrn->DBGrid_bg->model()->headerData(0, Qt::Horizontal).toString();
    }

private slots:
    void cleanup()
    {
        // After a test that closed its window and did not launch again this would delete null,
        // which does nothing. The pinned day is released after the window is gone.
        delete Form_qrn;
        Clock::setToday({});
    }

    void views_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("view");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("shown");
        // A leap day is also a month end, so the windows around it show that 29 February is
        // counted: seven days back from it is 02-23, six days on is 03-06.
        const QDate leapDay(2024, 2, 29);
        QTest::newRow("month end, today") << leapDay << "只看今天"
                                          << "日期·今天" << QStringList{"2024-02-29"};
        QTest::newRow("month end, next 7 days")
            << leapDay << "未来 7 天"
            << "日期·未来7天" << QStringList{"2024-02-29", "2024-03-01", "2024-03-06"};
        QTest::newRow("month end, past 7 days")
            << leapDay << "过去 7 天"
            << "日期·过去7天" << QStringList{"2024-02-23", "2024-02-28", "2024-02-29"};
        QTest::newRow("month end, this month")
            << leapDay << "本月"
            << "日期·本月" << QStringList{"2024-02-01", "2024-02-23", "2024-02-28", "2024-02-29"};
        const QDate newYearsEve(2024, 12, 31);
        QTest::newRow("year end, today") << newYearsEve << "只看今天"
                                         << "日期·今天" << QStringList{"2024-12-31"};
        QTest::newRow("year end, next 7 days")
            << newYearsEve << "未来 7 天"
            << "日期·未来7天" << QStringList{"2024-12-31", "2025-01-01", "2025-01-06"};
        QTest::newRow("year end, past 7 days")
            << newYearsEve << "过去 7 天"
            << "日期·过去7天" << QStringList{"2024-12-25", "2024-12-30", "2024-12-31"};
        QTest::newRow("year end, this month")
            << newYearsEve << "本月"
            << "日期·本月" << QStringList{"2024-12-01", "2024-12-25", "2024-12-30", "2024-12-31"};
        // Counting back from 1 January, the seven days start on 12-26, so 12-25 drops out although
        // it was in the same view a day earlier.
        QTest::newRow("new year's day, past 7 days")
            << QDate(2025, 1, 1) << "过去 7 天"
            << "日期·过去7天" << QStringList{"2024-12-30", "2024-12-31", "2025-01-01"};
    }
    void views()
    {
        QFETCH(QDate, today);
        QFETCH(QString, view);
        QFETCH(QString, title);
        QFETCH(QStringList, shown);
        // Pinned before the launch, so that nothing in the start-up sees the real date.
        Clock::setToday(today);
        TestDataFile file;
        prepare(file, 0);
        RecordingPresenter boxes;
        launch(file);
        // Taken before any view is chosen, to compare with after the views have changed the grid's
        // title.
        const QString caption = Form_qrn->windowTitle();
        QCOMPARE(dateTitle(), QString("日期 ▲"));
        chooseView(view);
        QCOMPARE(shownDates(), shown);
        QCOMPARE(dateTitle(), title + " ▲");
        // A title click keeps the view in the title beside the sort mark.
        Form_qrn->DBGrid_bg->setSelectedColumn(0);
        // The handler has no argument for the column, so column 0 is selected just before. A
        // second sort on the column already sorted by turns it round, hence ▼ and the same memos
        // in reverse.
        Form_qrn->DBGrid_bgTitleClick();
        QCOMPARE(dateTitle(), title + " ▼");
        QCOMPARE(shownDates(), QStringList(shown.rbegin(), shown.rend()));
        // Paints at once, so that the caption is compared after the window has been drawn with the
        // view on.
        Form_qrn->repaint();
        QCOMPARE(Form_qrn->windowTitle(), caption);
        chooseView("全部日期");
        QCOMPARE(shownDates().size(), 15);
        // Dropping the view removes its name from the title but leaves the descending order from
        // the title click.
        QCOMPARE(dateTitle(), QString("日期 ▼"));
        QVERIFY(boxes.log.isEmpty());
    }

    // The date view narrows on top of the group and each branch of the search, and stays when
    // they change.
    void combined_data()
    {
        QTest::addColumn<qint64>("group");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("shown");
        // Today 2024-12-31, view "未来 7 天": 12-31 (group 3), 01-01 (group 1, 会议), 01-06 (group 3).
        QTest::newRow("group only") << qint64(3) << "标题"
                                    << "" << QStringList{"2024-12-31", "2025-01-06"};
        QTest::newRow("group, 标题") << qint64(1) << "标题"
                                     << "会议" << QStringList{"2025-01-01"};
        // The pinyin rows find 会议 by its initials "hy" or its full spelling "huiyi", neither of
        // which occurs in the stored titles.
        QTest::newRow("group, 标题, pinyin") << qint64(1) << "标题"
                                             << "hy" << QStringList{"2025-01-01"};
        QTest::newRow("group, 综合") << qint64(1) << "综合"
                                     << "huiyi" << QStringList{"2025-01-01"};
        // The search cuts into the view here: 2024-12-31 lies within the seven days but has no
        // "2025" in its title.
        QTest::newRow("全部, 标题") << qint64(0) << "标题"
                                    << "2025" << QStringList{"2025-01-01", "2025-01-06"};
        QTest::newRow("全部, 综合, pinyin") << qint64(0) << "综合"
                                            << "hy" << QStringList{"2025-01-01"};
    }
    void combined()
    {
        QFETCH(qint64, group);
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QStringList, shown);
        Clock::setToday(QDate(2024, 12, 31));
        TestDataFile file;
        prepare(file, group);
        RecordingPresenter boxes;
        launch(file);
        chooseView("未来 7 天");
        search(field, text);
        QCOMPARE(shownDates(), shown);
        // Choosing the view after the search gives the same.
        chooseView("全部日期");
        // Going through 全部日期 removes the view while the search stays, so this builds the
        // combination in the opposite order to the first check.
        chooseView("未来 7 天");
        QCOMPARE(shownDates(), shown);
        QVERIFY(boxes.log.isEmpty());
    }

    // Every start shows all dates, whatever the view when the window last closed.
    void everyStartShowsAllDates()
    {
        Clock::setToday(QDate(2024, 12, 31));
        TestDataFile file;
        prepare(file, 0);
        launch(file);
        chooseView("只看今天");
        QVERIFY(Form_qrn->close());
        // Closing the window leaves its deletion waiting for an event loop, and none is running
        // inside a test function. Delivering the event by hand lets Form_qrn become null before
        // the second launch.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!Form_qrn);
        launch(file);
        QCOMPARE(shownDates().size(), 15);
        QCOMPARE(dateTitle(), QString("日期 ▲"));
        // Goes through all of the grid's actions, so a second checked entry fails as well as a
        // missing one.
        for (QAction* action : Form_qrn->DBGrid_bg->actions())
            QCOMPARE(action->isChecked(), action->text() == "全部日期");
    }

    // Today's memos are bold, later ones in the palette's link colour, earlier ones plain.
    void todayAndFutureLook()
    {
        Clock::setToday(QDate(2024, 12, 31));
        TestDataFile file;
        prepare(file, 0);
        launch(file);
        const QAbstractItemModel* model = Form_qrn->DBGrid_bg->model();
        const QStringList dates = shownDates();
        const QColor link = QGuiApplication::palette().color(QPalette::Link);
        // Row n of dates belongs to row n of the model, since the list was read from the same
        // grid. Both columns are checked because the look applies to the date as well as the
        // title.
        for (int row = 0; row < dates.size(); ++row)
            for (int column = 0; column < 2; ++column) {
                const QModelIndex index = model->index(row, column);
                const QDate date = QDate::fromString(dates[row], Qt::ISODate);
                QCOMPARE(index.data(Qt::FontRole).value<QFont>().bold(), date == Clock::today());
                const QVariant colour = index.data(Qt::ForegroundRole);
                // An invalid colour leaves the cell to the view's normal text colour. With 12-31
                // as today, that holds for 12-31 itself and all before it; the three January memos
                // have the link colour.
                QCOMPARE(colour.isValid(), date > Clock::today());
                if (colour.isValid())
                    QCOMPARE(colour.value<QBrush>().color(), link);
            }
    }
};

QTEST_MAIN(tst_dateviews)
#include "tst_dateviews.moc"
