#pragma once

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QStringList>

// The child side of WindowProcess: the real program's start-up and main window on one data file,
// driven through its widgets by the commands its parent writes to standard input (the protocol is
// described in WindowProcess.h). A test binary runs it when started with "--window-child <data
// file>" (see WINDOW_PROCESS_TEST_MAIN).
class WindowChild : public QObject {
    Q_OBJECT
public:
    static constexpr const char* option = "--window-child";
    // True when argv asks for the child.
    static bool wanted(int argc, char* argv[]);
    // Runs the program as its own main does, on argv's data file; returns its exit status.
    static int run(int argc, char* argv[]);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    WindowChild();
    void readCommands();
    void runCommand(const QStringList& command);
    // Makes the memo titled title the current one by a click on its row; false when none is shown.
    bool select(const QString& title);
    QString add(const QStringList& command);
    // Changes the password through "密码" and its dialog; its boxes are answered by their default button.
    QString password(const QString& current, const QString& next);
    // Adds a group named name through "分组" and its dialog, as password does.
    QString addGroup(const QString& name);
    QString answer(const QString& button);
    void reply(const QString& line) const;

    QByteArray m_pending;
    QList<QJsonObject> m_boxes;
    bool m_answerBoxes = false;
};
