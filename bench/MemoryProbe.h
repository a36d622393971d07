#pragma once

#include <QString>

// Quorrin's peak memory, measured in a process of its own so that the benchmark's baseline rows
// do not count: the child starts the main window on the data file, runs every operation through
// the window's views, and reports its peak resident set.
class MemoryProbe {
public:
    static constexpr const char* option = "--memory-probe";

    // Runs the child and returns its peak resident bytes, or -1 when it failed.
    static qint64 measure(const QString& programPath);
    // The child's work; returns the process's exit status.
    static int runChild(const QString& programPath);
};
