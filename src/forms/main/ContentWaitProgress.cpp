/*
 * Shows a progress box for waits of at least half a second, checked only when progress is
 * reported.
 */
#include "ContentWaitProgress.h"

#include "WorkProgress.h"

#include <QWidget>

namespace {

constexpr qint64 kQuietMs = 500;

} // namespace

ContentWaitProgress::ContentWaitProgress(QWidget* window)
    : m_state(std::make_shared<State>())
{
    m_state->window = window;
}

void ContentWaitProgress::operator()(int done, int total)
{
    State& s = *m_state;
    // Also true when total is 0; invalidating the timer gives the next wait its own quiet period.
    if (done >= total) {
        s.box.reset();
        s.waiting.invalidate();
        return;
    }
    if (!s.waiting.isValid())
        s.waiting.start();
    if (!s.box && s.waiting.elapsed() >= kQuietMs) {
        s.box = WorkProgress::makeDialog(s.window, QStringLiteral("请稍候"),
                                         QStringLiteral("正在读取备忘录内容……"), QString());
        // The quiet time has already passed, so the box adds no delay of its own.
        s.box->setMinimumDuration(0);
    }
    if (s.box) {
        s.box->setMaximum(total);
        s.box->setValue(done); // a modal box keeps the window painted meanwhile
    }
}
