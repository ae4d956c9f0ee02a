/* SPDX-License-Identifier: MIT */
/* Saturating add, subtract, multiply and divide: the header's examples, then every function
 * against a reference in plain 64-bit arithmetic (the exact rounded result, clamped) over edge
 * and random operands at every count, and the word of the wrapping twin wherever that fits.
 * Then the _ovf functions, which report what the saturating ones clamp. */
#include "bigint.h"
#include "quorvel.h"
#include "test_util.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <vector>

using qvtest::kErrnoSentinel;
using qvtest::Rng;

namespace {

constexpr std::int32_t kMin = INT32_MIN;
constexpr std::int32_t kMax = INT32_MAX;

std::int32_t clamp64(std::int64_t v)
{
    return v > kMax ? kMax : v < kMin ? kMin : static_cast<std::int32_t>(v);
}

/* The quotient magnitude |D| / |b| (unsigned, truncating) with its sign, clamped. */
std::int32_t clamp_quotient(std::uint64_t mag, bool negative)
{
    if (negative)
        return mag >= 0x80000000u ? kMin : static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(mag));
    return mag > 0x7FFFFFFFu ? kMax : static_cast<std::int32_t>(mag);
}

/* floor(a b / 2^k + 1/2) with k as qv_mulx reads its count; exact in 64 bits since
 * |a b| <= 2^62. */
std::int64_t rounded_product(std::int32_t a, std::int32_t b, std::uint32_t count)
{
    const std::int64_t p = static_cast<std::int64_t>(a) * b;
    if (count == 0)
        return p;
    const std::uint32_t k = ((count - 1) & 63) + 1;
    return ((p >> (k - 1)) + 1) >> 1;
}

/* qv_divx's quotient trunc(D / b) before its low word, clamped: D = a 2^(count mod 64) + h in
 * wrapping 64-bit arithmetic, h = floor(|b| / 2) with a's sign. */
std::int32_t clamped_quotient(std::int32_t a, std::int32_t b, std::uint32_t count)
{
    if (b == 0)
        return a > 0 ? kMax : a < 0 ? kMin : 0;
    const std::uint64_t mb = b < 0 ? 0u - static_cast<std::uint64_t>(static_cast<std::int64_t>(b))
                                   : static_cast<std::uint64_t>(b);
    const std::uint64_t h = a < 0 ? 0u - (mb / 2) : mb / 2;
    const std::uint64_t d = (static_cast<std::uint64_t>(static_cast<std::int64_t>(a)) << (count & 63)) + h;
    const bool d_negative = static_cast<std::int64_t>(d) < 0;
    const std::uint64_t md = d_negative ? 0u - d : d;
    return clamp_quotient(md / mb, d_negative != (b < 0));
}

