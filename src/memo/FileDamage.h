#pragma once

#include "FileKey.h"

#include <QDateTime>
#include <QString>

class DataError;

// Whether a data file that failed to open is damaged, as against locked with another key, held
// by a program, or of another layout: the engine calls it malformed (SQLITE_CORRUPT), the file
// is cut off (shorter than one page, or ending inside a page, which no key can open), or the
// engine's own check of the file (quick_check) fails. A file that merely refuses the key it was
// given is not damaged by that alone: a file locked with a password answers the built-in key so.
class FileDamage {
public:
    // SQLCipher 3's page: an encrypted data file is a whole number of them.
    static constexpr qint64 encryptedPageSize = 1024;

    // True when error, raised opening the file at path with key, shows that the file is damaged.
    static bool shows(const DataError& error, const QString& path, const FileKey& key);
    // True when the file at path is shorter than its first page or its last page is cut short;
    // for a plain SQLite file, also when it is shorter than the page count its header gives.
    static bool isCutOff(const QString& path);
    // True when the file opens with key and the engine's quick_check finds it damaged.
    static bool failsCheck(const QString& path, const FileKey& key);

    // The name, in the data file's folder, a damaged data file is kept under when a backup takes
    // its place: "quorrin.dat" becomes "quorrin-损坏-2026-12-13_090500.dat", or "…_090500-2.dat"
    // and so on when that name is taken.
    static QString keptName(const QString& dataPath, const QDateTime& when);
};
