#include "SingleInstance.h"

#include "MessagePresenter.h"

#include <QApplication>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QWidget>
#include <cstdio>

namespace {

const QByteArray kRaise = "raise\n";
const QByteArray kRaised = "raised\n";
// How long a later start waits for the running program to answer.
constexpr int kAnswerMs = 3000;

void bringToFront(QWidget* window)
{
    if (window->isMinimized())
        window->showNormal();
    window->raise();
    window->activateWindow();
}

} // namespace

SingleInstance::SingleInstance(const QString& dataPath, QObject* parent)
    : QObject(parent)
    , m_dataPath(dataPath)
    , m_lock(dataPath)
{
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::claim()
{
    if (!m_lock.tryLock())
        return false;
    listenWhileLocked();
    return true;
}

bool SingleInstance::follow(const QString& path)
{
    if (!m_lock.follow(path))
        return false;
    listenWhileLocked();
    return true;
}

void SingleInstance::listenWhileLocked()
{
    // Only the program holding the file's lock may take the names over; until it holds one (the
    // file is yet to be made) it listens under neither.
    if (!m_lock.holds())
        return;
    if (!m_pathServer)
        m_pathServer = listen(m_lock.pathKey());
    const QString identity = m_lock.identityKey();
    if (!m_identityServer || m_identityServer->serverName() != identity) {
        delete m_identityServer;
        m_identityServer = listen(identity);
    }
}

QLocalServer* SingleInstance::listen(const QString& name)
{
    if (name.isEmpty())
        return nullptr;
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket left by a program that was killed is ours to replace: we hold the lock.
    QLocalServer::removeServer(name);
    connect(server, &QLocalServer::newConnection, this, [this, server] { answerLaterStart(server); });
    // Without the server later starts fall back to their information box; the lock still holds.
    server->listen(name);
    return server;
}

void SingleInstance::answerLaterStart(QLocalServer* server)
{
    while (QLocalSocket* socket = server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, socket, [socket] {
            if (!socket->canReadLine())
                return;
            if (socket->readLine() != kRaise) {
                socket->disconnectFromServer();
                return;
            }
            // A modal dialog stays above its window, so every visible window comes forward.
            for (QWidget* window : QApplication::topLevelWidgets())
                if (window->isVisible() && window->isWindow())
                    bringToFront(window);
            if (QWidget* modal = QApplication::activeModalWidget())
                bringToFront(modal);
            socket->write(kRaised);
            socket->flush();
            socket->disconnectFromServer();
        });
    }
}

void SingleInstance::handOver() const
{
    // Another name of the file reaches the running program through the file's identity.
    bool raised = false;
    for (const QString& name : {m_lock.identityKey(), m_lock.pathKey()}) {
        if (raised || name.isEmpty())
            continue;
        QLocalSocket socket;
        socket.connectToServer(name);
        if (!socket.waitForConnected(kAnswerMs))
            continue;
        socket.write(kRaise);
        socket.waitForBytesWritten(kAnswerMs);
        while (!socket.canReadLine() && socket.waitForReadyRead(kAnswerMs)) {
        }
        raised = socket.canReadLine() && socket.readLine() == kRaised;
    }
    const QString text =
        QStringLiteral("数据文件 %1 已被另一个正在运行的 Quorrin 打开，请在那个窗口里继续工作。")
            .arg(QDir::toNativeSeparators(m_dataPath));
    // Said on standard error too, for a start from a terminal or a launcher's log, whose window
    // may be on another screen or reached by no one.
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
    if (!raised)
        MessagePresenter::instance().information(text);
}
