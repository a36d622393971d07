#pragma once

#include <QByteArrayView>
#include <QDate>
#include <QStringView>

// Days as the data file stores them: ISO text "YYYY-MM-DD".
class IsoDay {
public:
    // The day a text starts with: "YYYY-MM-DD" in ASCII digits (any punctuation in place of the
    // hyphens), naming a real day, followed by nothing or by something that does not begin with a
    // digit (a time such as " 09:30" or "T09:30:00", which is ignored). Any other text, "2026-2-3"
    // or "2026-02-30" for instance, reads as a null date.
    static QDate read(QStringView text);
    // The same for a stored value's UTF-8 bytes.
    static QDate read(QByteArrayView utf8);
};
