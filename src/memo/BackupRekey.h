#pragma once

#include "BackupFolder.h"
#include "Compactor.h"
#include "FileKey.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// Locks a data file's backups with the key the data file was just locked with. Every backup that
// opens with the file's old key or with the built-in one is rewritten under the new key as the
// data file is (Rekey: an exported copy, checked, flushed and renamed over the backup, with the
// account's digest changed in the copy), so a kill or a failed write at any moment leaves each
// backup complete under its old key or its new one. The copy is made in the backups' folder under
// a hidden name with this computer's id (BackupFolder::partNameFor), which the next start removes
// if it is left.
//
// A backup that cannot be rewritten (damaged, read-only, the disk full) keeps its old key and is
// reported; one that opens with neither key (another password, or damaged past opening) is left
// as it is.
//
// No backup of the file may be made meanwhile (the caller waits for one running).
class BackupRekey {
public:
    // The key a backup left behind still opens with.
    enum class Opens { BuiltIn, OldKey };
    struct Left {
        BackupFolder::Backup backup;
        Opens opens = Opens::BuiltIn;
        QString reason; // the error that kept it from being re-keyed; empty when the work was stopped
    };
    // Called after each backup re-keyed with the backups done and the backups to do; false stops
    // the work, and the backups not yet done are left.
    using Progress = std::function<bool(qint64 done, qint64 total)>;

    BackupRekey(const QString& dataPath, const FileKey& oldKey, const FileKey& newKey,
                const QString& newDigest);

    // Re-keys the backups, newest first; beforeStep is called before each step of each one.
    // Failures are not thrown: the backup stays as it was and is reported in left().
    void run(const Progress& progress = {}, const Compactor::StepHook& beforeStep = {});

    // The backups that still open with a key other than the new one, newest first.
    const QList<Left>& left() const { return m_left; }
    int rekeyed() const { return m_rekeyed; }
    // Removes the backups left; returns those that could not be removed.
    QStringList removeLeft() const;

private:
    QString m_dataPath;
    FileKey m_oldKey;
    FileKey m_newKey;
    QString m_newDigest;
    QList<Left> m_left;
    int m_rekeyed = 0;
};
