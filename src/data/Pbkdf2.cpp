/*
 * Derives a key from a passphrase, a salt and an iteration count on top of its own SHA-1.
 * hmacSha1() builds one Hmac, whose two saved states serve every message, and block() then works
 * out each 20-byte piece by chaining HMAC results. Each HMAC goes through finish(), which pads the
 * message and hands 64-byte blocks to compress(). compress() chooses between the SHA instructions
 * and the portable code at each call; both update the state alike, so the digest does not depend
 * on the choice.
 */
#include "Pbkdf2.h"

#include "TwoThreads.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

using State = std::array<std::uint32_t, 5>;
using Digest = std::array<unsigned char, 20>;

constexpr State kInitial = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};

std::uint32_t rotl(std::uint32_t x, int n)
{
    // n must lie between 1 and 31, since a shift by 32 is undefined; the callers here use 1, 5 and
    // 30.
    return (x << n) | (x >> (32 - n));
}

void compressPortable(State& h, const unsigned char* block)
{
    std::uint32_t w[80];
    // SHA-1 reads its words big-endian, so they are put together byte by byte whatever the
    // machine's own order.
    for (int i = 0; i < 16; ++i)
        w[i] = std::uint32_t(block[4 * i]) << 24 | std::uint32_t(block[4 * i + 1]) << 16 |
               std::uint32_t(block[4 * i + 2]) << 8 | std::uint32_t(block[4 * i + 3]);
    for (int i = 16; i < 80; ++i)
        w[i] = rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
    // The four stages in loops of their own, so that each round is straight-line code.
    const auto round = [&](std::uint32_t f, std::uint32_t k, std::uint32_t wi) {
        // t needs all five old values, and the moves below run from e up to a so that each value
        // is read before it is overwritten.
        const std::uint32_t t = rotl(a, 5) + f + e + k + wi;
        e = d;
        d = c;
        c = rotl(b, 30);
        b = a;
        a = t;
    };
    for (int i = 0; i < 20; ++i)
        round((b & c) | (~b & d), 0x5A827999u, w[i]);
    for (int i = 20; i < 40; ++i)
        round(b ^ c ^ d, 0x6ED9EBA1u, w[i]);
    for (int i = 40; i < 60; ++i)
        round((b & c) | (b & d) | (c & d), 0x8F1BBCDCu, w[i]);
    for (int i = 60; i < 80; ++i)
        round(b ^ c ^ d, 0xCA62C1D6u, w[i]);
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
    h[4] += e;
}

#if defined(__x86_64__)
// Groups from to to (not included) of four rounds each, all of one round function: each group's
// e comes from the state before the group before it.
template <int function>
__attribute__((target("sha,sse4.1"))) void shaRounds(__m128i& abcd, __m128i& before, const __m128i* m,
                                                     int from, int to)
{
    for (int g = from; g < to; ++g) {
        const __m128i e = _mm_sha1nexte_epu32(before, m[g]);
        before = abcd;
        abcd = _mm_sha1rnds4_epu32(abcd, e, function);
    }
}

// The same with the processor's SHA instructions: the four message words of each group of four
// rounds come from the four before them.
__attribute__((target("sha,sse4.1"))) void compressSha(State& h, const unsigned char* block)
{
    // Reverses all 16 bytes, which makes the words big-endian and puts the first one in the top
    // lane, where the SHA instructions expect it.
    const __m128i swap = _mm_set_epi64x(0x0001020304050607LL, 0x08090a0b0c0d0e0fLL);
    // 0x1B reverses the four lanes: h[0] is loaded into the lowest but the instructions want it in
    // the highest.
    const __m128i abcdSaved =
        _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(h.data())), 0x1B);
    const __m128i eSaved = _mm_set_epi32(int(h[4]), 0, 0, 0);
    __m128i m[20];
    for (int g = 0; g < 4; ++g)
        m[g] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * g)), swap);
    for (int g = 4; g < 20; ++g)
        m[g] = _mm_sha1msg2_epu32(_mm_xor_si128(_mm_sha1msg1_epu32(m[g - 4], m[g - 3]), m[g - 2]), m[g - 1]);
    __m128i abcd = abcdSaved;
    __m128i before = abcd;
    // The first group stands apart because its e comes straight from the saved state; later groups
    // derive theirs from the abcd of two groups back, kept in before.
    abcd = _mm_sha1rnds4_epu32(abcd, _mm_add_epi32(eSaved, m[0]), 0);
    shaRounds<0>(abcd, before, m, 1, 5);
    shaRounds<1>(abcd, before, m, 5, 10);
    shaRounds<2>(abcd, before, m, 10, 15);
    shaRounds<3>(abcd, before, m, 15, 20);
    // The last e is still hidden in the abcd from before the final group; this rotates it out and
    // adds the saved e in one go.
    const __m128i e = _mm_sha1nexte_epu32(before, eSaved);
    abcd = _mm_shuffle_epi32(_mm_add_epi32(abcd, abcdSaved), 0x1B);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(h.data()), abcd);
    h[4] = std::uint32_t(_mm_extract_epi32(e, 3));
}
#endif

// Read without synchronisation by both deriving threads, so it may be changed only while no
// hashing runs.
bool g_portable = false;

bool shaInstructions()
{
#if defined(__x86_64__)
    // The processor is asked once; g_portable stays outside the static so that it can still be
    // switched later.
    static const bool has = __builtin_cpu_supports("sha") && __builtin_cpu_supports("sse4.1");
    return has && !g_portable;
#else
    return false;
#endif
}

void compress(State& h, const unsigned char* block)
{
#if defined(__x86_64__)
    if (shaInstructions()) {
        compressSha(h, block);
        return;
    }
#endif
    compressPortable(h, block);
}

