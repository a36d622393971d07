/*
 * Runs two Syncthing processes on the loopback and steers them through their REST interface until
 * their folders agree. Starting goes in stages: each node gets its identity and API key once, then
 * up to three attempts pick fresh ports, write both configs, launch the programs and wait for the
 * connection. Checks, scans and pauses go through call, which blocks in an event loop of its own
 * and leaves the reason of a failure in m_error; the longer waits poll it against a deadline.
 * Going offline pauses the devices on both sides and ends no process, so an offline node still
 * answers REST calls.
 */
#include "SyncthingPair.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QMap>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTimer>
#include <QtTest>
#include <csignal>
#include <sys/prctl.h>

namespace {

// An absolute path, so the PATH of the test's environment has no say in which program runs.
const QString kSyncthing = QStringLiteral("/usr/bin/syncthing");

// Free loopback ports, all different: each held open until all are found.
QList<quint16> freePorts(int count)
{
    // Destroyed on return, which frees the ports for Syncthing to bind; from then on nothing
    // reserves them.
    std::vector<std::unique_ptr<QTcpServer>> servers;
    QList<quint16> ports;
    for (int i = 0; i < count; ++i) {
        auto server = std::make_unique<QTcpServer>();
        // Port 0 lets the system choose a free one. A single failure gives an empty list, which
        // start notices by its size.
        if (!server->listen(QHostAddress::LocalHost, 0))
            return {};
        ports << server->serverPort();
        servers.push_back(std::move(server));
    }
    return ports;
}

// Every file of a folder copy by its path inside the folder, with a digest of its bytes; the
// folder's marker and Syncthing's temporary files are left out.
QMap<QString, QByteArray> folderFiles(const QString& folder)
{
    QMap<QString, QByteArray> files;
    const QDir root(folder);
    // Hidden files count too. Directories are not listed themselves, so the result speaks of files
    // only.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = root.relativeFilePath(path);
        const QString name = it.fileName();
        // The first two names are tested on the path from the folder's root, so they match only at
        // the top and take in what lies below them. The temporary names are tested on the bare
        // file name and match at any depth, e.g. "docs/.syncthing.a.txt.tmp".
        if (relative.startsWith(QStringLiteral(".stfolder")) ||
            relative.startsWith(QStringLiteral(".stversions")) ||
            (name.startsWith(QStringLiteral(".syncthing.")) && name.endsWith(QStringLiteral(".tmp"))) ||
            (name.startsWith(QStringLiteral("~syncthing~")) && name.endsWith(QStringLiteral(".tmp"))))
            continue;
        QFile file(path);
        QCryptographicHash hash(QCryptographicHash::Sha256);
        // A file that can't be opened, perhaps gone since it was listed, still gets an entry: the
        // digest of no bytes, the same as an empty file's.
        if (file.open(QIODevice::ReadOnly))
            hash.addData(&file);
        files.insert(relative, hash.result());
    }
    return files;
}

} // namespace

SyncthingPair::SyncthingPair()
{
    // The calls go to 127.0.0.1 only, whatever proxy the environment names.
    m_network.setProxy(QNetworkProxy::NoProxy);
    m_peers[A] = std::make_unique<Peer>();
    m_peers[B] = std::make_unique<Peer>();
    // The names go into the folder paths (computer-a, computer-b), the device names of the configs
    // and the error messages.
    m_peers[A]->name = QStringLiteral("a");
    m_peers[B]->name = QStringLiteral("b");
}

SyncthingPair::~SyncthingPair()
{
    // Left to their own destructors, the QProcess objects would kill the programs outright; stop
    // asks them to end first.
    stop();
}

// Returns false so that a caller can note the reason and give up in one statement. A later failure
// replaces the reason.
bool SyncthingPair::fail(const QString& why)
{
    m_error = why;
    return false;
}

QString SyncthingPair::computerPath(Node node) const
{
    return m_root.filePath(QStringLiteral("computer-") + m_peers[node]->name);
}

QString SyncthingPair::home(Node node) const
{
    return computerPath(node) + QStringLiteral("/syncthing");
}

QString SyncthingPair::folderPath(Node node) const
{
    return computerPath(node) + QStringLiteral("/Sync");
}

QString SyncthingPair::filePath(Node node, const QString& name) const
{
    return folderPath(node) + QLatin1Char('/') + name;
}

