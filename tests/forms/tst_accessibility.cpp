#include "DBGrid.h"
#include "DBLookupComboBox.h"
#include "RecordingPresenter.h"
#include "Startup.h"
#include "TableView.h"
#include "TestDataFile.h"
#include "Unit_dl.h"
#include "Unit_qrn.h"
#include "UserInput.h"

#include <QAccessible>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

// The main window for keyboard and screen-reader users: every control named and described in
// Chinese as a screen reader finds it, and Ctrl+Tab leaving the memo grid.
class tst_accessibility : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDataFile> file;
    std::unique_ptr<RecordingPresenter> boxes;

    void start()
    {
        file = std::make_unique<TestDataFile>();
        file->setMemos({{"2024-05-01", "一", "x", 1}, {"2024-12-28", "二", "y", 1}});
        boxes = std::make_unique<RecordingPresenter>();
        QCOMPARE(Startup::launch(file->programPath()), 0);
        QVERIFY(QTest::qWaitForWindowActive(Form_qrn));
    }

    // The accessible children of window that take the focus or are buttons, each checked for a Chinese name
    // and description; returns their object names.
    static QStringList checkFocusable(QWidget* window)
    {
        const QRegularExpression chinese(QStringLiteral("\\p{Han}"));
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(window);
        QStringList checked;
        for (int i = 0; accessible && i < accessible->childCount(); ++i) {
            auto* widget = qobject_cast<QWidget*>(accessible->child(i)->object());
            const bool control =
                widget && (widget->focusPolicy() != Qt::NoFocus || widget->inherits("QAbstractButton"));
            if (!control || !widget->isVisible())
                continue;
            const QString name = accessible->child(i)->text(QAccessible::Name);
            const QString description = accessible->child(i)->text(QAccessible::Description);
            if (!name.contains(chinese) || !description.contains(chinese))
                checked << "MISSING " + widget->objectName();
            else
                checked << widget->objectName();
        }
        return checked;
    }

