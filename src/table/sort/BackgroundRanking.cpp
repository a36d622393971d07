#include "BackgroundRanking.h"

#include <QLocale>
#include <QStringDecoder>
#include <algorithm>
#include <numeric>

#ifdef __GLIBC__
#include <malloc.h>
#endif

BackgroundRanking::BackgroundRanking(Texts texts)
    : m_texts(std::move(texts))
{
    m_thread = std::thread([this] {
        m_result = rank(m_texts, &m_stop);
        // The views of the texts are not needed once ranked (16 bytes a row, kept until taken).
        Texts().swap(m_texts);
    });
}

BackgroundRanking::~BackgroundRanking()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

BackgroundRanking::Result BackgroundRanking::take()
{
    if (m_thread.joinable())
        m_thread.join();
    return std::move(m_result);
}

QCollator BackgroundRanking::collator()
{
    QCollator collator{QLocale(QLocale::Chinese, QLocale::China)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

BackgroundRanking::Result BackgroundRanking::rank(const Texts& texts, const std::atomic<bool>* stop)
{
    Result result = rankWithKeys(texts, stop);
#ifdef __GLIBC__
    // The keys were a million or so small allocations, freed now; the allocator would keep their
    // memory (a hundred megabytes at a million titles) for itself instead of returning it. Only
    // for many titles: trimming gives back every thread's spare memory, the view's own too, and
    // the view's next large piece of work would then have to fault all of it in again.
    if (texts.size() >= kTrimFrom)
        malloc_trim(0);
#endif
    return result;
}

BackgroundRanking::Result BackgroundRanking::rankWithKeys(const Texts& texts, const std::atomic<bool>* stop)
{
    Result result;
    const QCollator textCollator = collator();
    const size_t n = texts.size();
    std::vector<QCollatorSortKey> keys;
    keys.reserve(n);
    QString text; // one buffer for every text's conversion instead of a new string each
    for (size_t row = 0; row < n; ++row) {
        if (stop && *stop)
            return {};
        const QByteArrayView bytes = texts[row];
        text.resize(bytes.size());
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        text.truncate(decoder.appendToBuffer(text.data(), bytes) - text.constData());
        keys.push_back(textCollator.sortKey(text));
    }
    result.order.resize(n);
    std::iota(result.order.begin(), result.order.end(), 0);
    std::stable_sort(result.order.begin(), result.order.end(),
                     [&](int a, int b) { return keys[size_t(a)].compare(keys[size_t(b)]) < 0; });
    result.ranks.assign(n, 0);
    quint32 rank = 0;
    for (size_t i = 1; i < n; ++i) {
        if (keys[size_t(result.order[i - 1])].compare(keys[size_t(result.order[i])]) != 0)
            ++rank;
        result.ranks[size_t(result.order[i])] = rank;
    }
    return result;
}
