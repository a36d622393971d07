#include "Clock.h"
#include "DBGrid.h"
#include "DataGridModel.h"
#include "Fonts.h"
#include "RecordingPresenter.h"
#include "Startup.h"
#include "TestDataFile.h"
#include "Unit_qrn.h"

#include <QAction>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QHelpEvent>
#include <QScrollBar>
#include <QStyle>
#include <QToolTip>
#include <QtTest>
#include <cmath>

// The memo grid shows every date and title whole where it has room, in the Chinese short date
// format the program uses, and a text cut for want of room shows whole in a tooltip.
class tst_gridtext : public QObject {
    Q_OBJECT

    static void launch(const TestDataFile& file) { QCOMPARE(Startup::launch(file.programPath()), 0); }

    static void chooseView(const QString& text)
    {
        for (QAction* action : Form_qrn->DBGrid_bg->actions())
            if (action->text() == text) {
                action->trigger();
                return;
            }
        QFAIL(qPrintable("no menu item " + text));
    }

    // What a cell's text needs: its width in font, the cell's text margins and the grid line.
    static int cellNeed(const QString& text, const QFont& font)
    {
        const DBGrid* grid = Form_qrn->DBGrid_bg;
        const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
        return int(std::ceil(QFontMetricsF(font).horizontalAdvance(text))) + 2 * margin + 1;
    }

