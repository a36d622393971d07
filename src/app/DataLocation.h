#pragma once

#include <QString>

// Where the data file is. Start-up asks here once and works on the answer only.
class DataLocation {
public:
    // The data file for a program started as startedAs (the path it was started by, symlinks not
    // followed, so a link named b uses b.dat): a file named on the command line (dataOption) wins;
    // otherwise the file beside the program when it is there or the program's folder is writable
    // (a portable copy); otherwise the same name in the user's data folder (AppDataLocation), as
    // for a program installed in a system folder.
    static QString resolve(const QString& startedAs, const QString& dataOption = QString());

    // The absolute path a program was started by, from its argv[0]: a bare name is looked up on
    // PATH as the shell did; symlinks are kept. Empty when it cannot be found.
    static QString startedPath(const QString& argv0);
};
