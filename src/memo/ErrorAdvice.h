#pragma once

#include <QString>
#include <exception>
#include <functional>

class DataError;

// What the user reads for an error, in the window's error box and on the command line alike. For
// an error with a code (the engine's result code, or the errno of a failed system call) a Chinese
// first line says what failed and what the user can do; the error's own text and the file's path
// follow. The advice is chosen by the code, never by the text. Memory running out gets its line
// too; other errors read as their text: the data layer's own messages already say what to do.
class ErrorAdvice {
public:
    static QString text(const std::exception& error);

    // The first line for error's codes; empty when it carries none.
    static QString firstLine(const DataError& error);

    // True for the error raised when the data file under its name is no longer the one opened.
    static bool isFileReplaced(const std::exception& error);
    // What the program does after such an error (the main window reads the file now under the
    // name, once the failed handler has unwound); runGuarded asks it before showing a box.
    static void setFileReplacedHandler(std::function<bool()> handler);
    // Runs the handler: true when the program takes up the file now under the name (the window
    // reads it, with the change pending again), so the error needs no box.
    static bool fileReplaced();
};
