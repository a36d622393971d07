#include "SessionEnd.h"

#include "Unit_qrn.h"

#include <QApplication>
#include <QEvent>
#include <QSessionManager>
#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {
// Read end and write end of the pipe from the signal handler to the event loop.
int signalPipe[2] = {-1, -1};
// Set by the handler, on whatever thread the signal reaches.
std::atomic<bool> signalled{false};
static_assert(std::atomic<bool>::is_always_lock_free);

bool isInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}
} // namespace

SessionEnd::SessionEnd(QObject* parent)
    : QObject(parent)
{
}

void SessionEnd::install()
{
    if (signalPipe[0] >= 0 || ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* session = new SessionEnd(qApp);
    session->m_notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, session);
    connect(session->m_notifier, &QSocketNotifier::activated, session, &SessionEnd::signalArrived);
    connect(qApp, &QGuiApplication::commitDataRequest, session, &SessionEnd::commitData);
    connect(qApp, &QCoreApplication::aboutToQuit, session, &SessionEnd::finish);
    qApp->installEventFilter(session);
    struct sigaction action {};
    action.sa_handler = &SessionEnd::onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}

void SessionEnd::onSignal(int)
{
    const int savedErrno = errno;
    signalled.store(true, std::memory_order_relaxed);
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
    errno = savedErrno;
}

void SessionEnd::signalArrived()
{
    char bytes[16];
    while (::read(signalPipe[0], bytes, sizeof bytes) > 0) {
    }
    // Every event loop ends, a dialog's too; finish() then writes and frees the window.
    QCoreApplication::exit(0);
}

bool SessionEnd::eventFilter(QObject*, QEvent* event)
{
    if (!signalled.load(std::memory_order_relaxed) || !isInput(event->type()))
        return false;
    signalArrived();
    return true;
}

void SessionEnd::commitData(QSessionManager&)
{
    // The session may still be cancelled, so the window stays; what is typed is written now.
    if (Form_qrn)
        Form_qrn->saveQuietly();
}

void SessionEnd::finish()
{
    if (!Form_qrn)
        return;
    Form_qrn->saveQuietly();
    // Freeing the window closes the data file and releases its lock.
    delete Form_qrn;
}
