#pragma once

#include <QString>
#include <QStringList>

// The copies of a data file that a file-sync engine leaves beside it when two computers changed the
// file before either had the other's change: Syncthing's
// "quorrin.sync-conflict-20261218-174833-D3UZ7RI.dat", Nextcloud's
// "quorrin (conflicted copy 2026-12-18 174833).dat" and Dropbox's
// "quorrin (小王's conflicted copy 2026-12-18).dat" beside "quorrin.dat". Each holds one computer's
// changes; merged into the data file (MemoMerge) it is put away into the backups folder, so that it
// is neither merged again nor lost.
class ConflictCopies {
public:
    // Whether fileName (no folder) names a conflict copy of the data file named dataFileName.
    static bool isCopyOf(const QString& dataFileName, const QString& fileName);
    // The conflict copies beside the data file at dataPath, oldest name first.
    static QStringList of(const QString& dataPath);
    // Moves the copy into the data file's backups folder (made when missing), under its own name or,
    // when that is taken, the name with " (2)", " (3)" … before the ending; returns the new path.
    // Throws DataError when it cannot be moved.
    static QString putAway(const QString& dataPath, const QString& copyPath);
};
