#pragma once

#include <QString>

// A password typed on the terminal: the prompt goes to standard error and the typing is not
// echoed. When standard input is no terminal (a pipe, a file) its first line is read instead.
class TerminalPassword {
public:
    static QString read(const QString& prompt);
};