    // The tooltip a pause of the mouse over point of widget shows ("" for none).
    static QString tipAt(QWidget* widget, const QPoint& point)
    {
        QHelpEvent help(QEvent::ToolTip, point, widget->mapToGlobal(point));
        QApplication::sendEvent(widget, &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    }

private slots:
    void initTestCase()
    {
        Fonts::install();
        // The program's own locale on a system without one: dates as 2026/12/31.
        QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    }
    void cleanup()
    {
        delete Form_qrn;
        Clock::setToday({});
        QToolTip::hideText();
        QTRY_VERIFY(!QToolTip::isVisible());
    }

    // A memo dated today is drawn bold; the date column holds the widest date in bold, so neither
    // today's dates nor any other are cut.
    void todaysDatesWhole_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::newRow("new year's eve 2026") << QDate(2026, 12, 31);
        QTest::newRow("two-digit month and day") << QDate(2028, 11, 28);
        QTest::newRow("single digits") << QDate(2001, 1, 1);
    }
    void todaysDatesWhole()
    {
        QFETCH(QDate, today);
        Clock::setToday(today);
        TestDataFile file;
        QList<QVariantList> memos;
        for (int i = 0; i < 40; ++i)
            memos << QVariantList{today.addDays(i % 3 - 1).toString(Qt::ISODate), QString("备忘 %1").arg(i),
                                  "", 1};
        file.setMemos(memos);
        RecordingPresenter boxes;
        launch(file);
        const DBGrid* grid = Form_qrn->DBGrid_bg;
        const QAbstractItemModel* model = grid->model();
        QFont bold = grid->font();
        bold.setBold(true);
        const int width = grid->columnWidth(0);
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, 0);
            const QString text = index.data().toString();
            QVERIFY(text.startsWith(QString::number(today.addDays(row % 3 - 1).year()) + "/"));
            const bool isToday = row % 3 == 1;
            QCOMPARE(index.data(Qt::FontRole).value<QFont>().bold(), isToday);
            QVERIFY2(cellNeed(text, isToday ? bold : grid->font()) <= width, qPrintable(text));
        }
        // The widest date of all, in bold.
        for (QChar digit = u'0'; digit <= u'9'; digit = QChar(digit.unicode() + 1)) {
            const QString widest = QString("%1%1%1%1/%1%1/%1%1").arg(digit);
            QVERIFY2(cellNeed(widest, bold) <= width, qPrintable(widest));
        }
        // The title column takes the rest: the grid's width less the indicator column, the lines
        // and the scroll bar's room (33) and the date column, with no sideways scrolling.
        QCOMPARE(grid->columnWidth(1), grid->width() - 33 - width);
        QVERIFY(grid->verticalScrollBar()->isVisible());
        QCOMPARE(grid->horizontalScrollBar()->maximum(), 0);
        QVERIFY(boxes.log.isEmpty());
    }

    // The date column's title, in every date view and under each sort, fits the column.
    void dateTitlesWhole_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<int>("clicks"); // on the date title: 0 stored order, 1 ascending, 2 descending
        QTest::addColumn<QString>("title");
        const QList<std::pair<const char*, const char*>> views = {{"全部日期", "日期"},
                                                                  {"只看今天", "日期·今天"},
                                                                  {"未来 7 天", "日期·未来7天"},
                                                                  {"过去 7 天", "日期·过去7天"},
                                                                  {"本月", "日期·本月"}};
        const QStringList marks = {"", " ▲", " ▼"};
        for (const auto& [view, title] : views)
            for (int clicks = 0; clicks < 3; ++clicks)
                QTest::addRow("%s, %d clicks", view, clicks)
                    << QString(view) << clicks << QString(title) + marks[clicks];
    }
    void dateTitlesWhole()
    {
        QFETCH(QString, view);
        QFETCH(int, clicks);
        QFETCH(QString, title);
        TestDataFile file;
        file.setMemos({{"2024-05-01", "a", "", 1}});
        RecordingPresenter boxes;
        launch(file);
        chooseView(view);
        for (int i = 0; i < clicks; ++i) {
            Form_qrn->DBGrid_bg->setSelectedColumn(0);
            Form_qrn->DBGrid_bgTitleClick();
        }
        const QHeaderView* header = Form_qrn->DBGrid_bg->horizontalHeader();
        QCOMPARE(header->model()->headerData(0, Qt::Horizontal).toString(), title);
        const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        const int need = int(std::ceil(QFontMetricsF(header->font()).horizontalAdvance(title))) + 2 * margin;
        QVERIFY2(need <= header->sectionSize(0),
                 qPrintable(QString("%1 > %2").arg(need).arg(header->sectionSize(0))));
        // Whole, so no tooltip repeats it.
        const QPoint middle(header->sectionViewportPosition(0) + header->sectionSize(0) / 2,
                            header->height() / 2);
        QCOMPARE(tipAt(header->viewport(), middle), QString());
        QVERIFY(boxes.log.isEmpty());
    }

    // A title or column title cut for want of room shows whole in a tooltip; a whole one shows none.
    void cutTextInTooltip_data()
    {
        QTest::addColumn<QString>("where"); // "cell" or "title"
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("width"); // the column's width; 0 leaves the layout's
        QTest::addColumn<QString>("tip");
        const QString longTitle = "一个很长很长的标题，一直写到列表放不下为止，后面的字在提示里看得到";
        QTest::newRow("long title") << "cell" << 1 << 0 << longTitle;
        QTest::newRow("short title") << "cell" << 1 << 0 << "";
        QTest::newRow("date in a narrowed column") << "cell" << 0 << 30 << "2024/5/1";
        QTest::newRow("date column title narrowed") << "title" << 0 << 20 << "日期 ▲";
        QTest::newRow("title column title") << "title" << 1 << 0 << "";
    }
    void cutTextInTooltip()
    {
        QFETCH(QString, where);
        QFETCH(int, column);
        QFETCH(int, width);
        QFETCH(QString, tip);
        TestDataFile file;
        const QString longTitle = "一个很长很长的标题，一直写到列表放不下为止，后面的字在提示里看得到";
        file.setMemos(
            {{"2024-05-01", QTest::currentDataTag() == QString("long title") ? longTitle : "短", "", 1}});
        file.exec("UPDATE 初始化 SET 索引 = '日期 ASC'");
        RecordingPresenter boxes;
        launch(file);
        DBGrid* grid = Form_qrn->DBGrid_bg;
        if (width > 0)
            grid->setColumnWidth(column, width);
        if (where == "cell") {
            const QRect cell = grid->visualRect(grid->model()->index(0, column));
            QCOMPARE(tipAt(grid->viewport(), cell.center()), tip);
        } else {
            QHeaderView* header = grid->horizontalHeader();
            const QPoint middle(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                                header->height() / 2);
            QCOMPARE(tipAt(header->viewport(), middle), tip);
        }
        QVERIFY(boxes.log.isEmpty());
    }
};

QTEST_MAIN(tst_gridtext)
#include "tst_gridtext.moc"
