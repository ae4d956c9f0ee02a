/* SPDX-License-Identifier: MIT */
/* qv_divx's word division against the 64-bit division it replaced on the common path: the
 * reciprocal word for every normalised divisor, every divisor for a set of dividends, every
 * dividend for a set of divisors at several counts, and random triples. Bounded by default;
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

/* The previous qv_divx, kept as the reference: every count, every divisor, one signed 64-bit
 * division. */
int32_t divx_reference(int32_t a, int32_t b, uint32_t frac)
{
    if (b == 0)
        return a > 0 ? INT32_MAX : (a < 0 ? INT32_MIN : 0);
    const uint32_t half = (b < 0 ? 0u - static_cast<uint32_t>(b) : static_cast<uint32_t>(b)) >> 1;
    const uint32_t neg = static_cast<uint32_t>(a >> 31);
    const int32_t h = static_cast<int32_t>((half ^ neg) - neg);
    const uint64_t d = (static_cast<uint64_t>(static_cast<int64_t>(a)) << (frac & 63)) +
                       static_cast<uint64_t>(static_cast<int64_t>(h));
    uint64_t q;
    if (frac < 32 || b != -1)
        q = static_cast<uint64_t>(static_cast<int64_t>(d) / b);
    else
        q = 0u - d;
    return static_cast<int32_t>(static_cast<uint32_t>(q));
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
