/*
 * Checks the conversions between stored font fields and Qt's fonts and colours, without a window
 * or a data file. Each pair of functions feeds rows of stored values into a FontSettings and
 * compares what comes out. Heights are negative pixel counts and sizes are points, tied by 72
 * points to 96 pixels; as both are whole numbers, a trip from one to the other and back may end a
 * pixel off. The last pair goes the other way, from a picked QFont to the fields to be stored.
 */
#include "FontSettings.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPalette>
#include <QtTest>

// The editor font's Windows-style fields and how they map to a font and back, at 96 pixels per inch.
class tst_fontsettings : public QObject {
    Q_OBJECT
private slots:
    void heightAndSize_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("heightAgain");
        // 14 px are 10.5 points: half rounds away from zero, and 11 points are 14.67 px.
        QTest::newRow("-14 is 11 points, back as -15") << -14 << 11 << -15;
        // 15 px are 11.25 points, rounded to 11, and 11 points are 14.67 px, rounded to 15 again.
        QTest::newRow("-15 stays") << -15 << 11 << -15;
        QTest::newRow("-16 is 12 points exactly") << -16 << 12 << -16;
        // 11 px are 8.25 points and become 8; 8 points are 10.67 px and become 11.
        QTest::newRow("-11 is 8 points") << -11 << 8 << -11;
        // The sign is carried through and reversed: 14 gives -10.5, rounded away from zero to -11,
        // which comes back as 15 and not 14.
        QTest::newRow("positive cell height gives negative size") << 14 << -11 << 15;
    }
    void heightAndSize()
    {
        QFETCH(int, height);
        QFETCH(int, size);
        QFETCH(int, heightAgain);
        QCOMPARE(FontSettings::sizeForHeight(height), size);
        QCOMPARE(FontSettings::heightForSize(size), heightAgain);
    }

    void font_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("pitch");
        // The four texts are in the same order as the flags in "on", and font() assigns them by
        // position.
        QTest::addColumn<QStringList>("styles"); // fsBold, fsItalic, fsUnderline, fsStrikeout
        QTest::addColumn<int>("pixels");
        QTest::addColumn<QList<bool>>("on");
        QTest::addColumn<bool>("fixedPitch");
        const QStringList none = {"", "", "", ""};
        const QList<bool> off = {false, false, false, false};
        // The size decides the pixels even where the height is close: 11 points give 15 px, not
        // the 14 of the height.
        QTest::newRow("bold, not italic") << -14 << 11 << "fpDefault" << QStringList{"fsBold", "", "", ""}
                                          << 15 << QList<bool>{true, false, false, false} << false;
        QTest::newRow("all four styles")
            << -16 << 12 << "fpDefault" << QStringList{"fsBold", "fsItalic", "fsUnderline", "fsStrikeout"}
            << 16 << QList<bool>{true, true, true, true} << false;
        // A style is on only for its own exact text. The row holds a name in the wrong field, two
        // words that might pass for true, and "fsStrikeOut", which differs from the accepted
        // "fsStrikeout" in one capital.
        QTest::newRow("other text is off")
            << -16 << 12 << "fpDefault" << QStringList{"fsItalic", "yes", "1", "fsStrikeOut"} << 16 << off
            << false;
        // 9 points are 12 px; the height of 40 is not used while a size is set.
        QTest::newRow("size wins over height") << -40 << 9 << "fpDefault" << none << 12 << off << false;
        QTest::newRow("no size: the height") << -20 << 0 << "fpDefault" << none << 20 << off << false;
        QTest::newRow("neither: design height") << 0 << 0 << "fpDefault" << none << 11 << off << false;
        QTest::newRow("fixed pitch") << -16 << 12 << "fpFixed" << none << 16 << off << true;
        QTest::newRow("unknown pitch ignored") << -16 << 12 << "mono" << none << 16 << off << false;
    }
    void font()
    {
        QFETCH(int, height);
        QFETCH(int, size);
        QFETCH(QString, pitch);
        QFETCH(QStringList, styles);
        QFETCH(int, pixels);
        QFETCH(QList<bool>, on);
        QFETCH(bool, fixedPitch);
        FontSettings s;
        s.name = "Quorrin Test Face";
        s.height = height;
        s.size = size;
        s.pitch = pitch;
        s.bold = styles[0];
        s.italic = styles[1];
        s.underline = styles[2];
        s.strikeOut = styles[3];
        const QFont f = s.font();
        QCOMPARE(f.family(), QString("Quorrin Test Face"));
        QCOMPARE(f.pixelSize(), pixels);
        QCOMPARE(QList<bool>({f.bold(), f.italic(), f.underline(), f.strikeOut()}), on);
        QCOMPARE(f.fixedPitch(), fixedPitch);
    }

    void color_data()
    {
        // Qt Test checks each cell's type against its column, so the plain numbers are wrapped in
        // qint64; a bare 0 would be an int.
        QTest::addColumn<qint64>("stored");
        QTest::addColumn<QColor>("color");
        const QPalette palette = QApplication::palette();
        QTest::newRow("black") << qint64(0) << QColor(0, 0, 0);
        // Red is in the lowest byte, the reverse of the usual RGB order: 0x336699 has blue 33,
        // green 66 and red 99.
        QTest::newRow("0x00BBGGRR") << qint64(0x00336699) << QColor(0x99, 0x66, 0x33);
        QTest::newRow("window text") << FontSettings::kWindowTextColor << palette.color(QPalette::Text);
        // The negative values stand for palette roles instead of fixed colours: -16777211 is
        // 0xFF000005. The expected colours come from the application's palette, so the rows hold
        // under any desktop theme.
        QTest::newRow("window background") << qint64(-16777211) << palette.color(QPalette::Base);
        QTest::newRow("highlight") << qint64(-16777203) << palette.color(QPalette::Highlight);
    }
    void color()
    {
        QFETCH(qint64, stored);
        QFETCH(QColor, color);
        FontSettings s;
        s.color = stored;
        QCOMPARE(s.textColor(QApplication::palette()), color);
    }

    // What the font button writes for the font picked in the dialog.
    void chosen_data()
    {
        QTest::addColumn<QFont>("picked");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("charset");
        QTest::addColumn<QString>("bold");
        QTest::addColumn<QString>("underline");
        QFont halfPoint("Quorrin Test Face");
        // The height comes from the exact 10.5 points, which are 14 px. Taking it from the rounded
        // size of 11 would give -15.
        halfPoint.setPointSizeF(10.5);
        QTest::newRow("10.5 points: -14 and 11") << halfPoint << -14 << 11 << "Quorrin Test Face" << 77 << ""
                                                 << "";
        QFont styled("Quorrin Test Face");
        // A font set in pixels has no point size, so the size is worked out from the 20 px: 15
        // points.
        styled.setPixelSize(20);
        styled.setBold(true);
        styled.setUnderline(true);
        QTest::newRow("pixels and styles") << styled << -20 << 15 << "Quorrin Test Face" << 77 << "fsBold"
                                           << "fsUnderline";
        const QStringList chinese = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
        // Needs an installed font with simplified Chinese; without one the row is left out and the
        // test still passes.
        if (!chinese.isEmpty()) {
            QFont other(chinese.first());
            other.setPointSize(12);
            QTest::newRow("another face takes its charset")
                << other << -16 << 12 << chinese.first() << 134 << ""
                << "";
        }
    }
    void chosen()
    {
        QFETCH(QFont, picked);
        QFETCH(int, height);
        QFETCH(int, size);
        QFETCH(QString, name);
        QFETCH(int, charset);
        QFETCH(QString, bold);
        QFETCH(QString, underline);
        FontSettings before;
        before.name = "Quorrin Test Face";
        // The same face keeps this value, as the first two rows expect; the row with another face
        // expects a different one.
        before.charset = 77;
        before.color = 0x0000FF;
        before.pitch = "fpFixed";
        // None of the picked fonts is italic, so this must be cleared. Keeping old styles would
        // leave a font italic after the user had switched it off.
        before.italic = "fsItalic";
        const FontSettings s = before.chosen(picked);
        QCOMPARE(s.height, height);
        QCOMPARE(s.size, size);
        QCOMPARE(s.name, name);
        QCOMPARE(s.charset, charset);
        QCOMPARE(s.bold, bold);
        QCOMPARE(s.italic, QString());
        QCOMPARE(s.underline, underline);
        QCOMPARE(s.strikeOut, QString());
        // The font alone changes here: colour and pitch stay.
        QCOMPARE(s.color, qint64(0x0000FF));
        QCOMPARE(s.pitch, QString("fpFixed"));
    }
};

// Makes a QApplication, which the palette and the font database need.
QTEST_MAIN(tst_fontsettings)
#include "tst_fontsettings.moc"