// True while the process is still starting as well, since only NotRunning is ruled out.
bool SyncthingPair::running(Node node) const
{
    return m_peers[node]->process.state() != QProcess::NotRunning;
}

// Empty when there is no log to open, as before the first launch. After a retry it holds the
// output of the earlier attempts too.
QString SyncthingPair::log(Node node) const
{
    QFile file(home(node) + QStringLiteral("/syncthing.log"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Has Syncthing make the node's keys and a first config in its home, and reads the device ID from
// what it prints. That config only serves to tell its version number; writeConfig replaces it.
bool SyncthingPair::generate(Node node)
{
    Peer& peer = *m_peers[node];
    // Making the marker also makes the Sync folder around it. Syncthing refuses to sync a folder
    // whose marker is missing, so it has to be there before the first start.
    if (!QDir().mkpath(home(node)) || !QDir().mkpath(folderPath(node) + QStringLiteral("/.stfolder")) ||
        !QDir().mkpath(computerPath(node) + QStringLiteral("/home")))
        return fail(QStringLiteral("cannot make the folders of node %1").arg(peer.name));
    QProcess generator;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("STNODEFAULTFOLDER"), QStringLiteral("1"));
    generator.setProcessEnvironment(environment);
    // With both channels in one, the device ID is found whichever of them it is printed to, and
    // the failure message carries everything said.
    generator.setProcessChannelMode(QProcess::MergedChannels);
    generator.start(kSyncthing,
                    {QStringLiteral("generate"), QStringLiteral("--home=") + home(node),
                     QStringLiteral("--no-default-folder"), QStringLiteral("--skip-port-probing")});
    if (!generator.waitForStarted(10000))
        return fail(QStringLiteral("%1 does not start: scripts/setup installs it").arg(kSyncthing));
    if (!generator.waitForFinished(60000)) {
        generator.kill();
        generator.waitForFinished();
        return fail(QStringLiteral("syncthing generate did not end"));
    }
    const QString said = QString::fromUtf8(generator.readAll());
    // A device ID is eight groups of seven characters joined by dashes, 56 + 7 = 63 in all, so
    // asking for at least 50 keeps a shorter piece of text from matching.
    const QRegularExpressionMatch id =
        QRegularExpression(QStringLiteral("Device ID: ([A-Z0-9-]{50,})")).match(said);
    if (generator.exitCode() != 0 || !id.hasMatch())
        return fail(QStringLiteral("syncthing generate failed: ") + said);
    peer.id = id.captured(1);
    // Choosing the key here saves reading it back from the generated config: writeConfig puts it
    // in the file and call sends it along. The random part in base 36 is digits and lower-case
    // letters, which need no escaping in XML or in a header.
    peer.apiKey =
        QStringLiteral("quorrin-test-") + QString::number(QRandomGenerator::global()->generate64(), 36);
    return true;
}

// Needs the IDs and ports of both peers to be set, since both configs list both devices and A's
// also names B's listening port. The file is written anew for each attempt, as the ports change.
bool SyncthingPair::writeConfig(Node node, const QString& configVersion)
{
    const Peer& self = *m_peers[node];
    QString devices;
    QString folderDevices;
    for (const Node each : {A, B}) {
        const Peer& peer = *m_peers[each];
        folderDevices += QStringLiteral("    <device id=\"%1\"></device>\n").arg(peer.id);
        // A dials B and B only answers: when both dial at once, Syncthing 1.19 can leave both
        // connections waiting for each other's hello for 20 s. With no discovery, B's "dynamic"
        // names no address, so B never dials; A redials every second while B is away.
        const QString address = node == A && each == B
                                    ? QStringLiteral("tcp://127.0.0.1:%1").arg(peer.listenPort)
                                    : QStringLiteral("dynamic");
        devices +=
            QStringLiteral("  <device id=\"%1\" name=\"%2\" compression=\"metadata\" introducer=\"false\">\n"
                           "    <address>%3</address>\n"
                           "    <paused>false</paused>\n"
                           "    <autoAcceptFolders>false</autoAcceptFolders>\n"
                           "  </device>\n")
                .arg(peer.id, peer.name, address);
    }
    // Each arg call binds to the literal right before it, ahead of the +, so the numbering starts
    // again at %1 in every piece. Only the folder path is escaped, being the one value that could
    // hold XML's special characters. The watcher's delay of 1 s and the rescan every 10 s let a
    // test's change spread soon.
    const QString config =
        QStringLiteral("<configuration version=\"%1\">\n").arg(configVersion) +
        QStringLiteral(
            "  <folder id=\"%1\" label=\"%1\" path=\"%2\" type=\"sendreceive\" rescanIntervalS=\"10\""
            " fsWatcherEnabled=\"true\" fsWatcherDelayS=\"1\" ignorePerms=\"false\" autoNormalize=\"true\">\n"
            "    <filesystemType>basic</filesystemType>\n")
            .arg(QLatin1String(folderId), folderPath(node).toHtmlEscaped()) +
        folderDevices +
        QStringLiteral("    <markerName>.stfolder</markerName>\n"
                       "    <maxConflicts>10</maxConflicts>\n"
                       "  </folder>\n") +
        devices +
        QStringLiteral("  <gui enabled=\"true\" tls=\"false\" debugging=\"false\">\n"
                       "    <address>127.0.0.1:%1</address>\n"
                       "    <apikey>%2</apikey>\n"
                       "  </gui>\n")
            .arg(self.guiPort)
            .arg(self.apiKey) +
        QStringLiteral("  <options>\n"
                       "    <listenAddress>tcp://127.0.0.1:%1</listenAddress>\n"
                       "    <globalAnnounceEnabled>false</globalAnnounceEnabled>\n"
                       "    <localAnnounceEnabled>false</localAnnounceEnabled>\n"
                       "    <relaysEnabled>false</relaysEnabled>\n"
                       "    <natEnabled>false</natEnabled>\n"
                       "    <startBrowser>false</startBrowser>\n"
                       "    <urAccepted>-1</urAccepted>\n"
                       "    <autoUpgradeIntervalH>0</autoUpgradeIntervalH>\n"
                       "    <crashReportingEnabled>false</crashReportingEnabled>\n"
                       "    <announceLANAddresses>false</announceLANAddresses>\n"
                       "    <stunKeepaliveStartS>0</stunKeepaliveStartS>\n"
                       "    <reconnectionIntervalS>1</reconnectionIntervalS>\n"
                       "    <setLowPriority>false</setLowPriority>\n"
                       "    <restartOnWakeup>false</restartOnWakeup>\n"
                       "  </options>\n"
                       "</configuration>\n")
            .arg(self.listenPort);
    QFile file(home(node) + QStringLiteral("/config.xml"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(config.toUtf8()) < 0)
        return fail(QStringLiteral("cannot write the config of node ") + self.name);
    return true;
}

bool SyncthingPair::start(int timeoutMs)
{
    if (!m_root.isValid())
        return fail(QStringLiteral("no temporary folder"));
    // Both identities must exist before the first config is written, because each config names the
    // other node's ID. They are kept for all attempts.
    for (const Node node : {A, B})
        if (!generate(node))
            return false;
    // The written config claims the version this same program generates, so it has no older format
    // to convert. The preset number is used when the generated file can't be read or names no
    // version.
    QString version = QStringLiteral("36");
    {
        // Read before the loop, where writeConfig overwrites this file. A's is enough, as both
        // homes come from the same program.
        QFile generated(home(A) + QStringLiteral("/config.xml"));
        if (generated.open(QIODevice::ReadOnly)) {
            const QRegularExpressionMatch found =
                QRegularExpression(QStringLiteral("<configuration version=\"(\\d+)\""))
                    .match(generated.readAll());
            if (found.hasMatch())
                version = found.captured(1);
        }
    }
    // A port found free may be taken by the time Syncthing binds it: a few tries with new ones.
    QDeadlineTimer deadline(timeoutMs);
    // The attempts share one deadline, which begins after the homes are generated: when the first
    // attempt and its stop take 20 s of 60, the second has 40 s left.
    for (int attempt = 0; attempt < 3 && !deadline.hasExpired(); ++attempt) {
        const QList<quint16> ports = freePorts(4);
        if (ports.size() != 4)
            return fail(QStringLiteral("no free loopback ports"));
        m_peers[A]->guiPort = ports[0];
        m_peers[A]->listenPort = ports[1];
        m_peers[B]->guiPort = ports[2];
        m_peers[B]->listenPort = ports[3];
        for (const Node node : {A, B})
            if (!writeConfig(node, version))
                return false;
        if (startOnce(int(deadline.remainingTime())))
            return true;
        // Ends whichever program did start: a QProcess can't be started again while it runs, and
        // the next attempt uses the same homes.
        stop();
    }
    // stop leaves m_error alone, so error() still says why the last attempt failed.
    return false;
}

// One attempt with the configs as they stand: launches a node, polls it until it answers, launches
// the other, then waits for the connection. After a failure the programs already launched keep
// running until start stops them. The kernel sends the death signal when the thread that launched
// a program ends, so call this from a thread that outlives both programs.
bool SyncthingPair::startOnce(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // B first: A, which dials, finds B listening at its first try.
    for (const Node node : {B, A}) {
        QProcess& process = m_peers[node]->process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("STNODEFAULTFOLDER"), QStringLiteral("1"));
        environment.insert(QStringLiteral("STNOUPGRADE"), QStringLiteral("1"));
        environment.insert(QStringLiteral("STNORESTART"), QStringLiteral("1"));
        // A home folder of its own keeps what Syncthing looks up under HOME inside the temporary
        // folder.
        environment.insert(QStringLiteral("HOME"), computerPath(node) + QStringLiteral("/home"));
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        // Syncthing ends with the test, however the test ends.
        process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        // Appended to, so a retry doesn't wipe the output of the attempt before it. The merged
        // channels bring errors into the same file.
        process.setStandardOutputFile(home(node) + QStringLiteral("/syncthing.log"), QIODevice::Append);
        // Without restarts, a Syncthing that fails ends for good, so the loop below can see it
        // through running() and needn't sit out the deadline.
        process.start(kSyncthing, {QStringLiteral("serve"), QStringLiteral("--home=") + home(node),
                                   QStringLiteral("--no-browser"), QStringLiteral("--no-restart"),
                                   QStringLiteral("--no-upgrade")});
        if (!process.waitForStarted(10000))
            return fail(QStringLiteral("%1 does not start: scripts/setup installs it").arg(kSyncthing));
        // Up once the REST interface answers.
        while (!call(node, "GET", QStringLiteral("/rest/system/ping"), {}, 2000)) {
            // Comes before the deadline test: a program that has ended, say because its port was
            // taken, won't answer any more, and its log tells more than a timeout would.
            if (!running(node))
                return fail(QStringLiteral("syncthing of node %1 ended at its start:\n%2")
                                .arg(m_peers[node]->name, log(node)));
            if (deadline.hasExpired())
                return fail(QStringLiteral("syncthing of node %1 did not answer:\n%2")
                                .arg(m_peers[node]->name, log(node)));
            QTest::qWait(50);
        }
    }
    return waitConnected(true, int(deadline.remainingTime()));
}

// Both are asked to end before either is waited for, so they shut down side by side. The limit
// holds for each single wait: with 10 s, a node may take 10 s to end and 10 s more after the kill.
// Does nothing for a node that isn't running.
void SyncthingPair::stop(int timeoutMs)
{
    for (const Node node : {A, B})
        if (running(node))
            m_peers[node]->process.terminate();
    for (const Node node : {A, B}) {
        QProcess& process = m_peers[node]->process;
        if (process.state() == QProcess::NotRunning)
            continue;
        if (!process.waitForFinished(timeoutMs)) {
            process.kill();
            process.waitForFinished(timeoutMs);
        }
    }
}

// Blocks the caller but keeps events flowing, so timers and queued calls of the test can run
// inside it. An HTTP error status counts as a failure, just like a lost connection or a timeout.
std::optional<QJsonObject> SyncthingPair::call(Node node, const QByteArray& verb, const QString& path,
                                               const QUrlQuery& query, int timeoutMs)
{
    const Peer& peer = *m_peers[node];
    if (!running(node)) {
        m_error = QStringLiteral("syncthing of node %1 is not running").arg(peer.name);
        return std::nullopt;
    }
    QUrl url(QStringLiteral("http://127.0.0.1:%1%2").arg(peer.guiPort).arg(path));
    url.setQuery(query);
    QNetworkRequest request(url);
    request.setRawHeader("X-API-Key", peer.apiKey.toUtf8());
    request.setTransferTimeout(timeoutMs);
    QNetworkReply* reply = m_network.sendCustomRequest(request, verb);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The transfer timeout starts over whenever bytes move, while this one bounds the whole call.
    // The extra second lets the request's own timeout come first and supply its error text: with
    // 2000 ms the request gives up at 2 s, the loop at 3 s. As loop is the timer's context, the
    // timer dies with it when call returns early.
    QTimer::singleShot(timeoutMs + 1000, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    // Frees the reply on each way out below, without needing a later event loop as deleteLater
    // would.
    std::unique_ptr<QNetworkReply> owned(reply);
    if (!reply->isFinished() || reply->error() != QNetworkReply::NoError) {
        m_error = QStringLiteral("%1 %2 on node %3: %4")
                      .arg(QString::fromLatin1(verb), url.toString(), peer.name,
                           reply->isFinished() ? reply->errorString() : QStringLiteral("no answer"));
        reply->abort();
        return std::nullopt;
    }
    const QByteArray body = reply->readAll();
    if (body.trimmed().isEmpty())
        return QJsonObject();
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    // An answer that is no JSON object, such as an array or plain text, still counts as a success;
    // its raw text is handed on under "text".
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return QJsonObject{{QStringLiteral("text"), QString::fromUtf8(body)}};
    return document.object();
}

// Nothing when the call failed, otherwise the node's own view of the other. A device missing from
// the answer reads as an undefined value, whose toBool() is false, so it counts as disconnected.
std::optional<bool> SyncthingPair::connected(Node node)
{
    const std::optional<QJsonObject> connections =
        call(node, "GET", QStringLiteral("/rest/system/connections"));
    if (!connections)
        return std::nullopt;
    return (*connections)[QStringLiteral("connections")][m_peers[other(node)]->id]
                         [QStringLiteral("connected")]
                             .toBool();
}

bool SyncthingPair::waitConnected(bool wanted, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        const std::optional<bool> a = connected(A);
        const std::optional<bool> b = connected(B);
        // An optional without a value equals neither true nor false, so a node that gives no
        // answer doesn't pass for a disconnected one. Both sides are asked because each notices a
        // change in its own time.
        if (a == wanted && b == wanted)
            return true;
        // Tested after the look, so even a limit of 0 gets one look. The logs are filled in last
        // and together, so that a "%1" inside them isn't taken for a placeholder.
        if (deadline.hasExpired())
            return fail(QStringLiteral("the nodes did not become %1 (a: %2, b: %3)\n--- a:\n%4\n--- b:\n%5")
                            .arg(wanted ? QStringLiteral("connected") : QStringLiteral("disconnected"))
                            .arg(a ? (*a ? "connected" : "disconnected") : "no answer")
                            .arg(b ? (*b ? "connected" : "disconnected") : "no answer")
                            .arg(log(A), log(B)));
        QTest::qWait(100);
    }
}

bool SyncthingPair::scan(Node node)
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("folder"), QLatin1String(folderId));
    // Given longer than call's default, because the answer comes only when the scan is over.
    return call(node, "POST", QStringLiteral("/rest/db/scan"), query, 30000).has_value();
}

