/*
 * Follows the application's focus to find the table view a post would apply to, and keeps the
 * action's enabled state in step with that view. A focus change runs retarget(), which moves the
 * stateChanged connection to the new view; later state changes then reach update() directly.
 * Triggering the action posts the target through run().
 */
#include "DataSetPost.h"

#include "DBEdit.h"
#include "DBGrid.h"
#include "DBLookupComboBox.h"
#include "DBMemo.h"
#include "FieldLink.h"
#include "Guarded.h"
#include "TableView.h"

#include <QApplication>
#include <QPushButton>

DataSetPost::DataSetPost(const QString& text, QWidget* window)
    : QAction(text, window)
    , m_window(window)
{
    connect(qApp, &QApplication::focusChanged, this, &DataSetPost::retarget);
    connect(this, &QAction::triggered, this, &DataSetPost::run);
    retarget();
}

TableView* DataSetPost::viewOf(QWidget* widget)
{
    // Climbs through the parents, so a widget inside a control resolves to that control. The
    // window is the last widget tested; going past it would credit a dialog to a control that is
    // merely its parent.
    for (QWidget* w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        if (auto* grid = qobject_cast<DBGrid*>(w))
            return grid->view();
        if (auto* edit = qobject_cast<DBEdit*>(w))
            return edit->link()->view();
        if (auto* memo = qobject_cast<DBMemo*>(w))
            return memo->link()->view();
        if (auto* lookup = qobject_cast<DBLookupComboBox*>(w))
            return lookup->dataView();
    }
    return nullptr;
}

void DataSetPost::attach(QPushButton* button)
{
    button->setFocusPolicy(Qt::NoFocus);
    button->setEnabled(isEnabled());
    connect(this, &QAction::enabledChanged, button, &QWidget::setEnabled);
    connect(button, &QPushButton::clicked, this, &QAction::trigger);
}

void DataSetPost::retarget()
{
    QWidget* focus = QApplication::focusWidget();
    // Focus in another window, or nowhere, clears the target and so disables the action.
    TableView* view = focus && focus->window() == m_window ? viewOf(focus) : nullptr;
    if (view != m_target) {
        disconnect(m_stateConnection);
        m_target = view;
        if (view)
            m_stateConnection = connect(view, &TableView::stateChanged, this, &DataSetPost::update);
    }
    update();
}

void DataSetPost::update()
{
    setEnabled(m_target && m_target->isOpen() && m_target->isEditing());
}

void DataSetPost::run()
{
    runGuarded([this] {
        // The target is a QPointer, so a view destroyed since the last focus change reads as null
        // here.
        if (m_target && m_target->isOpen() && m_target->isEditing())
            m_target->post();
    });
}
