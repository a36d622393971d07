#include "SingleInstance.h"

#include "MessagePresenter.h"

#include <QApplication>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QWidget>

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
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket left by a program that was killed is ours to replace: we hold the lock.
    QLocalServer::removeServer(m_lock.key());
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::answerLaterStart);
    // Without the server later starts fall back to their information box; the lock still holds.
    m_server->listen(m_lock.key());
    return true;
}

void SingleInstance::answerLaterStart()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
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
    QLocalSocket socket;
    socket.connectToServer(m_lock.key());
    bool raised = false;
    if (socket.waitForConnected(kAnswerMs)) {
        socket.write(kRaise);
        socket.waitForBytesWritten(kAnswerMs);
        while (!socket.canReadLine() && socket.waitForReadyRead(kAnswerMs)) {
        }
        raised = socket.canReadLine() && socket.readLine() == kRaised;
    }
    if (!raised)
        MessagePresenter::instance().information(
            QStringLiteral("数据文件 %1 已被另一个正在运行的 Quorrin 打开，请在那个窗口里继续工作。")
                .arg(QDir::toNativeSeparators(m_dataPath)));
}
