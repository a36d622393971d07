#include "CommandLine.h"
#include "ProcessProtection.h"
#include "Program.h"
#include "Translations.h"

#include <QApplication>
#include <QIcon>
#include <optional>

int main(int argc, char* argv[])
{
    ProcessProtection::apply();
    std::optional<int> transferStatus;
    const std::optional<CommandLine> early = CommandLine::readEarly(argc, argv, transferStatus);
    if (transferStatus)
        return *transferStatus;
    QApplication app(argc, argv);
    CommandLine::nameApplication();
    Translations::install();
    QString dataOption;
    if (early) {
        dataOption = early->data;
    } else {
        // A wrong option is reported and ends the program with status 1.
        const CommandLine line = CommandLine::read(app);
        if (const std::optional<int> status = CommandLine::runTransfer(line, argc, argv))
            return *status;
        dataOption = line.data;
    }
    // The desktop entry and the icon the desktop shows for the running program.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.example.quorrin.Quorrin"));
    QIcon icon;
    for (const char* size : {"32x32", "64x64", "256x256"})
        icon.addFile(QStringLiteral(":/icons/%1/apps/quorrin.png").arg(QLatin1String(size)));
    QApplication::setWindowIcon(icon);
    return Program::run(CommandLine::startedAs(argc, argv), dataOption);
}
