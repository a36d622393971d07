#pragma once

#include <QString>
#include <functional>

class QComboBox;
class QWidget;

// What a user does with the keyboard and the mouse, for driving real windows in tests.
namespace UserInput {

// Opens the combo's list, moves to the item showing text and presses Enter, as a user picks it.
// False when no item shows text or the list did not close.
bool pickItem(QComboBox* combo, const QString& text);

// Sends one key press and release carrying text (any script), as an input method delivers it.
void typeText(QWidget* widget, const QString& text);

// Runs action on the modal dialog that the next command opens, once its event loop is running;
// the action must close the dialog (or leave it to the caller's command to return).
void onNextModal(std::function<void(QWidget* dialog)> action);

} // namespace UserInput
