#pragma once

#include "Filter.h"

#include <QString>

class Database;
class SqlCommand;

// The memo search of the main window: text in the title ("标题"), the content ("内容") or either
// ("综合"), within one group or among all memos.
//
// The search text is the user's input and stays a plain value throughout: the in-memory filters
// match it literally and the marking SQL takes it as a bound, escaped LIKE pattern, so quotes,
// "%", "_", "\" and spaces are characters to find like any other. Both compare the same way
// (Latin letters without regard to case, everything else exactly).
class MemoSearch {
public:
    static const QString combined; // 综合

    // The filter a search gives. The combined search within one group is the filter on the
    // "筛选" mark (Filter::marked()), which markMatches() sets first.
    static Filter filterFor(const QString& field, const QString& text, bool allGroups, qint64 group);

    // Clears every memo's "筛选" mark, then sets it on the memos of group whose title or content
    // contains text. Both statements run in one transaction through query, text bound as a pattern.
    static void markMatches(SqlCommand& query, Database& db, qint64 group, const QString& text);
};
