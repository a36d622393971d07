#pragma once

#include <string_view>

// The generated table (PinyinData.cpp, written by tools/PinyinTableGenerator).
namespace PinyinData {
extern const char32_t first;
extern const char32_t last;
extern const char syllables[][8];
extern const int syllableCount;
extern const unsigned char syllableSizes[];
extern const unsigned short readings[];
} // namespace PinyinData

// The toneless pinyin of Chinese characters, read from a table generated at build time from
// ICU's Han-Latin transliteration. ICU gives one reading a character, its common one: 长 reads
// "zhang", 重 "zhong". ü is written "v" (绿 "lv").
//
// Readings are numbered syllables; a Latin letter is the syllable of itself in lower case. The
// lookups are inline: a search makes one for every character of every title.
class PinyinTable {
public:
    // The number of c's syllable; 0 when c is neither a Latin letter nor a Chinese character of
    // the table.
    static int syllable(char32_t c)
    {
        if (c < 0x80) {
            const char32_t lower = c | 0x20;
            return lower >= 'a' && lower <= 'z' ? int(lower - 'a') + 1 : 0;
        }
        return c < PinyinData::first || c > PinyinData::last ? 0
                                                             : PinyinData::readings[c - PinyinData::first];
    }
    // A syllable's letters, lower-case ASCII; empty for 0.
    static std::string_view text(int syllable)
    {
        return {PinyinData::syllables[syllable], PinyinData::syllableSizes[syllable]};
    }
    static char initial(int syllable) { return PinyinData::syllables[syllable][0]; }
    // Syllables are numbered from 0 up to, not including, count().
    static int count() { return PinyinData::syllableCount; }

    static std::string_view reading(char32_t c) { return text(syllable(c)); }
};
