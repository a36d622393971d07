#include "DBGrid.h"
#include "DBLookupComboBox.h"
#include "RecordingPresenter.h"
#include "Startup.h"
#include "TableView.h"
#include "TestDataFile.h"
#include "Unit_qrn.h"
#include "UserInput.h"

#include <QAccessible>
#include <QComboBox>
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
