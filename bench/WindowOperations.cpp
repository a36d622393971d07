/*
 * Drives the open main window by setting its controls and then calling the handlers directly. Each
 * public operation ends in paintGrid(), so a caller's timing includes the repaint. Form_qrn must
 * exist before any of them is called.
 */
#include "WindowOperations.h"

#include "DBComboBox.h"
#include "DBEdit.h"
#include "DBGrid.h"
#include "DBLookupComboBox.h"
#include "DataError.h"
#include "DataGridModel.h"
#include "Unit_qrn.h"

#include <QApplication>

void WindowOperations::switchGroup(int group)
{
    if (!Form_qrn->DBLookupComboBox_fz->select(group))
        throw DataError(QStringLiteral("the group selector has no row to write into"));
    Form_qrn->DBLookupComboBox_fzClick();
    paintGrid();
}

void WindowOperations::search(const QString& field, const QString& text)
{
    DBComboBox* fields = Form_qrn->DBComboBox_sszd;
    const int index = fields->findText(field);
    // Setting the index from code does not emit activated, so it is emitted by hand, and only when
    // the field really changes.
    if (fields->currentIndex() != index) {
        fields->setCurrentIndex(index);
        emit fields->activated(index);
    }
    Form_qrn->DBEdit_ssnr->setText(text);
    // 13 is the key code of Enter, which starts the search.
    Form_qrn->DBEdit_ssnrKeyDown(13);
    paintGrid();
}

void WindowOperations::clearSearch()
{
    Form_qrn->DBEdit_ssnr->clear();
    Form_qrn->DBEdit_ssnrKeyDown(13);
    paintGrid();
}

void WindowOperations::clickTitle(const QString& field)
{
    DBGrid* grid = Form_qrn->DBGrid_bg;
    // The title handler takes no argument, so the column is selected beforehand.
    for (int column = 0; column < grid->gridModel()->columnCount(); ++column)
        if (grid->gridModel()->column(column).field == field)
            grid->setSelectedColumn(column);
    Form_qrn->DBGrid_bgTitleClick();
    paintGrid();
}

void WindowOperations::paintGrid()
{
    // Queued updates first (the model's reset, the selection), then the cells painted now.
    QApplication::processEvents();
    Form_qrn->DBGrid_bg->viewport()->repaint();
}
