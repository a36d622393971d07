#pragma once

#include "WindowChild.h"

#include <QApplication>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QtTest>
#include <optional>

// The real program's main window in a child process, as on a computer of its own, driven through
// its widgets: the test binary runs itself again with "--window-child <data file>" (its main is
// WINDOW_PROCESS_TEST_MAIN), on the offscreen platform, with its own config, data, cache and
// runtime folders under home, so each computer has its own settings and computer id.
//
// The protocol, one line each way: the child says "ready" once the user is in and the window
// shows, or once the login or another box waits for the user at the start. Each command is a JSON array of
// texts on one line; the child answers with zero or more lines of JSON and then "ok", or "error <why>":
//   ["edit", title, content]      selects the memo by a click on its row, replaces its content in
//                                 the editor by typing, and saves (the 保存 button)
//   ["type", title, text]         selects the memo and types text at the end of its content, not saved
//   ["post"]                      saves the pending change (保存)
//   ["add", group, date, title, content]
//                                 picks the group in the selector, adds a memo dated date
//                                 (yyyy-MM-dd) by 增加, types its title and content and saves
//   ["delete", title]             selects the memo and deletes it (删除)
//   ["rows"]                      one {"date", "title", "content"} for each memo the grid shows
//   ["boxes"]                     one {"kind", "title", "text"} for each message box or dialog
//                                 shown since the start, in order
//   ["password", current, new]    changes the password by 密码 and its dialog (the boxes it shows
//                                 answered by their default button); an error when refused
//   ["group", name]               adds a group by 分组 and its dialog (增加, the name typed, 返回),
//                                 its boxes answered by their default button
//   ["login", password]           types password into the login and presses 登录; an error when
//                                 the main window does not show
//   ["typepassword", password]    types password into the password dialog that is up (a file or
//                                 a copy under another password) and presses 确定
//   ["answer", button]            clicks the button with that text on the box that is up
//   ["quit"]                      answers "ok", then closes the window as the user does
// A box the window shows stays up until answered; commands are still taken meanwhile.
class WindowProcess {
public:
    WindowProcess(const QString& dataFile, const QString& home);
    ~WindowProcess();
    WindowProcess(const WindowProcess&) = delete;
    WindowProcess& operator=(const WindowProcess&) = delete;

    // Starts the child and waits for "ready".
    bool start(int timeoutMs = 60000);
    // Sends one command; the lines answered before "ok", nothing on "error", an end or a timeout
    // (error() says which).
    std::optional<QStringList> send(const QStringList& command, int timeoutMs = 60000);

    bool edit(const QString& title, const QString& content);
    bool type(const QString& title, const QString& text);
    bool post();
    bool add(const QString& group, const QString& date, const QString& title, const QString& content);
    bool remove(const QString& title);
    bool setPassword(const QString& current, const QString& next);
    bool addGroup(const QString& name);
    bool login(const QString& password);
    // The memos the grid shows, and the boxes shown so far; nothing when the command failed.
    std::optional<QList<QJsonObject>> rows();
    std::optional<QList<QJsonObject>> boxes();

    // Asks the window to close and waits for the program's end; true when it ended with status 0.
    bool quit(int timeoutMs = 30000);
    // Ends the child at once (SIGKILL), as a crash or a power cut.
    void kill();
    bool running() const { return m_process.state() != QProcess::NotRunning; }
    QString error() const { return m_error; }
    QProcess& process() { return m_process; }

private:
    // The next line the child says, without its line break; nothing on an end or a timeout.
    std::optional<QString> readLine(int timeoutMs);
    static std::optional<QList<QJsonObject>> objects(const std::optional<QStringList>& lines);

    QString m_dataFile;
    QString m_home;
    QProcess m_process;
    QString m_error;
};

// A test binary's main that also serves as WindowProcess's child.
#define WINDOW_PROCESS_TEST_MAIN(TestObject)                                                                 \
    int main(int argc, char* argv[])                                                                         \
    {                                                                                                        \
        if (WindowChild::wanted(argc, argv))                                                                 \
            return WindowChild::run(argc, argv);                                                             \
        QCoreApplication app(argc, argv);                                                                    \
        TestObject test;                                                                                     \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&test, argc, argv);                                                              \
    }