TEST(Saturate, HeaderExamples)
{
    struct Case {
        std::int32_t got, want;
    };
    const Case cases[] = {
        {qv_addx_sat(kMax, 1), kMax},
        {qv_subx_sat(kMin, 1), kMin},
        {qv_subx_sat(0, kMin), kMax},
        {qv_mulx_sat(kMin, kMin, 31), kMax},
        {qv_mulx_sat(13107200, -13107200, 16), kMin},
        {qv_divx_sat(kMax, 1, 16), kMax},
        {qv_divx(kMax, 1, 16), -65536},
        {qv_divx_sat(65536, 196608, 16), 21845},
        /* Where the result fits, the wrapping function's word. */
        {qv_addx_sat(kMax, kMin), -1},
        {qv_mulx_sat(196608, 327680, 16), 983040},
        {qv_mulx_sat(-3, 1, 1), -1},
        {qv_divx_sat(-5, 2, 0), -3},
        /* The last value on each side, and one past it. */
        {qv_mulx_sat(kMax, 2, 1), kMax},
        {qv_mulx_sat(kMin, 2, 1), kMin},
        {qv_mulx_sat(kMin, -2, 1), kMax},
        {qv_mulx_sat(kMax, kMax, 31), kMax - 1},
        {qv_mulx_sat(65536, 65536, 0), kMax},
        {qv_mulx_sat(-65536, 32768, 0), kMin},
        {qv_mulx_sat(-65536, 32769, 0), kMin},
        {qv_divx_sat(kMin, -1, 0), kMax},
        {qv_divx_sat(kMin, 1, 0), kMin},
        {qv_divx_sat(-1073741824, 1, 1), kMin},
        {qv_divx_sat(-1073741825, 1, 1), kMin},
        {qv_divx_sat(1073741823, 1, 1), 2147483646},
        {qv_divx_sat(1073741824, 1, 1), kMax},
        /* b = 0 as qv_divx gives it. */
        {qv_divx_sat(5, 0, 16), kMax},
        {qv_divx_sat(-5, 0, 16), kMin},
        {qv_divx_sat(0, 0, 16), 0},
        /* Counts above 31: products always fit, the wrapped dividend's quotient is clamped. */
        {qv_mulx_sat(kMin, kMin, 32), 1073741824},
        {qv_mulx_sat(kMin, kMin, 95), kMax}, /* acts as 31 */
        {qv_mulx_sat(kMin, kMin, 96), 1073741824},
        {qv_divx_sat(1, 1, 40), kMax},
        {qv_divx_sat(1, 1, 64), 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.got, c.want) << "case " << (&c - cases);
}

/* 0, +-1, the extremes and their neighbours, and +-2^k, +-(2^k - 1), +-(2^k + 1). */
std::vector<std::int32_t> edges()
{
    std::vector<std::int32_t> v{0, 1, -1, kMax, kMin, kMax - 1, kMin + 1};
    for (int k = 1; k <= 30; ++k) {
        const std::int32_t p = std::int32_t{1} << k;
        v.insert(v.end(), {p, -p, p - 1, -p + 1, p + 1, -p - 1});
    }
    return v;
}

std::vector<std::uint32_t> counts()
{
    std::vector<std::uint32_t> v;
    for (std::uint32_t f = 0; f <= 64; ++f)
        v.push_back(f);
    v.insert(v.end(), {65u, 95u, 96u, 127u, 0x80000000u, 0xFFFFFFFFu});
    return v;
}

void check_pair(std::int32_t a, std::int32_t b)
{
    errno = kErrnoSentinel;
    EXPECT_EQ(qv_addx_sat(a, b), clamp64(std::int64_t{a} + b)) << a << " + " << b;
    EXPECT_EQ(qv_subx_sat(a, b), clamp64(std::int64_t{a} - b)) << a << " - " << b;
    for (const std::uint32_t f : counts()) {
        const std::int64_t p = rounded_product(a, b, f);
        const std::int32_t m = qv_mulx_sat(a, b, f);
        ASSERT_EQ(m, clamp64(p)) << a << " * " << b << " count " << f;
        if (p == clamp64(p)) {
            ASSERT_EQ(m, qv_mulx(a, b, f)) << a << " * " << b << " count " << f;
        }
        /* A zero divisor is outside qv_divx's contract for counts of 32 or more. */
        if (b != 0 || f < 32) {
            const std::int32_t q = qv_divx_sat(a, b, f);
            ASSERT_EQ(q, clamped_quotient(a, b, f)) << a << " / " << b << " count " << f;
            if (q != kMin && q != kMax) {
                ASSERT_EQ(q, qv_divx(a, b, f)) << a << " / " << b << " count " << f;
            }
        }
    }
    EXPECT_EQ(errno, kErrnoSentinel) << a << ", " << b;
}

TEST(Saturate, EdgePairsAtEveryCount)
{
    const std::vector<std::int32_t> v = edges();
    for (const std::int32_t a : v)
        for (const std::int32_t b : v)
            check_pair(a, b);
}

TEST(Saturate, RandomPairsAtEveryCount)
{
    Rng rng(1401);
    for (int i = 0; i < 20000; ++i) {
        std::int32_t a = rng.spread32(), b = rng.spread32();
        if (rng.next32() & 1)
            a = static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(a));
        if (rng.next32() & 1)
            b = static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(b));
        check_pair(a, b);
    }
}

/* A result of exactly 2^31 is one unit past the top: the wrapping functions give INT32_MIN for
 * it, the saturating ones INT32_MAX, while -2^31 fits. For the product the 2^31 comes from a
 * tie rounded up: a b = (2^32 - 1) 2^(f-1) = (2^31 - 1/2) 2^f, with 2^32 - 1 = 65535 * 65537. */
TEST(Saturate, TwoToThe31IsOnePastTheTop)
{
    for (std::uint32_t f = 1; f <= 30; ++f) {
        const std::int32_t a = 65537 * (std::int32_t{1} << (f > 16 ? f - 16 : 0));
        const std::int32_t b = 65535 * (std::int32_t{1} << (f > 16 ? 15 : f - 1));
        EXPECT_EQ(qv_mulx(a, b, f), kMin) << f;
        EXPECT_EQ(qv_mulx_sat(a, b, f), kMax) << f;
        EXPECT_EQ(qv_mulx_sat(-a, b, f), -kMax) << f; /* -2^31 + 1/2 rounds to -2^31 + 1 */
        const std::int32_t q = std::int32_t{1} << (31 - f); /* q 2^f / 1 = 2^31 */
        EXPECT_EQ(qv_divx(q, 1, f), kMin) << f;
        EXPECT_EQ(qv_divx_sat(q, 1, f), kMax) << f;
        EXPECT_EQ(qv_divx_sat(-q, 1, f), kMin) << f;
        EXPECT_EQ(qv_divx_sat(q, -1, f), kMin) << f;
        EXPECT_EQ(qv_divx_sat(-q, -1, f), kMax) << f;
    }
}

/* ---- The _ovf functions: the wrapping word, and whether the exact result does not fit ------
 * The flag against exact references: sums and products in 64 bits, the quotient a 2^c / b
 * (c = count mod 64, up to 2^94) with the big-integer reference of the tools, widening in 64
 * bits. The stored word must be the wrapping function's, bit for bit. */
