#include "BackupRekey.h"

#include "BackupCopy.h"
#include "DataError.h"
#include "Database.h"
#include "Rekey.h"

#include <QFile>
#include <QFileInfo>
#include <optional>

namespace {

// The copy that takes a backup's place carries a hidden name of its own until the rename.
QString copyNameFor(const QString& backupPath)
{
    return BackupFolder::partNameFor(QFileInfo(backupPath).fileName());
}

} // namespace

BackupRekey::BackupRekey(const QString& dataPath, const FileKey& oldKey, const FileKey& newKey,
                         const QString& newDigest)
    : m_dataPath(dataPath)
    , m_oldKey(oldKey)
    , m_newKey(newKey)
    , m_newDigest(newDigest)
{
}

void BackupRekey::run(const Progress& progress, const Compactor::StepHook& beforeStep)
{
    m_left.clear();
    m_rekeyed = 0;
    // A backup is most likely under the old key, which is tried first. One under the new key
    // already, or under another one, opens with neither and stays as it is.
    QList<std::pair<FileKey, Opens>> keys;
    const bool oldIsBuiltIn = m_oldKey == FileKey::builtIn();
    if (!(m_oldKey == m_newKey))
        keys.append({m_oldKey, oldIsBuiltIn ? Opens::BuiltIn : Opens::OldKey});
    if (!oldIsBuiltIn && !(m_newKey == FileKey::builtIn()))
        keys.append({FileKey::builtIn(), Opens::BuiltIn});

    const QList<BackupFolder::Backup> backups = BackupFolder(m_dataPath).list();
    bool stopped = false;
    for (qsizetype i = 0; i < backups.size(); ++i) {
        const BackupFolder::Backup& backup = backups[i];
        // Each key is derived once for the backup's salt: the re-keying opens it with that again.
        const QByteArray salt = Database::saltOf(backup.path);
        std::optional<std::pair<FileKey, Opens>> opened;
        for (const auto& [key, opens] : keys) {
            FileKey derived = key;
            try {
                derived.deriveFor(salt);
            } catch (const DataError&) {
                derived = key;
            }
            if (BackupCopy::opens(backup.path, derived)) {
                opened.emplace(derived, opens);
                break;
            }
        }
        if (opened && stopped) {
            m_left.append({backup, opened->second, QString()});
        } else if (opened) {
            Rekey rekey(backup.path, opened->first, m_newKey, m_newDigest, copyNameFor(backup.path));
            try {
                rekey.run(beforeStep);
                ++m_rekeyed;
            } catch (const DataError& error) {
                // Only the folder's flush failed when the copy is in place: the backup has the new key.
                if (rekey.replaced())
                    ++m_rekeyed;
                else
                    m_left.append({backup, opened->second, QString::fromUtf8(error.what())});
            }
        }
        if (!stopped && progress && !progress(i + 1, backups.size()))
            stopped = true;
    }
}

QStringList BackupRekey::removeLeft() const
{
    QStringList kept;
    for (const Left& left : m_left)
        if (!QFile::remove(left.backup.path))
            kept.append(left.backup.path);
    return kept;
}
