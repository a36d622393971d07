/*
 * Measures a peak memory figure by running the program again as a child process. measure() starts
 * the same executable with the probe option, and main() there hands over to runChild(), which
 * drives the main window and prints one marked line. measure() finds that line in the child's
 * standard output and turns KiB into bytes. The marker text is the whole protocol between the two,
 * so both ends must change together.
 */
#include "MemoryProbe.h"

#include "CombinedSearchMarks.h"
#include "Field.h"
#include "Filter.h"
#include "MemoGenerator.h"
#include "TableView.h"
#include "Unit_qrn.h"
#include "WindowTiming.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <cstdio>
#include <exception>

qint64 MemoryProbe::measure(const QString& programPath)
{
    QProcess child;
    // Starts from the parent's environment, so only the platform is overridden and the child needs
    // no screen.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    // The child's error text goes straight to our standard error, while its standard output stays
    // readable here.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(option), programPath});
    // Waits without a time limit. A child that cannot start, crashes or returns nonzero gives -1.
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return -1;
    const QByteArray output = child.readAllStandardOutput();
    // Searches rather than reading from the start, because other output may come before the
    // marker. The 14 below is the marker's length.
    const qsizetype at = output.indexOf("peak-rss-kib: ");
    if (at < 0)
        return -1;
    bool ok = false;
    const qint64 kib = output.mid(at + 14).trimmed().toLongLong(&ok);
    return ok ? kib * 1024 : -1;
}

int MemoryProbe::runChild(const QString& programPath)
{
    try {
        WindowTiming::showMainWindow(programPath);
        // Form_qrn is set once the window shows, so this must follow showMainWindow().
        TableView& memos = *Form_qrn->ADOTable_qrn;
        const QString title = QStringLiteral("标题");
        const QString content = QStringLiteral("内容");
        for (int g = 1; g <= MemoGenerator::groupCount; ++g)
            memos.setFilter(Filter::group(g));
        memos.setFilter(Filter::groupAndFieldContains(1, title, MemoGenerator::titleNeedle));
        memos.setFilter(Filter::fieldContains(title, MemoGenerator::titleNeedle));
        memos.setFilter(Filter::groupAndFieldContains(1, content, MemoGenerator::contentNeedle));
        memos.setFilter(Filter::fieldContains(content, MemoGenerator::contentNeedle));
        // The marks must be in place before the marked filter reads them.
        CombinedSearchMarks::set(memos, 1, MemoGenerator::titleNeedle);
        memos.setFilter(Filter::marked());
        memos.setFilter(Filter::all());
        for (const char* spec : {"日期 ASC", "日期 DESC", "标题 ASC", "标题 DESC"})
            memos.setSort(QString::fromUtf8(spec));
        memos.edit();
        memos.fieldByName(content).setAsString(MemoGenerator::sampleContent(7));
        memos.post();
        memos.insert();
        memos.fieldByName(QStringLiteral("日期")).setAsDate(QDate::currentDate());
        memos.fieldByName(title).setAsString(title);
        memos.fieldByName(content).setAsString(MemoGenerator::sampleContent(8));
        memos.fieldByName(QStringLiteral("分组")).setAsInteger(1);
        memos.post();
        memos.deleteRecord();
        QCoreApplication::processEvents();
        WindowTiming::closeMainWindow();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "memory probe: %s\n", e.what());
        return 1;
    }
    // VmHWM, not getrusage(): the latter also counts the parent's memory from before exec.
    QFile status(QStringLiteral("/proc/self/status"));
    // The window is already closed here, but VmHWM is a high-water mark and does not fall when
    // memory is freed.
    if (!status.open(QIODevice::ReadOnly))
        return 1;
    // A line "VmHWM:   123456 kB" prints 123456, which measure() returns as 126418944 bytes.
    // Without such a line nothing is printed, and measure() gives -1.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            std::printf("peak-rss-kib: %s\n", line.mid(6).trimmed().split(' ').first().constData());
    return 0;
}
