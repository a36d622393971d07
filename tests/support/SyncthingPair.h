#pragma once

#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <array>
#include <memory>
#include <optional>

// Two computers that share one folder through Syncthing (/usr/bin/syncthing, installed by
// scripts/setup): two real Syncthing programs, each with its own home, talking to each other over
// the loopback only. Nothing of them listens beyond 127.0.0.1: no discovery, relays, NAT, usage
// or crash reports, upgrades or default folder. Everything lives in one temporary folder:
//
//     <root>/computer-a/syncthing   node A's Syncthing home (config.xml, keys, index, log)
//     <root>/computer-a/Sync        node A's copy of the shared folder
//     <root>/computer-a/home        free for the computer's other programs (a window's config)
//     <root>/computer-b/…           the same for node B
//
// Every wait is bounded; on failure error() says why and log() shows what Syncthing said. The
// destructor stops both programs before the folder goes.
class SyncthingPair {
public:
    enum Node { A = 0, B = 1 };

    SyncthingPair();
    ~SyncthingPair();
    SyncthingPair(const SyncthingPair&) = delete;
    SyncthingPair& operator=(const SyncthingPair&) = delete;

    // Makes both homes, starts both programs and waits until they are connected to each other.
    bool start(int timeoutMs = 60000);
    // Ends both programs: asked to end, then killed when they outlast timeoutMs.
    void stop(int timeoutMs = 10000);
    bool running(Node node) const;

    // The node's copy of the shared folder, a file in it, and the computer's own folder.
    QString folderPath(Node node) const;
    QString filePath(Node node, const QString& name) const;
    QString computerPath(Node node) const;

    // Waits until both copies are the same: each node has scanned its folder, is idle with
    // nothing to pull, is connected to the other and counts the other complete, and the two
    // folders hold the same files with the same bytes (twice in a row).
    bool waitUntilInSync(int timeoutMs = 60000);
    // The node's computer goes offline and back: the two stop talking to each other (each has the
    // other paused); both wait until each side sees the connection gone, or back. One node at a
    // time is offline.
    bool goOffline(Node node, int timeoutMs = 30000);
    bool goOnline(Node node, int timeoutMs = 30000);
    // Has the node look at its folder now, as its watcher would; returns once the scan is done.
    bool scan(Node node);

    QString error() const { return m_error; }
    // What the node's Syncthing printed.
    QString log(Node node) const;
    static constexpr const char* folderId = "quorrin-sync";

private:
    struct Peer {
        QString name;
        QString id;
        QString apiKey;
        quint16 guiPort = 0;
        quint16 listenPort = 0;
        QProcess process;
    };

    bool startOnce(int timeoutMs);
    bool generate(Node node);
    bool writeConfig(Node node, const QString& configVersion);
    QString home(Node node) const;
    Node other(Node node) const { return node == A ? B : A; }
    // A REST call to the node: the object answered (an empty one for no body), nothing on failure.
    std::optional<QJsonObject> call(Node node, const QByteArray& verb, const QString& path,
                                    const QUrlQuery& query = {}, int timeoutMs = 15000);
    std::optional<bool> connected(Node node);
    bool waitConnected(bool wanted, int timeoutMs);
    bool setPaused(bool paused);
    // One look at both nodes; empty when they are in sync, otherwise what differs.
    QString syncDifference();
    bool fail(const QString& why);

    QTemporaryDir m_root;
    QNetworkAccessManager m_network;
    std::array<std::unique_ptr<Peer>, 2> m_peers;
    QString m_error;
    std::optional<Node> m_offline;
};
