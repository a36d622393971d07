#include "TextMatch.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

inline unsigned char fold(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

inline bool isLowerLetter(unsigned char c)
{
    return c >= 'a' && c <= 'z';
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
    for (int i = 0; i + 1 < n; ++i)
        m_skip[static_cast<unsigned char>(m_needle[i])] = n - 1 - i;
}

bool TextMatch::foundIn(QByteArrayView utf8) const
{
    const qsizetype n = m_needle.size();
    const qsizetype size = utf8.size();
    if (n == 0)
        return true;
    if (size < n)
        return false;
#ifdef __SSE2__
    const auto* hay = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* pat = reinterpret_cast<const unsigned char*>(m_needle.constData());
    // Whether the needle's bytes between its first and last match at pos.
    const auto middleAt = [&](qsizetype pos) {
        for (qsizetype i = 1; i + 1 < n; ++i)
            if (fold(hay[pos + i]) != pat[i])
                return false;
        return true;
    };
    qsizetype pos = 0;
    // Sixteen places at a time: where both the first and the last byte of the needle fit, the
    // rest is compared. A Latin letter is compared with bit 0x20 set, which turns exactly its
    // upper-case form into its lower-case one and touches no other byte that could equal it.
    const unsigned char first = pat[0];
    const unsigned char last = pat[n - 1];
    const __m128i wantFirst = _mm_set1_epi8(char(first));
    const __m128i wantLast = _mm_set1_epi8(char(last));
    const __m128i foldFirst = _mm_set1_epi8(isLowerLetter(first) ? 0x20 : 0);
    const __m128i foldLast = _mm_set1_epi8(isLowerLetter(last) ? 0x20 : 0);
    // Places pos .. pos+15 at once: the bit mask of those where the first and last byte fit.
    const auto candidates = [&](qsizetype at) {
        const __m128i a =
            _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(hay + at)), foldFirst);
        const __m128i b =
            _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(hay + at + n - 1)), foldLast);
        return unsigned(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, wantFirst), _mm_cmpeq_epi8(b, wantLast))));
    };
    const auto anyAt = [&](qsizetype at, unsigned mask) {
        for (; mask != 0; mask &= mask - 1)
            if (middleAt(at + __builtin_ctz(mask)))
                return true;
        return false;
    };
    const qsizetype places = size - n + 1;
    if (places >= 16) {
        for (; pos + 16 <= places; pos += 16)
            if (anyAt(pos, candidates(pos)))
                return true;
        // The last places in one more block that ends at the last place, overlapping the one before.
        return pos < places && anyAt(places - 16, candidates(places - 16));
    }
    // Too short for a block: one place at a time.
    for (; pos < places; ++pos)
        if (fold(hay[pos]) == first && fold(hay[pos + n - 1]) == last && middleAt(pos))
            return true;
    return false;
#else
    return foundBytewise(utf8);
#endif
}

bool TextMatch::foundBytewise(QByteArrayView utf8) const
{
    const qsizetype n = m_needle.size();
    const qsizetype size = utf8.size();
    if (n == 0)
        return true;
    const auto* hay = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* pat = reinterpret_cast<const unsigned char*>(m_needle.constData());
    const unsigned char last = pat[n - 1];
    for (qsizetype pos = 0; pos + n <= size;) {
        const unsigned char c = fold(hay[pos + n - 1]);
        if (c == last && fold(hay[pos]) == pat[0]) {
            qsizetype i = 1;
            while (i + 1 < n && fold(hay[pos + i]) == pat[i])
                ++i;
            if (i + 1 >= n)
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
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\'))
            pattern += QLatin1Char('\\');
        pattern += c;
    }
    pattern += QLatin1Char('%');
    return pattern;
}
