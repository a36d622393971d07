#pragma once

#include "FileKey.h"
#include "MemoMerge.h"
#include "WindowSnapshot.h"

#include <QByteArray>
#include <QFileSystemWatcher>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <optional>

class TForm_qrn;

// Keeps the main window on what is under the data file's name when another program changes it: a
// file a sync engine (or the user by hand) put in its place, or changes written into it. Within
// about a second the window reads it, without a box, and keeps what it showed (WindowSnapshot):
// group, search, order, current memo and the text being typed. A file under another password asks
// for it once. The conflict copies a sync engine leaves beside the file (ConflictCopies) are merged
// in when they appear and at start, then put away in the backups folder; one line beside the grid
// says what came in. Nothing is done while a dialog or box is open or before the window is shown:
// it waits for the next look.
class FileFollower : public QObject {
    Q_OBJECT
public:
    // How often the file is looked at besides the folder's change notifications.
    static constexpr int lookMs = 1000;
    // How long a file missing under the name is waited for before the user is told.
    static constexpr int missingMs = 1000;

    explicit FileFollower(TForm_qrn& window);

    // Looks now (the timer's and the watcher's work).
    void look();
    // Reads the file now under the name in place of the open one, keeping what the window shows;
    // false when there is none to read (the same file, none under the name, a password not given).
    bool followReplaced();
    // Whether the window may read another file now: shown, no dialog or box open, no work running.
    bool mayFollow() const;
    // A write of the window found another file under the name: it is read next, and the change
    // being written is written into it.
    void followFailedWrite();
    // Forgets what the file was when the window itself opened it again (a rewrite, a restore).
    void rebase();

signals:
    // After the window showed another file or merged copies in.
    void followed();

private:
    bool followChanged();
    void mergeCopies();
    // Reads the file under the name again, keeping what the window shows; marked: memos whose typed
    // text met a change made elsewhere.
    void reread(const std::function<void()>& between);
    // Opens the file under the name (when the session is closed) and the views, and puts back what
    // the window showed.
    void reopen();
    void watch();
    qint64 dataVersion() const;
    // The session's key, then the keys the file had before in this run.
    QList<FileKey> knownKeys() const;

    TForm_qrn& m_window;
    QTimer m_timer;
    QFileSystemWatcher m_watcher;
    // The file's data version when the window last read it; another program's write changes it.
    qint64 m_dataVersion = -1;
    // The salt of the file the window last opened: a file with the same one opens with its key.
    QByteArray m_salt;
    // Copies, and a replacement, whose password the user did not give: not asked for again.
    QSet<QString> m_refused;
    QList<FileKey> m_keys;
    // What the window showed, from the file's close until the views are open on the file under the
    // name: kept when that file could not be opened, for the next look.
    std::optional<WindowSnapshot> m_snapshot;
    bool m_busy = false;
    bool m_postAfter = false;
    int m_tries = 0;
};
