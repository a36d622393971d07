#include "IsoDay.h"

#include <cctype>

namespace {

template <typename Char>
QDate dayOf(const Char* text, qsizetype size)
{
    const auto digit = [text](qsizetype i) {
        return text[i] >= Char('0') && text[i] <= Char('9');
    };
    // Any ASCII punctuation between the parts, as Qt's ISO reading (which the file's days were read
    // with before) takes it: a stored "2026/02/03" still reads as that day.
    const auto separator = [text](qsizetype i) {
        return text[i] >= 0 && text[i] < 128 && std::ispunct(int(text[i]));
    };
    if (size < 10 || !separator(4) || !separator(7) || (size > 10 && digit(10)))
        return {};
    const auto number = [&](qsizetype from, qsizetype to) {
        int n = 0;
        for (qsizetype i = from; i < to; ++i) {
            if (!digit(i))
                return -1;
            n = n * 10 + int(text[i] - Char('0'));
        }
        return n;
    };
    const int year = number(0, 4), month = number(5, 7), day = number(8, 10);
    if (year < 0 || month < 0 || day < 0)
        return {};
    // QDate refuses a day its month lacks, such as the 30th of February, and the year 0.
    return QDate(year, month, day);
}

} // namespace

QDate IsoDay::read(QStringView text)
{
    return dayOf(text.utf16(), text.size());
}

QDate IsoDay::read(QByteArrayView utf8)
{
    return dayOf(utf8.data(), utf8.size());
}
