/*
 * Creates the progress box at the first unfinished report and drops it at the finished one; copies
 * of this object share that state through the pointer.
 */
#include "ContentWaitProgress.h"

#include <QWidget>

ContentWaitProgress::ContentWaitProgress(QWidget* window)
    : m_state(std::make_shared<State>())
{
    m_state->window = window;
}

void ContentWaitProgress::operator()(int done, int total)
{
    State& s = *m_state;
    if (done >= total) {
        s.wait.reset();
        return;
    }
    if (!s.wait)
        s.wait.emplace(s.window, QStringLiteral("请稍候"), QStringLiteral("正在读取备忘录内容……"), QString());
    // A modal box keeps the window painted meanwhile.
    (*s.wait)(done, total);
}
