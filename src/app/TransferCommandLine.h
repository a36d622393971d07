#pragma once

#include <QString>

// Export and import from the command line, without a window: `quorrin --export FILE [--group NAME]`
// and `quorrin --import FILE [--group NAME]`. A data file locked with a password, or whose account
// has one, asks for it on the terminal (nothing echoed; read from standard input when that is no
// terminal). Ends with status 0 having done the job, or with 1 and the reason in Chinese on
// standard error, having written nothing.
class TransferCommandLine {
public:
    enum class Job { Export, Import };

    struct Request {
        Job job = Job::Export;
        QString file;
        QString group; // empty: all memos (export), the stored group (import)
    };

    // dataPath: the data file, as the window would open it.
    static int run(const Request& request, const QString& dataPath);
};
