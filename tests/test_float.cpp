/* SPDX-License-Identifier: MIT */
/* Float and double conversions: qv_ftox, qv_dtox, qv_xtof, qv_xtod and their scale tables. */
#include "quorvel_internal.h"
#include "test_util.h"

#include <gtest/gtest.h>

#include <bit>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>

using qvtest::kErrnoSentinel;
using qvtest::Rng;

namespace {

constexpr int32_t kMin = INT32_MIN;
constexpr int32_t kMax = INT32_MAX;

/* The largest float and double below 0.5. */
const float kBelowHalfF = std::nextafter(0.5f, 0.0f);
const double kBelowHalfD = std::nextafter(0.5, 0.0);

TEST(FloatTables, ExactPowersOfTwo)
{
    for (uint32_t k = 0; k < 32; ++k) {
        /* 2^-k has a zero mantissa and the biased exponent 127 - k (1023 - k). */
        EXPECT_EQ(std::bit_cast<uint32_t>(qv_xtof_tab[k]), (127u - k) << 23) << k;
        EXPECT_EQ(std::bit_cast<uint64_t>(qv_xtod_tab[k]), uint64_t{1023u - k} << 52) << k;
    }
}

struct ToFixedCase {
    double value;   /* qv_ftox gets it rounded to float (exact in all but 0.999) */
    uint32_t frac;
    int32_t ftox;   /* expected from qv_ftox((float)value) */
    int32_t dtox;   /* expected from qv_dtox(value) */
};

TEST(FloatToFixed, Table)
{
    const double inf = std::numeric_limits<double>::infinity();
    const ToFixedCase cases[] = {
        {1.5, 16, 98304, 98304},
        {2.25, 16, 147456, 147456},
        {-0.0, 16, 0, 0},
        {0.0, 0, 0, 0},
        /* ties away from zero */
        {0.5, 0, 1, 1},
        {-0.5, 0, -1, -1},
        {1.5, 0, 2, 2},
        {2.5, 0, 3, 3},
        {-2.5, 0, -3, -3},
        {0.75, 1, 2, 2},
        {-0.75, 1, -2, -2},
        /* the sum p + 0.5 rounds in the working precision before the truncation */
        {static_cast<double>(kBelowHalfF), 0, 1, 0},
        {-static_cast<double>(kBelowHalfF), 0, -1, 0},
        {8388609.0, 0, 8388610, 8388609},
        {-8388609.0, 0, -8388610, -8388609},
        {8388610.0, 0, 8388610, 8388610},
        {16777217.0, 0, 16777216, 16777217}, /* the float is 16777216 already */
        /* the scale 2^31 is positive */
        {0.25, 31, 536870912, 536870912},
        {-0.5, 31, -1073741824, -1073741824},
        {-1.0, 31, kMin, kMin},
        {1.0, 31, kMax, kMax},
        {0.999, 31, 2145336192, 2145336164},
        /* saturation */
        {32768.0, 16, kMax, kMax},
        {-32768.0, 16, kMin, kMin},
        {32767.5, 16, 2147450880, 2147450880},
        {-32767.5, 16, -2147450880, -2147450880},
        {3.0e9, 0, kMax, kMax},
        {-3.0e9, 0, kMin, kMin},
        {2147483520.0, 0, 2147483520, 2147483520},
        {-2147483648.0, 0, kMin, kMin},
        {1.0e38, 16, kMax, kMax},
        {-1.0e38, 31, kMin, kMin},
        {inf, 0, kMax, kMax},
        {-inf, 5, kMin, kMin},
        /* counts of 32 or more act modulo 32 */
        {1.0, 32, 1, 1},
        {1.0, 33, 2, 2},
        {-1.0, 63, kMin, kMin},
        /* subnormals and tiny values */
        {1.0e-40, 31, 0, 0},
        {-1.0e-40, 31, 0, 0},
    };
    for (const auto &c : cases) {
        errno = kErrnoSentinel;
        EXPECT_EQ(qv_ftox(static_cast<float>(c.value), c.frac), c.ftox) << c.value << " @" << c.frac;
        EXPECT_EQ(qv_dtox(c.value, c.frac), c.dtox) << c.value << " @" << c.frac;
        EXPECT_EQ(errno, kErrnoSentinel);
    }
    /* Only in double: the largest double below 0.5, and sums that need 54 bits. */
    EXPECT_EQ(qv_dtox(kBelowHalfD, 0), 1);
    EXPECT_EQ(qv_dtox(-kBelowHalfD, 0), -1);
    EXPECT_EQ(qv_dtox(std::nextafter(kBelowHalfD, 0.0), 0), 0);
    EXPECT_EQ(qv_dtox(2147483647.0, 0), kMax);
    EXPECT_EQ(qv_dtox(2147483646.5, 0), kMax);
    EXPECT_EQ(qv_dtox(2147483646.49, 0), 2147483646);
    EXPECT_EQ(qv_dtox(-2147483647.5, 0), kMin);
    EXPECT_EQ(qv_dtox(-2147483648.5, 0), kMin);
    EXPECT_EQ(qv_dtox(std::nextafter(-2147483647.5, 0.0), 0), -2147483647);
    EXPECT_EQ(qv_dtox(1.0e300, 31), kMax);
    EXPECT_EQ(qv_dtox(std::numeric_limits<double>::max(), 31), kMax);
}

TEST(FloatToFixed, NanGivesZero)
{
    const uint32_t fnan[] = {0x7FC00000u, 0xFFC00000u, 0x7F800001u, 0xFF800001u, 0x7FFFFFFFu};
    const uint64_t dnan[] = {0x7FF8000000000000ull, 0xFFF8000000000000ull, 0x7FF0000000000001ull,
                             0xFFF0000000000001ull, 0x7FFFFFFFFFFFFFFFull};
    for (uint32_t f : {0u, 16u, 31u, 32u}) {
        errno = kErrnoSentinel;
        for (uint32_t b : fnan)
            EXPECT_EQ(qv_ftox(std::bit_cast<float>(b), f), 0) << std::hex << b;
        for (uint64_t b : dnan)
            EXPECT_EQ(qv_dtox(std::bit_cast<double>(b), f), 0) << std::hex << b;
        EXPECT_EQ(errno, kErrnoSentinel);
    }
}

/* v rounded to its type even where the compiler keeps wider intermediates (x87). */
template <typename T>
T stored(T v)
{
    volatile T t = v;
    return t;
}

/* An independent reading of the rounding rule, with P = value * 2^(frac mod 32) (exact in
 * double for a float value, and for a double value unless it overflows):
 *   - |P| below 0.5 gives 0, except the one P = +-(0.5 - ulp/2) whose sum rounds up to +-1;
 *   - 0.5 <= |P| < 2^(p-1) (p the precision) gives P rounded half away from zero, exactly;
 *   - 2^(p-1) <= |P| < 2^p: P is an integer, and an odd one moves one unit away from zero
 *     (the sum P + 0.5 is a tie, rounded to even);
 *   - above that P itself; then saturation to the 32-bit range. */
template <typename T>
int32_t reference(double P)
{
    constexpr int prec = std::numeric_limits<T>::digits;
    if (std::isnan(P))
        return 0;
    const double a = std::fabs(P);
    double r;
    if (a < 0.5)
        r = a == static_cast<double>(std::nextafter(T{0.5}, T{0})) ? 1.0 : 0.0;
    else if (a < std::ldexp(1.0, prec - 1)) {
        r = std::floor(a); /* a - floor(a) is exact */
        if (a - r >= 0.5)
            r += 1.0;
    }
    else if (a < std::ldexp(1.0, prec))
        r = std::fmod(a, 2.0) == 1.0 ? a + 1.0 : a;
    else
        r = a;
    if (P < 0)
        return r >= 2147483648.0 ? kMin : -static_cast<int32_t>(r);
    return r >= 2147483648.0 ? kMax : static_cast<int32_t>(r);
}

TEST(FloatToFixed, SweepAgainstRoundingRule)
{
    Rng rng(21);
    for (int iter = 0; iter < 200000; ++iter) {
        const uint32_t f = static_cast<uint32_t>(iter) % 40;
        const double scale = std::ldexp(1.0, static_cast<int>(f & 31));
        /* Exponents spread from 2^-40 to 2^40 around the scale, any mantissa, either sign. */
        const int e = static_cast<int>(rng.next32() % 81) - 40 - static_cast<int>(f & 31);
        const uint64_t m = rng.next64();
        const double sign = (m & 1) ? -1.0 : 1.0;
        const double dv = sign * std::ldexp(1.0 + std::ldexp(static_cast<double>(m >> 12), -52), e);
        const float fv = stored(static_cast<float>(dv));
        ASSERT_EQ(qv_ftox(fv, f), reference<float>(static_cast<double>(fv) * scale))
            << fv << " @" << f;
        ASSERT_EQ(qv_dtox(dv, f), reference<double>(dv * scale)) << dv << " @" << f;
        /* Half-integers and integers near the precision limits, where the sum's rounding bites. */
        const double h = std::ldexp(static_cast<double>(rng.next32() >> (m % 32)), -1);
        const float fh = stored(static_cast<float>(sign * h));
        ASSERT_EQ(qv_ftox(fh, 0), reference<float>(static_cast<double>(fh)));
        ASSERT_EQ(qv_dtox(sign * h, 0), reference<double>(sign * h));
    }
}

TEST(FixedToFloat, Table)
{
    errno = kErrnoSentinel;
    EXPECT_EQ(qv_xtof(kMax, 0), 2147483648.0f);
    EXPECT_EQ(qv_xtod(kMax, 0), 2147483647.0);
    EXPECT_EQ(qv_xtof(16777217, 0), 16777216.0f);
    EXPECT_EQ(qv_xtof(16777219, 0), 16777220.0f);
    EXPECT_EQ(qv_xtof(-16777219, 0), -16777220.0f);
    EXPECT_EQ(qv_xtof(kMax, 31), 1.0f);
    EXPECT_EQ(qv_xtod(kMax, 31), 0.99999999953433871269226074);
    EXPECT_EQ(qv_xtof(kMin, 31), -1.0f);
    EXPECT_EQ(qv_xtod(kMin, 31), -1.0);
    EXPECT_EQ(qv_xtof(1, 31), std::ldexp(1.0f, -31));
    EXPECT_EQ(qv_xtod(1, 31), std::ldexp(1.0, -31));
    EXPECT_EQ(qv_xtof(98304, 16), 1.5f);
    EXPECT_EQ(qv_xtod(-98304, 16), -1.5);
    EXPECT_EQ(qv_xtof(3, 32), 3.0f);
    EXPECT_EQ(qv_xtof(3, 33), 1.5f);
    EXPECT_EQ(qv_xtod(3, 63), std::ldexp(3.0, -31));
    EXPECT_EQ(std::bit_cast<uint32_t>(qv_xtof(0, 7)), 0u); /* +0, never -0 */
    EXPECT_EQ(errno, kErrnoSentinel);
}

TEST(FixedToFloat, RoundTrips)
{
    Rng rng(22);
    for (int iter = 0; iter < 100000; ++iter) {
        const uint32_t f = static_cast<uint32_t>(iter) % 32;
        const int32_t x = iter < 64 ? (iter & 1 ? kMin + iter / 2 : kMax - iter / 2)
                                    : (iter & 1 ? rng.spread32() : rng.nexti32());
        ASSERT_EQ(qv_xtod(x, f), std::ldexp(static_cast<double>(x), -static_cast<int>(f)));
        ASSERT_EQ(qv_dtox(qv_xtod(x, f), f), x) << x << " @" << f;

        /* Below 2^23 the float round trip is exact. From 2^23 to 2^24 the value is exact
         * but x + 0.5 is a tie that rounds to even: odd x come back one unit further out. */
        const int32_t small = x % (1 << 23);
        ASSERT_EQ(qv_ftox(qv_xtof(small, f), f), small) << small << " @" << f;
        const int32_t mid = (small < 0 ? -(1 << 23) : (1 << 23)) + small;
        const int32_t away = (mid & 1) == 0 ? mid : (mid < 0 ? mid - 1 : mid + 1);
        ASSERT_EQ(qv_ftox(qv_xtof(mid, f), f), away) << mid << " @" << f;
    }
}

} // namespace
