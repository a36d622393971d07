#include "CombinedSearchMarks.h"

#include "Field.h"
#include "FieldValue.h"
#include "Filter.h"
#include "Schema.h"
#include "TableView.h"

#include <vector>

int CombinedSearchMarks::set(TableView& memos, qint64 group, const QString& text)
{
    memos.checkBrowseMode();
    // Every memo is looked at, so each one's content must be in: the wait comes with the search.
    const std::vector<int> found = memos.storedRowsKept(Filter::groupAndTitleOrContentContains(group, text));
    const std::vector<int> marked = memos.storedRowsKept(Filter::marked());
    const int markField = memos.fieldByName(Schema::memoMark).index();
    // In stored order: every memo found is marked, and every other memo marked now is cleared.
    std::vector<TableView::StoredValue> marks;
    marks.reserve(found.size() + marked.size());
    auto next = marked.begin();
    for (const int row : found) {
        for (; next != marked.end() && *next < row; ++next)
            marks.push_back({*next, FieldValue::fromInt(0)});
        if (next != marked.end() && *next == row)
            ++next;
        marks.push_back({row, FieldValue::fromInt(1)});
    }
    for (; next != marked.end(); ++next)
        marks.push_back({*next, FieldValue::fromInt(0)});
    const int written = memos.writeStoredValues(markField, marks);
    memos.reapply();
    return written;
}
