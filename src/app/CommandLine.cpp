/*
 * Turns the arguments into either a job that runs without a window or the choice of a data file
 * for the window. readEarly() parses under a short-lived QCoreApplication and runs a requested
 * transfer at once. If only window-system options stood in the way, it returns nothing, and main()
 * calls read() and then runTransfer() once QApplication exists. Both readers build the same
 * Options and pass through apply(), so one set of rules decides which options go together. Bad
 * usage ends the process here instead of returning.
 */
#include "CommandLine.h"

#include "DataLocation.h"
#include "Translations.h"

#include <QCommandLineParser>
#include <QFile>
#include <algorithm>

namespace {

// The program's options: --help, --version, --data FILE, --export FILE, --import FILE, --merge FILE,
// --group NAME.
struct Options {
    QCommandLineParser parser;
    QCommandLineOption data{QStringLiteral("data"),
                            QStringLiteral("打开数据文件 <文件>，而不是程序默认使用的数据文件。"),
                            QStringLiteral("文件")};
    QCommandLineOption exportTo{
        QStringLiteral("export"),
        QStringLiteral("把备忘导出到 <文件>，不打开窗口；格式看文件名结尾：.csv、.md 或 .txt。"),
        QStringLiteral("文件")};
    QCommandLineOption importFrom{
        QStringLiteral("import"),
        QStringLiteral("从 <文件> 导入备忘，不打开窗口：.csv（列 日期、标题、内容、分组）或 "
                       ".txt（本程序导出的文本按其中各条导入，其他文本文件作为一条）。"),
        QStringLiteral("文件")};
    QCommandLineOption mergeFrom{
        QStringLiteral("merge"),
        QStringLiteral(
            "把另一份数据文件 <文件>（例如另一台电脑上的副本）中这里没有的修改合并进来，不打开窗口；"
            "<文件> 本身不会改动。"),
        QStringLiteral("文件")};
    QCommandLineOption group{
        QStringLiteral("group"),
        QStringLiteral("与 --export 同用：只导出分组 <分组> 的备忘；与 --import 同用：没写分组的备忘放入"
                       "该分组（没有就新建）。"),
        QStringLiteral("分组")};
    // The option members are initialised before this body runs, so they can be registered here and
    // later serve as keys for isSet() and value().
    Options()
    {
        parser.setApplicationDescription(
            QStringLiteral("Quorrin：按日期和分组保存备忘录，数据加密存放在一个数据文件中。"));
        // Qt's own options are single-dash words (-platform, -style): never letters run together.
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        parser.addHelpOption();
        parser.addVersionOption();
        parser.addOption(data);
        parser.addOption(exportTo);
        parser.addOption(importFrom);
        parser.addOption(mergeFrom);
        parser.addOption(group);
    }
    // Acts on a command line that parsed: --help and --version print and end the program with
    // status 0, a stray argument or options that do not go together end it with status 1;
    // otherwise returns what the line asks for.
    CommandLine apply()
    {
        // showHelp() and showVersion() do not return. Testing them before the other rules lets
        // "--help extra" print the help instead of complaining about the stray word.
        if (parser.isSet(QStringLiteral("help")))
            parser.showHelp(0);
        if (parser.isSet(QStringLiteral("version")))
            parser.showVersion();
        if (!parser.positionalArguments().isEmpty()) {
            const QString stray = parser.positionalArguments().join(QLatin1Char(' '));
            refuse(QStringLiteral("多余的参数：%1").arg(stray));
        }
        // Counts different jobs, not occurrences: "--export a.csv --import b.csv" gives 1 + 1 + 0
        // = 2 and is refused, while a repeated --export still counts as 1 and value() takes the
        // last file.
        if (int(parser.isSet(exportTo)) + int(parser.isSet(importFrom)) + int(parser.isSet(mergeFrom)) > 1)
            refuse(QStringLiteral("--export、--import 和 --merge 只能用其中一个。"));
        // This also refuses --group with --merge or on its own, which is why the merge request
        // below can carry an empty group.
        if (parser.isSet(group) && !parser.isSet(exportTo) && !parser.isSet(importFrom))
            refuse(QStringLiteral("--group 只能与 --export 或 --import 同用。"));
        // value() gives an empty string for an option that is absent. An empty group makes an
        // export cover all groups and an import fall back to the group stored in the settings.
        CommandLine line{parser.value(data), std::nullopt};
        if (parser.isSet(exportTo))
            line.transfer = {TransferCommandLine::Job::Export, parser.value(exportTo), parser.value(group)};
        else if (parser.isSet(importFrom))
            line.transfer = {TransferCommandLine::Job::Import, parser.value(importFrom), parser.value(group)};
        else if (parser.isSet(mergeFrom))
            line.transfer = {TransferCommandLine::Job::Merge, parser.value(mergeFrom), QString()};
        return line;
    }
    // Because this never returns, the code after each check in apply() can rely on that check
    // having passed.
    [[noreturn]] static void refuse(const QString& reason)
    {
        fputs(qPrintable(reason + QLatin1Char('\n')), stderr);
        ::exit(1); // NOLINT(concurrency-mt-unsafe): in main, before any thread of ours starts
    }
};

} // namespace

