/*
 * Prints the benchmark's results to standard output as aligned text tables, then a summary of
 * missed targets and the worst ratio. Rows are put together from cells padded by left() and
 * right() and written by out(). Measurement and RunResult supply the ratios, targets and memory
 * limit; the growth limits are worked out here, in both printGrowth() and printSummary(), and must
 * stay equal in the two. Mind the order of runs: printGrowth() takes the small one first, while
 * printSummary() expects the large one at index 0.
 */
#include "ResultTable.h"

#include <QStringList>
#include <cstdio>

namespace {

void out(const QString& line)
{
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
    // Flushed line by line, so that output sent to a file or pipe shows up during a long run.
    std::fflush(stdout);
}

// Terminal columns a text takes: CJK characters and full-width punctuation take two.
int displayWidth(const QString& text)
{
    // The two sort arrows, 0x25B2 and 0x25BC, lie above the limit but count as one column: 日期▲ is
    // 2 + 2 + 1 = 5.
    int width = 0;
    for (const QChar c : text)
        width += (c.unicode() >= 0x1100 && c.unicode() != 0x25B2 && c.unicode() != 0x25BC) ? 2 : 1;
    return width;
}

QString left(const QString& text, int width)
{
    // Text wider than the column is kept whole and pushes the rest of its row to the right; the
    // max() keeps the padding from going negative.
    return text + QString(std::max(0, width - displayWidth(text)), QLatin1Char(' '));
}

QString right(const QString& text, int width)
{
    return QString(std::max(0, width - displayWidth(text)), QLatin1Char(' ')) + text;
}

QString ms(double value)
{
    // A negative time means there is none. Small times keep more digits: 4.5678 gives 4.568 and
    // 12.34 gives 12.3.
    return value < 0 ? QStringLiteral("-") : QString::number(value, 'f', value < 10 ? 3 : 1);
}

QString mib(double bytes)
{
    return QString::number(bytes / (1024.0 * 1024.0), 'f', 1) + QStringLiteral(" MiB");
}

// Width of the name column in terminal columns, shared by the headings and rows of the three
// tables.
const int kName = 36;

} // namespace

void ResultTable::printRun(const RunResult& run, int repetitions, int oursPerRaw, int writeRepetitions)
{
    out(QString());
    out(QStringLiteral("== %1 memos: medians of at least %2 runs (Quorrin's operations on memory: %3), each "
                       "side's runs adding up to 50 ms or more; single-row writes: %4; times in ms ==")
            .arg(run.memos)
            .arg(repetitions)
            .arg(repetitions * oursPerRaw)
            .arg(writeRepetitions));
    // The widths 11, 11, 10 and 9 are repeated in the rows below and must change together with
    // them.
    out(left(QStringLiteral("operation"), kName) + right(QStringLiteral("ours"), 11) +
        right(QStringLiteral("raw"), 11) + right(QStringLiteral("ours/raw"), 10) +
        right(QStringLiteral("target"), 9));
    for (const Measurement& m : run.measurements) {
        QString line = left(m.operation, kName) + right(ms(m.ours), 11) + right(ms(m.raw), 11);
        const QString target =
            m.hasTarget() ? QStringLiteral("<= ") + QString::number(m.target, 'f', 1) : QStringLiteral("-");
        // A row without a target is tested for first, so it gets a remark instead of a verdict.
        if (m.measured()) {
            line += right(QString::number(m.ratio(), 'f', 3), 10) + right(target, 9) +
                    (!m.hasTarget() ? QStringLiteral("  (for information)")
                     : m.missed()   ? QStringLiteral("  MISSED")
                                    : QStringLiteral("  ok"));
        } else {
            line += right(QStringLiteral("-"), 10) + right(target, 9) + QStringLiteral("  not measured yet");
        }
        out(line);
    }
    out(QStringLiteral("data: plaintext %1, file %2")
            .arg(mib(double(run.plaintextBytes)), mib(double(run.fileBytes))));
    if (run.versionsFileBytes >= 0)
        out(QStringLiteral("with five earlier versions of every memo: file %1, against %2 without them")
                .arg(mib(double(run.versionsFileBytes)), mib(double(run.versionsBaseFileBytes))));
    // A negative peak is how a failed probe reports itself; it gets its own line here and counts
    // as a miss in printSummary().
    if (run.peakRssBytes >= 0) {
        const bool ok = double(run.peakRssBytes) <= run.memoryLimitBytes();
        out(QStringLiteral("peak resident memory of Quorrin (window shown, every operation): %1, limit %2 x "
                           "plaintext + 64 MiB = %3%4")
                .arg(mib(double(run.peakRssBytes)), QString::number(run.memoryFactor(), 'f', 1),
                     mib(run.memoryLimitBytes()), ok ? QStringLiteral("  ok") : QStringLiteral("  MISSED")));
    } else {
        out(QStringLiteral("peak resident memory: not measured (the probe failed)"));
    }
}

