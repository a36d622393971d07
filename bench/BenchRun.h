#pragma once

#include "RawBaseline.h"
#include "ResultTable.h"

#include <QString>
#include <algorithm>
#include <functional>

class OurSession;

// Everything measured at one memo count: a fresh data file and an identical copy for the raw
// baseline, each operation repeated with Quorrin's and the raw timing taken turn about, so a
// machine that slows down affects both sides alike.
class BenchRun {
public:
    BenchRun(const QString& folder, qint64 memos, int repetitions);
    ~BenchRun();

    RunResult run();

    // How often the single-row writes are repeated: a write waits for the disk's flush, whose
    // time jumps between a few fixed values on many machines, so more repetitions keep the
    // medians from landing on different ones.
    static int writeRepetitions(int repetitions) { return std::max(repetitions, 41); }
    // Runs of Quorrin's operations on memory for each run of the raw baseline: they take a
    // millisecond or less, where more runs keep the median steady at little cost.
    static constexpr int oursPerRaw = 5;

private:
    // One operation to time, Quorrin's and the raw baseline's. Both are given the number of the
    // run; prepare runs untimed before each of ours, and an operation's own clean-up belongs there.
    struct Operation {
        QString name = {};
        double target = 1.0;
        std::function<void(int)> ours = {};
        std::function<void(int)> raw = {};
        std::function<void(int)> prepare = {};
        int repetitions = 0; // runs of the raw baseline; 0: the run's repetitions
        int oursPerRaw = 1;  // runs of ours for each raw one
        bool write = false;
    };
    // Times ours and raw in turn and records the medians.
    Measurement& measure(const Operation& operation);

    // The open and the open until every content is read of the file at path, against raw's read of
    // every memo, whose median this returns; versions: the rows of the file with earlier versions.
    double measureOpen(const QString& path, const RawBaseline& raw, bool versions);
    // The main window shown on the data file of programPath beside rawOpen; returns our median.
    double measureWindowShown(const QString& programPath, double rawOpen, bool versions);
    void measureWindow();
    void measureBackup();
    void measureGroupSwitch();
    void measureSearches();
    void measureCombinedSearch();
    void measureSorts();
    void measureWrites();
    void measureWindowOperations();
    // Quorrin's compaction of the closed data file beside the raw export and rename.
    // Returns our median.
    double measureCompaction();
    // The merge of two copies differing in 1,000 memos on each side, beside our compaction.
    void measureMerge(double compaction);
    // The open rows on a copy whose every memo has five earlier versions.
    void measureVersionsOpen();

    QString m_folder;
    qint64 m_memos;
    int m_repetitions;
    QString m_programPath;
    QString m_ourPath;
    QString m_rawPath;
    std::unique_ptr<OurSession> m_session;
    std::unique_ptr<RawBaseline> m_raw;
    // What the raw baseline read last, kept so that freeing it is not timed.
    std::vector<RawBaseline::Memo> m_rawRows;
    RunResult m_result;
    double m_rawOpen = -1;
};
