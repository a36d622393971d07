#pragma once

#include <QList>
#include <QObject>
#include <QRect>

class QWidget;

// A top-level window's place as the settings row keeps it: the outer (frame) rectangle, left, top,
// width and height. Restoring keeps the window whole on the screen it lands on (the one it covers
// most, or the nearest), title bar and edges reachable, whatever the screen's size and scale: it is
// made smaller and moved as far as needed. What is stored changes only when the user moves or
// resizes the window; until then the stored rectangle is written back as it was.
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
    // Places the window on a screen as near to stored as it fits.
    void restore(const QRect& stored);
    // The frame rectangle to store: the one restored while the window stays where restore put
    // it, otherwise where it is; a maximised window gives its maximised rectangle.
    QRect frame() const;
    // Keeps the window above ordinary windows, or stops doing so, without moving or resizing it.
    void setStaysOnTop(bool onTop);

    // frame as it fits on the one of screens it covers most (or the nearest, when it meets none):
    // at least smallest in size where the screen has room for that, at most the screen's size,
    // and moved into the screen as far as needed.
    static QRect fitOnScreens(const QRect& frame, const QList<QRect>& screens, const QSize& smallest);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyOuterSize();
    void applySmallestFrame();

    QWidget* m_window;
    QSize m_pendingOuterSize;
    QSize m_smallestFrame;
    // Room of the screen the window was restored on, which the smallest size never exceeds.
    QSize m_screenRoom;
    // The rectangle restored from and where the window was put.
    QRect m_stored;
    QRect m_placed;
};
