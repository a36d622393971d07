#pragma once

#include <QString>

// Makes a new, empty file at path with exactly the permission bits mode (whatever the umask),
// failing with DataError if anything is already there. It is created readable by its owner only,
// so it is never open to others even for a moment.
void createNewFile(const QString& path, unsigned mode);
