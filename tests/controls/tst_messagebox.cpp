#include "MessagePresenter.h"
#include "ModalAnswerer.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

// The program's message boxes as the user sees them: however short the text, a box is wide enough
// for its whole caption beside the title bar's icon and buttons, which a window manager would
// otherwise cut ("Qu…rin"), and Enter alone never does what cannot be undone.
class tst_messagebox : public QObject {
    Q_OBJECT

private slots:
    void captionFits_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        for (const char* kind : {"error", "information", "question", "confirm", "discard"}) {
            QTest::addRow("%s, one letter", kind) << kind << "x";
            QTest::addRow("%s, a short error", kind) << kind << "disk I/O error";
        }
    }
    void captionFits()
    {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QString caption;
        int width = 0;
        ModalAnswerer answer("QMessageBox", [&](QWidget* window) {
            caption = window->windowTitle();
            width = window->width();
            static_cast<QMessageBox*>(window)->reject();
        });
        MessagePresenter& boxes = MessagePresenter::instance();
        if (kind == "error")
            boxes.error(text);
        else if (kind == "information")
            boxes.information(text);
        else if (kind == "question")
            boxes.question(text);
        else if (kind == "confirm")
            boxes.confirm(text);
        else
            boxes.discard(text);
        QVERIFY(!caption.isEmpty());
        // The caption in a title bar's bold face, and room for the window's icon and the three
        // buttons to minimise, maximise and close it (about 24 pixels each) with their margins.
        QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
        titleFont.setBold(true);
        const int needed = QFontMetrics(titleFont).horizontalAdvance(caption) + 4 * 24 + 40;
        QVERIFY2(
            width >= needed,
            qPrintable(QStringLiteral("%1 px for \"%2\", %3 needed").arg(width).arg(caption).arg(needed)));
    }

    // The button Enter presses when the box opens: "否" for a step that cannot be undone, and
    // never one that throws text away.
    void defaultButton_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("button");
        QTest::newRow("question") << "question"
                                  << "&Yes";
        QTest::newRow("destructive") << "destructive"
                                     << "&No";
        QTest::newRow("confirm") << "confirm"
                                 << "Cancel";
        QTest::newRow("discard") << "discard"
                                 << "返回";
    }
    void defaultButton()
    {
        QFETCH(QString, kind);
        QFETCH(QString, button);
        QString preset;
        ModalAnswerer answer("QMessageBox", [&](QWidget* window) {
            auto* box = static_cast<QMessageBox*>(window);
            if (box->defaultButton())
                preset = box->defaultButton()->text();
            box->reject();
        });
        MessagePresenter& boxes = MessagePresenter::instance();
        bool yes = true;
        if (kind == "question")
            yes = boxes.question("x");
        else if (kind == "destructive")
            yes = boxes.destructive("x");
        else if (kind == "confirm")
            yes = boxes.confirm("x");
        else
            yes = boxes.discard("x");
        QCOMPARE(preset, button);
        QVERIFY(!yes);
    }

    // The window a box belongs to deleted while the box waits (the program ending under it): the
    // box goes with it, unanswered, and nothing else is freed.
    void ownerGoesWhileTheBoxWaits_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("question") << "question";
        QTest::newRow("discard") << "discard";
    }
    void ownerGoesWhileTheBoxWaits()
    {
        QFETCH(QString, kind);
        auto* window = new QWidget;
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        bool ownedByWindow = false;
        QPointer<QWidget> shown;
        ModalAnswerer answer("QMessageBox", [&](QWidget* box) {
            ownedByWindow = box->parentWidget() == window;
            shown = box;
            QTimer::singleShot(0, [window] { delete window; });
        });
        MessagePresenter& boxes = MessagePresenter::instance();
        const std::optional<bool> answered =
            kind == "question" ? boxes.ask("x") : std::optional<bool>(boxes.discard("x"));
        QVERIFY(ownedByWindow);
        QVERIFY(shown.isNull());
        QVERIFY(kind == "question" ? !answered.has_value() : !*answered);
    }
};

QTEST_MAIN(tst_messagebox)
#include "tst_messagebox.moc"
