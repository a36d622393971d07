/*
 * Checks WindowPlacement::fitOnScreens against a table of cases: fit_data lists the inputs with
 * the expected rectangle, and fit makes one call per row. The rows vary size, position and the
 * number of screens, from none to two. Screens are passed in as plain rectangles, so the results
 * don't depend on the machine's own displays.
 */
#include "WindowPlacement.h"

#include <QtTest>

// Where a restored window lands: whole on the screen it covers most, or the nearest, however
// large the stored rectangle and however small the screen.
class tst_windowplacement : public QObject {
    Q_OBJECT
private slots:
    void fit_data()
    {
        // Rows stream their values in this column order, and fit fetches them by these names and
        // exact types.
        QTest::addColumn<QRect>("stored");
        QTest::addColumn<QList<QRect>>("screens");
        QTest::addColumn<QSize>("smallest");
        QTest::addColumn<QRect>("placed");
        const QRect wide(0, 0, 1280, 900);
        // 1280 × 900 at scale 2.
        const QRect scaled(0, 0, 640, 450);
        const QRect right(1280, 0, 640, 450);
        const QSize smallest(500, 231);
        QTest::newRow("fits: unchanged")
            << QRect(259, 134, 878, 612) << QList<QRect>{wide} << smallest << QRect(259, 134, 878, 612);
        QTest::newRow("larger than the screen: the screen")
            << QRect(259, 134, 878, 612) << QList<QRect>{scaled} << smallest << scaled;
        QTest::newRow("wider only: narrowed and moved left")
            << QRect(100, 20, 878, 400) << QList<QRect>{scaled} << smallest << QRect(0, 20, 640, 400);
        // The right edge would be 1000 + 600 = 1600, past 1280, so x becomes 1280 − 600 = 680.
        QTest::newRow("partly off the right edge")
            << QRect(1000, 100, 600, 400) << QList<QRect>{wide} << smallest << QRect(680, 100, 600, 400);
        QTest::newRow("title bar above the top")
            << QRect(100, -30, 600, 400) << QList<QRect>{wide} << smallest << QRect(100, 0, 600, 400);
        QTest::newRow("below the bottom: nearest screen")
            << QRect(100, 2000, 600, 400) << QList<QRect>{wide} << smallest << QRect(100, 500, 600, 400);
        // Of the 600 columns, 80 lie on the first screen and 520 on the second; there y becomes
        // 450 − 400 = 50.
        QTest::newRow("two screens: onto the one covered most")
            << QRect(1200, 100, 600, 400) << QList<QRect>{wide, right} << smallest
            << QRect(1280, 50, 600, 400);
        QTest::newRow("two screens: the larger part stays on the first")
            << QRect(700, 100, 600, 400) << QList<QRect>{wide, right} << smallest
            << QRect(680, 100, 600, 400);
        // Neither screen is touched, so distance decides: x = 1280 + 640 − 600 = 1320.
        QTest::newRow("two screens: right of both, onto the nearer")
            << QRect(3000, 100, 600, 400) << QList<QRect>{wide, right} << smallest
            << QRect(1320, 50, 600, 400);
        QTest::newRow("smaller than the smallest size: grown")
            << QRect(40, 30, 100, 100) << QList<QRect>{wide} << smallest << QRect(40, 30, 500, 231);
        // The screen's size wins over the smallest size.
        QTest::newRow("screen smaller than the smallest size: the screen")
            << QRect(40, 30, 100, 100) << QList<QRect>{QRect(0, 0, 400, 200)} << smallest
            << QRect(0, 0, 400, 200);
        // QSize() is −1 × −1, yet the result must still be 1 × 1.
        QTest::newRow("no size at all")
            << QRect(40, 30, 0, -5) << QList<QRect>{wide} << QSize() << QRect(40, 30, 1, 1);
        // Without a screen the position stays, even at −5000.
        QTest::newRow("no screens: only the smallest size")
            << QRect(-5000, 30, 100, 100) << QList<QRect>{} << smallest << QRect(-5000, 30, 500, 231);
    }
    void fit()
    {
        QFETCH(QRect, stored);
        QFETCH(QList<QRect>, screens);
        QFETCH(QSize, smallest);
        QFETCH(QRect, placed);
        QCOMPARE(WindowPlacement::fitOnScreens(stored, screens, smallest), placed);
    }
};

QTEST_APPLESS_MAIN(tst_windowplacement)
#include "tst_windowplacement.moc"
