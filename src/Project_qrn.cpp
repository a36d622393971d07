#include "DataLocation.h"
#include "ProcessProtection.h"
#include "Program.h"
#include "Translations.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QIcon>
#include <algorithm>
#include <optional>

namespace {

void nameApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral("Quorrin"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUORRIN_VERSION));
}

// The program's options: --help, --version and --data FILE.
struct Options {
    QCommandLineParser parser;
    QCommandLineOption data{QStringLiteral("data"),
                            QStringLiteral("打开数据文件 <文件>，而不是程序默认使用的数据文件。"),
                            QStringLiteral("文件")};
    Options()
    {
        parser.setApplicationDescription(
            QStringLiteral("Quorrin：按日期和分组保存备忘录，数据加密存放在一个数据文件中。"));
        // Qt's own options are single-dash words (-platform, -style): never letters run together.
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        parser.addHelpOption();
        parser.addVersionOption();
        parser.addOption(data);
    }
    // Acts on a command line that parsed: --help and --version print and end the program with
    // status 0, a stray argument ends it with status 1; otherwise returns the --data file.
    QString apply()
    {
        if (parser.isSet(QStringLiteral("help")))
            parser.showHelp(0);
        if (parser.isSet(QStringLiteral("version")))
            parser.showVersion();
        if (!parser.positionalArguments().isEmpty()) {
            const QString stray = parser.positionalArguments().join(QLatin1Char(' '));
            fputs(qPrintable(QStringLiteral("多余的参数：%1\n").arg(stray)), stderr);
            ::exit(1);
        }
        return parser.value(data);
    }
};

// Reads the command line before any window system is touched, so --help and --version work on a
// plain terminal. A line that does not parse may hold the window system's own options
// (-platform, -style, ...): it is read again once the application has taken those out.
std::optional<QString> readCommandLineEarly(int argc, char* argv[])
{
    QCoreApplication core(argc, argv);
    nameApplication();
    Translations::install();
    Options options;
    if (options.parser.parse(QCoreApplication::arguments()))
        return options.apply();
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
    ::exit(1);
}

} // namespace

int main(int argc, char* argv[])
{
    ProcessProtection::apply();
    const std::optional<QString> early = readCommandLineEarly(argc, argv);
    QApplication app(argc, argv);
    nameApplication();
    Translations::install();
    QString dataOption;
    if (early) {
        dataOption = *early;
    } else {
        // A wrong option is reported and ends the program with status 1.
        Options options;
        options.parser.process(app);
        dataOption = options.apply();
    }
    // The desktop entry and the icon the desktop shows for the running program.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.example.quorrin.Quorrin"));
    QIcon icon;
    for (const char* size : {"32x32", "64x64", "256x256"})
        icon.addFile(QStringLiteral(":/icons/%1/apps/quorrin.png").arg(QLatin1String(size)));
    QApplication::setWindowIcon(icon);
    // The data file follows the name the program was started by, not the file a link points to.
    QString startedAs = argc > 0 ? DataLocation::startedPath(QFile::decodeName(argv[0])) : QString();
    if (startedAs.isEmpty())
        startedAs = QApplication::applicationFilePath();
    return Program::run(startedAs, dataOption);
}
