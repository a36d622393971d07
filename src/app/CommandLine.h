#pragma once

#include "TransferCommandLine.h"

#include <QString>
#include <optional>

class QCoreApplication;

// What the command line asks for: the data file, and an export or import to run without a window.
// The options are --help, --version, --data FILE, --export FILE, --import FILE and --group NAME.
class CommandLine {
public:
    QString data;
    std::optional<TransferCommandLine::Request> transfer;

    // The application's name and version, for --version, the messages and the data folder.
    static void nameApplication();
    // Reads the command line before any window system is touched, so --help and --version work on
    // a plain terminal. A line that does not parse may hold the window system's own options
    // (-platform, -style, ...): then nothing is returned, and it is read again once the
    // application has taken those out. An export or import runs here, with no window system at
    // all; transferStatus is its exit status.
    static std::optional<CommandLine> readEarly(int argc, char* argv[], std::optional<int>& transferStatus);
    // Reads the line the application left; a wrong option is reported and ends the program with
    // status 1.
    static CommandLine read(QCoreApplication& app);
    // Runs an export or import the line asks for; the exit status, or nothing for a window.
    static std::optional<int> runTransfer(const CommandLine& line, int argc, char* argv[]);
    // The data file follows the name the program was started by, not the file a link points to.
    static QString startedAs(int argc, char* argv[]);
};