void ResultTable::printGrowth(const RunResult& small, const RunResult& large)
{
    out(QString());
    out(QStringLiteral("== growth of Quorrin's times from %1 to %2 memos (the raw baseline's own growth "
                       "beside it, for information) ==")
            .arg(small.memos)
            .arg(large.memos));
    out(left(QStringLiteral("operation"), kName) + right(QStringLiteral("growth"), 11) +
        right(QStringLiteral("limit"), 9) + right(QStringLiteral("raw"), 10));
    // The factor between two times: 2 ms and 15 ms give 7.50. A start of zero or less, or a
    // negative end, gives a dash, which also avoids dividing by zero.
    const auto growth = [](double from, double to) {
        return from > 0 && to >= 0 ? QString::number(to / from, 'f', 2) : QStringLiteral("-");
    };
    // Rows are paired by position, not by name, so both runs must list their operations in the
    // same order. Extra rows of the longer list are left out.
    for (size_t i = 0; i < large.measurements.size() && i < small.measurements.size(); ++i) {
        const Measurement& a = small.measurements[i];
        const Measurement& b = large.measurements[i];
        // Writes may at most double, other operations may grow twelvefold. From 3 ms to 30 ms is a
        // growth of 10: ok for a read, a miss for a write.
        const double limit = b.write ? 2.0 : 12.0;
        const QString ours = growth(a.ours, b.ours);
        const QString raw = right(growth(a.raw, b.raw), 10);
        if (!b.hasTarget() && a.ours > 0 && b.ours >= 0) {
            out(left(b.operation, kName) + right(ours, 11) + right(QStringLiteral("-"), 9) + raw +
                QStringLiteral("  (for information)"));
            continue;
        }
        const QString limitText = right(QStringLiteral("<= ") + QString::number(limit, 'f', 0), 9);
        // Without both times there is no verdict, and the division further down is not reached
        // with a zero start.
        if (a.ours <= 0 || b.ours < 0) {
            out(left(b.operation, kName) + right(ours, 11) + limitText + raw);
            continue;
        }
        // The unrounded factor is compared, so 12.004 prints as 12.00 and is still a miss.
        out(left(b.operation, kName) + right(ours, 11) + limitText + raw +
            (b.ours / a.ours <= limit ? QStringLiteral("  ok") : QStringLiteral("  MISSED")));
    }
}

void ResultTable::printTyping(const RunResult& typing, int repetitions)
{
    out(QString());
    out(QStringLiteral("== a keystroke in one large memo, in the main window's memo editor against a bare "
                       "QPlainTextEdit with the same text, font, size and wrap, each until painted: medians "
                       "of at least %1 keystrokes, each side's adding up to 50 ms or more; times in ms ==")
            .arg(repetitions));
    out(left(QStringLiteral("operation"), kName) + right(QStringLiteral("ours"), 11) +
        right(QStringLiteral("bare"), 11) + right(QStringLiteral("ours/bare"), 10) +
        right(QStringLiteral("target"), 9));
    // Here m.raw holds the bare editor's time. Each row gets a verdict, which relies on MemoTyping
    // giving its rows a target.
    for (const Measurement& m : typing.measurements)
        out(left(m.operation, kName) + right(ms(m.ours), 11) + right(ms(m.raw), 11) +
            right(QString::number(m.ratio(), 'f', 3), 10) +
            right(QStringLiteral("<= ") + QString::number(m.target, 'f', 1), 9) +
            (m.missed() ? QStringLiteral("  MISSED") : QStringLiteral("  ok")));
}

void ResultTable::printSummary(const std::vector<RunResult>& runs, const RunResult& typing)
{
    QStringList missed;
    for (const RunResult& run : runs) {
        for (const Measurement& m : run.measurements)
            if (m.missed())
                missed << QStringLiteral("%1 at %2 memos (%3)")
                              .arg(m.operation)
                              .arg(run.memos)
                              .arg(m.ratio(), 0, 'f', 3);
        if (run.peakRssBytes < 0 || double(run.peakRssBytes) > run.memoryLimitBytes())
            missed << QStringLiteral("peak memory at %1 memos").arg(run.memos);
    }
    // No memo count is added, since the operation's name already tells the memo's size.
    for (const Measurement& m : typing.measurements)
        if (m.missed())
            missed << QStringLiteral("%1 (%2)").arg(m.operation).arg(m.ratio(), 0, 'f', 3);
    // Growth needs exactly two runs, the larger first; swapped, the factors would turn upside down
    // and hide misses. Rows without a target or without both times are passed over, so a miss here
    // is also one in printGrowth().
    if (runs.size() == 2) {
        for (size_t i = 0; i < runs[0].measurements.size() && i < runs[1].measurements.size(); ++i) {
            const Measurement& large = runs[0].measurements[i];
            const Measurement& small = runs[1].measurements[i];
            if (large.hasTarget() && small.ours > 0 && large.ours >= 0 &&
                large.ours / small.ours > (large.write ? 2.0 : 12.0))
                missed << QStringLiteral("growth of %1 (%2)")
                              .arg(large.operation)
                              .arg(large.ours / small.ours, 0, 'f', 2);
        }
    }
    out(QString());
    out(QStringLiteral("targets missed: ") +
        (missed.isEmpty() ? QStringLiteral("none") : missed.join(QStringLiteral("; "))));

    // Points into the caller's runs or typing, which outlive this call, so nothing is copied.
    const Measurement* worst = nullptr;
    QString where;
    const auto consider = [&](const Measurement& m, const QString& at) {
        // Ratios are compared as they are, not by distance from their targets: 1.5 against a
        // target of 2.0 outranks 1.3 against 1.2. On a tie the earlier one stays.
        if (m.hasTarget() && m.measured() && (!worst || m.ratio() > worst->ratio())) {
            worst = &m;
            where = at;
        }
    };
    for (const RunResult& run : runs)
        for (const Measurement& m : run.measurements)
            consider(m, QStringLiteral(" at %1 memos").arg(run.memos));
    for (const Measurement& m : typing.measurements)
        consider(m, QString());
    // Must return here, because the line below reads through worst.
    if (!worst) {
        out(QStringLiteral("worst ratio: none measured"));
        return;
    }
    out(QStringLiteral("worst ratio: %1%2, ours/raw %3 (target <= %4)")
            .arg(worst->operation, where)
            .arg(worst->ratio(), 0, 'f', 3)
            .arg(worst->target, 0, 'f', 1));
}
