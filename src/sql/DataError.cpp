#include "DataError.h"

DataError::DataError(const QString& message, int sqliteCode, const QString& path)
    : std::runtime_error(message.toStdString())
    , m_sqliteCode(sqliteCode)
    , m_path(path)
{
}
