/*
 * Logs a box to standard error and returns false, marking in the log those boxes that offered a
 * choice.
 */
#include "QuietPresenter.h"

#include <cstdio>

bool QuietPresenter::present(const Box& box)
{
    const bool asks = box.buttons != Box::Buttons::Ok;
    std::fprintf(stderr, "%s%s: %s\n", box.caption.toLocal8Bit().constData(), asks ? " (answered no)" : "",
                 box.text.toLocal8Bit().constData());
    return false;
}
