#pragma once

#include "FileIdentity.h"

#include <QString>

// An advisory flock(2) lock on one file, held through a descriptor of its own for as long as the
// object holds it. The lock belongs to that open of the file: another open, in this program or
// another, is refused it until it is released, and it goes with the descriptor when the program
// ends, however it ends. It is taken on the file, not its name, so every name of the file (a
// symlink, another hard link) meets it, and a rename that puts the file under another name keeps
// it.
//
// The engine's own locks are POSIX record locks (fcntl), which Linux keeps apart from flock locks
// on a local file system: neither sees the other, and the engine closing its descriptors leaves
// this lock held. No record lock is ever taken through this descriptor. Closing any descriptor of
// a file drops this program's record locks on it, so a FileFlock is released only on a file the
// engine does not hold open with a lock.
class FileFlock {
public:
    enum class Result {
        Taken,
        HeldElsewhere, // another open of the file holds the lock; nothing is held here
        Unavailable    // no file to lock there, or one that cannot be opened or locked
    };

    FileFlock() = default;
    ~FileFlock();
    FileFlock(FileFlock&& other) noexcept;
    FileFlock& operator=(FileFlock&& other) noexcept;
    FileFlock(const FileFlock&) = delete;
    FileFlock& operator=(const FileFlock&) = delete;

    // Locks the file path names now (symlinks followed), without waiting. A lock held before is
    // released first.
    Result take(const QString& path);
    void release() noexcept;

    // The file locked, once taken.
    const FileIdentity& identity() const { return m_identity; }

private:
    int m_fd = -1;
    FileIdentity m_identity;
};
