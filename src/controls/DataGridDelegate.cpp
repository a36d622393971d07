/*
 * Opens cell editors and remembers the one in use, so that typing and closing reach the view at
 * the right moment. createEditor() records the editor and its cell and listens for typing, which
 * starts the edit; destroyEditor() clears that record. A key that leaves the grid goes through
 * eventFilter(), which commits and closes first.
 */
#include "DataGridDelegate.h"

#include "DBGrid.h"
#include "Guarded.h"
#include "TableView.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>

DataGridDelegate::DataGridDelegate(TableView* view, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_view(view)
{
}

QWidget* DataGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const
{
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    m_editor = editor;
    m_index = index;
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        TableView* view = m_view;
        const int row = index.row();
        // textEdited comes only from the user's typing, not from setText(), so filling the editor
        // with the cell's value starts no edit.
        connect(line, &QLineEdit::textEdited, line, [view, row] {
            runGuarded([&] {
                if (view->isOpen() && !view->isEditing() && view->currentRow() == row)
                    view->edit();
            });
        });
    }
    return editor;
}

void DataGridDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const
{
    // The closed editor lives on until its deferred deletion; it holds nothing for the rows any more.
    if (editor == m_editor) {
        m_editor = nullptr;
        m_index = QPersistentModelIndex();
    }
    QStyledItemDelegate::destroyEditor(editor, index);
}

bool DataGridDelegate::eventFilter(QObject* object, QEvent* event)
{
    auto* editor = qobject_cast<QWidget*>(object);
    if (editor && event->type() == QEvent::KeyPress && DBGrid::leavesGrid(static_cast<QKeyEvent*>(event))) {
        // The commit must come before the close, while the editor still holds the text to write.
        emit commitData(editor);
        emit closeEditor(editor, QAbstractItemDelegate::NoHint);
        // The grid itself moves the focus on, as for the same keys without an editor.
        if (auto* grid = qobject_cast<QWidget*>(parent()))
            QCoreApplication::sendEvent(grid, event);
        return true;
    }
    return QStyledItemDelegate::eventFilter(object, event);
}
