#pragma once

#include "BigAllocator.h"

#include <QByteArrayView>
#include <QCollator>
#include <QCollatorSortKey>
#include <atomic>
#include <thread>
#include <vector>

// Ranks the texts of one field on a thread of its own, so that opening a view does not wait for
// the collation of every row: the rows in collation order, and each row's rank (the number of
// distinct keys before its own). The texts must stay where they are until the ranking
// has been taken or dropped.
class BackgroundRanking {
public:
    // The texts, one a row; in large pages at many rows.
    using Texts = std::vector<QByteArrayView, BigAllocator<QByteArrayView>>;
    // The keys themselves are dropped once ranked: at a million rows they would take more memory
    // than the titles, and a later change compares only a few of them.
    struct Result {
        std::vector<int> order;
        std::vector<quint32> ranks;
    };

    explicit BackgroundRanking(Texts texts);
    // Stops the ranking if it still runs, and waits for the thread.
    ~BackgroundRanking();
    BackgroundRanking(const BackgroundRanking&) = delete;
    BackgroundRanking& operator=(const BackgroundRanking&) = delete;

    // Waits for the ranking and hands it over; once only.
    Result take();

    // The collation every text sort uses: Chinese by pinyin, Latin letters regardless of case.
    // Each thread makes its own, as a collator is not shared between threads.
    static QCollator collator();
    // Ranks the texts on the calling thread; what the thread runs.
    static Result rank(const Texts& texts, const std::atomic<bool>* stop = nullptr);

private:
    // The number of texts from which the ranking hands its keys' memory back to the system.
    static constexpr size_t kTrimFrom = size_t(1) << 18;

    static Result rankWithKeys(const Texts& texts, const std::atomic<bool>* stop);

    Texts m_texts;
    Result m_result;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
