#pragma once

class QWidget;

// The window a box or dialog about to open belongs to, and so its parent: it shows above that
// window and goes with it, also when the window stays on top (a window manager keeps a window's
// own boxes above it, and other windows below it). Never a hidden window: a box owned by one
// would open behind the visible windows, or nowhere, with the keyboard in it.
class BoxOwner {
public:
    // The modal dialog the user works in, if one is open; else asking's window, the active window,
    // or, when that has just closed, the window it belonged to; else the window on screen. Nothing
    // when no window is shown (before the first window opens).
    static QWidget* of(QWidget* asking = nullptr);
};
