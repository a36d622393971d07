#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <array>

// Finds a text inside UTF-8 text the way the memo searches mean "contains": Latin letters match
// without regard to case, every other character only itself, and no character is special.
// SQLite's LIKE compares the same way, so likePattern() gives the equal test for SQL.
class TextMatch {
public:
    explicit TextMatch(const QString& needle);

    bool foundIn(QByteArrayView utf8) const;
    // The same answer found one byte at a time (Horspool's search): what foundIn() does where
    // SSE2 is missing, and the reference its sixteen-at-a-time search is tested against.
    bool foundBytewise(QByteArrayView utf8) const;
    bool isEmpty() const { return m_needle.isEmpty(); }

    // A LIKE pattern "%needle%" for "... LIKE ? ESCAPE '\'" in which %, _ and \ stand for themselves.
    static QString likePattern(const QString& needle);

private:
    QByteArray m_needle; // folded to lower case for ASCII letters
    std::array<int, 256> m_skip{};
};
