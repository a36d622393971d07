/*
 * Sends key and mouse events straight to widgets, so that tests go through the controls' own event
 * handling instead of calling their setters.
 */
#include "UserInput.h"

#include "DBGrid.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>
#include <QtTest>

void UserInput::type(QWidget* widget, const QString& text)
{
    // QTest::keyClicks sends Latin-1 only; a key carrying its text reaches the control the same way.
    for (const QChar c : text) {
        // Space gets its real key code, as controls may react to the key and not to its text;
        // other characters are known by their text alone.
        const Qt::Key key = c == QLatin1Char(' ') ? Qt::Key_Space : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Click, widget, key, QString(c), Qt::NoModifier);
    }
}

void UserInput::replaceText(QWidget* widget, const QString& text)
{
    if (auto* line = qobject_cast<QLineEdit*>(widget))
        line->selectAll();
    else if (auto* editor = qobject_cast<QPlainTextEdit*>(widget))
        editor->selectAll();
    // Typing an empty text would send no key at all, so Backspace removes the selection instead.
    if (text.isEmpty())
        QTest::keyClick(widget, Qt::Key_Backspace);
    else
        type(widget, text);
}

void UserInput::clickTitle(DBGrid* grid, int column)
{
    QHeaderView* header = grid->horizontalHeader();
    // The middle of the title in viewport coordinates: a section at 100 that is 80 wide is clicked
    // at x = 140.
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                    header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

void UserInput::clickCell(DBGrid* grid, int row, int column)
{
    const QRect cell = grid->visualRect(grid->model()->index(row, column));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
}

bool UserInput::pickItem(QComboBox* combo, const QString& text)
{
    const int index = combo->findText(text);
    if (index < 0)
        return false;
    combo->showPopup();
    QAbstractItemView* list = combo->view();
    // Only moves the highlight in the list; the combo takes the item over on Return.
    list->setCurrentIndex(combo->model()->index(index, combo->modelColumn()));
    QTest::keyClick(list, Qt::Key_Return);
    return !list->isVisible();
}

void UserInput::typeText(QWidget* widget, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &release);
}

void UserInput::onNextModal(std::function<void(QWidget* dialog)> action)
{
    // Call this before the command that opens the dialog: the zero timer fires once an event loop
    // runs, which is then the dialog's own. With no modal dialog open by then, the action receives
    // null.
    QTimer::singleShot(0, qApp, [action] { action(QApplication::activeModalWidget()); });
}
