/* SPDX-License-Identifier: MIT */
/* Exponentials, logarithms and power: the two table-driven kernels, their exported forms and
 * x^y. References are long double (only double on some 32-bit targets), so every reference is
 * formed from exactly representable arguments and small offsets. */
#include "quorvel_internal.h"
#include "test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>

using qvtest::kErrnoSentinel;
using qvtest::Rng;

namespace {

constexpr int32_t kMin = INT32_MIN;
constexpr int32_t kMax = INT32_MAX;
constexpr long double kLn2 = 0.693147180559945309417232121458176568L;
constexpr long double kLog2_10 = 3.32192809488736234787031942948939018L;

/* ---- Tables --------------------------------------------------------------------------------- */

/* Each row follows the formulas its columns were derived from; a mistyped word breaks this. */
TEST(ExpTable, RowsFollowTheirRatios)
{
    for (int i = 0; i < 32; ++i) {
        const auto &c = qv_exp2_tab[i];
        const long double c0 = c[0];
        EXPECT_NEAR(c0, std::ldexp(std::exp2(i / 32.0L), 31), 1.0L) << i;
        EXPECT_NEAR(c[1], c0 * 0.6931472547L, 1.0L) << i;
        EXPECT_NEAR(c[2], c0 * 0.9608586656L, 1.0L) << i;
        EXPECT_NEAR(c[3], c0 * 0.8977440352L, 7.0L) << i;
    }
    EXPECT_EQ(qv_exp2_tab[0][0], 0x80000000u);
    EXPECT_EQ(qv_exp2_tab[16][0], 0xb504f334u);
}

TEST(LogTable, RowsFollowTheirTaylorScales)
{
    EXPECT_EQ(qv_log2_tab[0][0], 2u);
    for (int i = 0; i < 16; ++i) {
        const auto &c = qv_log2_tab[i];
        const long double a = 1.0L + i / 16.0L;
        const long double s = std::ldexp(1.0L, 32) / (2 * kLn2); /* 2^32 / (2 ln 2) */
        if (i > 0) {
            EXPECT_NEAR(c[0], std::ldexp(std::log2(a), 32), 2.0L) << i;
        }
        EXPECT_LE(c[1], s / a) << i;
        EXPECT_GE(c[1], s / a - 1000) << i;
        const long double r2 = c[2] / (s / (a * a));
        const long double r3 = c[3] / (s * 4 / (3 * a * a * a));
        const long double r4 = c[4] / (s / (a * a * a * a));
        EXPECT_TRUE(r2 > 0.99993L && r2 < 0.999991L) << i << " " << r2;
        EXPECT_TRUE(r3 > 0.9954L && r3 < 0.9988L) << i << " " << r3;
        EXPECT_TRUE(r4 > 0.885L && r4 < 0.939L) << i << " " << r4;
    }
}

/* ---- Exponential kernel ----------------------------------------------------------------------- */

/* With n + frac - 31 = 0 the evaluation returns the mantissa m itself. */
uint32_t exp_mantissa(uint32_t f)
{
    return static_cast<uint32_t>(qv_exp2_eval(31, f, 0));
}

/* 2^31 2^(f/2^32): f/2^32 is exact in double, exp2 of it good to an ulp (2^-21 units). */
long double exp_mantissa_ref(uint32_t f)
{
    return std::ldexp(std::exp2(std::ldexp(static_cast<long double>(f), -32)), 31);
}

/* m within 3 units of the reference and never decreasing as f grows: a jittered stride of
 * 2^20 points over the whole range (every eighth one against the reference, which is the
 * costly part under emulation) plus every f in a window around each segment edge. */
TEST(Exp2Eval, MantissaWithinThreeUnitsAndMonotone)
{
    EXPECT_EQ(exp_mantissa(0), 0x80000000u);
    EXPECT_EQ(exp_mantissa(0xffffffffu), 0xfffffffeu);

    Rng rng(41);
    uint32_t prev = 0;
    for (uint32_t k = 0; k < (1u << 20); ++k) {
        const uint32_t f = (k << 12) | (rng.next32() >> 20);
        const uint32_t m = exp_mantissa(f);
        ASSERT_GE(m, 0x80000000u) << f;
        if ((k & 7) == 0) {
            ASSERT_NEAR(m, exp_mantissa_ref(f), 3.0L) << f;
        }
        ASSERT_GE(m, prev) << f;
        prev = m;
    }
    for (uint32_t edge = 1; edge <= 32; ++edge) {
        const uint32_t start = (edge << 27) - 512; /* wraps to the top for edge 32 */
        prev = exp_mantissa(start - 1);
        for (uint32_t d = 0; d < (edge == 32 ? 512u : 1024u); ++d) {
            const uint32_t f = start + d;
            const uint32_t m = exp_mantissa(f);
            ASSERT_NEAR(m, exp_mantissa_ref(f), 3.0L) << f;
            ASSERT_GE(m, prev) << f;
            prev = m;
        }
    }
}

/* The result rules by shift count e = n + frac - 31, n taken in 64 bits. */
TEST(Exp2Eval, ShiftCountRules)
{
    struct Case {
        int64_t n;
        uint32_t f, frac;
        int32_t want;
    };
    const Case cases[] = {
        {0, 0, 0, 1},                        /* e = -31: one unit */
        {-1, 0xffffffffu, 0, 0},             /* e = -32: below one unit */
        {0, 0xffffffffu, 0, 1},              /* e = -31 with the largest m */
        {30, 0, 0, 1 << 30},                 /* e = -1 */
        {31, 0x80000000u, 0, -1257966796},   /* e = 0: m = b504f334 read as signed */
        {32, 0x80000000u, 0, 1779033704},    /* e = 1: low word of m << 1 */
        {61, 0xffffffffu, 0, kMin},          /* e = 30: low word of fffffffe << 30 */
        {62, 0, 0, 0},                       /* e = 31: 2^31 << 31 */
        {62, 0xffffffffu, 0, 0},             /* e = 31: fffffffe << 31 */
        {63, 0xffffffffu, 0, 0},             /* e = 32: low word of m 2^32 */
        {int64_t{1} << 40, 0, 0, 0},         /* far above: still 0, no shift reaches the CPU */
        {-(int64_t{1} << 40), 0x80000000u, 31, 0},
        {INT64_MAX, 0xffffffffu, 31, 0},     /* the extremes of n: n + frac must not overflow */
        {INT64_MIN, 0, 31, 0},
        {-31, 0x80000000u, 31, 1},           /* e = -31 reached through frac: one unit */
        {-1, 0, 31, 1 << 30},                /* 2^-1 at 31 bits */
        {0, 0, 31, kMin},                    /* 1.0 does not fit at 31 bits: e = 0 */
    };
    for (const auto &c : cases) {
        errno = kErrnoSentinel;
        EXPECT_EQ(qv_exp2_eval(c.n, c.f, c.frac), c.want) << c.n << " " << c.f << " @" << c.frac;
        EXPECT_EQ(errno, kErrnoSentinel);
    }
}

/* ---- Exported exponentials ------------------------------------------------------------------ */

struct Case1 {
    int32_t x;
    uint32_t frac;
    int32_t want;
};

TEST(Exp2x, Table)
{
    const Case1 cases[] = {
        {65536, 16, 131072},       {32768, 16, 92681},        {-65536, 16, 32768},
        {917504, 16, 1 << 30},     {983039, 16, 2147460934},  {983040, 16, kMin},
        {-983040, 16, 2},          {-1048576, 16, 1},         {-1048577, 16, 0},
        {kMin, 31, 1 << 30},       {-(1 << 30), 31, 1518500250}, {-1, 31, 2147483646},
        {1 << 30, 31, -1257966796}, {31, 0, kMin},            {kMin, 0, 0},
        {-1, 0, 0},                {kMin, 16, 0},
        /* e from 1 to 31: the low word of m << e */
        {32, 0, 0},                {1081344, 16, 1779033704}, /* 16.5: b504f334 << 1 */
        /* e >= 32 gives 0 (a count reduced to 5 bits would give m << (e mod 32)) */
        {63, 0, 0},                {3112960, 16, 0},          {kMax, 0, 0},
        {kMax, 16, 0},
    };
    for (const auto &c : cases) {
        errno = kErrnoSentinel;
        EXPECT_EQ(qv_exp2x(c.x, c.frac), c.want) << c.x << " @" << c.frac;
        EXPECT_EQ(errno, kErrnoSentinel);
    }
    for (uint32_t f = 0; f <= 30; ++f) {
        EXPECT_EQ(qv_exp2x(0, f), 1 << f) << f;
        EXPECT_EQ(qv_exp2x(static_cast<int32_t>(f), 0), 1 << f) << f;
    }
    EXPECT_EQ(qv_exp2x(0, 31), kMin);
}

TEST(ExpAndExp10, Table)
{
    const Case1 exp_cases[] = {
        {0, 0, 1},            {0, 16, 65536},        {65536, 16, 178145},
        {-65536, 16, 24109},  {655360, 16, 1443526462}, {1, 0, 2},
        {21, 0, 1318815735},  {kMin, 31, 790015084},
        /* Y needs 66 bits here; n lies below -2^31 and must not wrap */
        {kMin, 0, 0},         {-1488522236, 0, 0},   {-1488522237, 0, 0},
        {kMin, 1, 0},         {kMax, 0, 0},          {kMax, 1, 0},
    };
    for (const auto &c : exp_cases) {
        errno = kErrnoSentinel;
        EXPECT_EQ(qv_expx(c.x, c.frac), c.want) << "exp " << c.x << " @" << c.frac;
        EXPECT_EQ(errno, kErrnoSentinel);
    }
    const Case1 exp10_cases[] = {
        {0, 0, 1},             {1, 0, 9},             {2, 0, 99},
        {3, 0, 1000},          {9, 0, 999999999},     {65536, 16, 655359},
        {131072, 16, 6553599}, {262144, 16, 655360000}, {32768, 16, 207243},
        {-65536, 16, 6553},
        {kMin, 0, 0},          {kMin, 1, 0},
        /* n = 2^32 + 4 and -2^32 + 1: an integer part kept in 32 bits would wrap to 4 and 1 */
        {1292913988, 0, 0},    {-1292913986, 0, 0},
    };
    for (const auto &c : exp10_cases) {
        errno = kErrnoSentinel;
        EXPECT_EQ(qv_exp10x(c.x, c.frac), c.want) << "exp10 " << c.x << " @" << c.frac;
        EXPECT_EQ(errno, kErrnoSentinel);
    }
}

TEST(Exponentials, BadFractionCount)
{
    const uint32_t counts[] = {32, 33, 100, 0x80000000u, 0xffffffffu};
    for (const uint32_t f : counts) {
        errno = 0;
        EXPECT_EQ(qv_exp2x(0, f), -1) << f;
        EXPECT_EQ(errno, EDOM);
        errno = 0;
        EXPECT_EQ(qv_expx(12345, f), -1) << f;
        EXPECT_EQ(errno, EDOM);
        errno = 0;
        EXPECT_EQ(qv_exp10x(-7, f), -1) << f;
        EXPECT_EQ(errno, EDOM);
    }
}

/* The three exponentials against b^x: the exponent is truncated at 2^-32 and log2 b is held to
 * 2^-33, the mantissa is within 3 units in 2^31 and the result truncated, so
 * |R - V| <= V (ln 2 (2^-32 + |x| 2^-33) + 2^-29) + 1 with V the exact b^x 2^frac. Checked over
 * spread arguments and every count wherever the exact value fits (safely below 2^31). This
 * catches a lost carry or a wrapped integer part in the 66-bit exponent product. */
TEST(Exponentials, SweepAgainstReference)
{
    Rng rng(43);
    int checked = 0;
    for (int iter = 0; iter < 100000; ++iter) {
        const int32_t x = iter & 1 ? ~rng.spread32() : rng.spread32();
        const uint32_t frac = static_cast<uint32_t>(iter >> 1) % 32;
        const long double xv = std::ldexp(static_cast<long double>(x), -static_cast<int>(frac));
        const int which = (iter >> 6) % 3;
        const long double log2b = which == 0 ? 1.0L : which == 1 ? 1.0L / kLn2 : kLog2_10;
        const long double y = xv * log2b + frac; /* log2 of the exact raw result */
        if (y > 30.999L)
            continue;
        const long double v = std::exp2(y);
        const int32_t r = which == 0 ? qv_exp2x(x, frac) : which == 1 ? qv_expx(x, frac)
                                                                     : qv_exp10x(x, frac);
        const long double tol =
            v * (kLn2 * (std::ldexp(1.0L, -32) + std::fabs(xv) * std::ldexp(1.0L, -33)) +
                 std::ldexp(1.0L, -29));
        ASSERT_GE(r, 0) << which << " " << x << " @" << frac;
        ASSERT_LE(r, v + tol) << which << " " << x << " @" << frac;
        ASSERT_GT(r, v - tol - 1) << which << " " << x << " @" << frac;
        ++checked;
    }
    EXPECT_GT(checked, 30000);
}

/* ---- Logarithm kernel ----------------------------------------------------------------------- */

/* 2^31 log2(1 + w/2^32): 1 + w/2^32 has 33 significant bits, exact in double. */
long double log_mantissa_ref(uint32_t w)
{
    return std::ldexp(std::log2(1.0L + std::ldexp(static_cast<long double>(w), -32)), 31);
}

/* r within 3 units of the reference, at most 2^31, never decreasing over the w the exported
 * functions form (multiples of 4): a jittered stride of 2^20 points (every eighth against the
 * reference) plus windows around every segment edge. */
TEST(Log2Core, WithinThreeUnitsAndMonotoneOnMultiplesOfFour)
{
    EXPECT_EQ(qv_log2_core(0), 1u); /* log2 1.0 comes out as 2^-31 */
    EXPECT_EQ(qv_log2_core(0xffffffffu), 0x80000000u);
    /* Exact words where forming u^4 as u * u^3 instead of (u^2)^2 moves r by one unit. */
    EXPECT_EQ(qv_log2_core(0x3ebe6e80u), 679149871u);
    EXPECT_EQ(qv_log2_core(0x180ba7f0u), 278136921u);
    EXPECT_EQ(qv_log2_core(0x261fa750u), 430095808u);

    Rng rng(47);
    uint32_t prev = 0;
    for (uint32_t k = 0; k < (1u << 20); ++k) {
        const uint32_t w = (k << 12) | ((rng.next32() >> 20) & ~3u);
        const uint32_t r = qv_log2_core(w);
        ASSERT_LE(r, 0x80000000u) << w;
        if ((k & 7) == 0) {
            ASSERT_NEAR(r, log_mantissa_ref(w), 3.0L) << w;
        }
        ASSERT_GE(r, prev) << w;
        prev = r;
    }
    for (uint32_t edge = 1; edge <= 16; ++edge) {
        const uint32_t start = (edge << 28) - 4096; /* wraps to the top for edge 16 */
        prev = qv_log2_core(start - 4);
        for (uint32_t d = 0; d < (edge == 16 ? 4096u : 8192u); d += 4) {
            const uint32_t w = start + d;
            const uint32_t r = qv_log2_core(w);
            ASSERT_NEAR(r, log_mantissa_ref(w), 3.0L) << w;
            ASSERT_GE(r, prev) << w;
            prev = r;
        }
    }
}

/* ---- Exported logarithms -------------------------------------------------------------------- */

TEST(Log2x, Table)
{
    const Case1 cases[] = {
        {1, 0, 0},                 {3, 0, 1},                 {kMax, 0, 30},
        {kMax, 16, 983039},        {196608, 16, 103872},      {49152, 16, -27200},
        {655360, 16, 217705},      {1, 16, -1048576},         {1 << 30, 31, -2147483647},
        {kMax, 31, -1},            {1, 31, -2147483647},      {1 << 29, 31, 1},
        {1, 27, 671088640},        /* -27.0 wraps at 27 fraction bits */
    };
    for (const auto &c : cases) {
        errno = kErrnoSentinel;
        EXPECT_EQ(qv_log2x(c.x, c.frac), c.want) << c.x << " @" << c.frac;
        EXPECT_EQ(errno, kErrnoSentinel);
    }
    for (uint32_t k = 0; k <= 30; ++k)
        EXPECT_EQ(qv_log2x(1 << k, 0), static_cast<int32_t>(k)) << k;
}

TEST(LogAndLog10, Table)
{
    const Case1 ln_cases[] = {
        {131072, 16, 45426},  {32768, 16, -45427},   {655360, 16, 150902},
        {1, 16, -726818},     {kMax, 16, 681391},    {178145, 16, 65535},
        {2, 0, 0},            {3, 0, 1},             {kMax, 0, 21},
        {1 << 30, 31, -1488522236},
    };
    for (const auto &c : ln_cases) {
        errno = kErrnoSentinel;
        EXPECT_EQ(qv_logx(c.x, c.frac), c.want) << "ln " << c.x << " @" << c.frac;
        EXPECT_EQ(errno, kErrnoSentinel);
    }
    const Case1 log10_cases[] = {
        {655360, 16, 65535},      {6553600, 16, 131071}, {65536000, 16, 196607},
        {131072, 16, 19728},      {6554, 16, -65535},    {1, 16, -315653},
        {kMax, 16, 295924},       {1000, 0, 2},          {1000000000, 0, 8},
        {1000000000, 1, 17},      {1 << 30, 31, -646456993},
    };
    for (const auto &c : log10_cases) {
        errno = kErrnoSentinel;
        EXPECT_EQ(qv_log10x(c.x, c.frac), c.want) << "log10 " << c.x << " @" << c.frac;
        EXPECT_EQ(errno, kErrnoSentinel);
    }
    /* log of 1.0 is 0 in every count that can hold 1.0 */
    for (uint32_t f = 0; f <= 30; ++f) {
        EXPECT_EQ(qv_log2x(1 << f, f), 0) << f;
        EXPECT_EQ(qv_logx(1 << f, f), 0) << f;
        EXPECT_EQ(qv_log10x(1 << f, f), 0) << f;
    }
}

TEST(Logarithms, DomainErrors)
{
    const Case1 bad[] = {
        {0, 16, 0}, {-1, 16, 0}, {kMin, 16, 0}, {kMin, 0, 0}, {65536, 32, 0},
        {65536, 0xffffffffu, 0}, {0, 40, 0}, {-5, 0x80000000u, 0},
    };
    for (const auto &c : bad) {
        errno = 0;
        EXPECT_EQ(qv_log2x(c.x, c.frac), 0) << c.x << " @" << c.frac;
        EXPECT_EQ(errno, EDOM);
        errno = 0;
        EXPECT_EQ(qv_logx(c.x, c.frac), 0) << c.x << " @" << c.frac;
        EXPECT_EQ(errno, EDOM);
        errno = 0;
        EXPECT_EQ(qv_log10x(c.x, c.frac), 0) << c.x << " @" << c.frac;
        EXPECT_EQ(errno, EDOM);
    }
}

/* The three logarithms against the exact value V = log_b(x / 2^frac) 2^frac. The mantissa
 * logarithm is within 3 units of 2^-31, the constants ln 2 and log10 2 within half a unit of
 * their last place (worth |n|/2 units of 2^-31 at most), the partial products and the final
 * shift truncate: V - 1 - d < R <= V + d with d = (|n|/2 + 5) 2^(frac - 31). Results below
 * -2^(31 - frac) wrap and are left out. */
TEST(Logarithms, SweepAgainstReference)
{
    Rng rng(53);
    for (int iter = 0; iter < 100000; ++iter) {
        int32_t x = rng.spread32() & kMax;
        if (x == 0)
            x = 1 << (iter % 31);
        const uint32_t frac = static_cast<uint32_t>(iter >> 2) % 32;
        const int n = 31 - std::countl_zero(static_cast<uint32_t>(x)) - static_cast<int>(frac);
        const long double l2 = std::log2(static_cast<long double>(x)) - frac;
        const int which = iter % 3;
        const long double lb = which == 0 ? l2 : which == 1 ? l2 * kLn2 : l2 / kLog2_10;
        const long double v = std::ldexp(lb, static_cast<int>(frac));
        const long double d = std::ldexp((std::abs(n) / 2.0L + 5), static_cast<int>(frac) - 31);
        if (v - d - 1 < static_cast<long double>(kMin))
            continue;
        const int32_t r = which == 0 ? qv_log2x(x, frac) : which == 1 ? qv_logx(x, frac)
                                                                     : qv_log10x(x, frac);
        ASSERT_LE(r, v + d) << which << " " << x << " @" << frac;
        ASSERT_GT(r, v - d - 1) << which << " " << x << " @" << frac;
    }
}

/* ---- Power ---------------------------------------------------------------------------------- */

TEST(Powx, Table)
{
    struct Case {
        int32_t x;
        uint32_t xfrac;
        int32_t y;
        uint32_t yfrac;
        int32_t want;
    };
    const Case cases[] = {
        {131072, 16, 196608, 16, 524288},  {131072, 16, 32768, 16, 92681},
        {655360, 16, 131072, 16, 6553600}, {32768, 16, 131072, 16, 16384},
        {131072, 16, -65536, 16, 32767},   {178145, 16, 65536, 16, 178145},
        {65536, 16, 6553600, 16, 65536},
        {3, 0, 3, 0, 27},                  {2, 0, 10, 0, 1024},
        {2, 0, 30, 0, 1073741845},         /* log2 2 comes out as 1 + 2^-30 */
        {4, 0, 15, 0, 1 << 30},            {8, 0, 10, 0, 1 << 30},
        {2, 0, 31, 0, -2147483605},        /* overflow, e = 0 */
        {2, 0, -1, 0, 0},
        /* x^0 is 1.0 in the bits of x; at 31 bits 1.0 does not fit */
        {12345, 10, 0, 0, 1024},           {7, 3, 0, 31, 8},
        {5, 0, 0, 0, 1},                   {1 << 30, 31, 0, 5, kMin},
        {1, 0, 5, 0, 1},
        {1 << 30, 30, 131072, 16, 1073741825},
        /* a negative exponent shifted to g bits rounds toward -inf (toward zero gives 52785) */
        {1731450, 16, -4331, 16, 52784},
        /* L = 2^31 exactly (n = 15, g = 27, fraction rounds up to a whole unit) */
        {kMax, 15, 32768, 16, 8388608},    {kMax, 15, 65536, 16, kMin},
        {kMax, 29, -65536, 16, 134217728},
        /* e >= 32 gives 0, like the exponentials */
        {2, 0, 63, 0, 0},                  {kMax, 0, kMax, 0, 0},
        /* very small results and huge negative exponents: 0 */
        {1, 31, kMax, 0, 0},               {kMax, 0, kMin, 0, 0},
        /* zero base */
        {0, 16, 0, 16, 0},                 {0, 16, 65536, 16, 0},
    };
    for (const auto &c : cases) {
        errno = kErrnoSentinel;
        EXPECT_EQ(qv_powx(c.x, c.xfrac, c.y, c.yfrac), c.want)
            << c.x << " @" << c.xfrac << " ^ " << c.y << " @" << c.yfrac;
        EXPECT_EQ(errno, kErrnoSentinel);
    }
}

TEST(Powx, DomainErrorsInOrder)
{
    struct Case {
        int32_t x;
        uint32_t xfrac;
        int32_t y;
        uint32_t yfrac;
    };
    const Case bad[] = {
        {0, 40, 5, 0},         /* bad count before the zero base */
        {0, 16, -1, 40},       /* bad count of y before the zero base */
        {-5, 16, 0, 16},       /* negative base, also for y = 0 */
        {-5, 16, 65536, 16},   /* ... and for whole-number y */
        {0, 16, -65536, 16},   /* 0 to a negative power */
        {65536, 32, 1, 0},     {65536, 0xffffffffu, 1, 0},
        {65536, 16, 1, 32},    {65536, 16, 1, 0xffffffffu},
        {kMin, 0, 1, 0},
    };
    for (const auto &c : bad) {
        errno = 0;
        EXPECT_EQ(qv_powx(c.x, c.xfrac, c.y, c.yfrac), 0)
            << c.x << " @" << c.xfrac << " ^ " << c.y << " @" << c.yfrac;
        EXPECT_EQ(errno, EDOM);
    }
}

/* x^y against the exact value V = x^y 2^xfrac. The logarithm carries g = 30 - floor(log2 max(|n|,
 * 1)) fraction bits (within 3 units of 2^-31 plus half a unit of 2^-g), its error scaled by y;
 * the exponent is then truncated to g bits. With dy = |y| (3 2^-31 + 2^-(g+1)) + 2^-g the
 * result satisfies |R - V| <= V (ln 2 dy + 2^-29) + 1 wherever V fits. */
TEST(Powx, SweepAgainstReference)
{
    Rng rng(59);
    int checked = 0;
    for (int iter = 0; iter < 60000; ++iter) {
        int32_t x = rng.spread32() & kMax;
        if (x == 0)
            x = 1 << (iter % 31);
        const uint32_t xfrac = static_cast<uint32_t>(iter) % 32;
        const uint32_t yfrac = static_cast<uint32_t>(iter >> 5) % 32;
        /* |y| up to about 16, any count */
        const int32_t ymag = static_cast<int32_t>(rng.next32() >> (28 - std::min(yfrac, 27u)));
        const int32_t y = iter & 1 ? -ymag : ymag;
        const long double yv = std::ldexp(static_cast<long double>(y), -static_cast<int>(yfrac));
        const int n = 31 - std::countl_zero(static_cast<uint32_t>(x)) - static_cast<int>(xfrac);
        const int g = 30 - (std::bit_width(static_cast<uint32_t>(std::max(std::abs(n), 1))) - 1);
        const long double lg = std::log2(static_cast<long double>(x)) - xfrac;
        const long double e = yv * lg + xfrac; /* log2 of the exact raw result */
        if (e > 30.999L)
            continue;
        const long double v = std::exp2(e);
        const long double dy = std::fabs(yv) * (3 * std::ldexp(1.0L, -31) + std::ldexp(1.0L, -g - 1)) +
                               std::ldexp(1.0L, -g);
        const long double tol = v * (kLn2 * dy + std::ldexp(1.0L, -29));
        const int32_t r = qv_powx(x, xfrac, y, yfrac);
        ASSERT_GE(r, 0) << x << " @" << xfrac << " ^ " << y << " @" << yfrac;
        ASSERT_LE(r, v + tol) << x << " @" << xfrac << " ^ " << y << " @" << yfrac;
        ASSERT_GT(r, v - tol - 1) << x << " @" << xfrac << " ^ " << y << " @" << yfrac;
        ++checked;
    }
    EXPECT_GT(checked, 20000);
}

} // namespace
