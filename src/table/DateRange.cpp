/*
 * Tests stored dates against an inclusive range, comparing ISO text directly and converting other
 * values to a QDate.
 */
#include "DateRange.h"

#include "Cell.h"

namespace {

// ISO text "YYYY-MM-DD", which orders as its bytes do.
bool isIsoDate(QByteArrayView text)
{
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return false;
    for (const int i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (text[i] < '0' || text[i] > '9')
            return false;
    return true;
}

} // namespace

DateRange::DateRange(QDate first, QDate last)
    : m_first(first)
    , m_last(last)
    , m_firstIso(first.toString(Qt::ISODate).toLatin1())
    , m_lastIso(last.toString(Qt::ISODate).toLatin1())
{
}

bool DateRange::contains(const Cell& date) const
{
    // Must come first: the default range has empty bounds, which no date text would pass.
    if (isAll())
        return true;
    const QByteArrayView text = date.text();
    // Zero padding makes byte order follow the calendar: "2026-02-03" sorts before "2026-02-10".
    if (isIsoDate(text))
        return text.compare(m_firstIso) >= 0 && text.compare(m_lastIso) <= 0;
    const QDate day = date.toFieldValue().toDate();
    return day.isValid() && day >= m_first && day <= m_last;
}
