/*
 * Keeps the message as UTF-8, the encoding message() decodes, beside the SQLite code.
 */
#include "DataError.h"

DataError::DataError(const QString& message, int sqliteCode)
    : std::runtime_error(message.toStdString())
    , m_sqliteCode(sqliteCode)
{
}
