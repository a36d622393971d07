#pragma once

#include <QString>

// What the data file must be before the engine opens it, and who may read it afterwards. A data
// file is a regular file (symlinks followed) the program can read; anything else is refused by
// what its name leads to, never opened, since opening a FIFO waits for a writer for ever and a
// device reads as an endless or an empty file.
class FileAccess {
public:
    // Throws DataError, its first line a Chinese reason saying what the path names and what to
    // do, its second line the path, unless path leads to a regular file this process may read. A
    // path that leads nowhere passes: the engine's own error for a missing file follows.
    static void checkOpenable(const QString& path);
    // True when path leads to a regular file: reading it never waits and never touches a device.
    static bool isRegularFile(const QString& path);
    // Takes every permission of the group and of others from the regular file path leads to, as a
    // fresh data file is made: 0644 becomes 0600, a read-only 0444 stays read-only as 0400. An
    // empty file (not yet a data file) and one that is not ours to change are left as they are.
    static void keepPrivate(const QString& path);
};
