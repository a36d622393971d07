#pragma once

#include <QString>

// This computer's id, which the versions of a memo are stamped with: 32 random hexadecimal digits
// in "computer-id" of the user's config folder, made on first use. It names no one: no host or
// user name goes into it. When the folder cannot be written the id lasts the program's run. The
// id is read once for each config folder: another one (another $XDG_CONFIG_HOME) has its own.
class ComputerId {
public:
    static QString get();
    // The file the id is kept in.
    static QString path();
};
