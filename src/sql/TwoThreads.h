#pragma once

#include <functional>

// Two pieces of work done at once on the machine's two processors: the first on a thread of its
// own, the second on the calling thread. Where no thread can be started, both run on the calling
// thread, the first first. Returns once both have ended; a failure of either is passed on then,
// the first's before the second's.
class TwoThreads {
public:
    // The number of rows from which a pass over them is worth splitting between two threads.
    static constexpr int kRowsWorthSplitting = 1 << 16;

    static void run(const std::function<void()>& first, const std::function<void()>& second);
};
