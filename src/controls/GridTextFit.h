#pragma once

#include <QFont>
#include <QModelIndex>
#include <QString>

class QHeaderView;
class QTableView;

// How wide a grid's column must be to show a cell's text or a title whole, and whether a text is
// cut where it is now: the room the style leaves for text in a cell (its text margins and the grid
// line) and in a header section (the header margins).
class GridTextFit {
public:
    // The column width that shows text whole in font.
    static int cellWidth(const QTableView* grid, const QString& text, const QFont& font);
    // The section width that shows title whole in the header's font.
    static int titleWidth(const QHeaderView* header, const QString& title);

    // The cell's shown text is cut (elided) at its column's present width.
    static bool cellCut(const QTableView* grid, const QModelIndex& index);
    // The section's title is cut at its present width.
    static bool titleCut(const QHeaderView* header, int section);

    // The text a cell shows, and the font it is drawn in.
    static QString cellText(const QModelIndex& index);
    static QFont cellFont(const QTableView* grid, const QModelIndex& index);
    static QString titleText(const QHeaderView* header, int section);
};
