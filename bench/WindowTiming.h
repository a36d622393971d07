#pragma once

#include <QString>

// The main window's start as the user sees it: Startup::launch (window created, data file opened,
// stored view brought back, window shown) and the event loop run until the memo grid has painted.
class WindowTiming {
public:
    // Milliseconds until the grid painted; the window stays open (Form_qrn) for the caller.
    // backUpAtStart arms the day's backup as the program's run does: it begins in the background
    // once the window shows.
    static double showMainWindow(const QString& programPath, bool backUpAtStart = false);
    static void closeMainWindow();
    // With the window open: milliseconds from the rename of replacement over the data file (a sync
    // engine's last step) until the window has read it and the memo grid painted again.
    static double followReplacedFile(const QString& replacement);
};