// The digest of a message whose first `before` bytes (a multiple of 64) have already gone into
// state, followed by size more bytes.
Digest finish(State state, std::uint64_t before, const unsigned char* data, size_t size)
{
    // The length in the padding covers the whole message, including what went into state earlier:
    // a 20-byte message after one key block counts (64 + 20) * 8 = 672 bits.
    const std::uint64_t bits = (before + size) * 8;
    while (size >= 64) {
        compress(state, data);
        data += 64;
        size -= 64;
    }
    unsigned char tail[128] = {};
    if (size > 0) // an empty message may come without bytes at all
        std::memcpy(tail, data, size);
    tail[size] = 0x80;
    // The 0x80 byte and the 8 length bytes must fit behind the data: 55 bytes still end in one
    // block, 56 need a second.
    const size_t end = size + 1 + 8 <= 64 ? 64 : 128;
    // The length goes in big-endian, its lowest byte last.
    for (int i = 0; i < 8; ++i)
        tail[end - 1 - size_t(i)] = static_cast<unsigned char>(bits >> (8 * i));
    compress(state, tail);
    if (end == 128)
        compress(state, tail + 64);
    Digest digest;
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 4; ++j)
            digest[size_t(4 * i + j)] = static_cast<unsigned char>(state[size_t(i)] >> (24 - 8 * j));
    return digest;
}

// HMAC-SHA1 under one key, its padded key blocks hashed once for every message.
class Hmac {
public:
    explicit Hmac(QByteArrayView key)
    {
        unsigned char block[64] = {};
        // A key longer than a block is replaced by its 20-byte digest, and a shorter one is filled
        // up with zeros, as HMAC requires.
        if (key.size() > 64) {
            const Digest d =
                finish(kInitial, 0, reinterpret_cast<const unsigned char*>(key.data()), size_t(key.size()));
            std::memcpy(block, d.data(), d.size());
        } else if (!key.isEmpty()) {
            std::memcpy(block, key.data(), size_t(key.size()));
        }
        unsigned char pad[64];
        for (int i = 0; i < 64; ++i)
            pad[i] = block[i] ^ 0x36;
        // Both states now stand after one full block, which is why operator() passes 64 as the
        // bytes already hashed. A 20-byte message then costs two compressions instead of four.
        compress(m_inner, pad);
        for (int i = 0; i < 64; ++i)
            pad[i] = block[i] ^ 0x5c;
        compress(m_outer, pad);
        std::memset(block, 0, sizeof block);
        std::memset(pad, 0, sizeof pad);
    }

    Digest operator()(const unsigned char* message, size_t size) const
    {
        // finish() takes its state by value, so m_inner and m_outer stay as built and two threads
        // can share one Hmac.
        const Digest inner = finish(m_inner, 64, message, size);
        return finish(m_outer, 64, inner.data(), inner.size());
    }

private:
    State m_inner = kInitial;
    State m_outer = kInitial;
};

// Block number `index` (from 1) of the derived key.
Digest block(const Hmac& hmac, QByteArrayView salt, int iterations, std::uint32_t index)
{
    std::vector<unsigned char> first(size_t(salt.size()) + 4);
    if (!salt.isEmpty())
        std::memcpy(first.data(), salt.data(), size_t(salt.size()));
    // The salt is followed by the block number as four big-endian bytes, which makes the blocks of
    // one key differ.
    for (int i = 0; i < 4; ++i)
        first[size_t(salt.size()) + size_t(i)] = static_cast<unsigned char>(index >> (24 - 8 * i));
    Digest u = hmac(first.data(), first.size());
    Digest result = u;
    // The first HMAC above counts as iteration 1, so the loop adds iterations - 1 more. Each
    // depends on the one before, so a single block cannot be split between threads.
    for (int n = 1; n < iterations; ++n) {
        u = hmac(u.data(), u.size());
        for (size_t i = 0; i < result.size(); ++i)
            result[i] ^= u[i];
    }
    return result;
}

} // namespace

QByteArray Pbkdf2::hmacSha1(QByteArrayView passphrase, QByteArrayView salt, int iterations, int length)
{
    const Hmac hmac(passphrase);
    // Rounded up: 32 bytes need (32 + 19) / 20 = 2 blocks, of which the second gives only its
    // first 12 bytes.
    const int blocks = (length + 19) / 20;
    std::vector<Digest> digests(static_cast<size_t>(blocks));
    const auto work = [&](int from, int step) {
        for (int b = from; b < blocks; b += step)
            digests[size_t(b)] = block(hmac, salt, iterations, std::uint32_t(b + 1));
    };
    // One side takes the odd indexes and the other the even ones, so no two write the same digest.
    // A single block is done without the second thread.
    if (blocks > 1)
        TwoThreads::run([&] { work(1, 2); }, [&] { work(0, 2); });
    else
        work(0, 1);
    QByteArray key(length, Qt::Uninitialized);
    for (int i = 0; i < length; ++i)
        key[i] = char(digests[size_t(i / 20)][size_t(i % 20)]);
    for (Digest& d : digests)
        d.fill(0);
    return key;
}

QByteArray Pbkdf2::sha1(QByteArrayView bytes)
{
    const Digest d =
        finish(kInitial, 0, reinterpret_cast<const unsigned char*>(bytes.data()), size_t(bytes.size()));
    return QByteArray(reinterpret_cast<const char*>(d.data()), qsizetype(d.size()));
}

bool Pbkdf2::usesShaInstructions()
{
    return shaInstructions();
}

void Pbkdf2::setPortable(bool portable)
{
    g_portable = portable;
}
