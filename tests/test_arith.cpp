/* SPDX-License-Identifier: MIT */
/* Value model, integer conversions, rounding, add/subtract, multiply, divide, reciprocal. */
#include "quorvel_internal.h"
#include "test_util.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>

using qvtest::kErrnoSentinel;
using qvtest::Rng;

namespace {

constexpr int32_t kMin = INT32_MIN;
constexpr int32_t kMax = INT32_MAX;

TEST(Version, Words)
{
    EXPECT_EQ(qv_version, 1);
    EXPECT_EQ(qv_minor, 4);
}

// One raw word x read with frac fraction bits, and the integer each rounding must give. The floor
// column also serves qv_xtoi, which has to agree with qv_floorx.
struct RoundCase {
    int32_t x;
    uint32_t frac;
    int32_t floor, round, ceil;
};

TEST(Rounding, FloorRoundCeilTable)
{
    // Ties go upward, not away from zero: -98304 with 16 bits is -1.5, so floor is -2 while round
    // and ceil are both -1. In the rows with counts of 32 or more, floor takes the count mod 32,
    // so 5 at 33 is 5 >> 1 = 2.
    const RoundCase cases[] = {
        {98304, 16, 1, 2, 2},         {-98304, 16, -2, -1, -1},   {163840, 16, 2, 3, 3},
        {-163840, 16, -3, -2, -2},    {-32768, 16, -1, 0, 0},     {32768, 16, 0, 1, 1},
        {1, 16, 0, 0, 1},             {-1, 16, -1, 0, 0},         {kMax, 1, 1073741823, 1073741824, 1073741824},
        {kMax, 16, 32767, 32768, 32768}, {kMin, 31, -1, -1, -1},  {kMin, 16, -32768, -32768, -32768},
        {kMax, 31, 0, 1, 1},          {-1, 31, -1, 0, 0},         {kMin, 0, kMin, kMin, kMin},
        {kMax, 0, kMax, kMax, kMax},
        /* counts of 32 or more */
        {5, 32, 5, 0, 0},             {kMin, 32, kMin, 0, -1},    {-5, 32, -5, 0, -1},
        {5, 64, 5, 0, 5},             {-5, 64, -5, 0, -5},
        {5, 33, 2, 3, 0}, /* ceil: addend 2^(33 mod 32) - 1, 64-bit shift by 33 */
    };
    for (const auto &c : cases) {
        // A known value in errno lets the last check of the loop show that none of the four calls
        // wrote to it.
        errno = kErrnoSentinel;
        EXPECT_EQ(qv_floorx(c.x, c.frac), c.floor) << c.x << " @" << c.frac;
        EXPECT_EQ(qv_xtoi(c.x, c.frac), c.floor) << c.x << " @" << c.frac;
        EXPECT_EQ(qv_roundx(c.x, c.frac), c.round) << c.x << " @" << c.frac;
        EXPECT_EQ(qv_ceilx(c.x, c.frac), c.ceil) << c.x << " @" << c.frac;
        EXPECT_EQ(errno, kErrnoSentinel);
    }
}

/* Independent reading of the three roundings for frac 1..31: exact rational arithmetic on
 * 64-bit integers (q = floor, remainder in [0, 2^f)). */
TEST(Rounding, SweepAgainstExactDivision)
{
    Rng rng(1);
    for (int iter = 0; iter < 200000; ++iter) {
        // The first 64 iterations stay close to the ends of the range, where adding a rounding
        // term in 32 bits would overflow: iteration 0 gives kMax and iteration 1 gives kMin + 1.
        const int32_t x = iter < 64 ? (iter & 1 ? kMin + iter : kMax - iter) : rng.nexti32();
        const uint32_t f = 1 + static_cast<uint32_t>(iter % 31);
        const int64_t one = int64_t{1} << f;
        // The % operator truncates toward zero, so one is added and the remainder reduced again to
        // bring it into [0, one). For x = -3 and f = 1 it goes from -1 to 1, and (-3 - 1) / 2 = -2
        // is the floor with nothing left over.
        const int64_t fl = (static_cast<int64_t>(x) - ((x % one + one) % one)) / one;
        const int64_t rem = static_cast<int64_t>(x) - fl * one;
        // A remainder of exactly half rounds up: x = -3, f = 1 leaves rem = 1, and 2 * 1 >= 2
        // turns -2 into -1.
        const int64_t rd = 2 * rem >= one ? fl + 1 : fl;
        const int64_t ce = rem != 0 ? fl + 1 : fl;
        ASSERT_EQ(qv_floorx(x, f), fl) << x << " @" << f;
        ASSERT_EQ(qv_roundx(x, f), rd) << x << " @" << f;
        ASSERT_EQ(qv_ceilx(x, f), ce) << x << " @" << f;
        // A count of 0 must return the word unchanged. It is checked here because f never takes
        // that value.
        ASSERT_EQ(qv_roundx(x, 0), x);
        ASSERT_EQ(qv_ceilx(x, 0), x);
    }
}

TEST(Conversions, ItoxXtoxAddSub)
{
    // One sentinel covers the whole test, so neither the wrapping calls nor the odd counts below
    // may touch errno.
    errno = kErrnoSentinel;
    EXPECT_EQ(qv_itox(1, 31), kMin);
    EXPECT_EQ(qv_itox(65536, 16), 0);
    // 40000 * 65536 = 2621440000 exceeds kMax, and the low 32 bits read as signed are 2621440000 -
    // 4294967296 = -1673527296.
    EXPECT_EQ(qv_itox(40000, 16), -1673527296);
    EXPECT_EQ(qv_itox(7, 33), 14);
    EXPECT_EQ(qv_itox(-3, 4), -48);

    EXPECT_EQ(qv_xtox(kMax, 31, 30), 1073741824);
    EXPECT_EQ(qv_xtox(3, 1, 0), 2);
    EXPECT_EQ(qv_xtox(-3, 1, 0), -1);
    // Narrowing by one bit halves the word to -16384.5, and the tie goes up to -16384.
    EXPECT_EQ(qv_xtox(-32769, 16, 15), -16384);
    EXPECT_EQ(qv_xtox(98304, 16, 8), 384);
    // Widening wraps like qv_itox: 1.0 with 31 fraction bits needs 2^31, which reads back as kMin.
    EXPECT_EQ(qv_xtox(65536, 16, 31), kMin);
    EXPECT_EQ(qv_xtox(5, 16, 16), 5);
    EXPECT_EQ(qv_xtox(kMin, 31, 0), -1);
    EXPECT_EQ(qv_xtox(kMax, 31, 0), 1);   /* 1 - 2^-31 rounds up to 1 */
    EXPECT_EQ(qv_xtox(kMax, 32, 0), 0);   /* k = 32 */
    EXPECT_EQ(qv_xtox(12, 0, 34), 48);    /* widening by 34 mod 32 */
    EXPECT_EQ(qv_xtox(12, 40, 0), 0);     /* narrowing by ((40 - 1) mod 32) + 1 = 8: 12/256 */
    EXPECT_EQ(qv_xtox(1536, 40, 0), 6);

    EXPECT_EQ(qv_addx(kMax, 1), kMin);
    EXPECT_EQ(qv_subx(kMin, 1), kMax);
    EXPECT_EQ(qv_addx(-5, 3), -2);
    EXPECT_EQ(errno, kErrnoSentinel);
}

/* floor(p / 2^k + 1/2) for 1 <= k <= 64 by integer arithmetic: q = floor(p / 2^k), round up
 * when the remainder is at least half. */
int32_t exact_round_shift(int64_t p, uint32_t k)
{
    // A 64-bit shift by 64 is undefined, so this count must leave before the shifts below.
    if (k == 64)
        return 0; /* |p| <= 2^62, so p / 2^64 lies in [-1/4, 1/4] */
    // The right shift floors negative values too. For p = -3, k = 1, q is -2, the remainder is -3
    // + 4 = 1, which is at least half of 2, and the result is -1.
    const int64_t q = p >> k;
    const uint64_t rem = static_cast<uint64_t>(p) - (static_cast<uint64_t>(q) << k);
    const int64_t r = rem >= (uint64_t{1} << (k - 1)) ? q + 1 : q;
    // Only the low 32 bits are kept, since for small k the rounded product can be wider than the
    // result word.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(r)));
}

TEST(Multiply, Table)
{
    struct Case {
        int32_t a, b;
        uint32_t frac;
        int32_t want;
    };
    // Results wrap to 32 bits: kMin * kMin >> 31 is 2^31, stored as kMin, and 65536 * 65536 with
    // count 0 leaves a low word of 0. A count of 65 acts as 1, so 3 * 1 gives 1.5, rounded to 2.
    const Case cases[] = {
        {196608, 327680, 16, 983040}, {kMax, kMax, 31, 2147483646}, {kMin, kMin, 31, kMin},
        {3, 1, 1, 2},   {-3, 1, 1, -1},  {-1, 1, 1, 0},   {-6, 1, 2, -1},
        {-5, 1, 2, -1}, {-2, 1, 2, 0},   {65536, 65536, 0, 0},
        {1073741824, 1073741824, 32, 268435456}, {kMin, kMin, 64, 0}, {3, 1, 65, 2},
        {-7, 3, 0, -21},
    };
    for (const auto &c : cases) {
        errno = kErrnoSentinel;
        EXPECT_EQ(qv_mulx(c.a, c.b, c.frac), c.want) << c.a << "*" << c.b << " >> " << c.frac;
        // The record is filled in by hand with b as multiplier and the count as shift. This ties
        // qv_rdivx to the same rounded multiply as qv_mulx without relying on qv_invx.
        const qv_rdiv_t rec = {c.b, static_cast<int32_t>(c.frac)};
        EXPECT_EQ(qv_rdivx(c.a, &rec), c.want) << c.a << "*" << c.b << " >> " << c.frac;
        EXPECT_EQ(errno, kErrnoSentinel);
    }
}

TEST(Multiply, SweepAgainstExactRounding)
{
    Rng rng(2);
    for (int iter = 0; iter < 400000; ++iter) {
        const int32_t a = iter & 1 ? rng.spread32() : rng.nexti32();
        const int32_t b = iter & 2 ? rng.spread32() : rng.nexti32();
        // k runs over 1..64, the range exact_round_shift accepts; at 0 its k - 1 would wrap.
        const uint32_t k = 1 + static_cast<uint32_t>(iter % 64);
        const int64_t p = static_cast<int64_t>(a) * b;
        const int32_t want = exact_round_shift(p, k);
        ASSERT_EQ(qv_mulx(a, b, k), want) << a << "*" << b << " >> " << k;
        const qv_rdiv_t rec = {b, static_cast<int32_t>(k)};
        ASSERT_EQ(qv_rdivx(a, &rec), want) << a << "*" << b << " >> " << k;
    }
}

TEST(Divide, Table)
{
    struct Case {
        int32_t a, b;
        uint32_t frac;
        int32_t want;
    };
    // Division rounds halves away from zero, unlike the multiply: -5 / 2 gives -3, where a tie in
    // qv_mulx would go up. Quotients too wide for the result keep their low word, so kMax / 1 with
    // 16 bits becomes 0xFFFF0000, or -65536.
    const Case cases[] = {
        {5, 2, 0, 3},   {-5, 2, 0, -3}, {5, -2, 0, -3}, {-5, -2, 0, 3}, {1, 2, 0, 1},
        {-1, 2, 0, -1}, {1, 3, 0, 0},   {2, 3, 0, 1},   {-2, 3, 0, -1},
        {65536, 196608, 16, 21845},     {196608, 131072, 16, 98304}, {kMax, 1, 16, -65536},
        {5, kMin, 31, -5},              {-5, kMin, 31, 5},           {1073741824, kMin, 0, -1},
        {0, kMin, 0, 0},
        /* zero divisor: saturates by the dividend's sign instead of trapping */
        {7, 0, 16, kMax}, {-7, 0, 16, kMin}, {0, 0, 16, 0},
        /* counts above 31: the dividend wraps in 64 bits, never traps */
        {kMin, -1, 32, 0},  /* D = -2^63, -D wraps to -2^63, low word 0 */
        {1, 1, 63, 0},      /* D = 2^63 wraps to -2^63 */
        {3, 1, 33, 0},
        {3, 7, 64, 0},      /* 64 acts as 0: 3/7 rounds to 0 */
        {-9, 2, 64, -5},
    };
    for (const auto &c : cases) {
        errno = kErrnoSentinel;
        EXPECT_EQ(qv_divx(c.a, c.b, c.frac), c.want) << c.a << "/" << c.b << " @" << c.frac;
        EXPECT_EQ(errno, kErrnoSentinel);
    }
}

/* Round-half-away rational division, read independently: q, r = N / |b| on magnitudes. */
TEST(Divide, SweepAgainstExactRationalDivision)
{
    Rng rng(3);
    for (int iter = 0; iter < 400000; ++iter) {
        const int32_t a = iter & 1 ? rng.spread32() : rng.nexti32();
        int32_t b = iter & 2 ? rng.spread32() : rng.nexti32();
        // The reference below divides by |b|, so zero is replaced here; the table covers zero
        // divisors.
        if (b == 0)
            b = 1;
        const uint32_t f = static_cast<uint32_t>(iter % 32);
        // Negation is done in 64 bits because -kMin does not fit in 32. The largest shifted
        // magnitude is 2^31 << 31 = 2^62, which still fits.
        const uint64_t na = static_cast<uint64_t>(a < 0 ? -static_cast<int64_t>(a) : a) << f;
        const uint64_t nb = static_cast<uint64_t>(b < 0 ? -static_cast<int64_t>(b) : b);
        uint64_t q = na / nb;
        // Working on magnitudes makes this tie rule symmetric: 5 / 2 has remainder 1, 2 * 1 >= 2
        // gives 3, and the sign is applied afterwards.
        if (2 * (na % nb) >= nb)
            ++q;
        const bool neg = (a < 0) != (b < 0);
        const int32_t want = static_cast<int32_t>(static_cast<uint32_t>(neg ? 0u - q : q));
        ASSERT_EQ(qv_divx(a, b, f), want) << a << "/" << b << " @" << f;
    }
}

// A mant of 0 marks a row whose record is not compared, only its returned reciprocal.
struct InvCase {
    int32_t x;
    uint32_t frac;
    int32_t want;
    int32_t mant, shift;
};

TEST(Reciprocal, Table)
{
    // mant / 2^shift approximates the reciprocal of the real value: for 3.0, 715827883 / 2^31 is
    // about 1/3. The returned word is not rounded to nearest: 10.0 with 8 bits gives 256 / 10 =
    // 25.6 and 25 is expected.
    const InvCase cases[] = {
        {65536, 16, 65536, 1073741824, 30},
        {-65536, 16, -65536, -1073741824, 30},
        {196608, 16, 21845, 715827883, 31},
        {2560, 8, 25, 0, 0},
        {1, 0, 1, 1073741824, 30},
        {1, 15, 1073741824, 0, 0},
        {kMin, 31, kMin, -1073741824, 30},
        {kMin, 16, -2, -1073741824, 45},
        {kMax, 16, 2, 536870913, 44},
        {2, 16, kMin, 1073741824, 15},
        {3, 16, 1431655766, 0, 0},
        {3, 0, 0, 715827883, 31},
        {1048576, 0, 0, 1073741824, 50},
        /* n < 0: y2 << -n, low 32 bits (y2 = 2^31 for powers of two) */
        {1, 31, 0, 1073741824, -1},
        {3, 20, 0x55555600, 0, 0}, /* n = -8: y2 = 0x55555556 << 8, low word */
    };
    for (const auto &c : cases) {
        qv_rdiv_t rec = {111, 222};
        errno = kErrnoSentinel;
        EXPECT_EQ(qv_invx(c.x, c.frac, &rec), c.want) << "1/" << c.x << " @" << c.frac;
        EXPECT_EQ(errno, kErrnoSentinel);
        if (c.mant != 0) {
            EXPECT_EQ(rec.mant, c.mant) << "1/" << c.x << " @" << c.frac;
            EXPECT_EQ(rec.shift, c.shift) << "1/" << c.x << " @" << c.frac;
        }
        // The record pointer may be null, and the returned value must not depend on it.
        EXPECT_EQ(qv_invx(c.x, c.frac, nullptr), c.want);
    }
}

TEST(Reciprocal, RecordsDivide)
{
    qv_rdiv_t one, three, three0;
    qv_invx(65536, 16, &one);
    for (const int32_t a : {0, 1, -1, 12345, kMax, kMin, -98765})
        EXPECT_EQ(qv_rdivx(a, &one), a);
    qv_invx(196608, 16, &three);
    // 655360 / 3 = 218453.33, so both signs round toward zero here.
    EXPECT_EQ(qv_rdivx(655360, &three), 218453);
    EXPECT_EQ(qv_rdivx(-655360, &three), -218453);
    qv_invx(3, 0, &three0);
    EXPECT_EQ(qv_rdivx(100, &three0), 33);
    EXPECT_EQ(qv_rdivx(10, &three0), 3);

    // Hand-made records pin down the rounding of qv_rdivx alone: {1, 1} halves with ties going up,
    // so 7 gives 4, -7 gives -3 and -5 gives -2.
    const qv_rdiv_t r30 = {3, 0}, r1 = {1, 1};
    EXPECT_EQ(qv_rdivx(10, &r30), 30);
    EXPECT_EQ(qv_rdivx(7, &r1), 4);
    EXPECT_EQ(qv_rdivx(-7, &r1), -3);
    EXPECT_EQ(qv_rdivx(-5, &r1), -2);
}

TEST(Reciprocal, DomainErrors)
{
    // Two separate causes are covered: a zero x, and a count above 31 even when x is valid.
    for (const auto &[x, f] : {std::pair<int32_t, uint32_t>{0, 16}, {5, 32}, {5, 4294967295u},
                               {0, 0}, {-1, 100}}) {
        // The markers show that a failed call leaves the caller's record as it was.
        qv_rdiv_t rec = {111, 222};
        errno = 0;
        EXPECT_EQ(qv_invx(x, f, &rec), 0);
        EXPECT_EQ(errno, EDOM);
        EXPECT_EQ(rec.mant, 111);
        EXPECT_EQ(rec.shift, 222);
    }
}

/* The result is floor(2^(2f) / |x|) with x's sign, plus 0..3 units where the shift n is small;
 * the record divides: qv_rdivx(a, rec) is a / x rounded, to within the record's precision. */
TEST(Reciprocal, SweepAgainstExactReciprocal)
{
    Rng rng(4);
    for (int iter = 0; iter < 300000; ++iter) {
        int32_t x = iter & 1 ? rng.spread32() : rng.nexti32();
        if (x == 0)
            x = 1;
        const uint32_t f = static_cast<uint32_t>(iter % 32);
        const uint64_t u = static_cast<uint64_t>(x < 0 ? -static_cast<int64_t>(x) : x);
        // The raw reciprocal is 2^f / (x / 2^f) = 2^(2f) / x. With f at most 31 the shift is at
        // most 62, so it fits in 64 bits.
        const uint64_t exact = (uint64_t{1} << (2 * f)) / u;
        qv_rdiv_t rec;
        const int32_t got = qv_invx(x, f, &rec);
        // Leaving out the top three values keeps exact + 3 within int32_t; larger reciprocals wrap
        // and cannot be compared by magnitude.
        if (exact < (uint64_t{1} << 31) - 3) {
            const int64_t mag = x < 0 ? -static_cast<int64_t>(got) : got;
            ASSERT_GE(mag, static_cast<int64_t>(exact)) << "1/" << x << " @" << f;
            ASSERT_LE(mag, static_cast<int64_t>(exact) + 3) << "1/" << x << " @" << f;
        }
        const int32_t a = rng.spread32() >> 1;
        const double want = std::ldexp(static_cast<double>(a), static_cast<int>(f)) / x;
        // Quotients near or beyond the 32-bit range are skipped, since a wrapped result has no
        // meaningful distance from the real one.
        if (std::fabs(want) < 2.0e9) {
            const double got_a = qv_rdivx(a, &rec);
            // The tolerance is one unit for rounding plus a relative 2^-27 for the record's
            // limited precision. A quotient of 2^30 may therefore be off by 1 + 8 = 9.
            ASSERT_LE(std::fabs(got_a - want), 1.0 + std::fabs(want) * 0x1p-27)
                << a << "/" << x << " @" << f;
        }
    }
}

TEST(Reciprocal, TableRule)
{
    // Entry i holds floor(2^17 / (256 + i)) - 256: for i = 1, 131072 / 257 gives 510 and the entry
    // is 254. Index 0 is left out because the rule gives 256 there while the table holds 255.
    for (unsigned i = 1; i < 256; ++i)
        ASSERT_EQ(qv_recip_tab[i] + 256u, (1u << 17) / (256u + i)) << i;
    EXPECT_EQ(qv_recip_tab[0], 255);
    EXPECT_EQ(qv_recip_tab[1], 254);
    EXPECT_EQ(qv_recip_tab[253], 1);
    EXPECT_EQ(qv_recip_tab[255], 0);
}

} // namespace
