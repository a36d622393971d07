#include "ComputerId.h"
#include "Fonts.h"
#include "RecordingPresenter.h"
#include "Startup.h"
#include "TestDataFile.h"
#include "Unit_qrn.h"

#include <QScreen>
#include <QtTest>

// One data file opened on two computers (a folder synced between them), each played by a config
// folder of its own, and so a computer id of its own: the window comes back at the place each
// computer left it, a computer new to the file starts from the place last saved, fitted to its
// screen, and the place the settings row keeps is the one saved last on any computer.
class tst_computerplaces : public QObject {
    Q_OBJECT

    // Makes config the user's config folder, as on another computer; returns that computer's id.
    static QString beComputer(const QTemporaryDir& config)
    {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        return ComputerId::get();
    }
    static QRect rectOf(const QVariantList& r)
    {
        return r.size() < 4 ? QRect() : QRect(r[0].toInt(), r[1].toInt(), r[2].toInt(), r[3].toInt());
    }
    static QRect shared(const TestDataFile& file)
    {
        return rectOf(file.rows("SELECT \"Left\", \"Top\", \"W\", \"H\" FROM \"初始化\"").value(0));
    }
    static QRect placeOf(const TestDataFile& file, const QString& computer)
    {
        const QList<QVariantList> rows = file.rows(
            QString("SELECT \"Left\", \"Top\", \"W\", \"H\" FROM \"窗口位置\" WHERE \"电脑\" = '%1'")
                .arg(computer));
        return rows.size() == 1 ? rectOf(rows[0]) : QRect();
    }
    static void start(const TestDataFile& file)
    {
        QCOMPARE(Startup::launch(file.programPath()), 0);
        QVERIFY(Form_qrn);
        QCoreApplication::processEvents();
    }
    static void moveTo(const QRect& frame)
    {
        // move() places the frame's corner, resize() sizes what is inside the frame.
        Form_qrn->move(frame.topLeft());
        Form_qrn->resize(frame.size() - (Form_qrn->frameGeometry().size() - Form_qrn->size()));
        QCoreApplication::processEvents();
        QCOMPARE(Form_qrn->frameGeometry(), frame);
    }
    static void closeMain()
    {
        QPointer<TForm_qrn> window = Form_qrn;
        QVERIFY(window->close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!window);
    }

private slots:
    void initTestCase()
    {
        Fonts::install();
        m_screen = QGuiApplication::primaryScreen()->availableGeometry();
    }
    void cleanup()
    {
        delete Form_qrn;
        qunsetenv("XDG_CONFIG_HOME");
    }

    // The desktop and the laptop each move the window their own way: each opens it where it left
    // it, whichever saved last.
    void eachComputerItsOwnPlace()
    {
        QTemporaryDir desktopConfig;
        QTemporaryDir laptopConfig;
        const QRect desktopPlace(m_screen.left() + 10, m_screen.top() + 20, 520, 300);
        const QRect laptopPlace(m_screen.left() + 200, m_screen.top() + 150, 560, 340);
        TestDataFile file;
        RecordingPresenter boxes;

        const QString desktop = beComputer(desktopConfig);
        start(file);
        moveTo(desktopPlace);
        closeMain();
        // New to the file, the laptop starts from the place saved last.
        const QString laptop = beComputer(laptopConfig);
        QVERIFY(laptop != desktop);
        start(file);
        QCOMPARE(Form_qrn->frameGeometry(), desktopPlace);
        moveTo(laptopPlace);
        closeMain();
        QCOMPARE(shared(file), laptopPlace);
        QCOMPARE(placeOf(file, desktop), desktopPlace);
        QCOMPARE(placeOf(file, laptop), laptopPlace);

        for (const auto& [config, place] : {std::pair{&desktopConfig, desktopPlace},
                                            {&laptopConfig, laptopPlace},
                                            {&desktopConfig, desktopPlace}}) {
            beComputer(*config);
            start(file);
            QCOMPARE(Form_qrn->frameGeometry(), place);
            closeMain();
        }
        QCOMPARE(placeOf(file, desktop), desktopPlace);
        QCOMPARE(placeOf(file, laptop), laptopPlace);
        QVERIFY2(boxes.log.isEmpty(), qPrintable(boxes.log.join('\n')));
    }

    // A computer with no place of its own opens as on a first start: at the settings row's place,
    // fitted to its screen, and writes that back as its own until the user moves the window; the
    // other computer's place stays as it was.
    void newComputerStartsFromTheSavedPlace_data()
    {
        QTest::addColumn<QRect>("saved");      // the settings row's place
        QTest::addColumn<bool>("otherPlaced"); // another computer has that place as its own
        QTest::newRow("a file from before places per computer")
            << QRect(m_screen.left() + 30, m_screen.top() + 40, 540, 320) << false;
        QTest::newRow("a larger screen's place, beyond this one") << QRect(3000, 2000, 1800, 1000) << true;
    }
    void newComputerStartsFromTheSavedPlace()
    {
        QFETCH(QRect, saved);
        QFETCH(bool, otherPlaced);
        TestDataFile file;
        file.exec(QString("UPDATE \"初始化\" SET \"Left\" = %1, \"Top\" = %2, \"W\" = %3, \"H\" = %4")
                      .arg(saved.left())
                      .arg(saved.top())
                      .arg(saved.width())
                      .arg(saved.height()));
        const QString other(32, QChar('e'));
        if (otherPlaced)
            file.exec(
                QString("CREATE TABLE \"窗口位置\" (\"电脑\" TEXT, \"Left\" INTEGER, \"Top\" INTEGER, "
                        "\"W\" INTEGER, \"H\" INTEGER, \"改于\" TEXT);"
                        "INSERT INTO \"窗口位置\" VALUES ('%1', %2, %3, %4, %5, '2026-12-01T09:00:00.000Z')")
                    .arg(other)
                    .arg(saved.left())
                    .arg(saved.top())
                    .arg(saved.width())
                    .arg(saved.height()));
        QTemporaryDir config;
        const QString here = beComputer(config);
        RecordingPresenter boxes;
        start(file);
        const QRect frame = Form_qrn->frameGeometry();
        QVERIFY(m_screen.contains(frame));
        if (m_screen.contains(saved))
            QCOMPARE(frame, saved);
        closeMain();
        QCOMPARE(placeOf(file, here), saved);
        QCOMPARE(shared(file), saved);
        if (otherPlaced)
            QCOMPARE(placeOf(file, other), saved);
        start(file);
        QCOMPARE(Form_qrn->frameGeometry(), frame);
        QVERIFY2(boxes.log.isEmpty(), qPrintable(boxes.log.join('\n')));
    }

private:
    QRect m_screen;
};

QTEST_MAIN(tst_computerplaces)
#include "tst_computerplaces.moc"