bool fits32(std::int64_t v)
{
    return v >= kMin && v <= kMax;
}

/* Does round(a 2^c / b), ties away from zero, fit? |q| = floor((|a| 2^c + floor(|b| / 2)) / |b|). */
bool quotient_fits(std::int32_t a, std::int32_t b, std::uint32_t count)
{
    const std::uint64_t ma = a < 0 ? 0u - static_cast<std::uint64_t>(static_cast<std::int64_t>(a)) : static_cast<std::uint64_t>(a);
    const std::uint64_t mb = b < 0 ? 0u - static_cast<std::uint64_t>(static_cast<std::int64_t>(b)) : static_cast<std::uint64_t>(b);
    qvtool::Big d(ma);
    d.shl(count & 63);
    d.mul_add(1, static_cast<std::uint32_t>(mb / 2));
    const qvtool::Big q = quotient(d, qvtool::Big(mb)); /* found by argument-dependent lookup */
    const bool negative = a != 0 && ((a < 0) != (b < 0));
    return cmp(q, qvtool::Big(negative ? 0x80000000u : 0x7FFFFFFFu)) <= 0;
}

void check_ovf(std::int32_t a, std::int32_t b)
{
    errno = kErrnoSentinel;
    std::int32_t r = 0x5A5A5A5A;
    EXPECT_EQ(qv_addx_ovf(a, b, &r), fits32(std::int64_t{a} + b) ? 0 : 1) << a << " + " << b;
    EXPECT_EQ(r, qv_addx(a, b));
    EXPECT_EQ(qv_subx_ovf(a, b, &r), fits32(std::int64_t{a} - b) ? 0 : 1) << a << " - " << b;
    EXPECT_EQ(r, qv_subx(a, b));
    for (const std::uint32_t c : counts()) {
        EXPECT_EQ(qv_mulx_ovf(a, b, c, &r), fits32(rounded_product(a, b, c)) ? 0 : 1)
            << a << " * " << b << " @" << c;
        EXPECT_EQ(r, qv_mulx(a, b, c));
        EXPECT_EQ(qv_divx_ovf(a, b, c, &r), b != 0 && quotient_fits(a, b, c) ? 0 : 1)
            << a << " / " << b << " @" << c;
        EXPECT_EQ(r, qv_divx(a, b, c));
    }
    for (const std::uint32_t from : {0u, 5u, 16u, 31u})
        for (const std::uint32_t to : {0u, 1u, 16u, 20u, 31u, 40u}) {
            const bool wraps = to >= from && !fits32(std::int64_t{a} * (std::int64_t{1} << ((to - from) & 31)));
            EXPECT_EQ(qv_xtox_ovf(a, from, to, &r), wraps ? 1 : 0) << a << " " << from << "->" << to;
            EXPECT_EQ(r, qv_xtox(a, from, to));
        }
    EXPECT_EQ(errno, kErrnoSentinel) << a << ", " << b;
}

TEST(Overflow, HeaderExamples)
{
    std::int32_t r = 0;
    EXPECT_EQ(qv_addx_ovf(INT32_MAX, 1, &r), 1);
    EXPECT_EQ(r, INT32_MIN);
    EXPECT_EQ(qv_mulx_ovf(13107200, 13107200, 16, &r), 1);
    EXPECT_EQ(r, -1673527296);
    EXPECT_EQ(qv_mulx_ovf(13107200, 131072, 16, &r), 0); /* 200 * 2 */
    EXPECT_EQ(r, 26214400);
    EXPECT_EQ(qv_divx_ovf(2147483647, 1, 16, &r), 1);
    EXPECT_EQ(r, -65536);
    EXPECT_EQ(qv_divx_ovf(5, 0, 16, &r), 1);
    EXPECT_EQ(r, INT32_MAX);
    EXPECT_EQ(qv_divx_ovf(1, 1 << 30, 40, &r), 0); /* 2^40 / 2^30 = 1024 at count 40 */
    EXPECT_EQ(r, 1024);
    EXPECT_EQ(qv_xtox_ovf(32768, 0, 16, &r), 1);
    EXPECT_EQ(r, INT32_MIN);
    EXPECT_EQ(qv_xtox_ovf(-32768, 0, 16, &r), 0);
    EXPECT_EQ(qv_xtox_ovf(INT32_MAX, 31, 0, &r), 0);
    EXPECT_EQ(r, 1);
}

TEST(Overflow, EdgeAndRandomPairs)
{
    const std::vector<std::int32_t> v = edges();
    for (std::size_t i = 0; i < v.size(); i += 3)
        for (std::size_t j = 0; j < v.size(); j += 2)
            check_ovf(v[i], v[j]);
    Rng rng(1402);
    for (int i = 0; i < 3000; ++i) {
        std::int32_t a = rng.spread32(), b = rng.spread32();
        if (rng.next32() & 1)
            a = static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(a));
        if (rng.next32() & 1)
            b = static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(b));
        check_ovf(a, b);
    }
}

} // namespace
