/*
 * Filters the application's events for a shown widget of the given class and queues the action on
 * it.
 */
#include "ModalAnswerer.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

ModalAnswerer::ModalAnswerer(const char* className, Action action)
    : m_className(className)
    , m_action(std::move(action))
{
    qApp->installEventFilter(this);
}

ModalAnswerer::~ModalAnswerer()
{
    qApp->removeEventFilter(this);
}

bool ModalAnswerer::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && watched->isWidgetType() && watched->inherits(m_className)) {
        // The window may be deleted before the queued call runs; the pointer is then null and the
        // action is skipped.
        QPointer<QWidget> window = static_cast<QWidget*>(watched);
        QMetaObject::invokeMethod(
            this,
            [this, window] {
                if (window)
                    m_action(window);
            },
            Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}
