#pragma once

#include <QDate>

// The calendar day the program takes as today: the system's local date, unless a test has set
// another one.
class Clock {
public:
    static QDate today();
    // An invalid date goes back to the system's date.
    static void setToday(QDate day);
};
