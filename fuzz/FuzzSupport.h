#pragma once

#include <QByteArray>
#include <cstdio>
#include <cstdlib>

// Shared by the fuzz targets: a finding is reported by aborting, which libFuzzer records together
// with the input that caused it.
[[noreturn]] inline void finding(const char* what)
{
    std::fprintf(stderr, "FINDING: %s\n", what);
    std::abort();
}

// Latin capitals to small letters, byte by byte; every other byte unchanged.
inline QByteArray foldAscii(QByteArray bytes)
{
    for (char& c : bytes)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return bytes;
}

// The plainest possible "contains", to check the fast search against.
inline bool naiveContains(const QByteArray& haystack, const QByteArray& needle)
{
    const QByteArray h = foldAscii(haystack), n = foldAscii(needle);
    if (n.isEmpty())
        return true;
    for (qsizetype i = 0; i + n.size() <= h.size(); ++i) {
        qsizetype j = 0;
        while (j < n.size() && h[i + j] == n[j])
            ++j;
        if (j == n.size())
            return true;
    }
    return false;
}
