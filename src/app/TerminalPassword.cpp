/*
 * Prompts on standard error, then collects one line from standard input byte by byte, with a
 * scoped guard holding the echo off for just that loop when the input is a terminal.
 */
#include "TerminalPassword.h"

#include <cstdio>
#include <optional>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

// Turns the terminal's echo off for its lifetime.
class EchoOff {
public:
    EchoOff()
        : m_active(::tcgetattr(STDIN_FILENO, &m_saved) == 0)
    {
        // If the settings could not be read, there is nothing to restore, so the destructor leaves
        // the terminal alone too.
        if (!m_active)
            return;
        termios quiet = m_saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    ~EchoOff()
    {
        if (m_active)
            ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &m_saved);
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    termios m_saved{};
    bool m_active;
};

} // namespace

QString TerminalPassword::read(const QString& prompt)
{
    fputs(prompt.toLocal8Bit().constData(), stderr);
    fflush(stderr);
    const bool terminal = ::isatty(STDIN_FILENO);
    std::string line;
    {
        std::optional<EchoOff> quiet;
        if (terminal)
            quiet.emplace();
        for (int c = fgetc(stdin); c != EOF && c != '\n'; c = fgetc(stdin))
            line += char(c);
    }
    // The user's Enter was not echoed, so the cursor still stands on the prompt's line.
    if (terminal)
        fputs("\n", stderr);
    // Input with CRLF line ends leaves the carriage return behind: "abc\r" becomes "abc".
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    QString password = QString::fromLocal8Bit(line.data(), qsizetype(line.size()));
    std::fill(line.begin(), line.end(), '\0');
    return password;
}
