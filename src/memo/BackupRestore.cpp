/*
 * Swaps a backup in for the data file through a copy made in the data file's own folder, so the
 * last step is a rename. One FolderHandle serves the checks, clean-up, renames and final flush.
 * The caller's hook runs before each stage and can act between them.
 */
#include "BackupRestore.h"

#include "DataError.h"
#include "FolderHandle.h"

#include <QFileInfo>

BackupRestore::BackupRestore(const QString& dataPath, const QString& backupPath, const FileKey& backupKey)
    : m_dataPath(FileIdentity::targetPath(dataPath))
    , m_backupPath(backupPath)
    , m_backupKey(backupKey)
{
}

bool BackupRestore::run(const Compactor::StepHook& beforeStep, const BackupCopy::Progress& progress)
{
    const auto step = [&](Compactor::Step s) {
        if (beforeStep)
            beforeStep(s);
    };
    const QFileInfo data(m_dataPath);
    const FolderHandle folder(data.absolutePath());
    // Empty when there is no data file: the restore still goes ahead, with nothing to keep.
    const std::optional<FileIdentity> identity = folder.identityOf(data.fileName());
    if (identity && identity->links > 1)
        throw DataError(QStringLiteral("数据文件 %1 有多个硬链接（多个名字），恢复备份会把它分成两个文件，"
                                       "因此没有恢复。")
                            .arg(m_dataPath));
    const QString copyName = QFileInfo(Compactor::temporaryPathFor(m_dataPath)).fileName();
    step(Compactor::Step::RemoveLeftover);
    // SQLite could roll a stale journal back into a new copy of the same name.
    folder.removeIfPresent(copyName + QStringLiteral("-journal"));
    folder.removeIfPresent(copyName);
    BackupCopy copy(folder, copyName);
    step(Compactor::Step::Export);
    if (!copy.make(m_backupPath, m_backupKey, progress))
        return false;
    step(Compactor::Step::Rename);
    const bool keep = !m_keptName.isEmpty() && identity.has_value();
    if (keep)
        folder.renameToNew(data.fileName(), m_keptName);
    // If the old file was moved aside, a failed move leaves its name vacant until this puts it
    // back.
    try {
        copy.moveTo(data.fileName());
    } catch (...) {
        try {
            if (keep)
                folder.renameToNew(m_keptName, data.fileName());
        } catch (const DataError&) {
            // The old file stays under the kept name; the first error is the one reported.
        }
        throw;
    }
    // Set before the flush, so a throw from sync() still reports the file as replaced.
    m_replaced = true;
    step(Compactor::Step::SyncFolder);
    folder.sync();
    return true;
}
