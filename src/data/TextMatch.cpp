/*
 * Searches UTF-8 text for a needle, ignoring case for ASCII letters only. The constructor folds
 * the needle and prepares the shift table once, and foundIn() then uses both for any number of
 * texts. likePattern() builds the matching LIKE pattern for SQL.
 */
#include "TextMatch.h"

namespace {

inline unsigned char fold(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

} // namespace

TextMatch::TextMatch(const QString& needle)
    : m_needle(needle.toUtf8())
{
    for (char& c : m_needle)
        c = static_cast<char>(fold(static_cast<unsigned char>(c)));
    // Horspool's shift table over folded bytes. UTF-8 continuation bytes never equal ASCII bytes,
    // so folding bytes one by one cannot make two different characters match.
    const int n = int(m_needle.size());
    m_skip.fill(n);
    // The last byte is left out, so no shift is ever 0. For "abc", a shifts by 2, b by 1, and c
    // and the rest by 3.
    for (int i = 0; i + 1 < n; ++i)
        m_skip[static_cast<unsigned char>(m_needle[i])] = n - 1 - i;
}

bool TextMatch::foundIn(QByteArrayView utf8) const
{
    const int n = int(m_needle.size());
    const int size = int(utf8.size());
    if (n == 0)
        return true;
    if (size < n)
        return false;
    const auto* hay = reinterpret_cast<const unsigned char*>(utf8.constData());
    const auto* pat = reinterpret_cast<const unsigned char*>(m_needle.constData());
    const unsigned char last = pat[n - 1];
    // Looking for "abc" in "xxabc", the window's last byte is a, which shifts by 2 to the match.
    for (int pos = 0; pos <= size - n;) {
        const unsigned char c = fold(hay[pos + n - 1]);
        if (c == last) {
            int i = n - 2;
            while (i >= 0 && fold(hay[pos + i]) == pat[i])
                --i;
            if (i < 0)
                return true;
        }
        pos += m_skip[c];
    }
    return false;
}

QString TextMatch::likePattern(const QString& needle)
{
    QString pattern;
    pattern.reserve(needle.size() + 8);
    pattern += QLatin1Char('%');
    for (const QChar c : needle) {
        // Makes the needle literal: 5%_ becomes %5\%\_%. SQLite's LIKE has no default escape
        // character, so the query must name the backslash with ESCAPE.
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\'))
            pattern += QLatin1Char('\\');
        pattern += c;
    }
    pattern += QLatin1Char('%');
    return pattern;
}
