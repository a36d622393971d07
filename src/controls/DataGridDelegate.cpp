#include "DataGridDelegate.h"

#include "Guarded.h"
#include "TableView.h"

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
        connect(line, &QLineEdit::textEdited, line, [view, row] {
            runGuarded([&] {
                if (view->isOpen() && !view->isEditing() && view->currentRow() == row)
                    view->edit();
            });
        });
    }
    return editor;
}
