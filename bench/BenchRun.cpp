#include "BenchRun.h"

#include "BackupCommands.h"
#include "BackupFolder.h"
#include "CombinedSearchMarks.h"
#include "Compactor.h"
#include "DataFile.h"
#include "DataKey.h"
#include "Database.h"
#include "Field.h"
#include "Filter.h"
#include "MemoCopies.h"
#include "MemoGenerator.h"
#include "MemoIdentity.h"
#include "MemoMerge.h"
#include "MemoryProbe.h"
#include "OurSession.h"
#include "RawBaseline.h"
#include "Statement.h"
#include "Unit_qrn.h"
#include "WindowOperations.h"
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
    // Every cache line read and written with ordinary instructions: a large memset may use
    // stores that bypass the caches and would leave them as they were.
    static std::vector<char> buffer(size_t(64) << 20);
    volatile char* lines = buffer.data();
    for (size_t at = 0; at < buffer.size(); at += 64)
        lines[at] = char(lines[at] + 1);
}

template <typename F>
double timed(F&& f)
{
    evictCaches();
    QElapsedTimer timer;
    timer.start();
    f();
    return double(timer.nsecsElapsed()) / 1e6;
}

// The least work, in milliseconds, a side's timed runs of one operation add up to.
constexpr double kLeastWork = 50;
// An operation on memory that takes a tenth of a millisecond stops there all the same.
constexpr int kMostRounds = 1000;

