// quorrin_bench: generates a data file of many memos and measures each operation of Quorrin beside
// the raw SQLCipher statement that does the same job, at N memos and at N/10.

#include "BenchRun.h"
#include "Fonts.h"
#include "MemoTyping.h"
#include "MemoryProbe.h"
#include "QuietPresenter.h"
#include "ResultTable.h"

#include <QApplication>
#include <QDir>
#include <QLocale>
#include <QTemporaryDir>
#include <cstdio>
#include <exception>

namespace {

// Returns the exit status 2, which keeps a wrong command line apart from a failed run, status 1.
int usage()
{
    std::fprintf(stderr, "usage: quorrin_bench [--memos N] [--repetitions R] [--folder DIR] [--typing-only]\n"
                         "  N memos (default 100000, at least 100), R repetitions of each operation "
                         "(default 5, at least 5);\n"
                         "  the data files are made in DIR and kept (default: a temporary folder, removed);\n"
                         "  --typing-only: only the keystrokes in large memos, not the memo counts\n");
    return 2;
}

} // namespace

int main(int argc, char* argv[])
{
    // The window is measured without a screen unless the caller chose a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorrin"));
    Fonts::install();
    if (QLocale::system().language() == QLocale::C)
        QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    QuietPresenter presenter;
    // Only a pointer is handed over, so the presenter lives in main's own scope, until the program
    // ends.
    MessagePresenter::install(&presenter);

    // Qt has already taken its own options, such as -platform, out of this list; mid(1) drops the
    // program name.
    const QStringList args = QApplication::arguments().mid(1);
    // The child mode is caught before the option loop, which would answer it with the usage text.
    if (args.size() == 2 && args[0] == QLatin1String(MemoryProbe::option))
        return MemoryProbe::runChild(args[1]);

    qint64 memos = 100000;
    int repetitions = 5;
    QString folder;
    bool typingOnly = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        // Stays false for an unknown option, a missing value or a number that does not parse, and
        // each of these ends in usage().
        bool ok = false;
        if (args[i] == QLatin1String("--memos") && i + 1 < args.size())
            memos = args[++i].toLongLong(&ok);
        else if (args[i] == QLatin1String("--repetitions") && i + 1 < args.size())
            repetitions = args[++i].toInt(&ok);
        else if (args[i] == QLatin1String("--folder") && i + 1 < args.size()) {
            folder = args[++i];
            ok = !folder.isEmpty();
        } else if (args[i] == QLatin1String("--typing-only")) {
            typingOnly = ok = true;
        }
        if (!ok || memos < 100 || repetitions < 5)
            return usage();
    }

    QTemporaryDir temporary;
    // The temporary folder is made even when --folder is given, but its failure matters only
    // without one.
    if (folder.isEmpty() && !temporary.isValid()) {
        std::fprintf(stderr, "cannot create a temporary folder\n");
        return 1;
    }
    const QDir dir(folder.isEmpty() ? temporary.path() : folder);
    try {
        std::vector<RunResult> runs;
        // The full count runs first, then the tenth by whole division: 100000 gives 10000, and 105
        // gives 10. The printing below relies on this order.
        for (const qint64 n : {memos, memos / 10}) {
            if (typingOnly)
                break;
            BenchRun run(dir.filePath(QStringLiteral("n%1").arg(n)), n, repetitions);
            runs.push_back(run.run());
        }
        // The typing is measured in either mode. Printing starts only after all measuring, so an
        // exception from a measurement leaves no partial tables.
        const RunResult typing = MemoTyping(dir.path(), repetitions).run();
        std::printf(
            "Quorrin benchmark: Quorrin's data layer and window against plain SQLCipher statements on the "
            "same data\n");
        for (const RunResult& run : runs)
            ResultTable::printRun(run, repetitions, BenchRun::oursPerRaw,
                                  BenchRun::writeRepetitions(repetitions));
        // runs[1] is the tenth and so the small side of the growth; with --typing-only the list is
        // empty and there is no growth to print.
        if (runs.size() == 2)
            ResultTable::printGrowth(runs[1], runs[0]);
        ResultTable::printTyping(typing, repetitions);
        // A missed target shows only in the printed text; the exit status remains 0.
        ResultTable::printSummary(runs, typing);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quorrin_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