// The scan comes first, so that the node's index knows the files as they are now and the numbers
// asked for afterwards mean something; comparing the bytes on disk costs the most and comes last.
// Returns at the first thing found. The error text of a failed call is returned as a difference
// too, so a node that doesn't answer is not taken to be in sync.
QString SyncthingPair::syncDifference()
{
    QUrlQuery folder;
    folder.addQueryItem(QStringLiteral("folder"), QLatin1String(folderId));
    std::array<QJsonObject, 2> status;
    for (const Node node : {A, B}) {
        const QString name = m_peers[node]->name;
        if (!scan(node))
            return m_error;
        // Comparing with true also takes in a call that failed, which is reported as not
        // connected.
        if (connected(node) != true)
            return QStringLiteral("node %1 is not connected").arg(name);
        const std::optional<QJsonObject> state = call(node, "GET", QStringLiteral("/rest/db/status"), folder);
        if (!state)
            return m_error;
        status[node] = *state;
        if ((*state)[QStringLiteral("state")].toString() != QStringLiteral("idle"))
            return QStringLiteral("node %1 is %2").arg(name, (*state)[QStringLiteral("state")].toString());
        if ((*state)[QStringLiteral("needTotalItems")].toInt() != 0)
            return QStringLiteral("node %1 needs %2 items")
                .arg(name)
                .arg((*state)[QStringLiteral("needTotalItems")].toInt());
        if ((*state)[QStringLiteral("pullErrors")].toInt() != 0)
            return QStringLiteral("node %1 has %2 pull errors")
                .arg(name)
                .arg((*state)[QStringLiteral("pullErrors")].toInt());
        QUrlQuery completion = folder;
        // Asks for this node's view of the other one: A about B, then B about A. This catches a
        // change the other hasn't heard of yet, as that node would still report that it needs
        // nothing.
        completion.addQueryItem(QStringLiteral("device"), m_peers[other(node)]->id);
        const std::optional<QJsonObject> done =
            call(node, "GET", QStringLiteral("/rest/db/completion"), completion);
        if (!done)
            return m_error;
        // The percentage goes by bytes, so the count of items is asked for as well: an empty file
        // adds no bytes.
        if ((*done)[QStringLiteral("completion")].toDouble() < 100 ||
            (*done)[QStringLiteral("needItems")].toInt() != 0)
            return QStringLiteral("node %1 counts the other %2% complete")
                .arg(name)
                .arg((*done)[QStringLiteral("completion")].toDouble());
    }
    // Each node keeps its own reckoning of the folder's newest state, and unequal totals mean the
    // two have not caught up with each other. The statuses were read one after the other, so a
    // change in between can show up here too.
    for (const char* key : {"globalBytes", "globalTotalItems"})
        if (status[A][QLatin1String(key)] != status[B][QLatin1String(key)])
            return QStringLiteral("the nodes differ in %1").arg(QLatin1String(key));
    // Looks at the disks themselves, so the verdict doesn't rest on Syncthing's numbers alone.
    const QMap<QString, QByteArray> a = folderFiles(folderPath(A));
    const QMap<QString, QByteArray> b = folderFiles(folderPath(B));
    if (a != b) {
        QStringList differing;
        // Finds files b lacks as well as files with other bytes: value() gives an empty array for
        // a missing name, and no digest is empty.
        for (auto it = a.begin(); it != a.end(); ++it)
            if (b.value(it.key()) != it.value())
                differing << it.key();
        // Adds only what b alone has. Names in both maps were dealt with above, so none is listed
        // twice.
        for (auto it = b.begin(); it != b.end(); ++it)
            if (!a.contains(it.key()))
                differing << it.key();
        return QStringLiteral("the folders differ in ") + differing.join(QStringLiteral(", "));
    }
    return {};
}

