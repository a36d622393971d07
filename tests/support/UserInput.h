#pragma once

#include <QString>

class DBGrid;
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
};
