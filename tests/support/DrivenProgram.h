#pragma once

#include <QProcess>
#include <QString>
#include <csignal>

// The program with a user's typing (quorrin_driven, whose path the test's target defines as
// QUORRIN_DRIVEN), on the data file of programPath, up and waiting with the text typed and not
// posted; environment and workingDirectory are the ones it runs in. A signal raised is raised by
// the program itself while the first typed key is handled, the others still queued.
class DrivenProgram {
public:
    explicit DrivenProgram(const QString& programPath, const QString& typed = {},
                           const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
                           const QString& workingDirectory = {}, int raised = 0)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setProcessEnvironment(environment);
        m_process.setWorkingDirectory(workingDirectory);
        QStringList arguments{programPath, typed};
        if (raised > 0)
            arguments << QString::number(raised);
        m_process.start(QStringLiteral(QUORRIN_DRIVEN), arguments);
    }
    ~DrivenProgram()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    DrivenProgram(const DrivenProgram&) = delete;
    DrivenProgram& operator=(const DrivenProgram&) = delete;

    // The next line the program says that starts with prefix (the lines before it are passed
    // over), without its line break; empty when the program ends or is silent for a minute first.
    QString waitFor(const QString& prefix)
    {
        for (;;) {
            while (!m_process.canReadLine())
                if (!m_process.waitForReadyRead(60000))
                    return {};
            const QString line = QString::fromUtf8(m_process.readLine()).chopped(1);
            if (line.startsWith(prefix))
                return line;
        }
    }
    // The window is up, with the text typed.
    bool waitReady() { return waitFor(QStringLiteral("ready")) == QStringLiteral("ready"); }
    // Runs one of quorrin_driven's commands; its answer (the boxes it reports meanwhile passed
    // over), empty when none came.
    QByteArray command(const QByteArray& line)
    {
        m_process.write(line + '\n');
        for (;;) {
            while (!m_process.canReadLine())
                if (!m_process.waitForReadyRead(60000))
                    return {};
            const QByteArray answer = m_process.readLine().trimmed();
            if (!answer.startsWith("box "))
                return answer;
        }
    }
    // Types text at the end of the current memo's content, as the user would.
    bool type(const QString& text) { return command("type " + text.toUtf8()) == "typed"; }
    void send(int signal) const { ::kill(pid_t(m_process.processId()), signal); }
    // Sends signal and waits for the program's end; true when it ended by itself with status 0.
    bool endBy(int signal)
    {
        send(signal);
        return m_process.waitForFinished(60000) && m_process.exitStatus() == QProcess::NormalExit &&
               m_process.exitCode() == 0;
    }
    QProcess& process() { return m_process; }

private:
    QProcess m_process;
};
