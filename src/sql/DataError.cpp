#include "DataError.h"

#include <cstring>

DataError::DataError(const QString& message, int sqliteCode, const QString& path, int systemError)
    : std::runtime_error(message.toStdString())
    , m_sqliteCode(sqliteCode)
    , m_systemError(systemError)
    , m_path(path)
{
}

DataError DataError::fromErrno(const QString& what, const QString& path, int error)
{
    // strerror_r: a backup on a thread of its own may fail at the same time as the window.
    char buffer[256];
    const char* text = strerror_r(error, buffer, sizeof buffer);
    return DataError(QStringLiteral("%1 %2: %3").arg(what, path, QString::fromLocal8Bit(text)), 0, path,
                     error);
}
