#include "TextDiff.h"

#include <QStringList>
#include <QStringView>
#include <algorithm>

namespace {

using Pieces = std::vector<TextDiff::Piece>;

void add(Pieces& pieces, TextDiff::Kind kind, QStringView text)
{
    if (text.isEmpty())
        return;
    if (!pieces.empty() && pieces.back().kind == kind)
        pieces.back().text += text;
    else
        pieces.push_back({kind, text.toString()});
}

// The characters of text, a surrogate pair as one.
QList<QStringView> characters(QStringView text)
{
    QList<QStringView> units;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length =
            text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
        units << text.mid(i, length);
        i += length;
    }
    return units;
}

// The lines of text, each with its line break.
QList<QStringView> lines(QStringView text)
{
    QList<QStringView> units;
    qsizetype start = 0;
    while (start < text.size()) {
        const qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        const qsizetype next = end < 0 ? text.size() : end + 1;
        units << text.mid(start, next - start);
        start = next;
    }
    return units;
}

// The longest common subsequence of a and b, walked from the start: shared units are Same, the
// rest Removed (of a) before Inserted (of b).
void compare(Pieces& pieces, const QList<QStringView>& a, const QList<QStringView>& b)
{
    const size_t n = size_t(a.size());
    const size_t m = size_t(b.size());
    // common[i * (m + 1) + j]: the length of the longest common subsequence of a[i..] and b[j..].
    std::vector<quint32> common((n + 1) * (m + 1), 0);
    const auto at = [m](size_t i, size_t j) {
        return i * (m + 1) + j;
    };
    for (size_t i = n; i-- > 0;)
        for (size_t j = m; j-- > 0;)
            common[at(i, j)] = a[qsizetype(i)] == b[qsizetype(j)]
                                   ? common[at(i + 1, j + 1)] + 1
                                   : std::max(common[at(i + 1, j)], common[at(i, j + 1)]);
    size_t i = 0;
    size_t j = 0;
    while (i < n || j < m) {
        if (i < n && j < m && a[qsizetype(i)] == b[qsizetype(j)]) {
            add(pieces, TextDiff::Kind::Same, a[qsizetype(i++)]);
            ++j;
        } else if (j == m || (i < n && common[at(i + 1, j)] >= common[at(i, j + 1)])) {
            add(pieces, TextDiff::Kind::Removed, a[qsizetype(i++)]);
        } else {
            add(pieces, TextDiff::Kind::Inserted, b[qsizetype(j++)]);
        }
    }
}

} // namespace

std::vector<TextDiff::Piece> TextDiff::of(const QString& from, const QString& to, qint64 maxCells)
{
    const QStringView a(from);
    const QStringView b(to);
    qsizetype start = 0;
    while (start < a.size() && start < b.size() && a[start] == b[start])
        ++start;
    // The common start ends on a whole character.
    if (start > 0 && a[start - 1].isHighSurrogate())
        --start;
    qsizetype end = 0;
    while (end < a.size() - start && end < b.size() - start && a[a.size() - 1 - end] == b[b.size() - 1 - end])
        ++end;
    if (end > 0 && a[a.size() - end].isLowSurrogate())
        --end;
    const QStringView restA = a.mid(start, a.size() - start - end);
    const QStringView restB = b.mid(start, b.size() - start - end);

    Pieces pieces;
    add(pieces, Kind::Same, a.first(start));
    // The sizes in UTF-16 units bound the number of characters, and the line breaks the number of
    // lines, so neither list is made for a comparison too large to run.
    if (restA.isEmpty() || restB.isEmpty()) {
        add(pieces, Kind::Removed, restA);
        add(pieces, Kind::Inserted, restB);
    } else if (qint64(restA.size()) * restB.size() <= maxCells) {
        compare(pieces, characters(restA), characters(restB));
    } else if ((restA.count(QLatin1Char('\n')) + 1) * (restB.count(QLatin1Char('\n')) + 1) <= maxCells) {
        compare(pieces, lines(restA), lines(restB));
    } else {
        add(pieces, Kind::Removed, restA);
        add(pieces, Kind::Inserted, restB);
    }
    add(pieces, Kind::Same, a.last(end));
    return pieces;
}
