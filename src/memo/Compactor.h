#pragma once

#include "FileKey.h"
#include "FolderHandle.h"

#include <QString>
#include <functional>
#include <optional>

class Database;

// Rewrites the data file compactly in place. SQLCipher exports every table into a fresh file
// beside it (a hidden name with this computer's id, see temporaryPathFor) under the same key; the copy is
// checked, flushed to disk and moved over the data file with one atomic rename. Until that rename
// the data file is untouched, and at every moment a complete data file stands under its name.
//
// A symlinked data file is compacted beside its target, which the copy replaces, so the link
// stays a link to it. A file with more than one hard link is compacted within itself by the
// engine's VACUUM under its rollback journal, so every name sees the result. The folder is opened
// once; the copy is flushed and renamed through it, and checked to be the file made for it.
//
// The copy may be made under another key (rekeyTo): the same steps then change the file's key, and
// the file opens with the old key or the new one at every moment. It may carry a name of its own
// (a backup's copy is hidden in the backups' folder, where the next start removes one left behind).
//
// The data file must not be open elsewhere in this process while run() works, nor by another
// program (the caller holds its lock).
class Compactor {
public:
    // The steps in the order run() takes them.
    enum class Step {
        RemoveLeftover, // a copy left by an earlier, interrupted run is removed, never used
        Export,         // the export into the fresh copy
        Flush,          // the copy reaches the disk, and is checked meanwhile
        Rename,         // the copy replaces the data file
        SyncFolder      // the new directory entry reaches the disk
    };
    // Called before each step; throwing from it fails the compaction at that step.
    using StepHook = std::function<void(Step)>;

    // copyName: the copy's file name beside the file's target; by default temporaryPathFor's.
    Compactor(const QString& dataPath, const FileKey& key, const QString& copyName = {});

    // The copy is made under newKey, and amendCopy runs on it (attached as "compacted") after the
    // export and before the copy is checked, so that what it changes takes effect with the key.
    void rekeyTo(const FileKey& newKey, std::function<void(Database&)> amendCopy = {});

    // The temporary file that belongs to a data file on this computer: ".<name>.<computer id>.da_"
    // beside it (".quorrin.dat.4f1c….da_"). A sync engine may copy it to another computer at any
    // moment: hidden, carrying this computer's id and not ending in ".dat", it is never taken for
    // a data file or a sync engine's copy of one there, and another computer's compaction never
    // takes it for its own leftover. The compaction uses the one beside the file's target.
    static QString temporaryPathFor(const QString& dataPath);

    // Throws DataError on failure. A failure before the rename leaves the data file as it was and
    // removes the copy.
    void run(const StepHook& beforeStep = {});

    const QString& temporaryPath() const { return m_tempPath; }
    // True once the copy has replaced the data file (a failure after that is only the folder's
    // flush: the file under the name is the new one).
    bool replaced() const { return m_replaced; }

private:
    static void identifyMemos(Database& db);
    void compactInPlace() const;
    void removeLeftover() const;
    // Exports, then flushes and checks the copy at once; beforeFlush runs between the two.
    void exportCopy(const std::function<void()>& beforeFlush);
    void flushCopy() const;
    void replaceDataFile() const;
    void discardCopy() const noexcept;

    QString m_dataPath; // the target, symlinks resolved
    QString m_tempPath;
    FileKey m_key;
    FileKey m_newKey;
    std::function<void(Database&)> m_amendCopy;
    bool m_replaced = false;
    bool m_rekeying = false;
    std::optional<FolderHandle> m_folder;
    std::optional<FileIdentity> m_copy; // the copy made by exportCopy()
};
