/*
 * Doubles inner quotes before adding the outer pair: a"b becomes "a""b".
 */
#include "SqlName.h"

QString SqlName::quoted(const QString& name)
{
    QString out = name;
    out.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}
