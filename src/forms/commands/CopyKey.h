#pragma once

#include "FileKey.h"

#include <QList>
#include <QString>
#include <optional>

class QWidget;

// The key another copy of the data file opens with: one of the keys known (this file's, ones it
// had before), the built-in one, else the one of the password the user types into a dialog over
// owner (the file is only opened, never written).
class CopyKey {
public:
    // The first of keys that reads the file at path. A file that cannot be read at all (none
    // under the name for a moment: a sync engine puts its copy there with two renames) is tried
    // again for up to settleMs; a file none of the keys reads is not waited for.
    static std::optional<FileKey> firstOpening(const QString& path, const QList<FileKey>& keys);
    static constexpr int settleMs = 2000;
    // prompt: the dialog's line above the password field. Nothing when the user gave up, or when
    // no file is at path any more (before the question, or once a password was typed).
    static std::optional<FileKey> find(QWidget* owner, const QString& path, const QList<FileKey>& known,
                                       const QString& prompt);
};