void CommandLine::nameApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral("Quorrin"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUORRIN_VERSION));
}

// The fallback needs a living application object, so call this only while a QCoreApplication or
// QApplication exists.
QString CommandLine::startedAs(int argc, char* argv[])
{
    QString path = argc > 0 ? DataLocation::startedPath(QFile::decodeName(argv[0])) : QString();
    return path.isEmpty() ? QCoreApplication::applicationFilePath() : path;
}

// Callers must test whether a status is present, not its value: a successful transfer gives 0,
// which still means the program ends without a window.
std::optional<int> CommandLine::runTransfer(const CommandLine& line, int argc, char* argv[])
{
    if (!line.transfer)
        return std::nullopt;
    return TransferCommandLine::run(*line.transfer, DataLocation::resolve(startedAs(argc, argv), line.data));
}

std::optional<CommandLine> CommandLine::readEarly(int argc, char* argv[], std::optional<int>& transferStatus)
{
    QCoreApplication core(argc, argv);
    nameApplication();
    Translations::install();
    // Qt looks up the descriptions of its help and version options as they are added, so
    // translations are installed before Options is built.
    Options options;
    if (options.parser.parse(QCoreApplication::arguments())) {
        const CommandLine line = options.apply();
        // Runs while core is alive, as startedAs() may need it. core is destroyed on return,
        // leaving main() free to create the QApplication.
        transferStatus = runTransfer(line, argc, argv);
        return line;
    }
    // Names are written without dashes, as unknownOptionNames() reports them.
    static const QStringList windowSystemOptions = {QStringLiteral("platform"),
                                                    QStringLiteral("platformpluginpath"),
                                                    QStringLiteral("platformtheme"),
                                                    QStringLiteral("plugin"),
                                                    QStringLiteral("qwindowgeometry"),
                                                    QStringLiteral("qwindowicon"),
                                                    QStringLiteral("qwindowtitle"),
                                                    QStringLiteral("reverse"),
                                                    QStringLiteral("session"),
                                                    QStringLiteral("style"),
                                                    QStringLiteral("stylesheet"),
                                                    QStringLiteral("widgetcount"),
                                                    QStringLiteral("display"),
                                                    QStringLiteral("geometry"),
                                                    QStringLiteral("title"),
                                                    QStringLiteral("name"),
                                                    QStringLiteral("icon"),
                                                    QStringLiteral("visual")};
    const QStringList unknown = options.parser.unknownOptionNames();
    // "-style fusion" leaves only "style" unknown and is put off to read(); adding "--bogus" makes
    // it an error now. The empty test matters because all_of is true for an empty list: "--data"
    // without its value fails to parse with no unknown name, and must be reported below.
    const bool windowSystemOnly =
        !unknown.isEmpty() && std::all_of(unknown.begin(), unknown.end(), [](const QString& name) {
            return windowSystemOptions.contains(name);
        });
    if (windowSystemOnly)
        return std::nullopt;
    fputs(
        qPrintable(
            QStringLiteral("%1: %2\n").arg(QCoreApplication::applicationName(), options.parser.errorText())),
        stderr);
    ::exit(1); // NOLINT(concurrency-mt-unsafe): in main, before any thread of ours starts
}

CommandLine CommandLine::read(QCoreApplication& app)
{
    Options options;
    // process() handles help, version and parse errors itself, ending the program for each;
    // apply() then adds the rules on combining options.
    options.parser.process(app);
    return options.apply();
}
