#pragma once

#include "DataError.h"
#include "ErrorAdvice.h"

#include <QString>

// The first line the user reads above an error with these codes (its texts are the advice suite's
// subject, tests/memo/tst_erroradvice.cpp).
inline QString adviceFor(int sqliteCode, int systemError = 0)
{
    return ErrorAdvice::firstLine(DataError(QString(), sqliteCode, QString(), systemError));
}
