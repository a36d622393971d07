#pragma once

#include "BackgroundRanking.h"
#include "ContentLoader.h"
#include "TextArena.h"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

// Everything one table view runs on threads of its own: the readers of its deferred fields (which
// also write the titles' pinyin keys) and the rankings of its ordered text fields. This object
// alone starts them, asks them to stop and joins them; nothing else keeps a reader or a ranking,
// so every call looks its work up afresh, and an event loop run in between (a modal progress
// dialog) that ends a piece leaves nothing pointing at it. Work that ends before the call that
// started it returns (TwoThreads) needs no owner.
class BackgroundWork {
public:
    BackgroundWork() = default;
    // Stops everything and waits for it.
    ~BackgroundWork() { stop(); }
    BackgroundWork(const BackgroundWork&) = delete;
    BackgroundWork& operator=(const BackgroundWork&) = delete;

    // Starts one more reader, with ContentLoader's arguments.
    template <typename... Args>
    void startReader(Args&&... args)
    {
        m_readers.push_back(std::make_unique<ContentLoader>(std::forward<Args>(args)...));
    }
    // Whether readers were started and not yet ended.
    bool hasReaders() const { return !m_readers.empty(); }
    // True once no reader runs any more (also when there are none); what they read may still
    // wait to be taken.
    bool readersFinished() const;
    // Waits until a reader still running sends a batch or ends, at most ms milliseconds; returns
    // at once when none runs.
    void waitForReaders(int ms);
    // The batches every reader has read since the last call.
    std::vector<ContentLoader::Batch> takeBatches();
    // Asks every reader to stop; they end promptly, and endReaders() joins them.
    void stopReaders();
    // Joins the readers, which must have finished or been stopped, and hands over the texts of
    // every batch taken from them. Take the last batches first.
    std::vector<TextArena> endReaders();

    // Starts ranking a field's texts, which must stay where they are until the ranking is taken
    // or stopped.
    void startRanking(int field, BackgroundRanking::Texts texts);
    // Waits for the ranking of field and hands it over; nothing when none was started since it
    // was last taken or stopped.
    std::optional<BackgroundRanking::Result> takeRanking(int field);
    // Stops every ranking and waits for them.
    void stopRankings();

    // Stops everything and waits for it; the readers' batches and texts are dropped.
    void stop();

private:
    std::vector<std::unique_ptr<ContentLoader>> m_readers;
    std::vector<std::pair<int, std::unique_ptr<BackgroundRanking>>> m_rankings; // field, its ranking
};
