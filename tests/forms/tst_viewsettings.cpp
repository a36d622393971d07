/*
 * Launches the main window on a prepared data file, changes something or simply closes it, and
 * checks the settings row in 初始化 and often what a second launch makes of it. Starting values go in
 * with file.exec() before start(), closeMain() ends the session, and setting(), settings() and
 * storedRect() read the row back. Both launches of a test use the same TestDataFile, which carries
 * the state from one to the other. The RecordingPresenter is created before the launch, so its log
 * also covers messages raised during start. The form and the application palette are shared by the
 * whole process, so cleanup() resets them between tests.
 */
#include "Advice.h"
#include "DBGrid.h"
#include "DBLookupComboBox.h"
#include "DBMemo.h"
#include "FontColorDialog.h"
#include "FontSettings.h"
#include "Fonts.h"
#include "ModalAnswerer.h"
#include "RecordingPresenter.h"
#include "Startup.h"
#include "TableView.h"
#include "TestDataFile.h"
#include "Unit_qrn.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QtTest>
#include <sqlcipher/sqlite3.h>

// The view settings the main window restores at start and saves when it closes, through the real
// window and read back from the data file.
class tst_viewsettings : public QObject {
    Q_OBJECT

    static QVariant setting(const TestDataFile& file, const QString& field)
    {
        // The column name is quoted because some of them, such as Left, are also SQL keywords.
        return file.scalar(QString("SELECT \"%1\" FROM \"初始化\"").arg(field));
    }
    // Several fields at once: each opening of the file derives the key anew, which takes a while.
    static QVariantList settings(const TestDataFile& file, const QStringList& fields)
    {
        // Joining Left and Top gives "Left", "Top", the outer quotes coming from the text around
        // the join. value(0) returns an empty list when there is no row.
        return file.rows("SELECT \"" + fields.join("\", \"") + "\" FROM \"初始化\"").value(0);
    }
    static QRect storedRect(const TestDataFile& file)
    {
        // The columns are asked for in the order in which QRect takes its arguments: left, top,
        // width, height.
        const QVariantList r = settings(file, {"Left", "Top", "W", "H"});
        return QRect(r[0].toInt(), r[1].toInt(), r[2].toInt(), r[3].toInt());
    }
    static void start(const TestDataFile& file)
    {
        QCOMPARE(Startup::launch(file.programPath()), 0);
        QVERIFY(Form_qrn);
    }
    // Closes the main window as the user does; true when it closed and freed itself.
    static bool closeMain()
    {
        // The QPointer becomes null when the window is destroyed. No event loop runs here to carry
        // out a deferred deletion, so it is delivered by hand; without that the window would still
        // exist and the next start would meet the old one.
        QPointer<TForm_qrn> window = Form_qrn;
        const bool accepted = window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return accepted && !window;
    }
    static QString currentTitle() { return Form_qrn->ADOTable_qrn->fieldByName("标题").asString(); }

private slots:
    void initTestCase()
    {
        // The fonts are installed before the first window is built, since several tests compare
        // the editor's family with 宋体.
        Fonts::install();
        // Keeps the palette the application began with, because the theme tests replace it for the
        // whole process.
        m_palette = QApplication::palette();
    }
    void cleanup()
    {
        // A failed check returns from the test at once and can leave the window open or a dark
        // palette set. Undoing both here keeps such a failure from spreading to the next test.
        delete Form_qrn;
        QApplication::setPalette(m_palette);
    }

