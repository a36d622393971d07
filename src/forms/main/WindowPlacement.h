#pragma once

#include <QList>
#include <QObject>
#include <QRect>

class QWidget;

// A top-level window's place as the settings row keeps it: the outer (frame) rectangle, left, top,
// width and height. Restoring keeps the window reachable: a rectangle that meets no screen is
// moved onto the nearest one, its size kept.
//
// The frame's size is only known once the window system has framed the window, so a window
// restored before it is first shown takes its outer size again as soon as the frame is known.
class WindowPlacement : public QObject {
    Q_OBJECT
public:
    explicit WindowPlacement(QWidget* window);

    // The smallest outer size the user can give the window; the client area's smallest size
    // follows from it once the frame is known.
    void setSmallestFrame(const QSize& size);
    // Places the window so its frame covers frame (moved onto a screen when it meets none).
    void restore(const QRect& frame);
    // The frame rectangle to store; a maximised window gives its maximised rectangle.
    QRect frame() const;
    // Keeps the window above ordinary windows, or stops doing so, without moving or resizing it.
    void setStaysOnTop(bool onTop);

    // frame unchanged when it meets one of screens, otherwise moved onto the nearest of them.
    static QRect ontoScreens(const QRect& frame, const QList<QRect>& screens);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyOuterSize();
    void applySmallestFrame();

    QWidget* m_window;
    QSize m_pendingOuterSize;
    QSize m_smallestFrame;
};
