#pragma once

#include <QString>
#include <functional>

class DBGrid;
class QComboBox;
class QWidget;

// Drives controls as the user does: key presses that carry their characters (any script), and
// mouse clicks on grid titles and cells.
class UserInput {
public:
    // Types text into widget, one key press per character.
    static void type(QWidget* widget, const QString& text);
    // Selects the whole text of a line edit or the content editor and types text over it.
    static void replaceText(QWidget* widget, const QString& text);
    // Presses and releases the mouse on the title of a grid column.
    static void clickTitle(DBGrid* grid, int column);
    // Clicks into a grid cell.
    static void clickCell(DBGrid* grid, int row, int column);
    // Opens the combo's list, moves to the item showing text and presses Enter, as a user picks it.
    // False when no item shows text or the list did not close.
    static bool pickItem(QComboBox* combo, const QString& text);
    // Sends one key press and release carrying text (any script), as an input method delivers it.
    static void typeText(QWidget* widget, const QString& text);
    // Runs action on the modal dialog that the next command opens, once its event loop is running;
    // the action must close the dialog (or leave it to the caller's command to return).
    static void onNextModal(std::function<void(QWidget* dialog)> action);
};