    void memoPosition_data()
    {
        // Stored positions count from 0, while moveTo() and recNo() count from 1.
        QTest::addColumn<int>("storedPosition");
        QTest::addColumn<int>("select"); // row to make current before closing; -1 leaves it
        QTest::addColumn<QString>("atStart");
        QTest::addColumn<int>("stored");
        // Position 5 is past the end of three memos, so the start settles on index 2, memo c, and
        // the close writes 2 in place of 5.
        QTest::newRow("position 5 with 3 memos lands on the last") << 5 << -1 << "c" << 2;
        QTest::newRow("the third memo comes back") << 0 << 2 << "a" << 2;
        QTest::newRow("the first memo") << 2 << 0 << "c" << 0;
    }
    void memoPosition()
    {
        QFETCH(int, storedPosition);
        QFETCH(int, select);
        QFETCH(QString, atStart);
        QFETCH(int, stored);
        TestDataFile file;
        file.setMemos(
            {{"2024-05-01", "a", "x", 1}, {"2024-05-02", "b", "y", 1}, {"2024-05-03", "c", "z", 1}});
        file.exec(QString("UPDATE \"初始化\" SET \"指针\" = %1").arg(storedPosition));
        RecordingPresenter boxes;
        start(file);
        QCOMPARE(currentTitle(), atStart);
        // Turns the zero-based row into a record number: 2 becomes moveTo(3), memo c.
        if (select >= 0)
            Form_qrn->ADOTable_qrn->moveTo(select + 1);
        QVERIFY(closeMain());
        QCOMPARE(setting(file, "指针").toInt(), stored);
        start(file);
        // The second start has to land on the memo that was current at the close: a stored 2 is
        // record 3.
        QCOMPARE(Form_qrn->ADOTable_qrn->recNo(), stored + 1);
        QVERIFY(boxes.log.isEmpty());
    }

