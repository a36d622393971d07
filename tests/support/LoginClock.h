#pragma once

#include "PasswordTries.h"

#include <QDateTime>

// The clock the waits after wrong passwords are measured by (PasswordTries), the tests' own for its
// lifetime: a test moves it on instead of sleeping.
class LoginClock {
public:
    LoginClock()
    {
        PasswordTries::setClock([this] { return m_now; });
    }
    ~LoginClock() { PasswordTries::setClock({}); }
    LoginClock(const LoginClock&) = delete;
    LoginClock& operator=(const LoginClock&) = delete;

    void advance(qint64 ms) { m_now += ms; }
    // Past the longest wait: the next try may be made (once the login's countdown has seen it).
    void passWait() { advance(PasswordTries::longestWaitMs); }

private:
    qint64 m_now = QDateTime::currentMSecsSinceEpoch();
};
