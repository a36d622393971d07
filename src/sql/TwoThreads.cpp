/*
 * Starts the first callable on a new thread, runs the second meanwhile, and holds their exceptions
 * until the join.
 */
#include "TwoThreads.h"

#include <exception>
#include <system_error>
#include <thread>

void TwoThreads::run(const std::function<void()>& first, const std::function<void()>& second)
{
    std::exception_ptr firstFailure;
    std::thread thread;
    try {
        thread = std::thread([&] {
            try {
                first();
            } catch (...) {
                // An exception leaving a thread's function would terminate the program.
                firstFailure = std::current_exception();
            }
        });
    } catch (const std::system_error&) {
        first();
        second();
        return;
    }
    std::exception_ptr secondFailure;
    try {
        second();
    } catch (...) {
        secondFailure = std::current_exception();
    }
    // Must precede any rethrow: destroying a joinable thread also terminates the program.
    thread.join();
    if (firstFailure)
        std::rethrow_exception(firstFailure);
    if (secondFailure)
        std::rethrow_exception(secondFailure);
}
