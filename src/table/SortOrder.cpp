/*
 * Turns a sort spec into field indexes with directions, in the spec's order; the first key given
 * comes first.
 */
#include "SortOrder.h"

#include <QRegularExpression>

SortOrder SortOrder::parse(const QString& spec, const QStringList& fieldNames)
{
    SortOrder result;
    static const QRegularExpression separators(QStringLiteral("[,;]"));
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    for (const QString& part : spec.split(separators, Qt::SkipEmptyParts)) {
        QStringList words = part.trimmed().split(blanks, Qt::SkipEmptyParts);
        // Drops this key alone: "日期 DESC;标题 x y" still sorts by date.
        if (words.isEmpty() || words.size() > 2)
            continue;
        bool descending = false;
        if (words.size() == 2) {
            const QString direction = words[1].toUpper();
            if (direction == QLatin1String("DESC"))
                descending = true;
            else if (direction != QLatin1String("ASC"))
                continue;
        }
        // The name must match exactly, while the direction word may be in either case.
        const int field = int(fieldNames.indexOf(words[0]));
        if (field >= 0)
            result.m_keys.push_back({field, descending});
    }
    return result;
}
