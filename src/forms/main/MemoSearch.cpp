/*
 * Picks one of four filters by two questions: whether both fields are searched, and whether all
 * groups are.
 */
#include "MemoSearch.h"

#include "Schema.h"

Filter MemoSearch::filterFor(const QString& field, const QString& text, bool allGroups, qint64 group)
{
    if (field == Schema::searchBoth)
        return allGroups ? Filter::titleOrContentContains(text) : Filter::marked();
    return allGroups ? Filter::fieldContains(field, text) : Filter::groupAndFieldContains(group, field, text);
}
