#pragma once

#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>

#include "TableView.h"

// Cell editors of a data grid. The first keystroke in an editor puts the grid's view into edit,
// as typing into any bound control does, and the grid can find the open editor to write its text
// into the pending row before the view posts.
class DataGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    DataGridDelegate(TableView* view, QObject* parent = nullptr);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    // The grid hands back every editor it closes here, also those a reset of the rows takes away.
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;

    // The editor still open, and the cell it edits; none once the grid has closed it.
    QWidget* openEditor() const { return m_editor; }
    QModelIndex editedIndex() const { return m_index; }

protected:
    // Ctrl+Tab in an open editor writes the cell, closes the editor and leaves the grid.
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    QPointer<TableView> m_view;
    mutable QPointer<QWidget> m_editor;
    mutable QPersistentModelIndex m_index;
};
