#include "BoxOwner.h"

#include <QApplication>
#include <QWidget>

namespace {

// A window a box can sit on: shown, and a window or dialog of its own (no menu, tooltip or
// splash).
bool canOwn(const QWidget* window)
{
    return window->isVisible() && (window->windowType() == Qt::Window || window->windowType() == Qt::Dialog);
}

// widget's window, or the first shown one it belongs to when that is hidden (a dialog just
// closed, still counted active until the window system moves the focus).
QWidget* shownWindowOf(QWidget* widget)
{
    for (QWidget* window = widget ? widget->window() : nullptr; window;
         window = window->parentWidget() ? window->parentWidget()->window() : nullptr)
        if (canOwn(window))
            return window;
    return nullptr;
}

} // namespace

QWidget* BoxOwner::of(QWidget* asking)
{
    if (QWidget* modal = QApplication::activeModalWidget(); modal && canOwn(modal))
        return modal;
    if (QWidget* window = shownWindowOf(asking))
        return window;
    if (QWidget* window = shownWindowOf(QApplication::activeWindow()))
        return window;
    // Nothing active: a dialog just closed and deleted, the focus not yet back. A main window is
    // preferred to a dialog left open beside it.
    QWidget* dialog = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!canOwn(window))
            continue;
        if (window->windowType() == Qt::Window)
            return window;
        dialog = dialog ? dialog : window;
    }
    return dialog;
}
