#pragma once

#include "DBGrid.h"

#include <QAbstractItemModel>
#include <QStringList>

// What a grid shows in one column, row by row, as the user reads it.
inline QStringList shownColumn(const DBGrid* grid, int column)
{
    QStringList texts;
    const QAbstractItemModel* model = grid->model();
    for (int row = 0; row < model->rowCount(); ++row)
        texts << model->index(row, column).data().toString();
    return texts;
}
