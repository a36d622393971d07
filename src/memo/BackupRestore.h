#pragma once

#include "BackupCopy.h"
#include "Compactor.h"
#include "FileKey.h"

#include <QString>

// Puts a backup in the data file's place as a compaction puts its copy there: a checked copy of
// the backup is made beside the data file (under the compaction's temporary name), flushed, and
// renamed over the data file in one step, so a kill or a failed write at any moment leaves the
// old data file or the restored one under the name, complete. The backup itself stays as it is.
// A symlinked data file is restored beside its target; one with more than one hard link is
// refused, as the rename would split its names in two.
//
// The data file must not be open elsewhere in this process while run() works, nor by another
// program (the caller holds its lock and moves it to the copy at the Rename step).
class BackupRestore {
public:
    // backupKey is the key the backup opens with; the restored data file keeps it.
    BackupRestore(const QString& dataPath, const QString& backupPath, const FileKey& backupKey);

    // False when progress stopped it before the rename (the data file is as it was). Throws
    // DataError on failure; replaced() then tells whether the restored file is in place.
    bool run(const Compactor::StepHook& beforeStep = {}, const BackupCopy::Progress& progress = {});
    // Keeps the file the backup replaces under name, in its folder, instead of letting it go: just
    // before the copy takes the data file's name the old file is renamed to name, which must be
    // free. A failure in between puts it back under its own name.
    void keepReplacedAs(const QString& name) { m_keptName = name; }
    bool replaced() const { return m_replaced; }

private:
    QString m_dataPath; // the target, symlinks resolved
    QString m_backupPath;
    FileKey m_backupKey;
    QString m_keptName;
    bool m_replaced = false;
};
