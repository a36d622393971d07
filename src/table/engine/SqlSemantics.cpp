#include "SqlSemantics.h"

#include "TextMatch.h"

#include <sqlcipher/sqlite3.h>

bool SqlSemantics::isTrueOther(const Cell& value)
{
    if (value.isNull())
        return false;
    if (value.isReal())
        return value.real() != 0.0;
    // The longest leading part that reads as a number: blanks, a sign, digits, a fraction and an
    // exponent that has digits. Nothing readable is 0.
    const QByteArrayView text = value.text();
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    QByteArray number;
    if (i < size && (text[i] == '+' || text[i] == '-'))
        number += text[i++];
    bool digits = false;
    while (i < size && text[i] >= '0' && text[i] <= '9') {
        number += text[i++];
        digits = true;
    }
    if (i < size && text[i] == '.') {
        number += text[i++];
        while (i < size && text[i] >= '0' && text[i] <= '9') {
            number += text[i++];
            digits = true;
        }
    }
    if (!digits)
        return false;
    if (i < size && (text[i] == 'e' || text[i] == 'E')) {
        qsizetype j = i + 1;
        if (j < size && (text[j] == '+' || text[j] == '-'))
            ++j;
        if (j < size && text[j] >= '0' && text[j] <= '9') {
            number += text.sliced(i, j - i);
            while (j < size && text[j] >= '0' && text[j] <= '9')
                number += text[j++];
        }
    }
    // An overflow reads as infinity (true), an underflow as 0 (false), as in SQLite.
    return number.toDouble() != 0.0;
}

bool SqlSemantics::contains(const Cell& value, const TextMatch& match)
{
    if (value.isText())
        return match.foundIn(value.text());
    if (value.isInteger())
        return match.foundIn(QByteArray::number(value.integer()));
    if (value.isReal()) {
        char text[64];
        sqlite3_snprintf(sizeof text, text, "%!.15g", value.real());
        return match.foundIn(QByteArrayView(text));
    }
    return false;
}
