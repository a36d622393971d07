#pragma once

#include <QString>
#include <optional>
#include <sys/types.h>

// Which file a path names: the device and inode of its target, symlinks followed. Two names of one
// file (a symlink, another hard link) have the same identity; a file put in a name's place by a
// rename or a restore has another.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    nlink_t links = 0; // hard links the file has, not part of the identity

    // The identity of what path names now; nothing when there is no file there.
    static std::optional<FileIdentity> of(const QString& path);
    // The path of the file itself: symlinks and "." or ".." resolved. A missing file resolves its
    // folder and keeps its own name.
    static QString targetPath(const QString& path);

    bool operator==(const FileIdentity& other) const
    {
        return device == other.device && inode == other.inode;
    }
};
