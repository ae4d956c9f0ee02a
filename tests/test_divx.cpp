/* SPDX-License-Identifier: MIT */
/* qv_divx against its rule worked out on magnitudes: the reciprocal word of the word division
 * for every normalised divisor, exact cases of the wide path (counts of 32 and more, b = 0,
 * b = -1), every divisor for a set of dividends, every dividend for a set of divisors at
 * several counts, and random triples. Bounded by default;
 * QV_SWEEP=full runs every input with threads (see tests/sweep.h), the offline figures are in
 * docs/performance.md. */
#include "quorvel_internal.h"
#include "sweep.h"
#include "test_util.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

using qvtest::FirstMismatch;
using qvtest::full_sweep;
using qvtest::Rng;
using qvtest::sweep_range;

namespace {

constexpr int32_t kMin = INT32_MIN;
constexpr int32_t kMax = INT32_MAX;

/* The header's rule, worked on magnitudes with unsigned arithmetic only (no signed division,
 * so no special case for a quotient that traps): the dividend D = a 2^(frac mod 64) wraps in 64
 * bits, floor(|b| / 2) is added with a's sign (again wrapping), and the quotient of D by b,
 * truncated toward zero, is formed as floor(|D| / |b|) with the sign of D b; its low 32 bits
 * are the result. b = 0 gives INT32_MAX, INT32_MIN or 0 by the sign of a. */
int32_t divx_reference(int32_t a, int32_t b, uint32_t frac)
{
    if (b == 0)
        return a > 0 ? INT32_MAX : (a < 0 ? INT32_MIN : 0);
    const uint64_t ub = b < 0 ? uint64_t{0} - static_cast<uint64_t>(static_cast<int64_t>(b))
                              : static_cast<uint64_t>(b);
    uint64_t d = static_cast<uint64_t>(static_cast<int64_t>(a)) << (frac % 64);
    d = a < 0 ? d - ub / 2 : d + ub / 2;
    const bool d_negative = d >> 63 != 0;
    const uint64_t ud = d_negative ? uint64_t{0} - d : d;
    const uint64_t q = ud / ub;
    const bool negative = d_negative != (b < 0);
    return static_cast<int32_t>(static_cast<uint32_t>(negative ? uint64_t{0} - q : q));
}

int32_t negate(int32_t x)
{
    return static_cast<int32_t>(0u - static_cast<uint32_t>(x));
}

std::string triple(int32_t a, int32_t b, uint32_t f, int32_t got, int32_t want)
{
    return std::to_string(a) + " / " + std::to_string(b) + " @" + std::to_string(f) + ": got " +
           std::to_string(got) + ", want " + std::to_string(want);
}

void check(FirstMismatch &miss, int32_t a, int32_t b, uint32_t f)
{
    const int32_t got = qv_divx(a, b, f), want = divx_reference(a, b, f);
    if (got != want)
        miss.report(triple(a, b, f, got, want));
}

/* The word sweeps step through all 2^32 words offline, and by a stride below 2^32 that is odd
 * (so every residue class of the low bits is met) in the test command. */
constexpr uint64_t kWords = uint64_t{1} << 32;
uint64_t word_step()
{
    return full_sweep() ? 1 : 0x10001u;
}

TEST(DivideWord, ReciprocalEveryNormalisedDivisor)
{
    FirstMismatch miss;
    const uint64_t step = full_sweep() ? 1 : 4099;
    auto body = [&](uint64_t d) {
        const uint32_t want = static_cast<uint32_t>(~uint64_t{0} / d - kWords);
        const uint32_t got = qv_recip_word(static_cast<uint32_t>(d));
        if (got != want)
            miss.report(std::to_string(d) + ": got " + std::to_string(got) + ", want " +
                        std::to_string(want));
    };
    sweep_range(uint64_t{1} << 31, kWords, step, miss, body);
    /* the ends of the range and the divisors next to powers of two, in every run */
    for (uint64_t d = 0x80000000u; d < 0x80000000u + 4096; ++d)
        body(d);
    for (uint64_t d = kWords - 4096; d < kWords; ++d)
        body(d);
    EXPECT_FALSE(miss.found()) << miss.text();
}

/* Worked by hand from the rule: the wide path's counts (the dividend wraps in 64 bits), b = 0
 * at every count, and the divisors -1 and INT32_MIN, where D = -2^63 would trap a signed
 * division. */
TEST(DivideWord, WidePathTable)
{
    const struct {
        int32_t a, b;
        uint32_t frac;
        int32_t want;
    } cases[] = {
        {3, 2, 32, kMin},          /* (3 2^32 + 1) / 2 = 3 2^31 */
        {-3, 2, 32, kMin},         /* -3 2^31: the same low word */
        {1, 3, 33, -1431655765},   /* (2^33 + 1) / 3 = 2863311531 */
        {-1, 3, 33, 1431655765},   /* -2863311531 */
        {5, 3, 96, -1431655765},   /* 96 reads as 32: (5 2^32 + 1) / 3 */
        {3, 5, 40, -1717986918},   /* (3 2^40 + 2) / 5 */
        {-7, 3, 50, -1431655765},  /* (-7 2^50 - 1) / 3 */
        {0x40000001, -3, 45, 1431655765},
        {kMax, 7, 36, -1227133512},
        {kMax, kMax, 63, -1},      /* D = -2^63 + 2^30 - 1 after the wrap, q = -(2^32 + 1) */
        {0x55555555, 3, 63, 1431655766}, /* D = -2^63 + 1 */
        {0x12345678, kMax, 40, 1756164097},
        {-0x12345678, -kMax, 40, 1756164097},
        {1, kMin, 63, -1},         /* D = -2^63 + 2^30, / -2^31 = 2^32 - 1/2: 2^32 - 1 */
        {-1, kMin, 63, 1},         /* D = -2^63 - 2^30 wraps to 2^63 - 2^30 */
        {kMin, kMin, 64, 1},       /* 64 reads as 0 */
        {7, kMin, 64, 0},
        {1, -1, 63, 0},            /* D = -2^63, which a signed division by -1 traps on */
        {kMin, -1, 32, 0},         /* D = -2^63 again */
        {kMin, 7, 33, 0},          /* a 2^33 wraps to 0: D = -3, / 7 = 0 */
    };
    for (const auto &c : cases) {
        EXPECT_EQ(divx_reference(c.a, c.b, c.frac), c.want)
            << "reference: " << c.a << " / " << c.b << " @" << c.frac;
        EXPECT_EQ(qv_divx(c.a, c.b, c.frac), c.want) << c.a << " / " << c.b << " @" << c.frac;
    }
    for (uint32_t f : {0u, 1u, 16u, 31u, 32u, 33u, 48u, 63u, 64u, 100u, 0xFFFFFFFFu})
        for (int32_t a : {0, 1, -1, 7, kMax, kMin, 0x40000000})
            EXPECT_EQ(qv_divx(a, 0, f), a > 0 ? kMax : (a < 0 ? kMin : 0)) << a << " / 0 @" << f;
}

/* Dividends at the edges of the word division: zero, units, the extremes, the powers of two
 * whose shifted form fills the high word, and two plain values. */
constexpr int32_t kDividends[] = {0, 1, -1, 3, 0x10000, -0x10000, 0x40000000, kMax, kMin,
                                  kMin + 1, 0x12345678, -0x6789ABCD};
constexpr uint32_t kDividendFracs[] = {0, 16, 31};

TEST(DivideWord, EveryDivisorForASetOfDividends)
{
    FirstMismatch miss;
    for (const int32_t a : kDividends)
        for (const uint32_t f : kDividendFracs) {
            sweep_range(0, kWords, word_step(), miss,
                        [&](uint64_t w) { check(miss, a, static_cast<int32_t>(w), f); });
            for (int32_t b = -70000; b <= 70000; ++b) /* the small divisors in every run */
                check(miss, a, b, f);
        }
    EXPECT_FALSE(miss.found()) << miss.text();
}

/* Divisors: units, small odd and even values, powers of two and their neighbours, the
 * extremes, values whose reciprocal word is hardest to round (near 2^31 and 2^32 once
 * normalised). */
constexpr int32_t kDivisors[] = {1, -1, 2, 3, -7, 10, 0xFFFF, 0x10000, 0x10001, -0x12345,
                                 0x55555555, 0x40000001, kMax, kMin, kMin + 1, -0x3FFFFFFF};
constexpr uint32_t kDivisorFracs[] = {0, 1, 16, 30, 31};

TEST(DivideWord, EveryDividendForASetOfDivisors)
{
    FirstMismatch miss;
    for (const int32_t b : kDivisors)
        for (const uint32_t f : kDivisorFracs) {
            sweep_range(0, kWords, word_step(), miss,
                        [&](uint64_t w) { check(miss, static_cast<int32_t>(w), b, f); });
            for (int32_t a = -70000; a <= 70000; ++a)
                check(miss, a, b, f);
        }
    EXPECT_FALSE(miss.found()) << miss.text();
}

/* Random triples: magnitudes spread over every bit length, every count 0..63 (the wide path
 * included), about half of them with quotients that fit a word. 10^9 offline. */
TEST(DivideWord, RandomTriples)
{
    FirstMismatch miss;
    const uint64_t n = full_sweep() ? 1000000000u : 1u << 20;
    const uint64_t blocks = 1024, per_block = n / blocks;
    sweep_range(0, blocks, 1, miss, [&](uint64_t k) {
        Rng rng(0xd1f0000u + k);
        for (uint64_t i = 0; i < per_block; ++i) {
            const int32_t a = i & 1 ? rng.spread32() : rng.nexti32();
            const int32_t b = i & 2 ? rng.spread32() : rng.nexti32();
            const uint32_t f = rng.next32() % (i & 4 ? 64 : 32);
            check(miss, (i & 8) ? negate(a) : a, (i & 16) ? negate(b) : b, f);
        }
    });
    EXPECT_FALSE(miss.found()) << miss.text();
}

} // namespace
