#pragma once

#include "FileIdentity.h"
#include "FileKey.h"

#include <QString>
#include <functional>
#include <optional>

class FolderHandle;

// A checked copy of a data file in a folder: made page by page with the engine's online backup
// API (each step reads under the source's shared lock, and a write by another connection between
// steps makes the copy start over, so no write can tear it), keyed as the source is, readable by
// its owner only, then opened again with the key and checked (quick_check), and flushed to disk.
// Until moveTo() gives it its final name the copy stays under a name of its own, and a copy that
// was never moved is removed when this object goes away.
class BackupCopy {
public:
    // Called after each step with the pages copied and the pages in all; false stops the copy.
    using Progress = std::function<bool(qint64 done, qint64 total)>;

    // The copy will be the file name in folder, which must not exist yet.
    BackupCopy(const FolderHandle& folder, const QString& name);
    ~BackupCopy();
    BackupCopy(const BackupCopy&) = delete;
    BackupCopy& operator=(const BackupCopy&) = delete;

    // Copies source (opened with key) and checks the copy; false when progress stopped it (the copy
    // is removed then). Throws DataError on failure, after removing the copy.
    bool make(const QString& source, const FileKey& key, const Progress& progress = {});
    // Renames the checked copy to name in the same folder, replacing what is there in one step
    // (the folder's flush is the caller's).
    void moveTo(const QString& name);

    // Opens the file at path with key and checks it; returns the number of memos it holds.
    // Throws DataError when it does not open with the key or is damaged.
    static qint64 check(const QString& path, const FileKey& key);
    // The number of memos, read without a check; nothing when the file does not open with key.
    static std::optional<qint64> memoCount(const QString& path, const FileKey& key);
    // Whether key reads the file's schema: a file that opens with it is readable with it, whether
    // or not the rest of it is sound.
    static bool opens(const QString& path, const FileKey& key);

private:
    void discard() noexcept;

    const FolderHandle& m_folder;
    QString m_name;
    std::optional<FileIdentity> m_copy; // the file made here, until it is moved or removed
};
