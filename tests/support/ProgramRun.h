#pragma once

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <functional>

// The program run as a command-line user runs it, with no window system in reach: its exit status
// (-1 when it crashed or hung) and what it printed. input is its standard input; inChild, when
// given, runs in the started process before the program (to set a limit of the process, say).
struct ProgramRun {
    int status = -1;
    QString out;
    QString err;

    static ProgramRun of(const QString& program, const QStringList& arguments, const QByteArray& input = {},
                         const std::function<void()>& inChild = {})
    {
        QProcess process;
        if (inChild)
            process.setChildProcessModifier(inChild);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(name);
        environment.insert("LC_ALL", "C.UTF-8");
        // The runtime folder of a desktop session, the one this process uses too (Qt's fallback when
        // none is set), so the program's locks and counts meet the test's and Qt has nothing to
        // say about it.
        if (!environment.contains("XDG_RUNTIME_DIR"))
            environment.insert("XDG_RUNTIME_DIR",
                               QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation));
        process.setProcessEnvironment(environment);
        process.start(program, arguments);
        process.write(input);
        process.closeWriteChannel();
        if (!process.waitForFinished(60000))
            process.kill();
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }
};
