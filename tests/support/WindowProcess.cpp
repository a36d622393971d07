/*
 * Starts the test binary again as a separate program and talks to it over its standard input and
 * output. Every command goes through one method, which writes a JSON line and collects answers
 * until the closing "ok" or "error"; the named commands merely choose the words. All waiting
 * blocks with a time limit and needs no event loop. A failure leaves its reason in m_error, which
 * is not cleared by a later success, so it is worth reading only after a call has failed.
 */
#include "WindowProcess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <csignal>
#include <sys/prctl.h>

WindowProcess::WindowProcess(const QString& dataFile, const QString& home)
    : m_dataFile(dataFile)
    , m_home(home)
{
}

// A test that returns early on a failed check still leaves no child behind.
WindowProcess::~WindowProcess()
{
    kill();
}

// Needs a QCoreApplication, whose path names the program to run. The time limit applies to the
// start and again to the first line, so the default can add up to 120 seconds. A false result may
// leave the child running until kill or the destructor.
bool WindowProcess::start(int timeoutMs)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // LC_ALL outranks the other locale variables, so the child's locale does not depend on the
    // computer running the tests.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    environment.insert(QStringLiteral("HOME"), m_home);
    const QList<std::pair<QString, QString>> folders{
        {QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral("config")},
        {QStringLiteral("XDG_DATA_HOME"), QStringLiteral("data")},
        {QStringLiteral("XDG_CACHE_HOME"), QStringLiteral("cache")},
        {QStringLiteral("XDG_STATE_HOME"), QStringLiteral("state")},
        {QStringLiteral("XDG_RUNTIME_DIR"), QStringLiteral("runtime")}};
    for (const auto& [variable, name] : folders) {
        const QString path = m_home + QLatin1Char('/') + name;
        // Succeeds for folders that exist already, so a second child on the same home finds what
        // the first one left.
        if (!QDir().mkpath(path)) {
            m_error = QStringLiteral("cannot make ") + path;
            return false;
        }
        environment.insert(variable, path);
    }
    // A runtime folder is the user's own.
    QFile::setPermissions(m_home + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    m_process.setProcessEnvironment(environment);
    // Error output goes straight to the test's own, leaving standard output to the protocol alone.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The window ends with the test, however the test ends.
    m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    m_process.start(QCoreApplication::applicationFilePath(),
                    {QString::fromLatin1(WindowChild::option), m_dataFile});
    if (!m_process.waitForStarted(timeoutMs)) {
        m_error = QStringLiteral("the window's program did not start");
        return false;
    }
    const std::optional<QString> first = readLine(timeoutMs);
    // An empty optional never equals the text; in that case readLine has already set the error.
    if (first == QStringLiteral("ready"))
        return true;
    if (first)
        m_error = QStringLiteral("the window said ") + *first;
    return false;
}

// Whole lines already received are handed out before the state is checked, so the last words of a
// child that has ended are not lost.
std::optional<QString> WindowProcess::readLine(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!m_process.canReadLine()) {
        if (m_process.state() == QProcess::NotRunning) {
            m_error = QStringLiteral("the window's program ended (status %1)").arg(m_process.exitCode());
            return std::nullopt;
        }
        if (deadline.hasExpired()) {
            m_error = QStringLiteral("the window's program said nothing for %1 ms").arg(timeoutMs);
            return std::nullopt;
        }
        // Waits in slices of at most a second, checking the child and the deadline in between:
        // 2500 ms left gives waits of up to 1000, 1000 and 500.
        m_process.waitForReadyRead(int(std::min<qint64>(deadline.remainingTime(), 1000)));
    }
    QString line = QString::fromUtf8(m_process.readLine());
    if (line.endsWith(QLatin1Char('\n')))
        line.chop(1);
    return line;
}

// Compact JSON holds no raw line break, so the one added here marks the end of the command. Data
// lines are JSON objects beginning with a brace and cannot be mistaken for "ok" or "error".
std::optional<QStringList> WindowProcess::send(const QStringList& command, int timeoutMs)
{
    if (!running()) {
        m_error = QStringLiteral("the window's program is not running");
        return std::nullopt;
    }
    m_process.write(QJsonDocument(QJsonArray::fromStringList(command)).toJson(QJsonDocument::Compact) + '\n');
    QDeadlineTimer deadline(timeoutMs);
    QStringList lines;
    for (;;) {
        // Each line gets only what is left of the common limit: after 45000 of 60000 ms the next
        // one has 15000.
        const std::optional<QString> line = readLine(int(std::max<qint64>(deadline.remainingTime(), 0)));
        if (!line)
            return std::nullopt;
        if (*line == QStringLiteral("ok"))
            return lines;
        if (line->startsWith(QStringLiteral("error"))) {
            // Drops the six characters of "error " and names the command instead: "error no box is
            // up" for "answer" becomes "answer: no box is up".
            m_error = command.value(0) + QStringLiteral(": ") + line->mid(6);
            return std::nullopt;
        }
        lines << *line;
    }
}

bool WindowProcess::edit(const QString& title, const QString& content)
{
    return send({QStringLiteral("edit"), title, content}).has_value();
}

bool WindowProcess::type(const QString& title, const QString& text)
{
    return send({QStringLiteral("type"), title, text}).has_value();
}

bool WindowProcess::post()
{
    return send({QStringLiteral("post")}).has_value();
}

bool WindowProcess::add(const QString& group, const QString& date, const QString& title,
                        const QString& content)
{
    return send({QStringLiteral("add"), group, date, title, content}).has_value();
}

bool WindowProcess::remove(const QString& title)
{
    return send({QStringLiteral("delete"), title}).has_value();
}

bool WindowProcess::setPassword(const QString& current, const QString& next)
{
    return send({QStringLiteral("password"), current, next}).has_value();
}

bool WindowProcess::addGroup(const QString& name)
{
    return send({QStringLiteral("group"), name}).has_value();
}

bool WindowProcess::login(const QString& password)
{
    return send({QStringLiteral("login"), password}).has_value();
}

// Keeps a failed command (nothing) apart from one that had nothing to list (an empty list).
std::optional<QList<QJsonObject>> WindowProcess::objects(const std::optional<QStringList>& lines)
{
    if (!lines)
        return std::nullopt;
    QList<QJsonObject> result;
    for (const QString& line : *lines)
        result << QJsonDocument::fromJson(line.toUtf8()).object();
    return result;
}

std::optional<QList<QJsonObject>> WindowProcess::rows()
{
    return objects(send({QStringLiteral("rows")}));
}

std::optional<QList<QJsonObject>> WindowProcess::boxes()
{
    return objects(send({QStringLiteral("boxes")}));
}

// The child says "ok" before it closes, so the real end is waited for separately, with the full
// limit again. A child that does not end in time is killed and counts as a failure.
bool WindowProcess::quit(int timeoutMs)
{
    if (!send({QStringLiteral("quit")}, timeoutMs))
        return false;
    if (!m_process.waitForFinished(timeoutMs)) {
        m_error = QStringLiteral("the window's program did not end after quit");
        kill();
        return false;
    }
    if (m_process.exitStatus() != QProcess::NormalExit || m_process.exitCode() != 0) {
        m_error = QStringLiteral("the window's program ended with status %1").arg(m_process.exitCode());
        return false;
    }
    return true;
}

// Does nothing when no child runs, so it may be called repeatedly. Waiting for the end means a
// test can normally go on with the data file without the child still using it.
void WindowProcess::kill()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    m_process.waitForFinished(30000);
}
