#pragma once

#include <QString>

// The program's run once the application object exists: the start-up on the data file that belongs
// to programPath (or the one dataOption names), then the event loop. Returns the exit status.
class Program {
public:
    static int run(const QString& programPath, const QString& dataOption = QString());
};
