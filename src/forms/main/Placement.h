#pragma once

#include <QGuiApplication>
#include <QLabel>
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

// Centres a label's text vertically on the control beside it: the label takes that control's top
// and height, and keeps its left and width.
inline void centreLabelOn(QLabel* label, const QWidget* beside)
{
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setMinimumHeight(0);
    label->setMaximumHeight(QWIDGETSIZE_MAX);
    label->setGeometry(label->x(), beside->y(), label->width(), beside->height());
}
