/*
 * Looks up the columns a filter needs once, at construction, so that testing a row needs no search
 * by field name.
 */
#include "RowFilter.h"

#include "Schema.h"

RowFilter::RowFilter(const Filter& filter, const RowStore& rows, const QStringList& fieldNames)
    : m_rows(rows)
    , m_match(filter.text())
{
    const auto column = [&](const QString& field) {
        // A field's place in fieldNames serves as its column number, so the list must follow the
        // order of the columns in rows.
        return rows.column(int(fieldNames.indexOf(field)));
    };
    if (filter.byGroup()) {
        m_groups = column(Schema::memoGroup);
        m_group = filter.group();
    }
    for (const QString& field : filter.searchedFields())
        m_searched.push_back(column(field));
    if (filter.byMark())
        m_marks = column(Schema::memoMark);
    if (filter.byNameNot()) {
        m_names = column(Schema::groupName);
        m_excludedName = filter.text();
    }
}

bool RowFilter::nameDiffers(int row) const
{
    // m_names is set only for a byNameNot() filter, so ask this only then.
    return m_names[row].toFieldValue().toString() != m_excludedName;
}
