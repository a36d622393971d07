#pragma once

#include "DraftStore.h"
#include "FileKey.h"

#include <QString>
#include <QStringList>
#include <optional>

// A memo change the data file could not take (the disk full, the file removed or replaced by one
// that will not open, the memo table refusing writes) when the program had to end, kept in a small
// file of its own until the next start offers it back. The file is a SQLCipher database encrypted
// with the data file's key, holding the draft table of the data file ("草稿", one row), in the
// folder "草稿" of the user's data folder (QStandardPaths::AppDataLocation), readable by its owner
// only. It is named after the data file's path (the SHA-256 of its target, as the lock is) and the
// time it was kept: "<hash>-<yyyyMMdd-HHmmsszzz>.dat".
//
// It is built under a name of its own, checked (opened again with the key and read back), flushed
// and then renamed into place, so a kill at any moment leaves a whole draft file or none; a
// half-made one is removed by the next keep and never offered.
class DraftFile {
public:
    // The folder every data file's kept drafts are in.
    static QString folder();

    // Keeps draft for the data file at dataPath in a new draft file encrypted with key, making
    // the folder when missing; returns the file's path. Throws DataError, leaving nothing behind.
    static QString keep(const QString& dataPath, const FileKey& key, const DraftStore::Draft& draft);
    // The draft files kept for the data file at dataPath, oldest first.
    static QStringList keptFor(const QString& dataPath);
    // The draft a kept file holds; nothing when it does not open with key (the data file had
    // another key then), is damaged, or holds none.
    static std::optional<DraftStore::Draft> read(const QString& path, const FileKey& key);
    // Removes a kept draft file; a file already gone is no error. Throws DataError.
    static void remove(const QString& path);
};
