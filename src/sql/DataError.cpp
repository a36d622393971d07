#include "DataError.h"

#include <cstring>

DataError::DataError(const QString& message, int sqliteCode, const QString& path)
    : std::runtime_error(message.toStdString())
    , m_sqliteCode(sqliteCode)
    , m_path(path)
{
}

DataError DataError::fromErrno(const QString& what, const QString& path, int error)
{
    return DataError(
        QStringLiteral("%1 %2: %3").arg(what, path, QString::fromLocal8Bit(std::strerror(error))));
}
