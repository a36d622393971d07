#pragma once

#include "FileFlock.h"
#include "FileIdentity.h"

#include <QString>
#include <future>
#include <optional>
#include <vector>

// Keeps every other program off one data file for the whole run: a flock on the data file itself
// (see FileFlock). Every start on the file meets it, by whatever name it reaches the file and
// whatever its environment, and it ends with the program that holds it: no lock is ever left
// behind for a later start to mistake for a running program. Nothing of it lives in the user's
// runtime folder, so a runtime folder that is missing or cannot be written never stops a start.
class DataFileLock {
public:
    explicit DataFileLock(const QString& dataPath);
    ~DataFileLock();
    DataFileLock(const DataFileLock&) = delete;
    DataFileLock& operator=(const DataFileLock&) = delete;

    // Locks the data file when it exists (a first start locks the file it makes, by follow());
    // false when another running program holds it, and then nothing is held.
    bool tryLock();
    // Locks the file at path, which is about to become, or has become, the data file (a
    // compaction's copy, a file put in the data file's place, a new data file). The lock on the
    // file under the data file's name is kept too until another file is there, so the name is
    // never unguarded while one file replaces the other. False when another running program holds
    // the file at path; the locks held are kept then. The lock on a file that is neither is let
    // go of, and closed by releaseLetGo() (or by the next follow).
    bool follow(const QString& path);
    // Closes, on a thread of its own, the locks the last follow() let go of. For a file a rename
    // replaced, the lock's descriptor may be the last one, and closing it frees the whole file: a
    // while for a large one (some 20 ms for 140 MB), which the program need not wait for once it
    // has the new file open.
    void releaseLetGo();
    // True while a lock is held on some file (a file that cannot be locked at all, one on a file
    // system without flock, leaves the program to run without one).
    bool holds() const { return !m_locks.empty(); }

    // Names for reaching the program that holds the lock, the same for every program on this
    // file: one for its path's target, and while the file exists one for its identity (which
    // another hard link shares). The identity name changes when the lock follows another file.
    const QString& pathKey() const { return m_key; }
    QString identityKey() const;

private:
    static QString keyOf(const FileIdentity& identity);
    bool holdsFile(const FileIdentity& identity) const;

    QString m_dataPath;
    QString m_key;
    // The file last followed, and the one under the data file's name until it is that file.
    std::vector<FileFlock> m_locks;
    std::optional<FileIdentity> m_identity; // the file last followed
    std::vector<FileFlock> m_letGo;
    // The closing releaseLetGo() began, waited for by the next follow and by the destructor.
    std::future<void> m_releasing;
};
