/*
 * Opens the About box with a mouse click in the main window, clicks one spot in it, and checks
 * which address reached the desktop and whether the box stayed open. A recorder takes the place of
 * the browser and mail program for the whole run, so its list has to be emptied for each row. The
 * box is modal, so the code that acts on it is set up before the click that opens it and passes
 * its result out through a captured flag. The hover test needs no running program and builds a box
 * of its own.
 */
#include "ModalAnswerer.h"
#include "RecordingPresenter.h"
#include "Startup.h"
#include "TestDataFile.h"
#include "Unit_gy.h"
#include "Unit_qrn.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

// Takes the addresses the About box hands to the desktop instead of a browser or mail program.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // QDesktopServices calls this by the name given to setUrlHandler, with the address as its one
    // argument. Renaming it or changing its signature breaks both registrations without a compile
    // error.
    void open(const QUrl& url) { opened << url; }
};

// The About box, opened from the main window's "关于".
class tst_about : public QObject {
    Q_OBJECT
    UrlRecorder urls;

private slots:
    void initTestCase()
    {
        QDesktopServices::setUrlHandler("https", &urls, "open");
        QDesktopServices::setUrlHandler("mailto", &urls, "open");
    }
    void cleanupTestCase()
    {
        // The handlers are registered for the whole process, so they are withdrawn while the
        // recorder still exists.
        QDesktopServices::unsetUrlHandler("https");
        QDesktopServices::unsetUrlHandler("mailto");
    }
    // Runs after every data row, so the next launch does not meet the main window of the one
    // before.
    void cleanup() { delete Form_qrn; }

    void clicks_data()
    {
        QTest::addColumn<QString>("target"); // a control's name, or the box itself
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("closes");
        QTest::newRow("home page") << "Label_zhy"
                                   << "https://quorrin.example.org/" << false;
        // The subject is expected as percent-encoded UTF-8, three bytes to a character: 网 is
        // %E7%BD%91.
        QTest::newRow("e-mail with the subject 网友来信")
            << "Label_email"
            << "mailto:support@quorrin.example.org?subject=%E7%BD%91%E5%8F%8B%E6%9D%A5%E4%BF%A1" << false;
        QTest::newRow("name and version") << "Label_tools"
                                          << "" << true;
        QTest::newRow("telephone") << "Label_tel"
                                   << "" << true;
        QTest::newRow("icon") << "Image"
                              << "" << true;
        QTest::newRow("background") << "Form_gy"
                                    << "" << true;
    }
    void clicks()
    {
        QFETCH(QString, target);
        QFETCH(QString, url);
        QFETCH(bool, closes);
        TestDataFile file;
        RecordingPresenter boxes;
        QCOMPARE(Startup::launch(file.programPath()), 0);
        urls.opened.clear();
        bool openAfterClick = false;
        ModalAnswerer answer("TForm_gy", [&](QWidget* window) {
            QCOMPARE(window, static_cast<QWidget*>(Form_gy));
            QVERIFY(window->isModal());
            QCOMPARE(window->windowTitle(), QString("关于 Quorrin"));
            QCOMPARE(window->size(), QSize(248, 109));
            auto* control = target == "Form_gy" ? window : window->findChild<QWidget*>(target);
            QVERIFY(control);
            // The box is 248 by 109, so (240, 100) lies in its bottom right corner, away from the
            // controls. A control is clicked 4 pixels in from its own top left.
            const QPoint where = target == "Form_gy" ? QPoint(240, 100) : QPoint(4, 4);
            QTest::mouseClick(control, Qt::LeftButton, {}, where);
            // A click that closes the box may already have cleared Form_gy, so the pointer is
            // tested before it is used.
            openAfterClick = Form_gy && Form_gy->isVisible();
            // The link rows leave the box open; closing it here lets the modal box end and the
            // test go on.
            if (Form_gy)
                Form_gy->close();
        });
        QTest::mouseClick(Form_qrn->Button_gy, Qt::LeftButton);
        QCOMPARE(openAfterClick, !closes);
        QCOMPARE(urls.opened, url.isEmpty() ? QList<QUrl>() : QList<QUrl>{QUrl(url)});
        // Compares the encoded spelling too, so the subject must match the row character for
        // character. Rows without an address have no first entry to read.
        if (!url.isEmpty())
            QCOMPARE(urls.opened[0].toString(QUrl::FullyEncoded), url);
        // The box freed itself.
        QVERIFY(!Form_gy);
        QVERIFY(boxes.log.isEmpty());
    }

    void hover_data()
    {
        QTest::addColumn<QString>("label");
        QTest::newRow("home page") << "Label_zhy";
        QTest::newRow("e-mail") << "Label_email";
    }
    void hover()
    {
        QFETCH(QString, label);
        TForm_gy box;
        box.show();
        auto* link = box.findChild<QLabel*>(label);
        QVERIFY(link);
        QCOMPARE(link->palette().color(QPalette::WindowText), QColor(Qt::black));
        QTest::mouseMove(link, QPoint(5, 5));
        QCOMPARE(link->palette().color(QPalette::WindowText), QColor(Qt::blue));
        QVERIFY(link->font().underline());
        // Sent by hand, so the pointer need not really move away. sendEvent delivers at once and
        // does not take ownership, so a local event will do and the checks can follow directly.
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(link, &leave);
        QCOMPARE(link->palette().color(QPalette::WindowText), QColor(Qt::black));
        QVERIFY(!link->font().underline());
    }
};

QTEST_MAIN(tst_about)
#include "tst_about.moc"
