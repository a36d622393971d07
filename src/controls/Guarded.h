#pragma once

#include "ErrorAdvice.h"
#include "MessagePresenter.h"

#include <QTimer>
#include <exception>
#include <utility>

// Runs an event handler at the event loop's edge: an error stops the handler and shows the error
// box, and the program goes on. Returns false when the handler failed.
template <typename Handler>
bool runGuarded(Handler&& handler)
{
    try {
        std::forward<Handler>(handler)();
        return true;
    } catch (const std::exception& e) {
        MessagePresenter::instance().error(ErrorAdvice::text(e));
        if (ErrorAdvice::isFileReplaced(e))
            QTimer::singleShot(0, [] { ErrorAdvice::fileReplaced(); });
    }
    return false;
}

// Wraps a member handler for connect(): connect(button, &QPushButton::clicked, this, guard(this, &T::f)).
template <typename Object, typename Method>
auto guard(Object* object, Method method)
{
    return [object, method] {
        runGuarded([&] { (object->*method)(); });
    };
}
