#pragma once

#include "BackupCopy.h"
#include "ComputerId.h"
#include "FileKey.h"

#include <QDateTime>
#include <QList>
#include <QString>

// The automatic backups of a data file: a folder beside it named after it with "-备份"
// ("quorrin.dat" keeps them in "quorrin-备份/"), readable by its owner only, one file per backup
// named by the time it was taken and the first 8 digits of the id of the computer that took it
// ("2026-12-13_184801_3fa9c0d2.dat"), each a checked copy keyed as the data file was. Rotation
// keeps the newest backup of each of the last 7 days, 4 weeks and 12 months that have one, and
// removes the rest.
//
// A data file in a folder synced between computers has its backups there too: each computer's
// names are its own, so two never write one name, and each computer rotates, counts and cleans up
// after only its own backups, never another's. A name without a computer's digits (made before
// names had them) counts as this computer's, on every computer.
//
// A name is read as a plain calendar date and time, never as a local time, so a backup taken in
// an hour a change to summer time skips (or repeats) counts as any other. Backups named by a
// time after the present (made while the clock was ahead) are kept and fill none of rotation's
// places, so they never push out the backups of the real days.
class BackupFolder {
public:
    static constexpr int keptDays = 7;
    static constexpr int keptWeeks = 4;
    static constexpr int keptMonths = 12;

    struct Backup {
        QString path;
        QDateTime taken;
        qint64 size = 0;
        QString computer; // the 8 digits of the computer's id the name carries; empty: none
        bool own = true;  // taken by this computer, or named without a computer
    };

    // computer: this computer's id (ComputerId).
    explicit BackupFolder(const QString& dataPath, const QString& computer = ComputerId::get());

    static QString pathFor(const QString& dataPath);
    const QString& path() const { return m_path; }

    // The backups in the folder, every computer's, newest first; files not named as backups are
    // left out. Their times are the names' plain dates and times (in UTC, so that no local rule
    // shifts them).
    QList<Backup> list() const;
    // Whether this computer has a backup taken on day.
    bool hasBackupOn(const QDate& day) const;

    // Makes a checked backup of the data file, opened with key, named after taken; the folder is
    // made when missing. Returns the backup's path, or nothing when progress stopped it (nothing
    // is left behind then). Throws DataError when it cannot be made; the data file is only read.
    QString backUp(const FileKey& key, const QDateTime& taken,
                   const BackupCopy::Progress& progress = {}) const;
    // Removes this computer's backups rotation does not keep at now (the time the newest backup
    // was taken), and copies left half-made; returns the backups removed. Of this computer's
    // backups the newest is never removed, nor the newest one that opens with key (the data
    // file's), whatever its date; other computers' backups are left alone.
    QStringList rotate(const QDateTime& now, const FileKey& key) const;
    // Removes the hidden copies an interrupted backup, restore or change of key left behind on
    // this computer: they are never complete backups. Another computer's copy may be in the
    // making (the folder synced) and stays.
    void removeLeftovers() const;
    // The hidden name a copy has while it is made here to become the backup name:
    // ".2026-12-13_184801.dat.<computer id>.part".
    static QString partNameFor(const QString& name, const QString& computer = ComputerId::get());

    // The time a backup's file name gives, invalid for a name that is not a backup's.
    static QDateTime takenOf(const QString& path);
    // The computer's digits a backup's file name carries (also behind the "." of a hidden copy of
    // it), empty for none.
    static QString computerOf(const QString& path);
    // The digits of a computer's id that its backups' names carry.
    static QString shortId(const QString& computer);
    // Of backups taken at these times, the times rotation keeps at now: every one after now, and
    // of the others the newest of each period; the newest of all is always among them.
    static QList<QDateTime> kept(QList<QDateTime> taken, const QDateTime& now);

private:
    bool ownName(const QString& fileName) const;

    QString m_dataPath;
    QString m_path;
    QString m_computer; // shortId of this computer
    QString m_computerId; // and the whole id, which its hidden copies carry
};
