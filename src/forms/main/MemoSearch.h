#pragma once

#include "Filter.h"

#include <QString>

// The memo search of the main window: text in the title ("标题"), the content ("内容") or either
// ("综合"), within one group or among all memos.
//
// The search text is the user's input and stays a plain value throughout: the in-memory filters
// match it literally, and so do the combined search's marks (CombinedSearchMarks), which leave
// exactly what SQL's LIKE with an escaped pattern would: quotes, "%", "_", "\" and spaces are
// characters to find like any other, Latin letters without regard to case, everything else exactly.
class MemoSearch {
public:
    // The filter a search gives. The combined search within one group is the filter on the
    // "筛选" mark (Filter::marked()), which CombinedSearchMarks sets first.
    static Filter filterFor(const QString& field, const QString& text, bool allGroups, qint64 group);
};
