#pragma once

#include <QString>
#include <vector>

// One operation's medians, Quorrin's and the raw baseline's, and the ratio it must keep.
struct Measurement {
    QString operation;
    double ours = -1; // milliseconds; negative when not measured
    double raw = -1;
    double target = 1.0; // the largest allowed ours/raw; 0: shown for information, no target
    bool write = false;  // a single-row write (growth limit 2×) rather than a scan (12×)

    bool measured() const { return ours >= 0 && raw > 0; }
    double ratio() const { return measured() ? ours / raw : -1; }
    bool hasTarget() const { return target > 0; }
    bool missed() const { return hasTarget() && measured() && ratio() > target; }
};

// The results at one memo count.
struct RunResult {
    qint64 memos = 0;
    qint64 plaintextBytes = 0;
    qint64 fileBytes = 0;
    // The copy whose every memo has five earlier versions, and the file it was copied from.
    qint64 versionsFileBytes = -1;
    qint64 versionsBaseFileBytes = -1;
    qint64 peakRssBytes = -1;
    std::vector<Measurement> measurements;

    // At a million memos and more the fixed part of a view weighs less, and the limit is tighter.
    double memoryFactor() const { return memos >= 1000000 ? 1.2 : 1.5; }
    double memoryLimitBytes() const { return memoryFactor() * double(plaintextBytes) + 64.0 * 1024 * 1024; }
};

// Prints the tables: one per memo count, the growth between them, the targets missed, and last
// the worst ratio.
class ResultTable {
public:
    static void printRun(const RunResult& run, int repetitions, int oursPerRaw, int writeRepetitions);
    static void printGrowth(const RunResult& small, const RunResult& large);
    // The keystrokes in large memos (MemoTyping), each against the bare editor.
    static void printTyping(const RunResult& typing, int repetitions);
    // runs: the full count first, then the tenth (none when only the typing ran).
    static void printSummary(const std::vector<RunResult>& runs, const RunResult& typing);
};
