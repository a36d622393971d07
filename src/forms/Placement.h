#pragma once

#include <QGuiApplication>
#include <QScreen>
#include <QString>
#include <QWidget>

// Puts a control of a dialog at its design place: with a size, exactly there; without, at its
// natural size (labels).
template <typename W>
W* placeControl(W* widget, const char* name, int left, int top, int width = -1, int height = -1)
{
    widget->setObjectName(QLatin1String(name));
    if (width < 0) {
        widget->adjustSize();
        widget->move(left, top);
    } else {
        widget->setGeometry(left, top, width, height);
    }
    return widget;
}

// Gives a dialog its fixed client size and centres it on the desktop.
inline void fixDialogGeometry(QWidget* dialog, int width, int height)
{
    dialog->setFixedSize(width, height);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        dialog->move(screen->availableGeometry().center() - dialog->rect().center());
}
