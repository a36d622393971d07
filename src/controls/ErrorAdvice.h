#pragma once

#include <QString>
#include <exception>
#include <functional>

// What the user reads for an error. For the engine's errors a user can act on (a read-only file
// or folder, a file that is not a data file or has another key, a data file moved, removed or
// replaced while in use) a Chinese first line says what failed and what to do; the engine's text
// and the file's path follow. Other errors read as their text.
class ErrorAdvice {
public:
    static QString text(const std::exception& error);

    // True for the error raised when the data file under its name is no longer the one opened.
    static bool isFileReplaced(const std::exception& error);
    // What the program does after such an error has been shown (the main window reopens the file);
    // runGuarded queues it to run once the failed handler has unwound.
    static void setFileReplacedHandler(std::function<void()> handler);
    static void fileReplaced();
};
