#pragma once

#include <QString>
#include <vector>

// The differences between two texts as the pieces that turn the one into the other: the text
// both share, what only the first has (removed) and what only the second has (inserted), in the
// order they read. It works by characters (a longest common subsequence, after the common start
// and end are set aside); when the rest is too long for that, by lines, and when that too is too
// long, the rest of the first is removed and the rest of the second inserted. A character outside
// the Basic Multilingual Plane is never split.
class TextDiff {
public:
    enum class Kind { Same, Removed, Inserted };
    struct Piece {
        Kind kind;
        QString text;
        bool operator==(const Piece& other) const = default;
    };

    // The most cells of the comparison table: the product of the two lengths (in UTF-16 units, or
    // in lines) left after the common start and end.
    static constexpr qint64 defaultCells = 4'000'000;

    // The pieces from from to to; neighbours are never of the same kind, and where both texts
    // differ the removed piece comes before the inserted one.
    static std::vector<Piece> of(const QString& from, const QString& to, qint64 maxCells = defaultCells);
};
