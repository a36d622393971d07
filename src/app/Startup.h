#pragma once

#include <QString>

// The program's start: creates the main window, which opens the data file, and lets the user in.
class Startup {
public:
    // programPath is the path the program was started by; dataOption a data file named on the
    // command line, if any (DataLocation decides the file from both).
    // Returns 0 when the program is running (a window is shown or the login waits), handedOver
    // when another running program has the data file (this start ends with status 0, having
    // written nothing), otherwise the exit status to end with; every failure has been reported to
    // the user by then.
    static int launch(const QString& programPath, const QString& dataOption = QString());

    static constexpr int handedOver = -1;
};
