#include "BackupRekey.h"

#include "BackupCopy.h"
#include "DataError.h"
#include "Rekey.h"

#include <QFile>
#include <QFileInfo>
#include <optional>

namespace {

// The copy that takes a backup's place carries a hidden name of its own until the rename.
QString copyNameFor(const QString& backupPath)
{
    return QLatin1Char('.') + QFileInfo(backupPath).fileName() + QStringLiteral(".part");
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
    // The built-in key is tried first: it costs a quarter of a password's derivation. A backup
    // under the new key already, or under another one, opens with neither and stays as it is.
    QList<std::pair<FileKey, Opens>> keys;
    if (!(m_newKey == FileKey::builtIn()))
        keys.append({FileKey::builtIn(), Opens::BuiltIn});
    if (!(m_oldKey == FileKey::builtIn()) && !(m_oldKey == m_newKey))
        keys.append({m_oldKey, Opens::OldKey});

    const QList<BackupFolder::Backup> backups = BackupFolder(m_dataPath).list();
    bool stopped = false;
    for (qsizetype i = 0; i < backups.size(); ++i) {
        const BackupFolder::Backup& backup = backups[i];
        std::optional<std::pair<FileKey, Opens>> opened;
        for (const auto& key : keys)
            if (BackupCopy::opens(backup.path, key.first)) {
                opened = key;
                break;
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