bool enoughWork(const std::vector<double>& times)
{
    double total = 0;
    for (const double t : times)
        total += t;
    return times.empty() || total >= kLeastWork;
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

Measurement& BenchRun::measure(const Operation& operation)
{
    progress(QStringLiteral("  %1 ...").arg(operation.name));
    std::vector<double> oursTimes, rawTimes;
    const int count = operation.repetitions > 0 ? operation.repetitions : m_repetitions;
    int oursRun = 0;
    const auto runOurs = [&] {
        for (int k = 0; operation.ours && k < operation.oursPerRaw; ++k, ++oursRun) {
            if (operation.prepare)
                operation.prepare(oursRun);
            oursTimes.push_back(timed([&] { operation.ours(oursRun); }));
        }
    };
    const auto runRaw = [&](int i) {
        if (operation.raw) {
            m_rawRows = {}; // the rows of the last run are freed outside the timing
            rawTimes.push_back(timed([&] { operation.raw(i); }));
        }
    };
    // Which side goes first alternates, so neither always meets the disk or the caches as the
    // other left them. An operation with as many runs as it likes goes on until the runs of each
    // side add up to enough work that the clock's grain and the odd interruption cannot move the
    // median.
    const bool open = operation.repetitions == 0;
    for (int i = 0;
         i < count || (open && i < kMostRounds && !(enoughWork(oursTimes) && enoughWork(rawTimes))); ++i) {
        if (i % 2 == 0) {
            runOurs();
            runRaw(i);
        } else {
            runRaw(i);
            runOurs();
        }
    }
    Measurement m;
    m.operation = operation.name;
    m.ours = median(oursTimes);
    m.raw = median(rawTimes);
    m.target = operation.target;
    m.write = operation.write;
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
    RawBaseline::dropIndexes(m_rawPath, QByteArray(kDataFileKey));
    m_result.memos = m_memos;
    m_result.plaintextBytes = data.plaintextBytes;
    m_result.fileBytes = QFileInfo(m_ourPath).size();
    m_raw = std::make_unique<RawBaseline>(m_rawPath, QByteArray(kDataFileKey));

    m_rawOpen = measureOpen(m_ourPath, *m_raw, false);
    measureWindow();
    measureBackup();
    measureGroupSwitch();
    measureSearches();
    measureCombinedSearch();
    measureSorts();
    measureWrites();
    measureWindowOperations();
    const double compaction = measureCompaction();
    measureMerge(compaction);
    measureVersionsOpen();
    m_session.reset();

    progress(QStringLiteral("  peak memory ..."));
    m_result.peakRssBytes = MemoryProbe::measure(m_programPath);
    return m_result;
}

double BenchRun::measureOpen(const QString& path, const RawBaseline& raw, bool versions)
{
    const double rawOpen = measure({.name = versions ? QStringLiteral("open (5 versions of every memo)")
                                                     : QStringLiteral("open: connect, 5 views, stored group"),
                                    .target = 1.0,
                                    .ours =
                                        [&](int) {
                                            m_session = std::make_unique<OurSession>(path);
                                            m_session->open();
                                        },
                                    .raw = [&](int) { m_rawRows = raw.openAndReadAll(); },
                                    .prepare =
                                        [&](int) {
                                            m_session.reset();
                                        }})
                               .raw;
    // Until every content is read: the open, then the wait for the background reading.
    // Below 100,000 memos the readers' own connections (each derives the key anew) outweigh the
    // reading they share, as making the window does for the window's row.
    measure({.name = versions ? QStringLiteral("open until read (5 versions each)")
                              : QStringLiteral("open until every content is read"),
             .target = m_memos >= 100000 ? 0.6 : 1.0,
             .ours =
                 [&](int) {
                     m_session = std::make_unique<OurSession>(path);
                     m_session->open();
                     m_session->memos().ensureContentsLoaded();
                 },
             .prepare = [&](int) { m_session.reset(); },
             .repetitions = m_repetitions})
        .raw = rawOpen;
    return rawOpen;
}

double BenchRun::measureWindowShown(const QString& programPath, double rawOpen, bool versions)
{
    // The raw side of the window's start is the open baseline measured just before.
    Measurement& shown = measure({.name = versions ? QStringLiteral("main window shown (5 versions each)")
                                                   : QStringLiteral("main window shown (offscreen)"),
                                  .target = m_memos >= 100000 ? 0.2 : 1.0,
                                  .ours = [&](int) { WindowTiming::showMainWindow(programPath); },
                                  .prepare =
                                      [&](int i) {
                                          if (i > 0)
                                              WindowTiming::closeMainWindow();
                                      }});
    shown.raw = rawOpen;
    WindowTiming::closeMainWindow();
    return shown.ours;
}

void BenchRun::measureWindow()
{
    const double withoutBackup = measureWindowShown(m_programPath, m_rawOpen, false);

    // A day's first start: the same start with the backup armed, which runs in the background
    // once the window shows; its side is the start without a backup. Each start finds no backup of
    // the day; the one it began is waited for and removed outside the timing.
    const QString backups = BackupFolder::pathFor(m_ourPath);
    measure({.name = QStringLiteral("main window shown, day's backup at start"),
             .target = 1.3,
             .ours = [&](int) { WindowTiming::showMainWindow(m_programPath, true); },
             .prepare =
                 [&](int i) {
                     if (i > 0) {
                         Form_qrn->backupCommands->waitForBackup();
                         WindowTiming::closeMainWindow();
                     }
                     QDir(backups).removeRecursively();
                 }})
        .raw = withoutBackup;
    Form_qrn->backupCommands->waitForBackup();
    QDir(backups).removeRecursively();

    // Another computer's copy renamed over the file by a sync engine, against the window's start.
    const QString replacement = QDir(m_folder).filePath(QStringLiteral(".syncthing.quorrin.dat.tmp"));
    measure({.name = QStringLiteral("replaced file shown in the window"),
             .ours = [&](int) { WindowTiming::followReplacedFile(replacement); },
             // A window done reading, as a replacement mostly finds one: the readers the last
             // follow began end first, untimed.
             .prepare =
                 [&](int) {
                     Form_qrn->ADOTable_qrn->ensureContentsLoaded();
                     QFile::remove(replacement), QFile::copy(m_ourPath, replacement);
                 }})
        .raw = withoutBackup;
    WindowTiming::closeMainWindow();
    // The file under the name is another one now: the session the next rows work on follows it.
    m_session = std::make_unique<OurSession>(m_ourPath);
    m_session->open();
    m_session->memos().ensureContentsLoaded();
}

void BenchRun::measureBackup()
{
    // The backup itself (copied, checked, flushed, renamed) beside reading every memo raw: for
    // information, as it runs in the background.
    const BackupFolder folder(m_ourPath);
    measure(
        {.name = QStringLiteral("backup of the data file (background)"),
         .target = 0,
         .ours =
             [&](int i) { folder.backUp(FileKey::builtIn(), QDateTime(QDate(2026, 1, 1), QTime(0, 0, i))); },
         .raw = [&](int) { m_rawRows = m_raw->openAndReadAll(); },
         .repetitions = 3});
    QDir(folder.path()).removeRecursively();
}

void BenchRun::measureGroupSwitch()
{
    TableView& memos = m_session->memos();
    // Every group but the first in turn.
    const auto group = [](int run) {
        return 2 + run % (MemoGenerator::groupCount - 1);
    };
    measure({.name = QStringLiteral("group switch"),
             .target = 0.1,
             .ours = [&](int run) { memos.setFilter(Filter::group(group(run))); },
             .raw = [&](int run) { m_rawRows = m_raw->selectGroup(group(run)); },
             .oursPerRaw = oursPerRaw});
}

void BenchRun::measureSearches()
{
    TableView& memos = m_session->memos();
    struct Search {
        const char* name;
        QString field;
        QString text;
        qint64 group;
    };
    const Search searches[] = {
        {"search 标题, one group", kTitle, MemoGenerator::titleNeedle, 1},
        {"search 标题, all memos", kTitle, MemoGenerator::titleNeedle, -1},
        {"search 标题 by pinyin, one group", kTitle, MemoGenerator::titlePinyin, 1},
        {"search 标题 by pinyin, all memos", kTitle, MemoGenerator::titlePinyin, -1},
        {"search 内容, one group", kContent, MemoGenerator::contentNeedle, 1},
        {"search 内容, all memos", kContent, MemoGenerator::contentNeedle, -1},
    };
    for (const Search& s : searches) {
        const Filter filter = s.group >= 0 ? Filter::groupAndFieldContains(s.group, s.field, s.text)
                                           : Filter::fieldContains(s.field, s.text);
        measure({.name = QString::fromUtf8(s.name),
                 .target = 0.1,
                 .ours = [&](int) { memos.setFilter(filter); },
                 .raw = [&](int) { m_rawRows = m_raw->selectContaining(s.field, s.group, s.text); },
                 .prepare = [&](int) { memos.setFilter(Filter::group(1)); },
                 .oursPerRaw = oursPerRaw});
    }
    // A view works out its titles' pinyin while its contents are read in the background, or else
    // on the first pinyin search: here every run reopens the view and waits for the reading
    // (untimed), so that each timed search is the first since open, as a search after the start.
    const Filter firstPinyin = Filter::fieldContains(kTitle, MemoGenerator::titlePinyin);
    measure({.name = QStringLiteral("search 标题 by pinyin, all memos (first since open)"),
             .target = 0.1,
             .ours = [&](int) { memos.setFilter(firstPinyin); },
             .raw = [&](int) { m_rawRows = m_raw->selectContaining(kTitle, -1, MemoGenerator::titlePinyin); },
             .prepare =
                 [&](int) {
                     memos.close();
                     memos.setFilter(Filter::group(1));
                     memos.open();
                     memos.ensureContentsLoaded();
                 },
             .oursPerRaw = 1});
}

void BenchRun::measureCombinedSearch()
{
    // Groups 1 and 2 in turn, so that every run clears some marks and sets others.
    TableView& memos = m_session->memos();
    measure({.name = QStringLiteral("combined search, one group"),
             .target = 0.3,
             .ours =
                 [&](int run) {
                     CombinedSearchMarks::set(memos, 1 + run % 2, MemoGenerator::titleNeedle);
                     memos.setFilter(Filter::marked());
                 },
             .raw =
                 [&](int run) {
                     m_rawRows = m_raw->combinedSearch(1 + run % 2, MemoGenerator::titleNeedle);
                 }});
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
    const auto enoughSorts = [&] {
        return std::all_of(ours.begin(), ours.end(), enoughWork) &&
               std::all_of(raw.begin(), raw.end(), enoughWork);
    };
    for (int i = 0; i < m_repetitions || (i < kMostRounds && !enoughSorts()); ++i) {
        for (int k = 0; k < oursPerRaw; ++k) {
            memos.close();
            memos.setSort(QStringLiteral("日期 DESC"));
            memos.setFilter(Filter::all());
            memos.open();
            memos.ensureContentsLoaded();
            for (size_t s = 0; s < std::size(sorts); ++s)
                ours[s].push_back(timed([&] { memos.setSort(sorts[s].spec); }));
        }
        for (size_t s = 0; s < std::size(sorts); ++s) {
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

    measure({.name = QStringLiteral("post one changed memo"),
             .target = 1.5,
             .ours =
                 [&](int run) {
                     memos.edit();
                     memos.fieldByName(kContent).setAsString(texts[size_t(run)]);
                     memos.post();
                 },
             .raw = [&](int run) { m_raw->updateContent(rawRow, texts[size_t(run)]); },
             .prepare = [&](int run) { memos.moveTo(1 + run); },
             .repetitions = repetitions,
             .write = true});

    std::vector<qint64> added;
    measure({.name = QStringLiteral("add one memo"),
             .target = 1.5,
             .ours =
                 [&](int run) {
                     memos.insert();
                     memos.fieldByName(kDate).setAsDate(today);
                     memos.fieldByName(kTitle).setAsString(QStringLiteral("标题"));
                     memos.fieldByName(kContent).setAsString(texts[size_t(run)]);
                     memos.fieldByName(kGroup).setAsInteger(1);
                     memos.post();
                 },
             .raw =
                 [&](int run) {
                     added.push_back(m_raw->insert(today, QStringLiteral("标题"), texts[size_t(run)], 1));
                 },
             .repetitions = repetitions,
             .write = true});

    // Deletes the memos just added.
    measure({.name = QStringLiteral("delete one memo"),
             .target = 1.5,
             .ours = [&](int) { memos.deleteRecord(); },
             .raw = [&](int run) { m_raw->remove(added[size_t(run)]); },
             .prepare =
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
             .repetitions = repetitions,
             .write = true});
}

void BenchRun::measureWindowOperations()
{
    // The same jobs as the user starts them in the main window, each until the grid has painted:
    // what the user waits for. Shown for information beside the same raw statements; the window's
    // own work (the grid's reset and repaint, the memo editor refilled) adds a few milliseconds
    // whatever the number of memos, which no SELECT does, so these rows carry no target.
    WindowTiming::showMainWindow(m_programPath);
    Form_qrn->ADOTable_qrn->ensureContentsLoaded();
    const auto group = [](int run) {
        return 2 + run % (MemoGenerator::groupCount - 1);
    };
    measure({.name = QStringLiteral("group switch (window)"),
             .target = 0,
             .ours = [&](int i) { WindowOperations::switchGroup(group(i)); },
             .raw = [&](int i) { m_rawRows = m_raw->selectGroup(group(i)); },
             .oursPerRaw = oursPerRaw});

    struct Search {
        const char* name;
        QString field;
        QString text;
        int group; // 0: "全部"
    };
    const Search searches[] = {
        {"search 标题, one group (window)", kTitle, MemoGenerator::titleNeedle, 1},
        {"search 内容, all memos (window)", kContent, MemoGenerator::contentNeedle, 0},
        {"combined search, one group (window)", QStringLiteral("综合"), MemoGenerator::titleNeedle, 1},
    };
    for (const Search& s : searches) {
        WindowOperations::switchGroup(s.group);
        const bool combined = s.field == QStringLiteral("综合");
        measure({.name = QString::fromUtf8(s.name),
                 .target = 0,
                 .ours = [&](int) { WindowOperations::search(s.field, s.text); },
                 .raw =
                     [&](int) {
                         m_rawRows =
                             combined ? m_raw->combinedSearch(s.group, s.text)
                                      : m_raw->selectContaining(s.field, s.group > 0 ? s.group : -1, s.text);
                     },
                 .prepare = [&](int) { WindowOperations::clearSearch(); },
                 .oursPerRaw = combined ? 1 : oursPerRaw});
    }
    WindowOperations::clearSearch();

    WindowOperations::switchGroup(0);
    measure({.name = QStringLiteral("sort 标题, all (window: title click)"),
             .target = 0,
             .ours = [&](int) { WindowOperations::clickTitle(kTitle); },
             .raw = [&](int i) { m_rawRows = m_raw->selectOrdered(kTitle, i % 2 == 1); },
             .oursPerRaw = oursPerRaw});
    WindowTiming::closeMainWindow();
}

double BenchRun::measureCompaction()
{
    // Quorrin compacts with the data file closed, as the main window does after disconnecting
    // its views; closing and reopening the views are not part of the compaction itself.
    m_session.reset();
    // The raw side compacts a copy of Quorrin's own file: the same pages, the memo list's index
    // among them, so both sides do the same job.
    const QString rawCopyPath = QDir(m_folder).filePath(QStringLiteral("raw-compaction.dat"));
    QFile::remove(rawCopyPath);
    QFile::copy(m_ourPath, rawCopyPath);
    RawBaseline rawCopy(rawCopyPath, QByteArray(kDataFileKey));
    const double ours = measure({.name = QStringLiteral("compaction"),
                                 .target = 1.2,
                                 .ours = [&](int) { Compactor(m_ourPath, QByteArray(kDataFileKey)).run(); },
                                 .raw =
                                     [&](int) {
                                         rawCopy.compact();
                                     }})
                            .ours;
    QFile::remove(rawCopyPath);
    return ours;
}

void BenchRun::measureMerge(double compaction)
{
    // Two copies of the file, each with 1,000 memos of its own changed as the program changes them
    // (on two computers); each run merges the second into a fresh copy of the first, made untimed.
    // The copy merged from is only read, so one serves every run. Our compaction is the baseline.
    const QString first = QDir(m_folder).filePath(QStringLiteral("merge-here.dat"));
    const QString second = QDir(m_folder).filePath(QStringLiteral("merge-there.dat"));
    const QString into = QDir(m_folder).filePath(QStringLiteral("merge-into.dat"));
    const int changed = MemoCopies::makeMergeSides(m_ourPath, first, second, 1000);
    MemoMerge::Result merged;
    measure({.name = QStringLiteral("merge, %1 changed on each side").arg(changed),
             .target = 1.0,
             .ours =
                 [&](int) {
                     Database db(into, QByteArray(kDataFileKey));
                     merged = MemoMerge(db).from(second, FileKey::builtIn());
                 },
             .prepare =
                 [&](int) {
                     QFile::remove(into);
                     QFile::copy(first, into);
                 },
             .repetitions = m_repetitions})
        .raw = compaction;
    progress(QStringLiteral("    %1 (%2 versions)").arg(merged.summary()).arg(merged.versionsAdded));
    for (const QString& copy : {first, second, into})
        QFile::remove(copy);
}

void BenchRun::measureVersionsOpen()
{
    // A copy whose every memo has five earlier versions; the raw side reads that same file.
    const QString programPath = QDir(m_folder).filePath(QStringLiteral("versions/quorrin"));
    const QString path = DataFile::pathFor(programPath);
    progress(QStringLiteral("  five versions of every memo ..."));
    m_result.versionsFileBytes = MemoCopies::copyWithVersions(m_ourPath, path, 5);
    m_result.versionsBaseFileBytes = QFileInfo(m_ourPath).size();
    {
        const RawBaseline raw(path, QByteArray(kDataFileKey));
        const double rawOpen = measureOpen(path, raw, true);
        m_session.reset();
        measureWindowShown(programPath, rawOpen, true);
    }
    QDir(QFileInfo(path).path()).removeRecursively();
}
