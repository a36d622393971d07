#include "Unit_qrn.h"

#include "DBEdit.h"
#include "DBGrid.h"
#include "DBLookupComboBox.h"
#include "Guarded.h"
#include "MemoCommands.h"
#include "MemoGroups.h"
#include "Schema.h"

#include <QAction>
#include <QPushButton>
#include <QSpinBox>

// The main window from the keyboard: what otherwise needs the mouse (a column title, the label
// "天数") and quick ways to the search box and the group selector, as entries of the grid's
// right-click menu with shortcuts that work anywhere in the window.

void TForm_qrn::connectKeys()
{
    connect(commands->sortByDate, &QAction::triggered, this, guard(this, &TForm_qrn::menu_rqpxClick));
    connect(commands->sortByTitle, &QAction::triggered, this, guard(this, &TForm_qrn::menu_btpxClick));
    connect(commands->addDaysAhead, &QAction::triggered, this, guard(this, &TForm_qrn::Label_dayClick));
    connect(commands->findText, &QAction::triggered, this, guard(this, &TForm_qrn::menu_ssClick));
    connect(commands->chooseGroup, &QAction::triggered, this, guard(this, &TForm_qrn::menu_xzfzClick));
    // The entry names the offset a click on "天数" would use now.
    const auto nameDays = [this] {
        commands->addDaysAhead->setText(MemoGroups::dayHint(MemoGroups::dayOffset(SpinEdit_day)));
    };
    nameDays();
    connect(SpinEdit_day, &QSpinBox::valueChanged, this, nameDays);
    // "删除" keeps the focus after a click, so the notice's Ctrl+Z works there as in the grid.
    Button_shch->addAction(commands->undoDelete);
    connect(DBGrid_bg, &DBGrid::rowDeleted, this, &TForm_qrn::memoDeleted);
}

void TForm_qrn::sortByColumnOf(const QString& field)
{
    const DataGridModel* grid = DBGrid_bg->gridModel();
    for (int column = 0; column < grid->columnCount(); ++column)
        if (grid->column(column).field == field)
            DBGrid_bg->setSelectedColumn(column);
    DBGrid_bgTitleClick();
}

void TForm_qrn::menu_rqpxClick()
{
    sortByColumnOf(Schema::memoDate);
}

void TForm_qrn::menu_btpxClick()
{
    sortByColumnOf(Schema::memoTitle);
}

void TForm_qrn::menu_ssClick()
{
    // Only the focus moves: the search runs on Enter, as after a Tab into the box.
    DBEdit_ssnr->setFocus(Qt::ShortcutFocusReason);
    DBEdit_ssnr->selectAll();
}

void TForm_qrn::menu_xzfzClick()
{
    // The arrow keys then pick a group, Alt+Down or F4 opens the list.
    DBLookupComboBox_fz->setFocus(Qt::ShortcutFocusReason);
}
