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
    // Whether key reads the file at path.
    static bool opensWith(const QString& path, const FileKey& key);
    // prompt: the dialog's line above the password field. Nothing when the user gave up.
    static std::optional<FileKey> find(QWidget* owner, const QString& path, const QList<FileKey>& known,
                                       const QString& prompt);
};
