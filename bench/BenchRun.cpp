#include "BenchRun.h"

#include "DataFile.h"
#include "DataKey.h"
#include "Field.h"
#include "Filter.h"
#include "MemoGenerator.h"
#include "MemoryProbe.h"
#include "OurSession.h"
#include "RawBaseline.h"
#include "WindowTiming.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

const QString kTitle = QStringLiteral("标题");
const QString kContent = QStringLiteral("内容");
const QString kDate = QStringLiteral("日期");
const QString kGroup = QStringLiteral("分组");

// Overwrites more memory than any processor cache holds, so the next timed run starts with cold
// caches, as an operation does after the user's typing and the window's painting. Without this a
// small table would stay in the caches from one repetition to the next and a large one could not,
// and the growth from N/10 to N would measure cache sizes instead of the work done.
void evictCaches()
{
    static std::vector<char> buffer(size_t(64) << 20);
    static char value = 0;
    std::memset(buffer.data(), ++value, buffer.size());
    volatile char sink = buffer[size_t(quint8(value)) * 4099 % buffer.size()];
    (void)sink;
}

template <typename F> double timed(F&& f)
{
    evictCaches();
    QElapsedTimer timer;
    timer.start();
    f();
    return double(timer.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void progress(const QString& text)
{
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
}

} // namespace

BenchRun::BenchRun(const QString& folder, qint64 memos, int repetitions)
    : m_folder(folder)
    , m_memos(memos)
    , m_repetitions(repetitions)
{
    QDir().mkpath(folder);
    m_programPath = QDir(folder).filePath(QStringLiteral("quorrin"));
    m_ourPath = DataFile::pathFor(m_programPath);
    m_rawPath = QDir(folder).filePath(QStringLiteral("raw.dat"));
}

BenchRun::~BenchRun() = default;

Measurement& BenchRun::measure(const QString& operation, double target, const std::function<void(int)>& ours,
                               const std::function<void(int)>& raw, const std::function<void(int)>& prepare,
                               int repetitions)
{
    progress(QStringLiteral("  %1 ...").arg(operation));
    std::vector<double> oursTimes, rawTimes;
    const int count = repetitions > 0 ? repetitions : m_repetitions;
    for (int i = 0; i < count; ++i) {
        if (prepare)
            prepare(i);
        if (ours)
            oursTimes.push_back(timed([&] { ours(i); }));
        if (raw) {
            m_rawRows = {}; // the rows of the last run are freed outside the timing
            rawTimes.push_back(timed([&] { raw(i); }));
        }
    }
    Measurement m;
    m.operation = operation;
    m.ours = median(oursTimes);
    m.raw = median(rawTimes);
    m.target = target;
    m_result.measurements.push_back(m);
    return m_result.measurements.back();
}

RunResult BenchRun::run()
{
    progress(QStringLiteral("generating %1 memos in %2 ...").arg(m_memos).arg(m_folder));
    QFile::remove(m_ourPath);
    const MemoGenerator::Result data = MemoGenerator::create(m_ourPath, m_memos);
    QFile::remove(m_rawPath);
    QFile::copy(m_ourPath, m_rawPath);
    m_result.memos = m_memos;
    m_result.plaintextBytes = data.plaintextBytes;
    m_result.fileBytes = QFileInfo(m_ourPath).size();
    m_raw = std::make_unique<RawBaseline>(m_rawPath, QByteArray(kDataFileKey));

    measureOpen();
    measureWindow();
    measureGroupSwitch();
    measureSearches();
    measureCombinedSearch();
    measureSorts();
    measureWrites();
    measureCompaction();
    m_session.reset();

    progress(QStringLiteral("  peak memory ..."));
    m_result.peakRssBytes = MemoryProbe::measure(m_programPath);
    return m_result;
}

void BenchRun::measureOpen()
{
    m_rawOpen = measure(
                    QStringLiteral("open: connect, 5 views, stored group"), 1.0,
                    [&](int) {
                        m_session = std::make_unique<OurSession>(m_ourPath);
                        m_session->open();
                    },
                    [&](int) { m_rawRows = m_raw->openAndReadAll(); }, [&](int) { m_session.reset(); })
                    .raw;
}

void BenchRun::measureWindow()
{
    // The raw side of the window's start is the open baseline measured just before.
    measure(
        QStringLiteral("main window shown (offscreen)"), 1.0,
        [&](int) { WindowTiming::showMainWindow(m_programPath); }, {},
        [&](int i) {
            if (i > 0)
                WindowTiming::closeMainWindow();
        })
        .raw = m_rawOpen;
    WindowTiming::closeMainWindow();
}

void BenchRun::measureGroupSwitch()
{
    TableView& memos = m_session->memos();
    measure(
        QStringLiteral("group switch"), 0.1,
        [&](int i) { memos.setFilter(Filter::group(2 + i % (MemoGenerator::groupCount - 1))); },
        [&](int i) { m_rawRows = m_raw->selectGroup(2 + i % (MemoGenerator::groupCount - 1)); });
}

void BenchRun::measureSearches()
{
    TableView& memos = m_session->memos();
    const auto reset = [&](int) {
        memos.setFilter(Filter::group(1));
    };
    struct Search {
        const char* name;
        QString field;
        QString text;
        qint64 group;
    };
    const Search searches[] = {
        {"search 标题, one group", kTitle, MemoGenerator::titleNeedle, 1},
        {"search 标题, all memos", kTitle, MemoGenerator::titleNeedle, -1},
        {"search 内容, one group", kContent, MemoGenerator::contentNeedle, 1},
        {"search 内容, all memos", kContent, MemoGenerator::contentNeedle, -1},
    };
    for (const Search& s : searches) {
        const Filter filter = s.group >= 0 ? Filter::groupAndFieldContains(s.group, s.field, s.text)
                                           : Filter::fieldContains(s.field, s.text);
        measure(
            QString::fromUtf8(s.name), 0.1, [&](int) { memos.setFilter(filter); },
            [&](int) { m_rawRows = m_raw->selectContaining(s.field, s.group, s.text); }, reset);
    }
}

void BenchRun::measureCombinedSearch()
{
    // Groups 1 and 2 in turn, so that every repetition clears some marks and sets others.
    TableView& memos = m_session->memos();
    measure(
        QStringLiteral("combined search, one group"), 0.3,
        [&](int i) {
            memos.markMatches(1 + i % 2, MemoGenerator::titleNeedle);
            memos.setFilter(Filter::marked());
        },
        [&](int i) { m_rawRows = m_raw->combinedSearch(1 + i % 2, MemoGenerator::titleNeedle); });
}

void BenchRun::measureSorts()
{
    // All memos shown. Each repetition starts from a view opened afresh, so the first title sort
    // is always the first since the view opened.
    TableView& memos = m_session->memos();
    struct Sort {
        const char* name;
        QString spec;
        QString field;
        bool descending;
    };
    const Sort sorts[] = {
        {"sort 日期 ▲", QStringLiteral("日期 ASC"), kDate, false},
        {"sort 日期 ▼", QStringLiteral("日期 DESC"), kDate, true},
        {"sort 标题 ▲ (first since open)", QStringLiteral("标题 ASC"), kTitle, false},
        {"sort 标题 ▼", QStringLiteral("标题 DESC"), kTitle, true},
    };
    std::vector<std::vector<double>> ours(std::size(sorts)), raw(std::size(sorts));
    progress(QStringLiteral("  sorts ..."));
    for (int i = 0; i < m_repetitions; ++i) {
        memos.close();
        memos.setSort(QStringLiteral("日期 DESC"));
        memos.setFilter(Filter::all());
        memos.open();
        for (size_t s = 0; s < std::size(sorts); ++s) {
            ours[s].push_back(timed([&] { memos.setSort(sorts[s].spec); }));
            m_rawRows = {};
            raw[s].push_back(
                timed([&] { m_rawRows = m_raw->selectOrdered(sorts[s].field, sorts[s].descending); }));
        }
    }
    for (size_t s = 0; s < std::size(sorts); ++s) {
        Measurement m;
        m.operation = QString::fromUtf8(sorts[s].name);
        m.ours = median(ours[s]);
        m.raw = median(raw[s]);
        m.target = 0.1;
        m_result.measurements.push_back(m);
    }
    memos.setSort(QStringLiteral("日期 DESC"));
    memos.setFilter(Filter::group(1));
}

void BenchRun::measureWrites()
{
    const int repetitions = writeRepetitions(m_repetitions);
    TableView& memos = m_session->memos();
    std::vector<QString> texts;
    for (int i = 0; i < repetitions; ++i)
        texts.push_back(MemoGenerator::sampleContent(quint64(1000 + i)));
    const qint64 rawRow = m_raw->someRowid(1);
    const QDate today = QDate::currentDate();

    measure(
        QStringLiteral("post one changed memo"), 1.5,
        [&](int i) {
            memos.edit();
            memos.fieldByName(kContent).setAsString(texts[size_t(i)]);
            memos.post();
        },
        [&](int i) { m_raw->updateContent(rawRow, texts[size_t(i)]); }, [&](int i) { memos.moveTo(1 + i); },
        repetitions)
        .write = true;

    std::vector<qint64> added;
    measure(
        QStringLiteral("add one memo"), 1.5,
        [&](int i) {
            memos.insert();
            memos.fieldByName(kDate).setAsDate(today);
            memos.fieldByName(kTitle).setAsString(QStringLiteral("标题"));
            memos.fieldByName(kContent).setAsString(texts[size_t(i)]);
            memos.fieldByName(kGroup).setAsInteger(1);
            memos.post();
        },
        [&](int i) { added.push_back(m_raw->insert(today, QStringLiteral("标题"), texts[size_t(i)], 1)); },
        {}, repetitions)
        .write = true;

    // Deletes the memos just added, the current one first.
    measure(
        QStringLiteral("delete one memo"), 1.5, [&](int) { memos.deleteRecord(); },
        [&](int i) { m_raw->remove(added[size_t(i)]); },
        [&](int) {
            const int date = memos.fieldIndex(kDate);
            const int title = memos.fieldIndex(kTitle);
            for (int row = 0; row < memos.recordCount(); ++row)
                if (memos.valueAt(row, date).toDate() == today &&
                    memos.valueAt(row, title).toString() == kTitle) {
                    memos.moveTo(row + 1);
                    return;
                }
        },
        repetitions)
        .write = true;
}

void BenchRun::measureCompaction()
{
    measure(QStringLiteral("compaction"), 1.2, {}, [&](int) { m_raw->compact(); });
}