    void fontRestore_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("bold");
        QTest::addColumn<QString>("italic");
        QTest::addColumn<int>("color");
        QTest::addColumn<int>("pixels");
        QTest::addColumn<QColor>("textColor");
        // The pixels follow from the point size at 96 dots per inch: 12 × 96 / 72 = 16, which here
        // agrees with the height of -16.
        QTest::newRow("bold, not italic") << -16 << 12 << "fsBold"
                                          << "" << 0 << 16 << QColor(Qt::black);
        // The height asks for 30 pixels, but 9 points give 9 × 96 / 72 = 12, and 12 is what the
        // editor must show.
        QTest::newRow("height and size disagree: size wins") << -30 << 9 << ""
                                                             << "" << 0 << 12 << QColor(Qt::black);
        // 11 points are 14.67 pixels, rounded to 15, so the height of 14 is not reproduced. The
        // colour keeps red in its lowest byte and blue in its highest, which makes 0xFF0000 blue.
        QTest::newRow("-14 stored as 11 comes back as 15") << -14 << 11 << ""
                                                           << "" << 0xFF0000 << 15 << QColor(Qt::blue);
    }
    void fontRestore()
    {
        QFETCH(int, height);
        QFETCH(int, size);
        QFETCH(QString, bold);
        QFETCH(QString, italic);
        QFETCH(int, color);
        QFETCH(int, pixels);
        QFETCH(QColor, textColor);
        TestDataFile file;
        file.exec(QString("UPDATE \"初始化\" SET \"Height\" = %1, \"Size\" = %2, \"fsBold\" = '%3', "
                          "\"fsItalic\" = '%4', \"Color\" = %5")
                      .arg(height)
                      .arg(size)
                      .arg(bold, italic)
                      .arg(color));
        RecordingPresenter boxes;
        start(file);
        const QFont font = Form_qrn->DBMemo_nr->font();
        QCOMPARE(font.family(), QString("宋体"));
        QCOMPARE(font.pixelSize(), pixels);
        // A style is stored as text, and a non-empty text switches it on.
        QCOMPARE(font.bold(), !bold.isEmpty());
        QCOMPARE(font.italic(), false);
        QCOMPARE(Form_qrn->DBMemo_nr->palette().color(QPalette::Text), textColor);
        QVERIFY(boxes.log.isEmpty());
    }

    // A fresh data file shows the editor in the design's font, 宋体 at 14 pixels.
    void freshFileFont()
    {
        TestDataFile file;
        RecordingPresenter boxes;
        start(file);
        QCOMPARE(Form_qrn->DBMemo_nr->font().family(), QString("宋体"));
        QCOMPARE(Form_qrn->DBMemo_nr->font().pixelSize(), 14);
        QVERIFY(boxes.log.isEmpty());
    }

    // The day offset is saved on close as a click on "天数" reads it: text that is not a number is 0.
    void dayOffsetSaved_data()
    {
        // The text is what the user leaves in the field, and the number is what the closing window
        // must write for it.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("stored");
        QTest::newRow("a number") << "12" << 12;
        QTest::newRow("negative") << "-3" << -3;
        QTest::newRow("emptied") << "" << 0;
    }
    void dayOffsetSaved()
    {
        QFETCH(QString, text);
        QFETCH(int, stored);
        TestDataFile file;
        RecordingPresenter boxes;
        start(file);
        // The keys go to the line edit inside the spin box, so the field can be left in a state
        // such as empty that setting a value could not produce.
        auto* spinText = Form_qrn->SpinEdit_day->findChild<QLineEdit*>();
        spinText->setFocus();
        spinText->selectAll();
        // Backspace removes the selected text. For the empty row keyClicks() then sends nothing,
        // and the window closes on an empty field.
        QTest::keyClick(spinText, Qt::Key_Backspace);
        QTest::keyClicks(spinText, text);
        QVERIFY(closeMain());
        QCOMPARE(setting(file, "day").toInt(), stored);
        QVERIFY(boxes.log.isEmpty());
    }

    // The font button: the dialog's choice goes to the editor and into the settings row.
    void fontButton_data()
    {
        // An empty face leaves the dialog's font alone, so that OK is pressed on exactly what the
        // dialog opened with. Another value is a family name to pick.
        QTest::addColumn<QString>("face"); // "editor": the face the editor shows
        QTest::addColumn<int>("points");
        QTest::addColumn<bool>("boldUnderlined");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("charset");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("editorPixels"); // until the next start
        // 12 points are 16 pixels, stored as the negative height -16 beside the size 12.
        QTest::newRow("same face, 12 points, bold and underlined")
            << "editor" << 12 << true << true << "宋体" << 134 << -16 << 12 << 16;
        // A face without Chinese whose plain style the dialog finds by name.
        QString latin;
        // Takes the first family that passes all the tests, so the face differs between machines;
        // the row uses whatever name was found.
        for (const QString& family : QFontDatabase::families(QFontDatabase::Latin))
            if (!QFontDatabase::writingSystems(family).contains(QFontDatabase::SimplifiedChinese) &&
                !QFontDatabase::isPrivateFamily(family) &&
                QFontDatabase::styles(family).contains(QFontDatabase::styleString(QFont(family)))) {
                latin = family;
                break;
            }
        // A machine may have no such face, and then the row is left out instead of failing.
        if (!latin.isEmpty())
            QTest::newRow("another face takes its character set")
                << latin << 9 << false << true << latin << 0 << -12 << 9 << 12;
        // The first settings: 14 pixels, which no whole size gives, so the size is left at 0.
        QTest::newRow("cancelled") << "editor" << 20 << true << false << "宋体" << 134 << -14 << 0 << 14;
        // The dialog opens on the face and size the editor draws: OK alone changes nothing.
        QTest::newRow("OK without a change") << "" << 0 << false << true << "宋体" << 134 << -14 << 0 << 14;
    }
    void fontButton()
    {
        QFETCH(QString, face);
        QFETCH(int, points);
        QFETCH(bool, boldUnderlined);
        QFETCH(bool, accept);
        QFETCH(QString, name);
        QFETCH(int, charset);
        QFETCH(int, height);
        QFETCH(int, size);
        QFETCH(int, editorPixels);
        TestDataFile file;
        RecordingPresenter boxes;
        start(file);
        // QFontInfo names the family actually used for drawing, which can differ from the one the
        // font asks for.
        QFont picked(face == "editor" ? QFontInfo(Form_qrn->DBMemo_nr->font()).family() : face);
        picked.setPointSize(points);
        picked.setBold(boldUnderlined);
        picked.setUnderline(boldUnderlined);
        // A copy of the whole file, taken after the start so that anything written while starting
        // is already in it.
        const QByteArray before = file.bytes();
        // The click below returns after the dialog has closed, so the answerer must exist first.
        // The cast relies on the class name given to it.
        ModalAnswerer answer("FontColorDialog", [&](QWidget* window) {
            auto* dialog = static_cast<FontColorDialog*>(window);
            if (!face.isEmpty())
                dialog->fontDialog()->setCurrentFont(picked);
            if (accept)
                dialog->accept();
            else
                dialog->reject();
        });
        QTest::mouseClick(Form_qrn->Button_zt, Qt::LeftButton);
        // The cancelled row also picks bold and underlined, yet expects both to stay off, so the
        // expected styles depend on accept too.
        const QString on = accept && boldUnderlined ? "on" : "";
        // A style that is on is stored as its own column name, one that is off as an empty text.
        QCOMPARE(settings(file, {"Name", "Charset", "Height", "Size", "fsBold", "fsItalic", "fsUnderline",
                                 "fsStrikeout", "Pitch", "Color"}),
                 (QVariantList{name, charset, height, size, on.isEmpty() ? "" : "fsBold", "",
                               on.isEmpty() ? "" : "fsUnderline", "", "fpDefault", 0}));
        QCOMPARE(QFontInfo(Form_qrn->DBMemo_nr->font()).pixelSize(), editorPixels);
        // Comparing bytes is stricter than comparing fields: cancelling, or pressing OK without a
        // change, must not write to the file at all.
        if (face.isEmpty() || !accept)
            QCOMPARE(file.bytes(), before);
        QVERIFY(closeMain());
        // This start takes the font from the file. Size 12 gives a height of -16 and so 16 pixels;
        // size 0 falls back to the stored height, where -14 gives 14 pixels.
        start(file);
        // The size wins over the height where it is given.
        QCOMPARE(Form_qrn->DBMemo_nr->font().pixelSize(),
                 -(size != 0 ? FontSettings::heightForSize(size) : height));
        QCOMPARE(Form_qrn->DBMemo_nr->font().bold(), accept && boldUnderlined);
        QVERIFY(boxes.log.isEmpty());
    }

    // A colour picked in the font dialog reaches the editor and the file; the font stays.
    void fontColor()
    {
        TestDataFile file;
        RecordingPresenter boxes;
        start(file);
        // A copy of the font before the dialog, to show that picking a colour does not replace it.
        const QFont font = Form_qrn->DBMemo_nr->font();
        ModalAnswerer answer("FontColorDialog", [&](QWidget* window) {
            auto* dialog = static_cast<FontColorDialog*>(window);
            QCOMPARE(dialog->selectedColor(), Form_qrn->DBMemo_nr->palette().color(QPalette::Text));
            dialog->setSelectedColor(QColor(0x12, 0x34, 0x56));
            dialog->accept();
        });
        QTest::mouseClick(Form_qrn->Button_zt, Qt::LeftButton);
        // Red 0x12 goes into the lowest byte and blue 0x56 into the highest, hence 0x563412.
        // Height -14 with size 0 shows that the font fields were not recalculated along the way.
        QCOMPARE(settings(file, {"Color", "Name", "Height", "Size", "fsBold"}),
                 (QVariantList{0x563412, "宋体", -14, 0, ""}));
        QCOMPARE(Form_qrn->DBMemo_nr->palette().color(QPalette::Text), QColor(0x12, 0x34, 0x56));
        QCOMPARE(Form_qrn->DBMemo_nr->font(), font);
        QVERIFY(closeMain());
        // The second start converts the number back, so a swap of red and blue in one direction
        // would show here.
        start(file);
        QCOMPARE(Form_qrn->DBMemo_nr->palette().color(QPalette::Text), QColor(0x12, 0x34, 0x56));
        QVERIFY(boxes.log.isEmpty());
    }

    // On a dark theme the design's black follows the palette's text colour, at start and when the
    // theme changes while the window is open; a colour the user chose stays. The stored colour stays.
    void darkPalette_data()
    {
        // The column is 64 bits wide because QTest requires the type of the values in a row to
        // match it, and the FontSettings constants go in unconverted.
        QTest::addColumn<qint64>("stored");
        QTest::addColumn<bool>("follows");
        QTest::addColumn<QColor>("chosen");
        // Two stored values follow the theme, 0 and kWindowTextColor. Their chosen colour is left
        // invalid because the test does not look at it.
        QTest::newRow("the design's black") << qint64(0) << true << QColor();
        QTest::newRow("window text") << FontSettings::kWindowTextColor << true << QColor();
        QTest::newRow("a chosen colour") << qint64(0x563412) << false << QColor(0x12, 0x34, 0x56);
        // The user's black has a value of its own: stored as 0 it could not be told from the
        // design's black and would turn light on a dark theme.
        QTest::newRow("black the user chose") << FontSettings::kPickedBlack << false << QColor(Qt::black);
    }
    void darkPalette()
    {
        QFETCH(qint64, stored);
        QFETCH(bool, follows);
        QFETCH(QColor, chosen);
        const QPalette light = QApplication::palette();
        // The dark palette starts as a copy, so just the four roles set below differ from the
        // light one.
        QPalette dark = light;
        dark.setColor(QPalette::Base, QColor(0x2a, 0x2a, 0x2a));
        dark.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
        dark.setColor(QPalette::Text, QColor(0xdd, 0xdd, 0xdd));
        dark.setColor(QPalette::WindowText, QColor(0xdd, 0xdd, 0xdd));
        TestDataFile file;
        file.exec(QString("UPDATE \"初始化\" SET \"Color\" = %1").arg(stored));
        RecordingPresenter boxes;
        // Set before the start, so the window is built under the dark theme and does not merely
        // react to a change.
        QApplication::setPalette(dark);
        start(file);
        const DBMemo* editor = Form_qrn->DBMemo_nr;
        QCOMPARE(editor->palette().color(QPalette::Text), follows ? dark.color(QPalette::Text) : chosen);
        // The text is painted on the viewport, a widget with its own palette, so the colour has to
        // arrive there as well.
        QCOMPARE(editor->viewport()->palette().color(QPalette::Text),
                 follows ? dark.color(QPalette::Text) : chosen);
        // Back to a light theme while the window is open.
        QApplication::setPalette(light);
        // Lets the open window handle the events that follow the palette change before its colours
        // are read.
        QCoreApplication::processEvents();
        QCOMPARE(editor->palette().color(QPalette::Text), follows ? light.color(QPalette::Text) : chosen);
        QVERIFY(closeMain());
        // The close must write back the stored value and not the colour the theme happened to
        // show.
        QCOMPARE(setting(file, "Color").toLongLong(), stored);
        QVERIFY(boxes.log.isEmpty());
    }

    // Black picked in the font dialog on a dark theme is kept as the user's black, apart from the
    // design's, and stays black at the next start.
    void blackPickedOnDarkTheme()
    {
        const QPalette light = QApplication::palette();
        QPalette dark = light;
        dark.setColor(QPalette::Base, QColor(0x2a, 0x2a, 0x2a));
        dark.setColor(QPalette::Text, QColor(0xdd, 0xdd, 0xdd));
        TestDataFile file;
        RecordingPresenter boxes;
        QApplication::setPalette(dark);
        start(file);
        // Filled while the dialog is open and compared once it has closed.
        QColor offered;
        ModalAnswerer answer("FontColorDialog", [&](QWidget* window) {
            auto* dialog = static_cast<FontColorDialog*>(window);
            offered = dialog->selectedColor();
            // The stored colour is still the design's 0, shown as the theme's light grey. Picking
            // black therefore is a real change, although black as a plain number would also be 0.
            dialog->setSelectedColor(Qt::black);
            dialog->accept();
        });
        QTest::mouseClick(Form_qrn->Button_zt, Qt::LeftButton);
        // The dialog offers the colour the editor shows.
        QCOMPARE(offered, dark.color(QPalette::Text));
        QCOMPARE(Form_qrn->DBMemo_nr->palette().color(QPalette::Text), QColor(Qt::black));
        QCOMPARE(setting(file, "Color").toLongLong(), FontSettings::kPickedBlack);
        QVERIFY(closeMain());
        // The dark palette is still set, so a design black would come up as 0xdddddd here. Real
        // black shows that the user's choice was read back.
        start(file);
        QCOMPARE(Form_qrn->DBMemo_nr->palette().color(QPalette::Text), QColor(Qt::black));
        QApplication::setPalette(light);
        QCOMPARE(Form_qrn->DBMemo_nr->palette().color(QPalette::Text), QColor(Qt::black));
        QVERIFY(boxes.log.isEmpty());
    }

    void checkBoxes_data()
    {
        QTest::addColumn<bool>("wrap");
        QTest::addColumn<bool>("onTop");
        QTest::addColumn<bool>("clickOnTop");
        QTest::newRow("design state") << true << false << false;
        QTest::newRow("wrap off at start") << false << false << false;
        QTest::newRow("stay on top at start") << true << true << false;
        QTest::newRow("stay on top clicked on") << true << false << true;
        QTest::newRow("stay on top clicked off") << false << true << true;
    }
    void checkBoxes()
    {
        QFETCH(bool, wrap);
        QFETCH(bool, onTop);
        QFETCH(bool, clickOnTop);
        TestDataFile file;
        // The same rectangle as in the update below, kept to check that ticking the box leaves the
        // window where it was.
        const QRect place(40, 30, 700, 500);
        file.exec(
            QString("UPDATE \"初始化\" SET \"自动换行\" = %1, \"最前面\" = %2, \"Left\" = 40, \"Top\" = 30, "
                    "\"W\" = 700, \"H\" = 500")
                .arg(int(wrap))
                .arg(int(onTop)));
        RecordingPresenter boxes;
        start(file);
        DBMemo* editor = Form_qrn->DBMemo_nr;
        QCOMPARE(Form_qrn->CheckBox_hh->isChecked(), wrap);
        QCOMPARE(editor->lineWrapMode(), wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
        // Wrapping shows only the vertical scroll bar; not wrapping shows both.
        QCOMPARE(editor->horizontalScrollBar()->isVisible(), !wrap);
        QVERIFY(editor->verticalScrollBar()->isVisible());
        // Read while the window is open: restoring the box at start must not have written a
        // different value.
        QCOMPARE(setting(file, "自动换行").toBool(), wrap);
        if (clickOnTop) {
            // The point near the top left corner is aimed at the tick box itself, since the middle
            // of a wide check box can lie beyond the area that reacts.
            QTest::mouseClick(Form_qrn->CheckBox_qm, Qt::LeftButton, {}, QPoint(6, 6));
            // Flipping the expected value lets the checks below serve clicked and unclicked rows
            // alike; for "clicked off" it goes from true to false.
            onTop = !onTop;
        }
        QCOMPARE(Form_qrn->CheckBox_qm->isChecked(), onTop);
        QCOMPARE(Form_qrn->windowFlags().testFlag(Qt::WindowStaysOnTopHint), onTop);
        // The window has not been closed yet, so a click on the box has to reach the file at once.
        QCOMPARE(setting(file, "最前面").toBool(), onTop);
        // Neither moved nor resized, and still shown.
        QVERIFY(Form_qrn->isVisible());
        // In Qt a change of window flags through setWindowFlags() hides the window, so the flag
        // alone would not be enough to check.
        QCOMPARE(Form_qrn->frameGeometry(), place);
        QVERIFY(boxes.log.isEmpty());
    }

    void groupChoice_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<int>("memos");
        // One of the three memos is in group 2, so 生活 lists one and 全部 lists three.
        QTest::newRow("生活") << "生活" << 1;
        QTest::newRow("全部") << "全部" << 3;
    }
    void groupChoice()
    {
        QFETCH(QString, group);
        QFETCH(int, memos);
        TestDataFile file;
        file.setMemos(
            {{"2024-05-01", "a", "x", 1}, {"2024-05-02", "b", "y", 2}, {"2024-05-03", "c", "z", 1}});
        RecordingPresenter boxes;
        start(file);
        DBLookupComboBox* selector = Form_qrn->DBLookupComboBox_fz;
        // QComboBox sends activated for a choice made by the user and not for an index set by
        // code, so the test sends the signal itself.
        emit selector->activated(selector->findText(group));
        QVERIFY(closeMain());
        start(file);
        QCOMPARE(Form_qrn->DBLookupComboBox_fz->currentText(), group);
        QCOMPARE(Form_qrn->ADOTable_qrn->recordCount(), memos);
        QVERIFY(boxes.log.isEmpty());
    }

    void geometry_data()
    {
        QTest::addColumn<QRect>("stored");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QRect>("atStart");
        // Expected places are calculated from the real screen, so the rows hold for any
        // resolution.
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QTest::newRow("the stored place") << QRect(40, 30, 700, 500) << "" << QRect(40, 30, 700, 500);
        QTest::newRow("moved and resized") << QRect(40, 30, 700, 500) << "move" << QRect(40, 30, 700, 500);
        QTest::newRow("maximised stores its rectangle")
            << QRect(40, 30, 700, 500) << "maximise" << QRect(40, 30, 700, 500);
        // QRect::right() is left + width - 1, hence the + 1. On a screen 1920 wide starting at 0,
        // right() is 1919, and a window 600 wide ends up at 1920 - 600 = 1320.
        QTest::newRow("outside every screen: onto the nearest, size kept")
            << QRect(screen.right() + 2000, screen.bottom() + 900, 600, 400) << ""
            << QRect(screen.right() + 1 - 600, screen.bottom() + 1 - 400, 600, 400);
        QTest::newRow("above and left of the screen")
            << QRect(-3000, -2000, 600, 400) << "" << QRect(screen.left(), screen.top(), 600, 400);
        // 100 by 100 is less than the window allows. The null rectangle sends the test to the
        // branch that expects the smallest frame at the stored corner.
        QTest::newRow("smallest size") << QRect(40, 30, 100, 100) << "" << QRect();
        QTest::newRow("partly off the right edge: moved in")
            << QRect(screen.right() - 100, 30, 600, 400) << ""
            << QRect(screen.right() + 1 - 600, 30, 600, 400);
        QTest::newRow("title bar above the screen: moved down")
            << QRect(40, screen.top() - 20, 600, 400) << "" << QRect(40, screen.top(), 600, 400);
        QTest::newRow("larger than the screen: the screen's size")
            << QRect(screen.left() + 10, screen.top() + 10, screen.width() + 400, screen.height() + 300) << ""
            << screen;
        // Once moved, the window must store its new rectangle and no longer the oversized one it
        // was started with.
        QTest::newRow("larger than the screen, then moved")
            << QRect(screen.left() + 10, screen.top() + 10, screen.width() + 400, screen.height() + 300)
            << "move" << screen;
    }
    void geometry()
    {
        QFETCH(QRect, stored);
        QFETCH(QString, action);
        QFETCH(QRect, atStart);
        TestDataFile file;
        file.exec(QString("UPDATE \"初始化\" SET \"Left\" = %1, \"Top\" = %2, \"W\" = %3, \"H\" = %4")
                      .arg(stored.left())
                      .arg(stored.top())
                      .arg(stored.width())
                      .arg(stored.height()));
        RecordingPresenter boxes;
        start(file);
        if (atStart.isNull()) {
            QCOMPARE(Form_qrn->frameGeometry().topLeft(), stored.topLeft());
            QCOMPARE(Form_qrn->frameGeometry().size(), QSize(500, 231));
        } else {
            QCOMPARE(Form_qrn->frameGeometry(), atStart);
        }
        // Kept for the second start: when nothing was done in between, the same stored rectangle
        // must lead to the same place again.
        const QRect atFirstStart = Form_qrn->frameGeometry();
        // Left where it was put, the window writes back what was stored, even where it had to be
        // moved or resized to show.
        QRect expected = stored;
        if (action == "move") {
            Form_qrn->move(60, 50);
            Form_qrn->resize(640, 480);
            // move() places the frame but resize() sets the size inside it, so the expected
            // rectangle is read from the window and not put together from 60, 50, 640 and 480.
            expected = Form_qrn->frameGeometry();
            QCOMPARE(expected.topLeft(), QPoint(60, 50));
        } else if (action == "maximise") {
            Form_qrn->showMaximized();
            // Maximising goes through the window system, so pending events are handled before the
            // new frame is read.
            QCoreApplication::processEvents();
            QVERIFY(Form_qrn->isMaximized());
            expected = Form_qrn->frameGeometry();
            QVERIFY(expected.width() > atStart.width());
        }
        QVERIFY(closeMain());
        QCOMPARE(storedRect(file), expected);
        start(file);
        // The maximised state does not come back. The second start shows a normal window with the
        // rectangle that the maximised one had.
        QVERIFY(!Form_qrn->isMaximized());
        QCOMPARE(Form_qrn->frameGeometry(), action.isEmpty() ? atFirstStart : expected);
        QVERIFY(boxes.log.isEmpty());
    }

    // A close whose settings cannot be written reports that and closes all the same, after the
    // memo being typed has been written.
    void closeWithoutSettings_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("error");
        QTest::newRow("settings view closed")
            << "view"
            << "error: ADOTable_chshh: Cannot perform this operation on a closed dataset.";
        // The %1 stands for the path of the data file, which does not exist yet while the rows are
        // being built.
        QTest::newRow("settings table gone")
            << "table"
            << "error: " + adviceFor(SQLITE_ERROR) + "\nno such table: 初始化\n%1.";
    }
    void closeWithoutSettings()
    {
        QFETCH(QString, damage);
        QFETCH(QString, error);
        TestDataFile file;
        file.setMemos({{"2024-05-01", "a", "x", 1}});
        RecordingPresenter boxes;
        start(file);
        // This text is not saved by the test, so it can reach the file only through the close.
        Form_qrn->DBMemo_nr->setPlainText("typed before closing");
        // The two kinds of damage fail at different depths: a closed view refuses the operation
        // itself, while a dropped table makes SQLite report the error.
        if (damage == "view")
            Form_qrn->ADOTable_chshh->close();
        else
            file.exec("DROP TABLE \"初始化\"");
        QVERIFY(closeMain());
        // replace() changes the string it is called on, so it works on a copy. Comparing the whole
        // log also shows that the failure is reported once.
        QCOMPARE(boxes.log, QStringList{QString(error).replace("%1", file.dataPath())});
        // The memo must be in the file although saving the settings failed.
        QCOMPARE(file.scalar("SELECT \"内容\" FROM \"Quorrin\"").toString(), QString("typed before closing"));
    }

private:
    QPalette m_palette;
};

QTEST_MAIN(tst_viewsettings)
#include "tst_viewsettings.moc"
