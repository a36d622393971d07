#pragma once

#include "Filter.h"
#include "RowStore.h"
#include "SqlSemantics.h"
#include "TextMatch.h"

#include <vector>

// Whether a stored row passes a filter: the one answer that listing, the searches and the
// combined search's marks all use. Each condition is judged as SQL judges it on the file: the
// group as «"分组" = ?» with the number bound, the text as «LIKE '%t%'» with t taken literally in
// any of the searched fields, the mark as «WHERE "筛选"». Built once for a scan: the columns are
// looked up and the text matcher made here, so accepts() only reads cells.
class RowFilter {
public:
    // fieldNames are the store's fields in order; every field the filter reads must be among them.
    RowFilter(const Filter& filter, const RowStore& rows, const QStringList& fieldNames);

    bool accepts(int row) const
    {
        return !m_rows.isDeleted(row) && (!m_groups || SqlSemantics::equalsInteger(m_groups[row], m_group)) &&
               (m_searched.empty() || containsText(row)) &&
               (!m_marks || SqlSemantics::isTrue(m_marks[row])) && (!m_names || nameDiffers(row));
    }

private:
    bool containsText(int row) const
    {
        for (const Cell* column : m_searched)
            if (SqlSemantics::contains(column[row], m_match))
                return true;
        return false;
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
};
