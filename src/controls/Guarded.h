#pragma once

#include "ErrorAdvice.h"
#include "MessagePresenter.h"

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
        // A file a sync engine put in the data file's place is taken up without a box: the window
        // reads it, and what was being written is pending again on it.
        if (ErrorAdvice::isFileReplaced(e) && ErrorAdvice::fileReplaced())
            return false;
        MessagePresenter::instance().error(ErrorAdvice::text(e));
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
