/*
 * Looks up each column a filter needs once, so testing a row only indexes into cells. A condition
 * the filter does not set leaves its pointer null or its list empty, which accepts() counts as
 * passed. collect() runs that test over the store.
 */
#include "RowFilter.h"

#include "Schema.h"
#include "TwoThreads.h"

RowFilter::RowFilter(const Filter& filter, const RowStore& rows, const QStringList& fieldNames,
                     const DateRange& dates, TitleTest titleSpells)
    : m_rows(rows)
    , m_match(filter.text())
{
    const auto column = [&](const QString& field) {
        return rows.column(int(fieldNames.indexOf(field)));
    };
    if (filter.byGroup()) {
        m_groups = column(Schema::memoGroup);
        m_group = filter.group();
    }
    const QStringList searched = filter.searchedFields();
    for (const QString& field : searched)
        m_searched.push_back(column(field));
    // Otherwise the test stays empty, and a row whose searched columns lack the text fails.
    if (searched.contains(Schema::memoTitle))
        m_titleSpells = std::move(titleSpells);
    if (filter.byMark())
        m_marks = column(Schema::memoMark);
    if (filter.byNameNot()) {
        m_names = column(Schema::groupName);
        m_excludedName = filter.text();
    }
    if (!dates.isAll()) {
        m_dateCells = column(Schema::memoDate);
        m_dates = dates;
    }
}

bool RowFilter::nameDiffers(int row) const
{
    // An exact QString comparison, so case counts.
    return m_names[row].toFieldValue().toString() != m_excludedName;
}

void RowFilter::collect(std::vector<int>& rows, int splitFrom) const
{
    const int count = m_rows.rowCount();
    const auto pass = [this](int from, int to, std::vector<int>& into) {
        for (int row = from; row < to; ++row)
            if (accepts(row))
                into.push_back(row);
    };
    // Only a text test is dear enough to pay for a second thread: a group or mark alone takes
    // less time than starting one.
    if (count < splitFrom || m_searched.empty()) {
        pass(0, count, rows);
        return;
    }
    const int split = count / 2;
    std::vector<int> later;
    // Two threads must not push into one vector: of 5 rows, 0 and 1 go to rows, 2 to 4 to later,
    // appended afterwards to keep stored order.
    TwoThreads::run([&] { pass(split, count, later); }, [&] { pass(0, split, rows); });
    rows.insert(rows.end(), later.begin(), later.end());
}
