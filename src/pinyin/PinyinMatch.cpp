#include "PinyinMatch.h"

#include "PinyinKeys.h"
#include "PinyinTable.h"

#include <vector>

namespace {

// A letter of a reading against a typed letter: ü ("v") may also be typed "u".
inline bool fits(char reading, char typed)
{
    return reading == typed || (reading == 'v' && typed == 'u');
}

// Whether the typed letters start with all of reading, or reading starts with all of them.
inline bool spells(std::string_view reading, const char* typed, int count)
{
    const size_t n = std::min(reading.size(), size_t(count));
    for (size_t i = 0; i < n; ++i)
        if (!fits(reading[i], typed[i]))
            return false;
    return true;
}

} // namespace

PinyinMatch::PinyinMatch(const QString& text)
{
    if (text.size() > kMaxLetters)
        return;
    QByteArray letters;
    for (const QChar c : text) {
        const char16_t u = c.toLower().unicode();
        if (u < 'a' || u > 'z')
            return;
        letters += char(u);
    }
    m_letters = letters;
    for (int syllable = 1; syllable < PinyinTable::count(); ++syllable)
        if (fits(PinyinTable::initial(syllable), m_letters[0]))
            m_starts[size_t(syllable >> 6)] |= std::uint64_t(1) << (syllable & 63);
}

bool PinyinMatch::foundIn(QByteArrayView utf8) const
{
    if (!isActive())
        return false;
    std::vector<std::uint16_t> key(size_t(utf8.size()));
    key.resize(PinyinKeys::writeSyllables(utf8, key.data()));
    return foundIn(key);
}

bool PinyinMatch::foundIn(std::span<const std::uint16_t> key) const
{
    if (!isActive())
        return false;
    const int total = int(m_letters.size());
    const char* typed = m_letters.constData();
    const auto startsRun = [this](std::uint16_t syllable) {
        return (m_starts[syllable >> 6] >> (syllable & 63)) & 1;
    };
    // Bit p set: a run of characters ending at the current one spells the first p letters. Bit 0
    // is always set, as every character may start a run.
    std::uint64_t reached = 1;
    for (const std::uint16_t syllable : key) {
        // Most characters only start a run, and most of those not with the first letter typed.
        if (reached == 1) {
            if (!startsRun(syllable))
                continue;
        } else if (syllable == 0) {
            reached = 1;
            continue;
        }
        const std::string_view reading = PinyinTable::text(syllable);
        // From each place reached, this character spells on: its whole syllable, its initial, or
        // the rest of the text when that is the start of its syllable.
        std::uint64_t next = 1;
        for (std::uint64_t bits = reached; bits != 0; bits &= bits - 1) {
            const int p = __builtin_ctzll(bits);
            const int left = total - p;
            if (spells(reading, typed + p, left)) {
                if (int(reading.size()) >= left)
                    return true;
                next |= std::uint64_t(1) << (p + int(reading.size()));
            }
            if (reading.size() > 1 && fits(reading[0], typed[p])) {
                next |= std::uint64_t(1) << (p + 1);
                if (reading[1] == 'h' && left > 2 && typed[p + 1] == 'h')
                    next |= std::uint64_t(1) << (p + 2);
            }
        }
        reached = next;
    }
    return false;
}
