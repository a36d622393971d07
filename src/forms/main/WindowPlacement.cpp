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

QRect WindowPlacement::fitOnScreens(const QRect& frame, const QList<QRect>& screens, const QSize& smallest)
{
    const QSize wanted = frame.size().expandedTo(smallest).expandedTo(QSize(1, 1));
    const QRect sized(frame.topLeft(), wanted);
    if (screens.isEmpty())
        return sized;
    // The screen the window covers most; when it meets none, the nearest.
    const QRect* target = nullptr;
    qint64 most = 0;
    for (const QRect& screen : screens) {
        const QRect common = screen.intersected(sized);
        const qint64 area = qint64(common.width()) * common.height();
        if (!common.isEmpty() && area > most) {
            most = area;
            target = &screen;
        }
    }
    // Distance between the two rectangles along each axis (0 where they overlap).
    const auto distance = [&sized](const QRect& screen) {
        const qint64 dx =
            std::max({qint64(screen.left()) - sized.right(), qint64(sized.left()) - screen.right(), 0LL});
        const qint64 dy =
            std::max({qint64(screen.top()) - sized.bottom(), qint64(sized.top()) - screen.bottom(), 0LL});
        return dx * dx + dy * dy;
    };
    if (!target)
        target = &*std::min_element(screens.begin(), screens.end(), [&](const QRect& a, const QRect& b) {
            return distance(a) < distance(b);
        });
    // No larger than the screen, so the title bar and every edge can be reached; then into the
    // screen as far as needed.
    const QSize size = wanted.boundedTo(target->size());
    const int left = std::clamp(frame.left(), target->left(), target->right() + 1 - size.width());
    const int top = std::clamp(frame.top(), target->top(), target->bottom() + 1 - size.height());
    return QRect(QPoint(left, top), size);
}

void WindowPlacement::restore(const QRect& stored)
{
    // A maximised window (compaction restores while it is open) already covers what it stored.
    if (m_window->isMaximized() || m_window->isFullScreen())
        return;
    // An open window restored from what it has just stored (a compaction, a new password) stays
    // where it is, even where the user left it partly off the screen.
    const QRect now = m_window->frameGeometry();
    if (m_window->isVisible() && (stored == now || (stored == m_stored && now == m_placed)))
        return;
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens << screen->availableGeometry();
    const QRect frame = fitOnScreens(stored, screens, m_smallestFrame);
    // On a screen too small for the window's smallest size the window may be as small as the screen.
    m_screenRoom = QSize();
    for (const QRect& screen : screens)
        if (screen.contains(frame))
            m_screenRoom = screen.size();
    applySmallestFrame();
    m_stored = stored;
    m_placed = frame;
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
    const QSize frame = m_screenRoom.isValid() ? m_smallestFrame.boundedTo(m_screenRoom) : m_smallestFrame;
    const QSize smallest = frame - (m_window->frameGeometry().size() - m_window->size());
    if (m_window->minimumSize() != smallest)
        m_window->setMinimumSize(smallest);
}

QRect WindowPlacement::frame() const
{
    const QRect now = m_window->frameGeometry();
    // Until the window is framed its frame is not yet known, and it has not been moved either.
    const bool unmoved = m_pendingOuterSize.isValid() || now == m_placed;
    if (m_placed.isValid() && unmoved && !m_window->isMaximized() && !m_window->isFullScreen())
        return m_stored;
    return now;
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