private slots:
    void cleanup()
    {
        delete Form_qrn;
        boxes.reset();
        file.reset();
    }

    // Walks the window's accessible tree the way a screen reader does: every control that takes
    // the focus, and every label, has a Chinese name and a Chinese description.
    void everyControlNamedInChinese()
    {
        start();
        const QRegularExpression chinese(QStringLiteral("\\p{Han}"));
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(Form_qrn);
        QVERIFY(window);
        QStringList walked;
        for (int i = 0; i < window->childCount(); ++i) {
            QAccessibleInterface* child = window->child(i);
            QVERIFY(child && child->isValid());
            auto* widget = qobject_cast<QWidget*>(child->object());
            if (!widget || !widget->isVisible())
                continue;
            const QString name = child->text(QAccessible::Name);
            const QString description = child->text(QAccessible::Description);
            QVERIFY2(name.contains(chinese), qPrintable(widget->objectName() + ": " + name));
            QVERIFY2(description.contains(chinese), qPrintable(widget->objectName() + ": " + description));
            QCOMPARE(window->indexOfChild(child), i);
            QCOMPARE(child->parent()->object(), Form_qrn);
            walked << widget->objectName();
        }
        // All the window's controls, the labels among them, were reached.
        for (const char* name : {"DBLookupComboBox_fz", "Button_zj", "SpinEdit_day", "CheckBox_hh",
                                 "Button_tch", "DBGrid_bg", "Label_zd", "DBLookupComboBox_zhdfz",
                                 "DBComboBox_sszd", "DBEdit_ssnr", "DBMemo_nr", "Label_fz", "Label_bh"})
            QVERIFY2(walked.contains(name), name);
        // The grid reads out its cells: the title row and the full dates.
        QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(Form_qrn->DBGrid_bg);
        QVERIFY(grid->tableInterface());
        QCOMPARE(grid->tableInterface()->rowCount(), 2);
        QAccessibleInterface* cell = grid->tableInterface()->cellAt(1, 0);
        QVERIFY(cell && cell->text(QAccessible::Name).contains("28"));
    }

    // The dialogs read as well: every control that takes the focus is named and described.
    void dialogsNamedInChinese_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("controls");
        QTest::newRow("groups") << "Button_fz"
                                << QStringList{"DBGrid_fz", "Button_zj", "Button_shch", "Button_sy",
                                               "Button_xy", "Button_bc", "Button_fh"};
        QTest::newRow("user name") << "Button_yh"
                                   << QStringList{"Edit_jyhm", "Edit_xyhm", "Edit_jmm", "Button_dl",
                                                  "Button_qx"};
        QTest::newRow("password") << "Button_mm"
                                  << QStringList{"Edit_jmm", "Edit_xmm", "Edit_qrxmm", "Button_dl",
                                                 "Button_qx"};
        QTest::newRow("font") << "Button_zt" << QStringList{"Button_color"};
    }
    void dialogsNamedInChinese()
    {
        QFETCH(QString, button);
        QFETCH(QStringList, controls);
        start();
        QStringList checked;
        UserInput::onNextModal([&](QWidget* dialog) {
            for (QWidget* inner : dialog->findChildren<QWidget*>())
                if (inner->isWindow() == false && inner->inherits("QFontDialog"))
                    inner->setFocusPolicy(Qt::NoFocus); // Qt's own dialog, named by Qt
            checked = checkFocusable(dialog);
            static_cast<QDialog*>(dialog)->reject();
        });
        QTest::mouseClick(Form_qrn->findChild<QPushButton*>(button), Qt::LeftButton);
        std::sort(checked.begin(), checked.end());
        std::sort(controls.begin(), controls.end());
        QCOMPARE(checked, controls);
    }

    void loginNamedInChinese()
    {
        file = std::make_unique<TestDataFile>();
        file->exec("UPDATE \"用户表\" SET \"密码\" = 'e5mieAfkjGo68draAckf'"); // the password "a"
        boxes = std::make_unique<RecordingPresenter>();
        QCOMPARE(Startup::launch(file->programPath()), 0);
        QVERIFY(Form_dl && QTest::qWaitForWindowExposed(Form_dl));
        QStringList checked = checkFocusable(Form_dl);
        std::sort(checked.begin(), checked.end());
        QCOMPARE(checked, (QStringList{"Button_dl", "Button_qx", "Edit_mm", "Edit_yhm"}));
    }

    // Tab moves between the grid's cells; Ctrl+Tab and Ctrl+Shift+Tab leave the grid, also from
    // an open cell editor, whose text is written as the grid is left.
    void ctrlTabLeavesGrid_data()
    {
        QTest::addColumn<bool>("editing");
        QTest::addColumn<bool>("backward");
        QTest::newRow("forward") << false << false;
        QTest::newRow("backward") << false << true;
        QTest::newRow("forward from an editor") << true << false;
    }
    void ctrlTabLeavesGrid()
    {
        QFETCH(bool, editing);
        QFETCH(bool, backward);
        start();
        DBGrid* grid = Form_qrn->DBGrid_bg;
        UserInput::clickCell(grid, 0, 1);
        QTest::keyClick(grid, Qt::Key_Tab);
        QVERIFY(grid->hasFocusWithin());
        QCOMPARE(grid->currentIndex().column(), 0);
        UserInput::clickCell(grid, 0, 1);
        if (editing) {
            grid->editCurrentCell();
            auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            QVERIFY(editor && grid->isAncestorOf(editor));
            editor->selectAll();
            UserInput::typeText(editor, "新标题");
        }
        QWidget* from = QApplication::focusWidget();
        QTest::keyClick(from, backward ? Qt::Key_Backtab : Qt::Key_Tab,
                        backward ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(),
                 backward ? static_cast<QWidget*>(Form_qrn->Button_tch) : Form_qrn->DBLookupComboBox_zhdfz);
        if (editing)
            QCOMPARE(file->scalar("SELECT COUNT(*) FROM \"Quorrin\" WHERE \"标题\" = '新标题'").toInt(), 1);
        QVERIFY(boxes->log.isEmpty());
    }
};

QTEST_MAIN(tst_accessibility)
#include "tst_accessibility.moc"
