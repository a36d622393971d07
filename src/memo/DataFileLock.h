#pragma once

#include "FileIdentity.h"

#include <QString>
#include <memory>
#include <optional>

class QLockFile;

// Keeps every other program off one data file for the whole run. Two lock files in the user's
// runtime folder stand for the file: one named after the path of its target (symlinks resolved),
// one after its device and inode (so another hard link is the same file). A lock left by a program
// that no longer runs is taken over.
class DataFileLock {
public:
    explicit DataFileLock(const QString& dataPath);
    ~DataFileLock();
    DataFileLock(const DataFileLock&) = delete;
    DataFileLock& operator=(const DataFileLock&) = delete;

    // Takes both locks (the second only when the file exists); false when another running program
    // holds either, and then nothing is held.
    bool tryLock();
    // Moves the identity lock to the file at path, which is about to become, or has become, the
    // data file (a compaction's copy, a file put in the data file's place, a new data file). False
    // when another running program holds that file; the old lock is kept then.
    bool follow(const QString& path);

    // Names for reaching the program that holds the lock, the same for every program on this
    // file: one for its path's target, and while the file exists one for its identity (which
    // another hard link shares). The identity name changes when the lock follows another file.
    const QString& pathKey() const { return m_key; }
    QString identityKey() const;

private:
    static QString keyOf(const FileIdentity& identity);
    std::unique_ptr<QLockFile> lockFor(const QString& name) const;

    QString m_dataPath;
    QString m_folder;
    QString m_key;
    std::unique_ptr<QLockFile> m_pathLock;
    std::unique_ptr<QLockFile> m_fileLock;
    std::optional<FileIdentity> m_identity;
};
