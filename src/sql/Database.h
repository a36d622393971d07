#pragma once

#include "FileIdentity.h"
#include "FileKey.h"

#include <QString>
#include <memory>
#include <optional>

struct sqlite3;

// An open SQLCipher database handle. Opening never creates a file unless asked to, and keys the
// handle (passphrase and derivation cost, or the key already derived for the file) before
// anything reads it. Only a regular file the program may read is opened (see FileAccess), no
// trigger stored in the file ever fires on the handle, and a data file other users could read is
// made its owner's alone.
class Database {
public:
    // ReadOnly: a file from elsewhere that is only read (a copy being merged in); it is neither
    // written nor made private, and a hot journal left in it fails the open.
    enum class Mode { OpenExisting, Create, ReadOnly };
    // How long a statement waits for another connection's lock on the file before it fails.
    static constexpr int busyTimeoutMs = 10000;

    Database(const QString& path, const FileKey& key, Mode mode = Mode::OpenExisting);

    sqlite3* handle() const { return m_db.get(); }
    const QString& path() const { return m_path; }

    // Runs SQL text that carries no values (schema, pragmas, transaction control).
    void exec(const char* sql);
    qint64 lastInsertRowId() const;
    int changes() const;

    // Throws the engine's current error message for a failed call that returned rc.
    [[noreturn]] void raise(int rc) const;

    // Throws DataError::fileReplaced when the path no longer names the file that was opened
    // (replaced by another file, or removed), so nothing is written into a file no name reaches.
    void checkSameFile() const;
    // Which file was opened (the path's file at the open).
    const std::optional<FileIdentity>& fileIdentity() const { return m_identity; }

    // Throws the engine's "malformed" error when the file is shorter than the pages its header
    // counts: a cut-off file, which a read of only some of its pages would not notice.
    void checkWholeFile();

    // The salt a data file's key is derived with (its first 16 bytes); empty for a file too short
    // to hold one, or one that cannot be read.
    static QByteArray saltOf(const QString& path);

private:
    void turnOffStoredCode();

    struct Closer {
        void operator()(sqlite3* db) const;
    };
    std::unique_ptr<sqlite3, Closer> m_db;
    QString m_path;
    std::optional<FileIdentity> m_identity;
};
