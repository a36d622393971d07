#pragma once

#include <QString>

// Writes a data file full of made-up memos: about 1 KB of mixed Chinese and ASCII content each,
// titles of 5 to 30 characters, 20 groups, dates over ten years. The same count always gives the
// same memos, so runs compare.
class MemoGenerator {
public:
    struct Result {
        qint64 memos = 0;
        // UTF-8 bytes of every memo's text fields plus 8 bytes for each number: what the data
        // weighs before SQLite's pages and the cipher.
        qint64 plaintextBytes = 0;
    };

    // Texts the benchmark searches for. Each appears in about one memo in a hundred, in varying
    // Latin case where it has letters, so a search scans nearly everything and finds a few.
    static const QString titleNeedle;   // in titles, and in some contents too
    static const QString contentNeedle; // in contents only
    static const QString titlePinyin;   // the title needle by the initials of its pinyin
    static constexpr int groupCount = 20;

    // Creates the data file at path (it must not exist) with memos memos and an account without
    // password, stored group 1 and stored sort "日期 DESC".
    static Result create(const QString& path, qint64 memos);

    // About 1 KB of content for a memo made during the benchmark (added or changed).
    static QString sampleContent(quint64 seed);
};
