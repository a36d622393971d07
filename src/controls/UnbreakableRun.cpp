#include "UnbreakableRun.h"

#include <QTextBoundaryFinder>

namespace {

bool hasLongStretch(QStringView line)
{
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, line);
    qsizetype last = 0;
    for (qsizetype at = breaks.toNextBoundary(); at >= 0; at = breaks.toNextBoundary()) {
        if (at - last >= UnbreakableRun::longLength)
            return true;
        last = at;
    }
    return false;
}

} // namespace

bool UnbreakableRun::isIn(QStringView text)
{
    // A line break always allows a break: only lines as long as a long stretch need the finder,
    // which is slower than looking for the line breaks (a memo of many short lines costs next
    // to nothing).
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = text.size();
        if (end - start >= longLength && hasLongStretch(text.sliced(start, end - start)))
            return true;
        start = end + 1;
    }
    return false;
}
