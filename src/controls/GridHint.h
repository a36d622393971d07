#pragma once

#include <QLabel>
#include <QTimer>

// A short notice laid over the foot of a grid for a few seconds, never a box: why a command did
// nothing, or what it has just done. Over the current row it goes to the top of the rows instead.
// It is a child of the grid rather than a tool tip, so a focus change or a closing dialog does not
// wipe it before it is read; it takes no mouse and no focus, and a screen reader is told of it. A
// new notice replaces the one shown.
class GridHint : public QLabel {
    Q_OBJECT
public:
    // The time a notice stays when its caller names none.
    static constexpr int kDefaultMsecs = 5000;

    explicit GridHint(QWidget* grid);

    // Shows text at the foot of the grid for msecs milliseconds.
    void showHint(const QString& text, int msecs = kDefaultMsecs);

signals:
    void hinted(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    QTimer m_timer;
};
