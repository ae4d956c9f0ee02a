/* SPDX-License-Identifier: MIT */
/* Sine and cosine over the quarter-turn kernel. */
#include "quorvel_internal.h"
#include "test_util.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>

using qvtest::kErrnoSentinel;
using qvtest::kPi;
using qvtest::neg;
using qvtest::Rng;

namespace {

constexpr int32_t kMin = INT32_MIN;
constexpr int32_t kMax = INT32_MAX;

/* The kernel's reduced angle in quarter turns, 30 fraction bits (2/pi as A2F9836E / 2^33). */
uint32_t quarter_turns(uint32_t mag, uint32_t frac)
{
    return static_cast<uint32_t>((static_cast<uint64_t>(mag) * 0xA2F9836Eu) >> (frac + 2));
}

/* Column c0 is sin(i pi/32) 2^32 to within one unit (row 0 holds 1): a slip in its low digits
 * moves R by up to two units, which the error bound alone would not notice. */
TEST(SinTable, LeadingColumn)
{
    for (unsigned i = 0; i < 16; ++i) {
        const long double want = std::sin(i * kPi / 32) * 0x1p32L;
        ASSERT_LE(std::fabs(qv_sin_tab[i][0] - want), 1.0L) << i;
        /* c2 is the one signed column: positive only in row 0 */
        ASSERT_EQ(static_cast<int32_t>(qv_sin_tab[i][2]) > 0, i == 0) << i;
    }
}

/* At frac 31 the kernel returns R itself with the quadrant's sign. Over all four quadrants
 * (reduced angles of the first quadrant and part of the second, with every phase) and all
 * segments, their ends included: |R - 2^31 |sin theta|| < 2.5 and R <= 2^31. */
TEST(SinPhase, KernelErrorBoundAllQuadrantsAndSegments)
{
    Rng rng(5);
    double worst = 0;
    auto check = [&](uint32_t mag) {
        const uint32_t u = quarter_turns(mag, 31);
        for (uint32_t phase = 0; phase < 4; ++phase) {
            const uint32_t q = ((u >> 30) + phase) & 3u;
            const int32_t got = qv_sin_phase(mag, 31, phase);
            const uint32_t r = q >= 2 ? 0u - static_cast<uint32_t>(got) : static_cast<uint32_t>(got);
            const long double theta = u * kPi / 0x1p31L + phase * kPi / 2;
            const long double want = std::fabs(std::sin(theta)) * 0x1p31L;
            ASSERT_LE(r, 0x80000000u) << mag << " phase " << phase;
            ASSERT_LT(std::fabs(r - want), 2.5L) << mag << " phase " << phase;
            worst = std::fmax(worst, static_cast<double>(std::fabs(r - want)));
        }
    };
    /* segment ends: the magnitudes on either side of u = j 2^26 */
    for (uint64_t j = 0; j <= 20; ++j) {
        const uint32_t m = static_cast<uint32_t>(((j << 59) + 0xA2F9836Du) / 0xA2F9836Eu);
        for (uint32_t d = 0; d < 3; ++d) {
            check(m + d);
            if (m >= d + 1) {
                check(m - d - 1);
            }
        }
    }
    check(0xFFFFFFFFu);
    for (int iter = 0; iter < 40000; ++iter)
        check(rng.next32());
    EXPECT_GT(worst, 0.5);
}

/* qv_sinx and qv_cosx against sin and cos of x / 2^frac at every frac: the magnitude is
 * truncated (never above the exact value by more than the kernel and reduction errors, never
 * a full unit below it), and the sign is the exact value's. The reduction adds |x| 1.13e-10
 * units (the short 2/pi) and pi/2^31 rad (the truncated u). */
TEST(SinCos, SweepAgainstReferenceTruncated)
{
    Rng rng(9);
    for (int iter = 0; iter < 60000; ++iter) {
        const int32_t x = iter & 1 ? rng.nexti32() : rng.spread32() * (iter & 2 ? -1 : 1);
        const uint32_t f = static_cast<uint32_t>(iter % 32);
        const long double unit = std::ldexp(1.0L, static_cast<int>(f));
        const long double arg = x / unit;
        const long double slack = 2.5L * unit / 0x1p31L + std::fabs(static_cast<long double>(x)) *
                                  1.13e-10L + unit * 1.47e-9L + 1e-6L;
        for (int cosine = 0; cosine < 2; ++cosine) {
            const long double want = (cosine ? std::cos(arg) : std::sin(arg)) * unit;
            if (f == 31 && std::fabs(want) > 0x1p31L - 4)
                continue; /* 1.0 does not fit: the wrap is tested on its own */
            errno = kErrnoSentinel;
            const int32_t got = cosine ? qv_cosx(x, f) : qv_sinx(x, f);
            ASSERT_EQ(errno, kErrnoSentinel);
            const long double excess = std::fabs(static_cast<long double>(got)) - std::fabs(want);
            ASSERT_LE(excess, slack) << (cosine ? "cos " : "sin ") << x << " @" << f;
            ASSERT_GT(excess, -1.0L - slack) << (cosine ? "cos " : "sin ") << x << " @" << f;
            if (std::fabs(want) > 1.0L + slack) {
                ASSERT_EQ(got < 0, want < 0) << (cosine ? "cos " : "sin ") << x << " @" << f;
            }
        }
    }
}

struct TrigCase {
    int32_t x;
    uint32_t frac;
    int32_t sin, cos;
};

TEST(SinCos, Table)
{
    const TrigCase cases[] = {
        {65536, 16, 55146, 35409},      /* sin 1 = 55146.64 units: truncated */
        {-65536, 16, -55146, 35409},    /* sign after truncation, not -55147 */
        {102944, 16, 65536, 0},         /* pi/2 + 4.5e-6: cos -0.29 units, truncated */
        {205887, 16, 0, -65536},        /* pi */
        {kMin, 16, -60807, 24441},      /* magnitude 2^31 */
        {kMax, 16, 60807, 24442},
        {0, 0, 0, 1},
        {0, 16, 0, 65536},
        {0, 31, 1, kMin},               /* c0 of row 0 is 1; cos 0 = 1.0 wraps */
        {58361, 31, 58359, kMin},      /* the last cosine argument that still wraps */
    };
    for (const auto &c : cases) {
        errno = kErrnoSentinel;
        EXPECT_EQ(qv_sinx(c.x, c.frac), c.sin) << "sin " << c.x << " @" << c.frac;
        EXPECT_EQ(qv_cosx(c.x, c.frac), c.cos) << "cos " << c.x << " @" << c.frac;
        EXPECT_EQ(errno, kErrnoSentinel);
    }
    for (uint32_t f = 0; f < 31; ++f) {
        EXPECT_EQ(qv_sinx(0, f), 0) << f;
        EXPECT_EQ(qv_cosx(0, f), 1 << f) << f;
    }
    /* Below one unit at frac 0 unless R reaches 2^31 */
    for (int32_t x = -2000; x <= 2000; ++x)
        ASSERT_EQ(qv_sinx(x, 0), 0) << x;
    /* R = 2^31 at frac 31 for every small angle: cos wraps to -2^31 */
    for (int32_t x = 0; x <= 45892; ++x) {
        ASSERT_EQ(qv_cosx(x, 31), kMin) << x;
        ASSERT_EQ(qv_cosx(-x, 31), kMin) << x;
    }
    for (int32_t x = 58362; x < 70000; ++x)
        ASSERT_NE(qv_cosx(x, 31), kMin) << x;
}

TEST(SinCos, DomainErrors)
{
    for (const uint32_t f : {32u, 33u, 4294967295u}) {
        for (const int32_t x : {0, 65536, -65536, kMin}) {
            errno = 0;
            EXPECT_EQ(qv_sinx(x, f), 0) << x << " @" << f;
            EXPECT_EQ(errno, EDOM);
            errno = 0;
            EXPECT_EQ(qv_cosx(x, f), 0) << x << " @" << f;
            EXPECT_EQ(errno, EDOM);
        }
        errno = 0;
        EXPECT_EQ(qv_sin_phase(1, f, 2), 0);
        EXPECT_EQ(errno, EDOM);
    }
}

/* Negative x: exactly the negated sine and the cosine of the magnitude (the magnitude of
 * -2^31 being 2^31); the phase adds quarter turns modulo 4, so phases 2 and 3 are exactly
 * -sin and -cos. */
TEST(SinCos, SymmetryAndPhases)
{
    Rng rng(13);
    for (int iter = 0; iter < 20000; ++iter) {
        const int32_t x = iter & 1 ? rng.nexti32() & kMax : rng.spread32() & kMax;
        const uint32_t f = static_cast<uint32_t>(iter % 32);
        if (x != 0 || f != 31) { /* sin(0) at frac 31 is 1 (2^-31), which -0 cannot negate */
            ASSERT_EQ(qv_sinx(-x, f), neg(qv_sinx(x, f))) << x << " @" << f;
        }
        ASSERT_EQ(qv_cosx(-x, f), qv_cosx(x, f)) << x << " @" << f;
        const uint32_t m = rng.next32();
        const int32_t s = qv_sin_phase(m, f, 0), c = qv_sin_phase(m, f, 1);
        ASSERT_EQ(qv_sin_phase(m, f, 2), neg(s)) << m << " @" << f;
        ASSERT_EQ(qv_sin_phase(m, f, 3), neg(c)) << m << " @" << f;
        ASSERT_EQ(qv_sin_phase(m, f, 4), s) << m << " @" << f;
        ASSERT_EQ(qv_sin_phase(m, f, 0xFFFFFFFFu), neg(c)) << m << " @" << f;
    }
    for (uint32_t f = 0; f < 32; ++f) {
        EXPECT_EQ(qv_sinx(0, f), f == 31 ? 1 : 0) << f;
        ASSERT_EQ(qv_sinx(kMin, f), neg(qv_sin_phase(0x80000000u, f, 0))) << f;
        ASSERT_EQ(qv_cosx(kMin, f), qv_sin_phase(0x80000000u, f, 1)) << f;
    }
}

/* The quadrant choice's remaining branch, which no argument of qv_sin_phase reaches (the
 * quadrant is taken modulo 4), entered with quadrant 4 or 7 through the kernel's quadrant mask:
 * the process stops through the assertion handler with the expression, the source file and the
 * function name the library reports. */
TEST(SinPhaseDeathTest, AssertionNamesExpressionFileAndFunction)
{
    EXPECT_DEATH(qv::impl::sin_phase<7>(0, 31, 4),
                 "src/quorvel[.]cpp:[0-9]+: qv_sin_phase: Assertion `0' failed");
    EXPECT_DEATH(qv::impl::sin_phase<7>(0, 16, 7),
                 "src/quorvel[.]cpp:[0-9]+: qv_sin_phase: Assertion `0' failed");
}

} // namespace
