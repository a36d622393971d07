#pragma once

#include <QString>

// The main window's start as the user sees it: Startup::launch (window created, data file opened,
// stored view brought back, window shown) and the event loop run until the memo grid has painted.
class WindowTiming {
public:
    // Milliseconds until the grid painted; the window stays open (Form_qrn) for the caller.
    static double showMainWindow(const QString& programPath);
    static void closeMainWindow();
};
