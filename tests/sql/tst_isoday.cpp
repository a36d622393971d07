// Which texts read as a stored day, for text and for a stored value's bytes alike.

#include "FieldValue.h"
#include "IsoDay.h"

#include <QTest>

// Qt Test calls read_data() once before read(), then runs read() once per row added there. An
// expected QDate() is a null date and means the text must be refused.
class IsoDayTest : public QObject {
    Q_OBJECT

private slots:
    void read_data();
    void read();
};

void IsoDayTest::read_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("day");
    QTest::newRow("day") << QStringLiteral("2026-12-18") << QDate(2026, 12, 18);
    QTest::newRow("leap day") << QStringLiteral("2024-02-29") << QDate(2024, 2, 29);
    // Something may follow the ten characters of the day as long as it is not a digit: a space, a
    // T or 日 is accepted here, while the row with digits running on is refused.
    QTest::newRow("day and time") << QStringLiteral("2026-12-18 10:00") << QDate(2026, 12, 18);
    QTest::newRow("day and ISO time") << QStringLiteral("2026-12-18T10:00:00") << QDate(2026, 12, 18);
    QTest::newRow("day and Chinese text") << QStringLiteral("2026-12-18日") << QDate(2026, 12, 18);
    QTest::newRow("one-digit month and day") << QStringLiteral("2026-2-3") << QDate();
    QTest::newRow("no such day") << QStringLiteral("2026-02-30") << QDate();
    QTest::newRow("month 13") << QStringLiteral("2026-13-01") << QDate();
    QTest::newRow("year 0") << QStringLiteral("0000-01-01") << QDate();
    QTest::newRow("slashes, as Qt reads ISO days") << QStringLiteral("2026/12/18") << QDate(2026, 12, 18);
    QTest::newRow("digits run on") << QStringLiteral("2026-12-1810") << QDate();
    QTest::newRow("letter in the month") << QStringLiteral("2026-1a-18") << QDate();
    QTest::newRow("cut short") << QStringLiteral("2026-12-1") << QDate();
    QTest::newRow("leading space") << QStringLiteral(" 2026-12-18") << QDate();
    // These digits count as digits in Unicode and take three bytes each in UTF-8, so both readers
    // must test for ASCII digits.
    QTest::newRow("full-width digits") << QStringLiteral("２０２６-１２-１８") << QDate();
    QTest::newRow("empty") << QString() << QDate();
    QTest::newRow("garbage") << QStringLiteral("garbage!!") << QDate();
}

void IsoDayTest::read()
{
    QFETCH(QString, text);
    QFETCH(QDate, day);
    QCOMPARE(IsoDay::read(QStringView(text)), day);
    // The temporary from toUtf8() lives until the end of the statement, so the view stays valid
    // during the call.
    QCOMPARE(IsoDay::read(QByteArrayView(text.toUtf8())), day);
    QCOMPARE(FieldValue::fromString(text).toDate(), day);
}

QTEST_APPLESS_MAIN(IsoDayTest)
#include "tst_isoday.moc"
