/* Shared pieces of the libFuzzer targets: argument decoding, contract checks that abort.
 * SPDX-License-Identifier: MIT */
#ifndef QUORVEL_FUZZ_COMMON_H
#define QUORVEL_FUZZ_COMMON_H

#include "quorvel.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace qvfuzz {

/* errno is set to this before every call; a call that succeeds must leave it. */
constexpr int kSentinel = 12345;

/* A broken contract: print what and where, then abort so that libFuzzer keeps the input. */
#define QV_CHECK(cond, ...)                                                                   \
    do {                                                                                      \
        if (!(cond)) {                                                                        \
            std::fprintf(stderr, "%s:%d: contract broken: %s\n  ", __FILE__, __LINE__, #cond); \
            std::fprintf(stderr, __VA_ARGS__);                                                \
            std::fputc('\n', stderr);                                                         \
            std::abort();                                                                     \
        }                                                                                     \
    } while (0)

/* errno after a call that must not touch it. */
#define QV_CHECK_ERRNO_UNTOUCHED(...) QV_CHECK(errno == qvfuzz::kSentinel, __VA_ARGS__)

/* A fraction count: mostly 0..31, sometimes just above, sometimes any 32-bit word (negative
 * counts arrive as large unsigned values). */
inline std::uint32_t frac(FuzzedDataProvider &in)
{
    switch (in.ConsumeIntegralInRange<int>(0, 7)) {
    case 0:
        return in.ConsumeIntegral<std::uint32_t>();
    case 1:
        return in.ConsumeIntegralInRange<std::uint32_t>(32, 130);
    default:
        return in.ConsumeIntegralInRange<std::uint32_t>(0, 31);
    }
}

/* A fixed-point word: any 32 bits, or a small magnitude of either sign. */
inline std::int32_t value(FuzzedDataProvider &in)
{
    if (in.ConsumeBool())
        return in.ConsumeIntegral<std::int32_t>();
    const int bits = in.ConsumeIntegralInRange<int>(0, 31);
    const std::int32_t m = static_cast<std::int32_t>(
        in.ConsumeIntegral<std::uint32_t>() & ((std::uint32_t{1} << bits) - 1u));
    return in.ConsumeBool() ? -m : m;
}

/* floor(v / 2^s + 1/2) for s = 1..63, exactly: the floor plus the first bit shifted out. */
inline std::int64_t round_shift(std::int64_t v, unsigned s)
{
    return (v >> s) + ((v >> (s - 1)) & 1);
}

inline std::int32_t low32(std::int64_t v)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
}

/* floor(sqrt(v)) exactly. */
inline std::uint64_t isqrt64(std::uint64_t v)
{
    std::uint64_t r = 0;
    for (std::uint64_t bit = std::uint64_t{1} << 62; bit != 0; bit >>= 2) {
        if (v >= r + bit) {
            v -= r + bit;
            r = (r >> 1) + bit;
        } else {
            r >>= 1;
        }
    }
    return r;
}

/* qv_mulx's product before the wrap: frac 0 the exact product, else the product rounded to
 * nearest (ties up) by ((frac - 1) mod 64) + 1 places. */
inline std::int64_t mul_value(std::int32_t a, std::int32_t b, std::uint32_t frac)
{
    const std::int64_t p = static_cast<std::int64_t>(a) * b;
    if (frac == 0)
        return p;
    const unsigned s = ((frac - 1u) & 63u) + 1u;
    if (s == 64) /* |p| < 2^62: floor(p / 2^64 + 1/2) is 0 */
        return 0;
    return round_shift(p, s);
}

/* qv_divx's quotient before the wrap, b != 0. Counts below 32: the exact a * 2^frac / b to
 * nearest, ties away from zero. Larger counts wrap the dividend a << (frac mod 64) in 64 bits;
 * there the quotient is the stated single 64-bit division of that dividend plus half the
 * divisor with a's sign (wrapping, and -d for b = -1). */
inline std::int64_t div_value(std::int32_t a, std::int32_t b, std::uint32_t frac)
{
    const std::uint64_t mb = b < 0 ? 0u - static_cast<std::uint64_t>(static_cast<std::int64_t>(b))
                                   : static_cast<std::uint64_t>(b);
    if (frac < 32) {
        const std::int64_t n = static_cast<std::int64_t>(a) * (std::int64_t{1} << frac);
        const std::uint64_t mn = n < 0 ? 0u - static_cast<std::uint64_t>(n)
                                       : static_cast<std::uint64_t>(n);
        std::uint64_t q = mn / mb;
        if (2 * (mn % mb) >= mb)
            ++q;
        return static_cast<std::int64_t>((n < 0) != (b < 0) ? 0u - q : q);
    }
    const std::uint64_t n = static_cast<std::uint64_t>(static_cast<std::int64_t>(a)) << (frac & 63);
    const std::uint64_t h = a < 0 ? 0u - (mb >> 1) : (mb >> 1);
    const std::uint64_t d = n + h;
    if (b == -1)
        return static_cast<std::int64_t>(0u - d);
    return static_cast<std::int64_t>(d) / b;
}

} // namespace qvfuzz

#endif
