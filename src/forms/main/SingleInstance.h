#pragma once

#include "DataFileLock.h"

#include <QObject>

class QLocalServer;

// One running program per data file. The program that holds the file's lock listens under the
// lock's name; a later start on the same file asks it to bring its window to the front and ends.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    SingleInstance(const QString& dataPath, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock and listens for later starts; false when another running program holds it.
    bool claim();
    // For a start that found the file locked: the running program brings its windows to the front,
    // or, when it cannot be reached, one information box names the file. Writes nothing.
    void handOver() const;

    // The lock, and the name later starts reach this program by, go with the file at path, which
    // is about to become, or has become, the data file. False when another program holds it.
    bool follow(const QString& path);
    // Lets go, in the background, of the files the lock no longer needs (see
    // DataFileLock::releaseLetGo): once the window shows the file it followed.
    void releaseLetGo() { m_lock.releaseLetGo(); }

private:
    void listenWhileLocked();
    QLocalServer* listen(const QString& name);
    void answerLaterStart(QLocalServer* server);

    QString m_dataPath;
    DataFileLock m_lock;
    QLocalServer* m_pathServer = nullptr;
    QLocalServer* m_identityServer = nullptr;
};
