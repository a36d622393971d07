// Which stored dates a date view keeps.

#include "Cell.h"
#include "DateRange.h"

#include <QTest>

// Wraps each row's stored bytes in a cell and checks it against one fixed range, whose first and
// last days both count as inside.
class DateRangeTest : public QObject {
    Q_OBJECT

private slots:
    void dateRange_data();
    void dateRange();
};

void DateRangeTest::dateRange_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<bool>("inside");
    // The range 2024-12-30 to 2025-01-02, across a year end.
    QTest::newRow("first day") << QByteArray("2024-12-30") << true;
    QTest::newRow("last day") << QByteArray("2025-01-02") << true;
    QTest::newRow("new year") << QByteArray("2025-01-01") << true;
    QTest::newRow("day before") << QByteArray("2024-12-29") << false;
    QTest::newRow("day after") << QByteArray("2025-01-03") << false;
    // Text that is no date, like the empty text below, must fall outside a range that has dates.
    QTest::newRow("not a date") << QByteArray("标题") << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void DateRangeTest::dateRange()
{
    QFETCH(QByteArray, stored);
    QFETCH(bool, inside);
    const DateRange range(QDate(2024, 12, 30), QDate(2025, 1, 2));
    // The size counts bytes, not characters: 标题 is two characters but six bytes in UTF-8.
    QCOMPARE(range.contains(Cell::fromText(stored.constData(), qint32(stored.size()))), inside);
    // A range built without dates must accept even a default-constructed cell.
    QVERIFY(DateRange().contains(Cell()));
}

QTEST_APPLESS_MAIN(DateRangeTest)
#include "tst_daterange.moc"
