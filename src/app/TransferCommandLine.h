#pragma once

#include <QString>

// Export, import and merge from the command line, without a window: `quorrin --export FILE
// [--group NAME]`, `quorrin --import FILE [--group NAME]` and `quorrin --merge FILE` (another copy
// of the data file merged in, MemoMerge; it opens with the data file's key, the built-in one or
// the password asked for it on the terminal, and is never written). A data file locked with a password, or
// whose account has one, asks for it on the terminal (nothing echoed; read from standard input when that is
// no terminal); after the third wrong password in a row, here or in the window, it is asked for only once the
// wait the login would make is over (PasswordTries). Importing onto a data file that does not exist yet makes
// it first, as the window's first start does. Ends with status 0 having done the job, or with 1 and the
// reason in Chinese on standard error (for an engine's error, what to do first, then the engine's text and
// the file), having written nothing.
class TransferCommandLine {
public:
    enum class Job { Export, Import, Merge };

    struct Request {
        Job job = Job::Export;
        QString file;  // exported to, imported or merged from
        QString group; // empty: all memos (export), the stored group (import)
    };

    // dataPath: the data file, as the window would open it.
    static int run(const Request& request, const QString& dataPath);
};
