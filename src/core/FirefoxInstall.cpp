/*
 * Computes an installation key from a folder path. The UTF-8 path is checked, re-encoded as UTF-16
 * code units written low byte first, hashed with a 64-bit CityHash port, and printed in upper-case
 * hexadecimal. The readers assemble words byte by byte in little-endian order, so the key does not
 * depend on the host's byte order or alignment. cityHash64 picks one of four routines by input
 * length.
 */
#include "core/FirefoxInstall.h"

#include "core/Text.h"

#include <cstdint>
#include <cstring>
#include <utility>

#include <unicode/utf8.h>

namespace quarn::FirefoxInstall {

namespace {

// CityHash64 as the browsers use it, the first published version: later
// versions give other values and so other section names.
using U64 = std::uint64_t;

constexpr U64 k0 = 0xc3a5c85c97cb3127ULL;
constexpr U64 k1 = 0xb492b66fbe98f273ULL;
constexpr U64 k2 = 0x9ae16a3b2f90404fULL;
constexpr U64 k3 = 0xc949d7c7509e6557ULL;

// Builds the value from p[7] down to p[0], so p[0] lands in the lowest bits: a little-endian read
// that needs no alignment.
U64 fetch64(const unsigned char* p)
{
    U64 value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | p[i];
    return value;
}

std::uint32_t fetch32(const unsigned char* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// Rotates right; a shift of 0 is split off because shifting a 64-bit value left by 64 is
// undefined.
U64 rotate(U64 value, int shift)
{
    return shift == 0 ? value : (value >> shift) | (value << (64 - shift));
}

U64 shiftMix(U64 value)
{
    return value ^ (value >> 47);
}

U64 hashLen16(U64 u, U64 v)
{
    constexpr U64 mul = 0x9ddfea08eb382d69ULL;
    U64 a = (u ^ v) * mul;
    a ^= a >> 47;
    U64 b = (v ^ a) * mul;
    b ^= b >> 47;
    return b * mul;
}

// Inputs of 9 to 16 bytes read their first and last 8 bytes, which may overlap. Inputs of 4 to 8
// bytes read their first and last 4 bytes. Inputs of 1 to 3 bytes read the first, middle and last
// byte. Empty input returns k2 unchanged.
U64 hashLen0to16(const unsigned char* s, std::size_t len)
{
    if (len > 8) {
        const U64 a = fetch64(s);
        const U64 b = fetch64(s + len - 8);
        return hashLen16(a, rotate(b + len, static_cast<int>(len))) ^ b;
    }
    if (len >= 4) {
        const U64 a = fetch32(s);
        return hashLen16(len + (a << 3), fetch32(s + len - 4));
    }
    if (len > 0) {
        const std::uint32_t y = std::uint32_t(s[0]) + (std::uint32_t(s[len >> 1]) << 8);
        const std::uint32_t z = static_cast<std::uint32_t>(len) + (std::uint32_t(s[len - 1]) << 2);
        return shiftMix(y * k2 ^ z * k3) * k2;
    }
    return k2;
}

// Called only for 17 to 32 bytes, so the reads at len-8 and len-16 stay inside the input and may
// overlap the first two words.
U64 hashLen17to32(const unsigned char* s, std::size_t len)
{
    const U64 a = fetch64(s) * k1;
    const U64 b = fetch64(s + 8);
    const U64 c = fetch64(s + len - 8) * k2;
    const U64 d = fetch64(s + len - 16) * k0;
    return hashLen16(rotate(a - b, 43) + rotate(c, 30) + d, a + rotate(b ^ k3, 20) - c + len);
}

// Called only for 33 to 64 bytes, so the read at offset 24 and the read at len-32 both end inside
// the input.
U64 hashLen33to64(const unsigned char* s, std::size_t len)
{
    U64 z = fetch64(s + 24);
    U64 a = fetch64(s) + (len + fetch64(s + len - 16)) * k0;
    U64 b = rotate(a + z, 52);
    U64 c = rotate(a, 37);
    a += fetch64(s + 8);
    c += rotate(a, 7);
    a += fetch64(s + 16);
    const U64 vf = a + z;
    const U64 vs = b + rotate(a, 31) + c;
    a = fetch64(s + 16) + fetch64(s + len - 32);
    z = fetch64(s + len - 8);
    b = rotate(a + z, 52);
    c = rotate(a, 37);
    a += fetch64(s + len - 24);
    c += rotate(a, 7);
    a += fetch64(s + len - 16);
    const U64 wf = a + z;
    const U64 ws = b + rotate(a, 31) + c;
    const U64 r = shiftMix((vf + ws) * k2 + (wf + vs) * k0);
    return shiftMix(r * k0 + vs) * k2;
}

std::pair<U64, U64> weakHashLen32WithSeeds(const unsigned char* s, U64 a, U64 b)
{
    const U64 w = fetch64(s);
    const U64 x = fetch64(s + 8);
    const U64 y = fetch64(s + 16);
    const U64 z = fetch64(s + 24);
    a += w;
    b = rotate(b + a + z, 21);
    const U64 c = a;
    a += x;
    a += y;
    b += rotate(a, 44);
    return {a + z, b + c};
}

// Up to 64 bytes goes to the fixed-size routines. Longer input seeds its state from the last 64
// bytes, then consumes 64-byte blocks from the start.
U64 cityHash64(const unsigned char* s, std::size_t len)
{
    if (len <= 16)
        return hashLen0to16(s, len);
    if (len <= 32)
        return hashLen17to32(s, len);
    if (len <= 64)
        return hashLen33to64(s, len);

    U64 x = fetch64(s);
    U64 y = fetch64(s + len - 16) ^ k1;
    U64 z = fetch64(s + len - 56) ^ k0;
    auto v = weakHashLen32WithSeeds(s + len - 64, len, y);
    auto w = weakHashLen32WithSeeds(s + len - 32, len * k1, k0);
    z += shiftMix(v.second) * k1;
    x = rotate(z + x, 39) * k1;
    y = rotate(y, 33) * k1;
    // Rounds len-1 down to a multiple of 64, giving the number of bytes the loop takes. For 100
    // bytes, 99 & ~63 = 64, so one block is taken, and the remaining 36 bytes enter only through
    // the seed reads from the end.
    len = (len - 1) & ~std::size_t(63);
    do {
        x = rotate(x + y + v.first + fetch64(s + 16), 37) * k1;
        y = rotate(y + v.second + fetch64(s + 48), 42) * k1;
        x ^= w.second;
        y ^= v.first;
        z = rotate(z ^ w.first, 33);
        v = weakHashLen32WithSeeds(s, v.second * k1, x + w.first);
        w = weakHashLen32WithSeeds(s + 32, z + w.second, y);
        std::swap(z, x);
        s += 64;
        len -= 64;
    } while (len != 0);
    return hashLen16(hashLen16(v.first, w.first) + shiftMix(y) * k1 + z, hashLen16(v.second, w.second) + x);
}

} // namespace

std::optional<std::string> key(std::string_view folder)
{
    // Invalid UTF-8 is refused before decoding, so U8_NEXT always yields a real code point. The
    // 0xFFFFFF cap keeps the length within the int32_t index that U8_NEXT uses.
    if (folder.size() > 0xFFFFFF || !Text::isValidUtf8(folder))
        return std::nullopt;
    std::string units;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(folder.data());
    const auto length = static_cast<std::int32_t>(folder.size());
    for (std::int32_t i = 0; i < length;) {
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        const auto put = [&](std::uint32_t unit) {
            units.push_back(static_cast<char>(unit & 0xFF));
            units.push_back(static_cast<char>(unit >> 8));
        };
        // A code point above U+FFFF becomes a surrogate pair. For U+1F600: 0x1F600-0x10000 =
        // 0xF600, so the high unit is 0xD800+0x3D = 0xD83D and the low unit is 0xDC00+0x200 =
        // 0xDE00.
        if (c > 0xFFFF) {
            put(0xD800 + ((static_cast<std::uint32_t>(c) - 0x10000) >> 10));
            put(0xDC00 + ((static_cast<std::uint32_t>(c) - 0x10000) & 0x3FF));
        } else {
            put(static_cast<std::uint32_t>(c));
        }
    }
    const U64 hash = cityHash64(reinterpret_cast<const unsigned char*>(units.data()), units.size());
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    // Prepends one digit per nibble from the low end, so no leading zeros appear. The text.empty()
    // test still writes "0" for a zero hash. For 0x1A0 the loop writes 0, then A, then 1, giving
    // "1A0".
    for (U64 rest = hash; rest != 0 || text.empty(); rest >>= 4)
        text.insert(text.begin(), digits[rest & 0xF]);
    return text;
}

} // namespace quarn::FirefoxInstall
