#pragma once

#include <QString>
#include <stdexcept>

// The one error type of the data layer. The text is what the user sees in the error box, after
// the advice ErrorAdvice reads from the codes.
class DataError : public std::runtime_error {
public:
    // systemError: the errno a failed system call left, when the error comes from one (for the
    // engine's errors, what the engine's last system call left, if anything).
    explicit DataError(const QString& message, int sqliteCode = 0, const QString& path = {},
                       int systemError = 0);
    // The failure of a system call: "<what> <path>: <the system's text for error>", where error
    // is the errno the call left; it is kept as systemError().
    static DataError fromErrno(const QString& what, const QString& path, int error);

    QString message() const { return QString::fromUtf8(what()); }
    // The SQLite extended result code, or 0 when the error is not the engine's.
    int sqliteCode() const { return m_sqliteCode; }
    // The errno behind the error, or 0 when none is known.
    int systemError() const { return m_systemError; }
    // The file the error concerns, when known.
    const QString& path() const { return m_path; }

    // The code of an error raised because the data file under its name is no longer the file
    // that was opened (replaced or removed); the engine uses it for a file it finds unlinked.
    static constexpr int fileReplaced = 1032; // SQLITE_READONLY_DBMOVED

private:
    int m_sqliteCode;
    int m_systemError;
    QString m_path;
};
