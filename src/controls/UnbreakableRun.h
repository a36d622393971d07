#pragma once

#include <QStringView>

// Finds stretches of text in which no line may be broken, by the Unicode line-breaking rules as Qt's
// text layout applies them: a pasted key or hash, letters and digits without a space. Wrapping "at
// word boundaries or anywhere" measures the whole rest of such a stretch again for every line it
// makes of it, so its time grows with the square of the stretch's length (seconds for 200,000
// characters, hours for millions); wrapping anywhere lays the same stretch out in linear time.
class UnbreakableRun {
public:
    // Stretches shorter than this cost a wrapping layout at most about a fifth more than text
    // that breaks every few characters.
    static constexpr qsizetype longLength = 1000;

    // True when text holds a stretch of at least longLength characters with no break opportunity.
    static bool isIn(QStringView text);
};
