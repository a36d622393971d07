#pragma once

#include "FileKey.h"

#include <QDateTime>
#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QThread;
class MemoWindow;

// The automatic backups and their restore. At the program's start, once the main window shows
// (the user is in, so the file's key is known), a backup of the data file is made in the
// background on a connection of its own unless one was made that day, and rotated (BackupFolder);
// a save meanwhile waits for the backup's short steps. A backup that cannot be made is skipped
// with one line on standard error, repeated at the top of "备份与恢复". "备份与恢复…" lists the
// backups and restores the chosen one after one question, asked over the list (declined, the list
// stays): the current file first becomes a backup itself, then the chosen copy takes its place
// (BackupRestore) and the window reopens on it. A backup under another password asks for that
// password first. A password set locks the backups too (protectBackups).
class BackupCommands : public QObject {
    Q_OBJECT
public:
    explicit BackupCommands(MemoWindow& window);
    ~BackupCommands() override;

    // Arms the start's backup: it begins once the window is shown (at once if it is).
    void backUpAtStart();
    // Waits for a backup running in the background to end and reports how it went.
    void waitForBackup();
    // "备份与恢复…".
    void showBackups();
    // Restores the backup at path after asking; true when it is in place.
    bool restore(const QString& path);
    // After the data file's key changed from oldKey to newPassword's: the backups that open with
    // oldKey or the built-in key are re-keyed with it (BackupRekey), and those that cannot be are
    // listed with the offer to delete them. Clearing the password leaves every backup as it is.
    void protectBackups(const FileKey& oldKey, const QString& newPassword);

    // The time a backup is named by and the day it counts for; a test sets its own.
    std::function<QDateTime()> now;
    // How long after the window shows the start's backup begins, so the window's first paints and
    // whatever the user does first are not slowed by it; a test sets 0.
    int startDelayMs = 1500;
    // Why the last automatic backup was not made, empty when it was.
    QString notice;

signals:
    // A backup of the start ended: the backup made (empty when none) and the reason when none was.
    void backupEnded(const QString& path, const QString& failure);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void startBackup();
    // The key a backup opens with (the file's own first, then the built-in one), and its memos.
    std::optional<std::pair<FileKey, qint64>> opening(const QString& path) const;
    // The same for a backup under another password, which the user is asked for.
    std::optional<std::pair<FileKey, qint64>> askForKey(const QString& path);

    struct Outcome {
        QString path;
        QString failure;
    };
    MemoWindow& m_window;
    bool m_armed = false;
    // True while protectBackups rewrites the folder: the start's backup waits for it.
    bool m_protecting = false;
    QThread* m_thread = nullptr;
    std::shared_ptr<Outcome> m_outcome;
    std::shared_ptr<std::atomic<bool>> m_stop;
};
