/*
 * Turns a search into one of four filters; the combined search within one group ignores text and
 * relies on marks already set.
 */
#include "MemoSearch.h"

const QString MemoSearch::combined = QStringLiteral("综合");

Filter MemoSearch::filterFor(const QString& field, const QString& text, bool allGroups, qint64 group)
{
    if (field == combined)
        return allGroups ? Filter::titleOrContentContains(text) : Filter::marked();
    return allGroups ? Filter::fieldContains(field, text) : Filter::groupAndFieldContains(group, field, text);
}
