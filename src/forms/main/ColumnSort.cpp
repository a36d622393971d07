/*
 * Builds and compares sort specs as exact strings, the field name plus one of two suffixes, so
 * clicks and titles agree on one spelling.
 */
#include "ColumnSort.h"

namespace {

const QString kAscending = QStringLiteral(" ASC");
const QString kDescending = QStringLiteral(" DESC");

} // namespace

QString ColumnSort::afterClick(const QString& currentSpec, const QString& field)
{
    return currentSpec == field + kAscending ? field + kDescending : field + kAscending;
}

QString ColumnSort::title(const QString& field, const QString& spec)
{
    if (spec == field + kAscending)
        return field + QStringLiteral(" ▲");
    if (spec == field + kDescending)
        return field + QStringLiteral(" ▼");
    return field;
}

QStringList ColumnSort::titles(const QString& field)
{
    // The empty spec matches neither suffix and gives the plain name.
    return {title(field, {}), title(field, field + kAscending), title(field, field + kDescending)};
}
