#pragma once

#include <QByteArray>
#include <QDate>

class Cell;

// The calendar days a view keeps, first to last inclusive; the default range keeps every row,
// including rows without a readable date.
class DateRange {
public:
    DateRange() = default;
    DateRange(QDate first, QDate last);

    bool isAll() const { return !m_first.isValid(); }
    QDate first() const { return m_first; }
    QDate last() const { return m_last; }

    // Whether a stored date lies in the range. Dates are kept as ISO text, compared as bytes;
    // any other value is read as a date first, and one that reads as none lies in no range.
    bool contains(const Cell& date) const;

    bool operator==(const DateRange& other) const
    {
        return m_first == other.m_first && m_last == other.m_last;
    }

private:
    QDate m_first;
    QDate m_last;
    QByteArray m_firstIso;
    QByteArray m_lastIso;
};
