/*
 * Returns the day set while it is valid, otherwise the system's.
 */
#include "Clock.h"

namespace {
QDate fixedToday;
}

QDate Clock::today()
{
    return fixedToday.isValid() ? fixedToday : QDate::currentDate();
}

void Clock::setToday(QDate day)
{
    fixedToday = day;
}
