/*
 * Holds a view's readers and rankings in two lists without a lock, so its calls must come from one
 * thread. A reader's text cells refer to its arena, so batches are taken while it runs and once
 * more at its end, before endReaders() hands over the arenas. Rankings are looked up by field.
 */
#include "BackgroundWork.h"

#include <algorithm>

bool BackgroundWork::readersFinished() const
{
    return std::all_of(m_readers.begin(), m_readers.end(), [](const auto& r) { return r->finished(); });
}

void BackgroundWork::waitForReaders(int ms)
{
    // Only the first unfinished reader is waited on; another's batch does not end the wait, so ms
    // bounds that delay.
    const auto running =
        std::find_if(m_readers.begin(), m_readers.end(), [](const auto& r) { return !r->finished(); });
    // Nothing runs between finding the reader and waiting on it that could end it.
    if (running != m_readers.end())
        (*running)->wait(ms);
}

std::vector<ContentLoader::Batch> BackgroundWork::takeBatches()
{
    std::vector<ContentLoader::Batch> batches;
    for (const auto& reader : m_readers)
        for (ContentLoader::Batch& batch : reader->take())
            batches.push_back(std::move(batch));
    return batches;
}

void BackgroundWork::stopReaders()
{
    for (const auto& reader : m_readers)
        reader->stop();
}

std::vector<TextArena> BackgroundWork::endReaders()
{
    std::vector<TextArena> texts;
    for (const auto& reader : m_readers)
        texts.push_back(reader->releaseTexts());
    // Batches not yet taken are destroyed here with their readers.
    m_readers.clear();
    return texts;
}

void BackgroundWork::startRanking(int field, BackgroundRanking::Texts texts)
{
    m_rankings.emplace_back(field, std::make_unique<BackgroundRanking>(std::move(texts)));
}

std::optional<BackgroundRanking::Result> BackgroundWork::takeRanking(int field)
{
    const auto it = std::find_if(m_rankings.begin(), m_rankings.end(),
                                 [field](const auto& pending) { return pending.first == field; });
    if (it == m_rankings.end())
        return std::nullopt;
    // Moved out of the list before the wait, so that the list never holds a ranking being taken.
    const std::unique_ptr<BackgroundRanking> ranking = std::move(it->second);
    m_rankings.erase(it);
    return ranking->take();
}

void BackgroundWork::stopRankings()
{
    m_rankings.clear();
}

void BackgroundWork::stop()
{
    // Every reader is told to stop before clear() joins them one by one, so they wind down
    // together.
    stopReaders();
    m_readers.clear();
    stopRankings();
}
