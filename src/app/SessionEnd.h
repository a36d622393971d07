#pragma once

#include <QObject>

class QSessionManager;
class QSocketNotifier;

// The program's end when the user is not there to close the window: the desktop session ending,
// SIGTERM or SIGHUP. The pending memo change is posted and the view settings are saved first,
// without any box, as closing the window would. The signals reach the event loop through a pipe
// (the handler only writes one byte to it and sets a flag), so nothing runs inside a signal
// handler. The pipe is read only after every event queued before it, and keystrokes that waited
// behind a long layout of a large memo would each lay it out again: once the signal has come, input
// is dropped instead, the first input event ending the event loop, so the keystroke in progress is
// the last one handled.
class SessionEnd : public QObject {
    Q_OBJECT
public:
    // Installs the signal handlers and the session hooks for the application's whole run.
    static void install();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit SessionEnd(QObject* parent);
    static void onSignal(int signal);
    void signalArrived();
    void commitData(QSessionManager& manager);
    void finish();

    QSocketNotifier* m_notifier = nullptr;
};
