#include "WindowPlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <limits>

WindowPlacement::WindowPlacement(QWidget* window)
    : QObject(window)
    , m_window(window)
{
    window->installEventFilter(this);
}

QRect WindowPlacement::ontoScreens(const QRect& frame, const QList<QRect>& screens)
{
    if (screens.isEmpty())
        return frame;
    const QRect* nearest = nullptr;
    qint64 best = std::numeric_limits<qint64>::max();
    for (const QRect& screen : screens) {
        if (screen.intersects(frame))
            return frame;
        // Distance between the two rectangles along each axis (0 where they overlap).
        const qint64 dx =
            std::max({qint64(screen.left()) - frame.right(), qint64(frame.left()) - screen.right(), 0LL});
        const qint64 dy =
            std::max({qint64(screen.top()) - frame.bottom(), qint64(frame.top()) - screen.bottom(), 0LL});
        const qint64 distance = dx * dx + dy * dy;
        if (distance < best) {
            best = distance;
            nearest = &screen;
        }
    }
    // Into the screen as far as needed; a window larger than the screen keeps its top-left corner
    // on the screen's.
    const int left = std::max(nearest->left(), std::min(frame.left(), nearest->right() + 1 - frame.width()));
    const int top = std::max(nearest->top(), std::min(frame.top(), nearest->bottom() + 1 - frame.height()));
    return QRect(QPoint(left, top), frame.size());
}

void WindowPlacement::restore(const QRect& stored)
{
    QList<QRect> screens;
    QRect extent;
    for (const QScreen* screen : QGuiApplication::screens()) {
        screens << screen->availableGeometry();
        extent |= screens.last();
    }
    // No window the user left is more than twice as large as all screens together; a larger
    // stored size (a damaged settings row) is cut to that, so the window can still be painted.
    // The window is never smaller than its smallest size, which also decides where it lands.
    QRect frame = stored;
    if (!extent.isEmpty())
        frame.setSize(stored.size().boundedTo(2 * extent.size()));
    frame.setSize(frame.size().expandedTo(m_smallestFrame));
    frame = ontoScreens(frame, screens);
    // A maximised window (compaction restores while it is open) already covers what it stored.
    if (m_window->isMaximized() || m_window->isFullScreen())
        return;
    // move() places the frame's top-left corner; resize() sizes the client area.
    m_window->move(frame.topLeft());
    m_pendingOuterSize = frame.size();
    applyOuterSize();
}

void WindowPlacement::applyOuterSize()
{
    const QSize frameExtra = m_window->frameGeometry().size() - m_window->size();
    m_window->resize(m_pendingOuterSize - frameExtra);
    // Once the frame is known the outer size is exact and nothing is left to do.
    if (frameExtra != QSize(0, 0))
        m_pendingOuterSize = QSize();
}

void WindowPlacement::setSmallestFrame(const QSize& size)
{
    m_smallestFrame = size;
    applySmallestFrame();
}

void WindowPlacement::applySmallestFrame()
{
    const QSize smallest = m_smallestFrame - (m_window->frameGeometry().size() - m_window->size());
    if (m_window->minimumSize() != smallest)
        m_window->setMinimumSize(smallest);
}

QRect WindowPlacement::frame() const
{
    return m_window->frameGeometry();
}

void WindowPlacement::setStaysOnTop(bool onTop)
{
    const Qt::WindowFlags flags = m_window->windowFlags().setFlag(Qt::WindowStaysOnTopHint, onTop);
    if (flags == m_window->windowFlags())
        return;
    if (QWindow* native = m_window->windowHandle()) {
        // Told to the window system directly: QWidget::setWindowFlags would hide the window and
        // make it anew, where it may come back elsewhere.
        m_window->overrideWindowFlags(flags);
        native->setFlags(flags);
    } else {
        m_window->setWindowFlags(flags);
    }
}

bool WindowPlacement::eventFilter(QObject* watched, QEvent* event)
{
    // The frame is known from the first show on, or a little later, when the window system has
    // framed the window and moved it into place.
    if (watched == m_window && m_smallestFrame.isValid() &&
        (event->type() == QEvent::Show || event->type() == QEvent::Move || event->type() == QEvent::Resize))
        applySmallestFrame();
    if (watched == m_window && m_pendingOuterSize.isValid() && m_window->isVisible()) {
        const QEvent::Type type = event->type();
        if ((type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show) &&
            m_window->frameGeometry().size() != m_window->size()) {
            const QSize outer = m_pendingOuterSize;
            m_pendingOuterSize = QSize();
            if (!m_window->isMaximized() && !m_window->isFullScreen())
                m_window->resize(outer - (m_window->frameGeometry().size() - m_window->size()));
        }
    }
    return QObject::eventFilter(watched, event);
}
