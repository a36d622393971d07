#pragma once

#include <QString>
#include <stdexcept>

// The one error type of the data layer. The text is what the user sees in the error box.
class DataError : public std::runtime_error {
public:
    explicit DataError(const QString& message, int sqliteCode = 0);

    QString message() const { return QString::fromUtf8(what()); }
    // The SQLite extended result code, or 0 when the error is the data layer's own.
    int sqliteCode() const { return m_sqliteCode; }

private:
    int m_sqliteCode;
};
