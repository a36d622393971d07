#pragma once

#include <QString>
#include <stdexcept>

// The one error type of the data layer. The text is what the user sees in the error box.
class DataError : public std::runtime_error {
public:
    explicit DataError(const QString& message, int sqliteCode = 0, const QString& path = {});
    // The failure of a system call: "<what> <path>: <the system's text for error>", where error
    // is the errno the call left.
    static DataError fromErrno(const QString& what, const QString& path, int error);

    QString message() const { return QString::fromUtf8(what()); }
    // The SQLite extended result code, or 0 when the error is the data layer's own.
    int sqliteCode() const { return m_sqliteCode; }
    // The file the engine was working on, when the error is the engine's.
    const QString& path() const { return m_path; }

    // The code of an error raised because the data file under its name is no longer the file
    // that was opened (replaced or removed); the engine uses it for a file it finds unlinked.
    static constexpr int fileReplaced = 1032; // SQLITE_READONLY_DBMOVED

private:
    int m_sqliteCode;
    QString m_path;
};
