#pragma once

#include "DateRange.h"
#include "Filter.h"
#include "RowStore.h"
#include "SqlSemantics.h"
#include "TextMatch.h"
#include "TwoThreads.h"

#include <functional>
#include <vector>

// Whether a stored row passes a filter: the one answer that listing, the searches and the
// combined search's marks all use. Each condition is judged as SQL judges it on the file: the
// group as «"分组" = ?» with the number bound, the text as «LIKE '%t%'» with t taken literally in
// any of the searched fields, the mark as «WHERE "筛选"». A view may narrow it to a date range
// and let a title that spells the text in pinyin count as containing it. Built once for a scan:
// the columns are looked up and the text matcher made here, so accepts() only reads cells.
class RowFilter {
public:
    // Whether the row's title matches the search text in some other way than containing it.
    using TitleTest = std::function<bool(int row)>;

    // fieldNames are the store's fields in order; every field the filter reads must be among them,
    // and "日期" too when dates is not the whole range. titleSpells, when set, is asked about the
    // rows whose searched fields do not contain the text, and only when the title is searched.
    RowFilter(const Filter& filter, const RowStore& rows, const QStringList& fieldNames,
              const DateRange& dates = DateRange(), TitleTest titleSpells = {});

    // Each condition the filter sets must hold; one more condition (a date range, say) is one more
    // member set by the constructor and one more test here.
    bool accepts(int row) const
    {
        if (m_rows.isDeleted(row))
            return false;
        if (m_groups && !SqlSemantics::equalsInteger(m_groups[row], m_group))
            return false;
        if (m_marks && !SqlSemantics::isTrue(m_marks[row]))
            return false;
        if (m_names && !nameDiffers(row))
            return false;
        if (m_dateCells && !m_dates.contains(m_dateCells[row]))
            return false;
        // The text last: it is the dearest test.
        return m_searched.empty() || containsText(row);
    }
    // Appends the rows of the store that pass to rows, in order; a text search of splitFrom rows
    // or more on two threads (accepts() only reads, and so must the title test).
    void collect(std::vector<int>& rows, int splitFrom = TwoThreads::kRowsWorthSplitting) const;

private:
    bool containsText(int row) const
    {
        for (const Cell* column : m_searched)
            if (SqlSemantics::contains(column[row], m_match))
                return true;
        return m_titleSpells && m_titleSpells(row);
    }
    bool nameDiffers(int row) const;

    const RowStore& m_rows;
    const Cell* m_groups = nullptr;
    qint64 m_group = 0;
    std::vector<const Cell*> m_searched;
    TextMatch m_match;
    const Cell* m_marks = nullptr;
    const Cell* m_names = nullptr;
    QString m_excludedName;
    const Cell* m_dateCells = nullptr;
    DateRange m_dates;
    TitleTest m_titleSpells;
};