// Asks for two clean looks in a row, since a single one may fall just before a change gets
// noticed: clean, "node a is syncing", clean, clean counts 1, 0, 1, 2. Can't succeed while a node
// is offline, as each look requires the connection. The deadline is tested between looks, so a
// look under way is finished first.
bool SyncthingPair::waitUntilInSync(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    int sameInARow = 0;
    QString difference;
    while (sameInARow < 2) {
        difference = syncDifference();
        sameInARow = difference.isEmpty() ? sameInARow + 1 : 0;
        if (sameInARow < 2) {
            if (deadline.hasExpired())
                return fail(QStringLiteral("not in sync: %1\n--- a:\n%2\n--- b:\n%3")
                                .arg(difference, log(A), log(B)));
            QTest::qWait(200);
        }
    }
    return true;
}

bool SyncthingPair::setPaused(bool paused)
{
    // Each side stops (or starts again) talking to the other; resumed, the listening side first,
    // so the dialling one connects at once.
    const QString path =
        paused ? QStringLiteral("/rest/system/pause") : QStringLiteral("/rest/system/resume");
    for (const Node node : {B, A}) {
        QUrlQuery device;
        // Each node is told to pause or resume the other's device, not itself. When the second
        // call fails, the first node has already changed.
        device.addQueryItem(QStringLiteral("device"), m_peers[other(node)]->id);
        if (!call(node, "POST", path, device))
            return false;
    }
    return true;
}

// The pause works on both sides, so the connection goes the same way whichever node is named; node
// only records whose computer counts as offline, for goOnline to check.
bool SyncthingPair::goOffline(Node node, int timeoutMs)
{
    if (m_offline)
        return fail(QStringLiteral("a node is offline already"));
    if (!setPaused(true) || !waitConnected(false, timeoutMs))
        return false;
    // Set only when both sides have seen the connection go.
    m_offline = node;
    return true;
}

bool SyncthingPair::goOnline(Node node, int timeoutMs)
{
    // Refuses the other node and also the case that none is offline, since an empty optional
    // differs from both.
    if (m_offline != node)
        return fail(QStringLiteral("node %1 is not offline").arg(m_peers[node]->name));
    if (!setPaused(false) || !waitConnected(true, timeoutMs))
        return false;
    // A failure above leaves the node marked offline, so goOnline can be called for it again.
    m_offline.reset();
    return true;
}
