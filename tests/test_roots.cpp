/* SPDX-License-Identifier: MIT */
/* Square root, inverse square root and their Newton-refined kernel. */
#include "quorvel_internal.h"
#include "test_util.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>

using qvtest::kErrnoSentinel;
using qvtest::Rng;

namespace {

constexpr int32_t kMin = INT32_MIN;
constexpr int32_t kMax = INT32_MAX;

/* floor(sqrt(n)) for n < 2^62, exact: a double estimate corrected in integers. */
uint64_t isqrt64(uint64_t n)
{
    uint64_t s = static_cast<uint64_t>(std::sqrt(static_cast<double>(n)));
    while (s * s > n)
        --s;
    while ((s + 1) * (s + 1) <= n)
        ++s;
    return s;
}

/* The first estimate s_k / 512 brackets the segment's inverse root: it is 1/sqrt of the low
 * end rounded down to 9 fraction bits, and within a relative 2^-8 of 1/sqrt(V) anywhere in it. */
TEST(RsqrtTable, RuleAndFirstEstimate)
{
    EXPECT_EQ(qv_rsqrt_tab[0] + qv_rsqrt_base, 512u);
    EXPECT_EQ(qv_rsqrt_tab[253] + qv_rsqrt_base, 363u);
    EXPECT_EQ(qv_rsqrt_tab[254] + qv_rsqrt_base, 362u);
    EXPECT_EQ(qv_rsqrt_tab[255] + qv_rsqrt_base, 362u);
    for (unsigned k = 0; k < 256; ++k) {
        const double s = qv_rsqrt_tab[k] + static_cast<double>(qv_rsqrt_base);
        const double lo = 1.0 / std::sqrt(1.0 + k / 256.0);
        const double top = 1.0 / std::sqrt(1.0 + (k + 1) / 256.0);
        ASSERT_LE(s / 512.0, lo) << k;
        ASSERT_GT(s / 512.0, lo - 1.0 / 512.0) << k;
        ASSERT_LT(std::fabs(s / 512.0 - top) / top, 0x1p-8) << k;
        if (k > 0) {
            ASSERT_LE(qv_rsqrt_tab[k], qv_rsqrt_tab[k - 1]) << k;
        }
    }
}

/* Over every segment (its ends and random points), for even and odd, positive and negative
 * exponents: no step is within 2^-8, one step within 2^-16, two steps within 5 units of
 * 2^31 / sqrt(V) (times sqrt 2 for odd e); any step count above 2 acts as 2. */
TEST(RsqrtCore, ErrorBoundsOverAllSegments)
{
    Rng rng(31);
    const int32_t exps[] = {0, 1, -1, 2, -2, 29, -31, 30};
    double worst = 0;
    uint32_t moved_by_bit1 = 0;
    for (uint32_t k = 0; k < 256; ++k) {
        for (int j = 0; j < 12; ++j) {
            const uint32_t low = j == 0 ? 0u : j == 1 ? 0x7FFFFFu : rng.next32() & 0x7FFFFFu;
            const uint32_t a = 0x80000000u | (k << 23) | low;
            const double v = a / 0x1p31;
            for (const int32_t e : exps) {
                const bool odd = (e & 1) != 0;
                const double want = 0x1p31 / std::sqrt(v) * (odd ? std::sqrt(2.0) : 1.0);
                const double y0 = qv_rsqrt_core(a, e, 0);
                const double y1 = qv_rsqrt_core(a, e, 1);
                const uint32_t y2 = qv_rsqrt_core(a, e, 2);
                ASSERT_LT(std::fabs(y0 - want) / want, 0x1p-8) << a << " e " << e;
                ASSERT_LT(std::fabs(y1 - want) / want, 0x1p-16) << a << " e " << e;
                ASSERT_LE(std::fabs(y2 - want), 5.0) << a << " e " << e;
                ASSERT_EQ(qv_rsqrt_core(a, e, 3), y2);
                ASSERT_EQ(qv_rsqrt_core(a, e, 0xFFFFFFFFu), y2);
                /* the lowest bit of a takes no part, the next one does (somewhere) */
                ASSERT_EQ(qv_rsqrt_core(a ^ 1u, e, 2), y2) << a << " e " << e;
                moved_by_bit1 += qv_rsqrt_core(a ^ 2u, e, 2) != y2;
                worst = std::fmax(worst, std::fabs(y2 - want));
            }
        }
    }
    EXPECT_GT(worst, 0.0); /* the truncated products do show */
    EXPECT_GT(moved_by_bit1, 0u);
}

struct SqrtCase {
    int32_t x;
    uint32_t frac;
    int32_t want;
};

TEST(Sqrt, Table)
{
    const SqrtCase cases[] = {
        /* the final shift truncates */
        {131072, 16, 92681},   /* sqrt 2 = 92681.90 units */
        {5242880, 20, 2344687}, /* sqrt 5 = 2344687.22 units */
        {3, 1, 2},             /* sqrt 1.5 = 2.449 units */
        /* exact squares; small results get no Newton step and may fall short */
        {65536, 16, 65536},
        {262144, 16, 131072},
        {4, 0, 2},
        {1048576, 20, 1048576},
        {100, 0, 9},
        /* largest values; x = 1 at frac 31 has E = -31: d = floor(-31/2) = -16 */
        {kMax, 31, kMax},
        {kMax, 0, 46340},
        {1, 31, 46340},
        {1, 30, 32768},
        /* above the truncated exact root: no step (193.97 units), two steps (1171785968.99) */
        {4703, 3, 194},
        {639391298, 31, 1171785970},
    };
    for (const auto &c : cases) {
        errno = kErrnoSentinel;
        EXPECT_EQ(qv_sqrtx(c.x, c.frac), c.want) << "sqrt " << c.x << " @" << c.frac;
        EXPECT_EQ(errno, kErrnoSentinel);
    }
    for (uint32_t f = 0; f < 32; ++f) {
        errno = kErrnoSentinel;
        EXPECT_EQ(qv_sqrtx(0, f), 0) << f;
        EXPECT_EQ(errno, kErrnoSentinel);
    }
}

TEST(Sqrt, DomainErrors)
{
    for (const auto &[x, f] : {std::pair<int32_t, uint32_t>{0, 32}, {-1, 0}, {kMin, 16},
                               {65536, 32}, {65536, 4294967295u}, {-1, 100}}) {
        errno = 0;
        EXPECT_EQ(qv_sqrtx(x, f), -1) << x << " @" << f;
        EXPECT_EQ(errno, EDOM);
    }
}

/* Every frac, x spread over all bit lengths (so every Newton step count and both exponent
 * parities occur): the result is within 3 units of floor(sqrt(x 2^frac)). */
TEST(Sqrt, SweepAgainstTruncatedExactRoot)
{
    Rng rng(7);
    int above = 0;
    for (int iter = 0; iter < 200000; ++iter) {
        int32_t x = rng.spread32() & kMax;
        if (iter < 64)
            x = iter & 1 ? kMax - iter : iter + 1;
        if (x == 0)
            x = 1;
        const uint32_t f = static_cast<uint32_t>(iter % 32);
        const int64_t exact = static_cast<int64_t>(isqrt64(static_cast<uint64_t>(x) << f));
        const int64_t got = qv_sqrtx(x, f);
        /* within -2 .. +4 at frac 31, narrower below (tests/accuracy_bounds.txt has each frac) */
        ASSERT_LE(std::llabs(got - exact), f == 31 ? 4 : 3) << "sqrt " << x << " @" << f;
        above += got > exact;
    }
    EXPECT_GT(above, 0);
}

struct IsqrtCase {
    int32_t x;
    uint32_t frac;
    int32_t want;
    int32_t mant, shift;
};

TEST(InvSqrt, Table)
{
    const IsqrtCase cases[] = {
        {65536, 16, 65536, 1073741824, 30},
        {131072, 16, 46340, 1518500250, 31},
        {262144, 16, 32768, 1073741824, 31},
        {1, 0, 1, 1073741824, 30},
        {kMax, 16, 362, 759250126, 37},
        /* below one unit (n >= 32): 0, the record still right */
        {9, 0, 0, 1431655766, 32},
        {4, 0, 0, 1073741824, 31},
        {kMax, 0, 0, 759250126, 45},
        /* n = 0: y itself, wrapped */
        {1073741824, 31, -1257966796, 1518500250, 30},
        {1, 21, -1257966796, 1518500250, 20},
        /* n < 0: the low 32 bits of y << -n (y = 2^31 sqrt 2 for odd exponents) */
        {1, 22, 0, 1073741824, 19},          /* 2^33 units: 2^31 << 2 */
        {1, 31, 2040135680, 1518500250, 15}, /* 0xB504F334 << 15 */
        {2, 31, 0, 1073741824, 15},          /* 2^31 << 15 */
        {3, 23, 1142402568, 876706529, 19},    /* 1753413057 << 3 */
    };
    for (const auto &c : cases) {
        qv_rdiv_t rec = {111, 222};
        errno = kErrnoSentinel;
        EXPECT_EQ(qv_isqrtx(c.x, c.frac, &rec), c.want) << "isqrt " << c.x << " @" << c.frac;
        EXPECT_EQ(errno, kErrnoSentinel);
        EXPECT_EQ(rec.mant, c.mant) << "isqrt " << c.x << " @" << c.frac;
        EXPECT_EQ(rec.shift, c.shift) << "isqrt " << c.x << " @" << c.frac;
        EXPECT_EQ(qv_isqrtx(c.x, c.frac, nullptr), c.want);
    }
}

TEST(InvSqrt, RecordsDivideBySqrt)
{
    qv_rdiv_t four, nine;
    qv_isqrtx(262144, 16, &four);
    EXPECT_EQ(qv_rdivx(196608, &four), 98304); /* 3.0 / sqrt 4 = 1.5 */
    EXPECT_EQ(qv_rdivx(-196608, &four), -98304);
    qv_isqrtx(9, 0, &nine);
    EXPECT_EQ(qv_rdivx(300, &nine), 100);
    EXPECT_EQ(qv_rdivx(-300, &nine), -100);
}

TEST(InvSqrt, DomainErrorsLeaveRecord)
{
    for (const auto &[x, f] : {std::pair<int32_t, uint32_t>{0, 16}, {-1, 16}, {5, 32},
                               {kMin, 0}, {5, 4294967295u}, {0, 40}}) {
        qv_rdiv_t rec = {111, 222};
        errno = 0;
        EXPECT_EQ(qv_isqrtx(x, f, &rec), -1) << x << " @" << f;
        EXPECT_EQ(errno, EDOM);
        EXPECT_EQ(rec.mant, 111);
        EXPECT_EQ(rec.shift, 222);
    }
}

/* Where the result fits (n >= 1) it is within 3 units of 2^frac / sqrt(x / 2^frac); for every
 * positive x and frac the record divides by sqrt(x): qv_rdivx(v, rec) is v / sqrt(x) rounded,
 * to within the record's precision. */
TEST(InvSqrt, SweepAgainstExactAndRecords)
{
    Rng rng(11);
    for (int iter = 0; iter < 200000; ++iter) {
        int32_t x = rng.spread32() & kMax;
        if (x == 0)
            x = 1;
        const uint32_t f = static_cast<uint32_t>(iter % 32);
        const double root = std::sqrt(std::ldexp(static_cast<double>(x), -static_cast<int>(f)));
        const double want = std::ldexp(1.0, static_cast<int>(f)) / root;
        qv_rdiv_t rec;
        errno = kErrnoSentinel;
        const int32_t got = qv_isqrtx(x, f, &rec);
        ASSERT_EQ(errno, kErrnoSentinel);
        if (want < 0x1p31 - 8) {
            ASSERT_LE(std::fabs(got - want), 3.0) << "isqrt " << x << " @" << f;
        }
        const int32_t v = rng.spread32() >> 1;
        const double q = v / root;
        if (std::fabs(q) < 2.0e9) {
            ASSERT_LE(std::fabs(qv_rdivx(v, &rec) - q), 1.0 + std::fabs(q) * 0x1p-28)
                << v << "/sqrt " << x << " @" << f;
        }
    }
}

} // namespace
