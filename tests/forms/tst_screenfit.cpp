#include "DBGrid.h"
#include "DBMemo.h"
#include "Fonts.h"
#include "RecordingPresenter.h"
#include "Startup.h"
#include "TestDataFile.h"
#include "Unit_qrn.h"

#include <QPushButton>
#include <QScreen>
#include <QtTest>

// The main window on a screen smaller than the window it stored: run on a small screen, and on a
// 1280 × 900 screen at scale 2 (see CMakeLists.txt). The window comes back whole on the screen,
// every control within reach, and writes back what was stored until the user moves or resizes it.
class tst_screenfit : public QObject {
    Q_OBJECT

    static QRect storedRect(const TestDataFile& file)
    {
        const QVariantList r = file.rows("SELECT \"Left\", \"Top\", \"W\", \"H\" FROM \"初始化\"").value(0);
        return QRect(r[0].toInt(), r[1].toInt(), r[2].toInt(), r[3].toInt());
    }
    static void store(const TestDataFile& file, const QRect& r)
    {
        file.exec(QString("UPDATE \"初始化\" SET \"Left\" = %1, \"Top\" = %2, \"W\" = %3, \"H\" = %4")
                      .arg(r.left())
                      .arg(r.top())
                      .arg(r.width())
                      .arg(r.height()));
    }
    static void start(const TestDataFile& file)
    {
        QCOMPARE(Startup::launch(file.programPath()), 0);
        QVERIFY(Form_qrn);
        QCoreApplication::processEvents();
    }
    static bool closeMain()
    {
        QPointer<TForm_qrn> window = Form_qrn;
        const bool accepted = window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return accepted && !window;
    }
    static QRect onScreen(const QWidget* control)
    {
        return QRect(control->mapToGlobal(QPoint(0, 0)), control->size());
    }

private slots:
    void initTestCase()
    {
        Fonts::install();
        m_screen = QGuiApplication::primaryScreen()->availableGeometry();
        // The design's window, as a new data file stores it, does not fit: else nothing is tested.
        QVERIFY2(m_screen.width() < 878 || m_screen.height() < 612,
                 qPrintable(QString("screen %1 × %2").arg(m_screen.width()).arg(m_screen.height())));
    }
    void cleanup() { delete Form_qrn; }

    void restoredWhole_data()
    {
        QTest::addColumn<QRect>("stored"); // an empty rectangle: as a new data file has it
        QTest::newRow("a new data file") << QRect();
        QTest::newRow("far off to the right and below") << QRect(3000, 2000, 700, 480);
        QTest::newRow("twice the screen") << QRect(-100, -100, 2 * m_screen.width(), 2 * m_screen.height());
    }
    void restoredWhole()
    {
        QFETCH(QRect, stored);
        TestDataFile file;
        if (stored.isNull())
            stored = storedRect(file);
        else
            store(file, stored);
        RecordingPresenter boxes;
        start(file);
        const QRect frame = Form_qrn->frameGeometry();
        QVERIFY2(m_screen.contains(frame), qPrintable(QString("%1,%2 %3 × %4")
                                                          .arg(frame.x())
                                                          .arg(frame.y())
                                                          .arg(frame.width())
                                                          .arg(frame.height())));
        // The right-hand buttons, the editor and the grid's bottom are on the screen.
        for (const QWidget* control : std::initializer_list<const QWidget*>{
                 Form_qrn->Button_tch, Form_qrn->Button_fz, Form_qrn->DBMemo_nr, Form_qrn->DBGrid_bg})
            QVERIFY2(m_screen.contains(onScreen(control)), qPrintable(control->objectName()));
        QCOMPARE(Form_qrn->Button_tch->x() + Form_qrn->Button_tch->width(), Form_qrn->width() - 3);
        // Left where it was put, the window writes back what was stored, and comes back the same.
        QVERIFY(closeMain());
        QCOMPARE(storedRect(file), stored);
        start(file);
        QCOMPARE(Form_qrn->frameGeometry(), frame);
        QVERIFY(boxes.log.isEmpty());
    }

    // Moved or resized by the user, the window stores where it is now.
    void movedIsStored()
    {
        TestDataFile file;
        RecordingPresenter boxes;
        start(file);
        Form_qrn->move(m_screen.left() + 5, m_screen.top() + 6);
        Form_qrn->resize(520, 260);
        QCoreApplication::processEvents();
        const QRect moved = Form_qrn->frameGeometry();
        QCOMPARE(moved.topLeft(), QPoint(m_screen.left() + 5, m_screen.top() + 6));
        QVERIFY(closeMain());
        QCOMPARE(storedRect(file), moved);
        start(file);
        QCOMPARE(Form_qrn->frameGeometry(), moved);
        QVERIFY(boxes.log.isEmpty());
    }

private:
    QRect m_screen;
};

QTEST_MAIN(tst_screenfit)
#include "tst_screenfit.moc"
