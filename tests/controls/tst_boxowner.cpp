/*
 * Plays a small script of showing and hiding windows, then checks which one BoxOwner::of picks.
 * Each data row holds the script, the name of the asking window and the name of the expected
 * owner. The windows are built anew for every row, so no state carries over.
 */
#include "BoxOwner.h"

#include <QDialog>
#include <QPointer>
#include <QtTest>

// The window a box opens over: the dialog in use, else the shown window that asked or was active,
// or the one a just-closed dialog belonged to; never a hidden window, and none when none is shown.
class tst_boxowner : public QObject {
    Q_OBJECT

private slots:
    void owner_data()
    {
        // A bare name shows that window and a leading minus hides it: "main dialog -dialog" leaves
        // only main visible.
        QTest::addColumn<QString>("shown"); // the windows shown, and left shown, in turn
        QTest::addColumn<QString>("asking");
        QTest::addColumn<QString>("owner");
        QTest::newRow("the shown window") << "main"
                                          << "main"
                                          << "main";
        QTest::newRow("a hidden dialog of a shown window") << "main dialog -dialog"
                                                           << "dialog"
                                                           << "main";
        QTest::newRow("just closed, nobody asking") << "main dialog -dialog"
                                                    << ""
                                                    << "main";
        QTest::newRow("a modal dialog open") << "main modal"
                                             << "main"
                                             << "modal";
        // Here main asks without ever having been shown; its child dialog is a window of its own
        // and can be visible alone.
        QTest::newRow("a dialog shown alone") << "dialog"
                                              << "main"
                                              << "dialog";
        QTest::newRow("a hidden window, nothing shown") << ""
                                                        << "main"
                                                        << "";
        QTest::newRow("nothing") << ""
                                 << ""
                                 << "";
    }
    void owner()
    {
        QFETCH(QString, shown);
        QFETCH(QString, asking);
        QFETCH(QString, owner);
        QWidget main;
        main.setObjectName("main");
        // Both dialogs are children of main, which frees them when the test returns, even early
        // from a failed check.
        auto* dialog = new QDialog(&main);
        dialog->setObjectName("dialog");
        auto* modal = new QDialog(&main);
        modal->setObjectName("modal");
        modal->setModal(true);
        const QHash<QString, QWidget*> windows{{"main", &main}, {"dialog", dialog}, {"modal", modal}};
        for (const QString& step : shown.split(' ', Qt::SkipEmptyParts)) {
            QWidget* window = windows[step.mid(step.startsWith('-') ? 1 : 0)];
            if (step.startsWith('-')) {
                window->hide();
                continue;
            }
            window->show();
            // Activation may arrive late, so each step waits for it before the next begins.
            QVERIFY(QTest::qWaitForWindowActive(window));
        }
        // An empty name is not in the hash, so value() yields a null pointer: nobody asking.
        QWidget* found = BoxOwner::of(windows.value(asking));
        // No owner becomes a null string, which compares equal to the row's "".
        QCOMPARE(found ? found->objectName() : QString(), owner);
    }
};

QTEST_MAIN(tst_boxowner)
#include "tst_boxowner.moc"
