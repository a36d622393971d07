#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <array>
#include <cstdint>
#include <span>

// Finds a search text of ASCII letters in a title by the pinyin of its Chinese characters, so
// that "nzzj", "nianzhong" or "zongj" find 年终总结. The letters must be spelt by consecutive
// characters of the title from the start of a syllable: each character by its whole syllable or
// its initial (one letter, or "zh", "ch", "sh"), the last one also by the start of its syllable.
// A Latin letter in the title stands for itself, without regard to case; any other character
// ends a run. "an" finds 安排 but not 年 (the "an" inside "nian" starts no syllable).
//
// A text holding anything but ASCII letters, or more than kMaxLetters of them, matches nothing
// here; it is found literally (TextMatch) only.
class PinyinMatch {
public:
    // The places reached in the text are kept as the bits of one word.
    static constexpr int kMaxLetters = 63;

    explicit PinyinMatch(const QString& text);

    bool isActive() const { return !m_letters.isEmpty(); }
    // utf8: the title's bytes.
    bool foundIn(QByteArrayView utf8) const;
    // key: the title as syllables (PinyinKeys), as a view keeps them for its searches.
    bool foundIn(std::span<const std::uint16_t> key) const;

private:
    QByteArray m_letters; // lower case
    // Bit n set when syllable n may start a run: its initial fits the first letter typed.
    std::array<std::uint64_t, 8> m_starts{};
};
