/* Unit tests of the inverse-trigonometric, tangent and hypotenuse functions and their kernels.
 * SPDX-License-Identifier: MIT
 *
 * Table bounds, the ratio and root kernels, exact cases, symmetries and bounded sweeps against
 * long double references (`qvcalc sweep FUNC -f N --all` runs every input, `qvcalc sweep
 * atan2 --pairs N` seeded pairs). */
#include "quorvel.hpp"
#include "quorvel_internal.h"
#include "sweep.h"
#include "test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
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

long double unit(uint32_t frac)
{
    return std::ldexp(1.0L, static_cast<int>(frac));
}

/* |got - exact| in units, modulo 2^32: angles that do not fit are judged by their low bits. */
long double wrapped_error(int32_t got, long double exact)
{
    const long double m = 4294967296.0L;
    long double d = std::fmod(static_cast<long double>(got) - std::fmod(exact, m), m);
    if (d > m / 2)
        d -= m;
    if (d < -m / 2)
        d += m;
    return std::fabs(d);
}

/* ---- Tables: each one's stated bound (units of 2^-32), through the library's evaluation ---- */

struct TableRule {
    const char *name;
    uint32_t id, rows;
    long double width, bound;
    long double (*f)(long double);
};

long double cot_j(long double e)
{
    return e == 0 ? 2 / kPi : e * std::cos(e * kPi / 2) / std::sin(e * kPi / 2);
}

long double acos_k(long double z)
{
    return z == 0 ? 0 : std::acos(1 - z) / std::sqrt(2 * z) - 1;
}

/* The bounds of the tables (stated in each table's file under src/detail, with the worst error
 * that tools/gen/gen_angle_tables.py measured), checked on every segment at 4097 evenly spaced
 * offsets, the segment's end included, and 2000 random ones. The long double reference of the
 * acos factor loses a few bits next to z = 0 on a 64-bit long double only: its slack covers
 * that. */
TEST(AngleTables, StatedErrorBounds)
{
    const TableRule rules[] = {
        /* the bounds the generator states in src/detail/<name>_tab.inc */
        {"atan", 0, 32, 1.0L / 32, 0.30L, [](long double t) { return std::atan(t); }},
        {"asin", 1, 33, 1.0L / 64, 0.25L, [](long double s) { return std::asin(s); }},
        {"tan", 2, 32, 1.0L / 64, 0.50L, [](long double w) { return std::tan(w * kPi / 2); }},
        {"cot", 3, 17, 1.0L / 32, 0.25L, cot_j},
        {"acos", 4, 16, 1.0L / 32, 0.35L, acos_k},
    };
    /* On a host whose long double is double (armel), the reference itself is good to about
     * 2^-53 relative: 2^-21 units, plus the cancellations of the acos factor. */
    const long double slack = sizeof(long double) > sizeof(double) ? 0.002L : 0.02L;
    Rng rng(41);
    for (const TableRule &t : rules) {
        long double worst = 0;
        for (uint32_t row = 0; row < t.rows; ++row) {
            auto check = [&](uint32_t h) {
                const long double got = qv_angle_seg35(t.id, row, h) / 8.0L;
                const long double x = (row + h / 0x1p32L) * t.width;
                const long double err = std::fabs(got - t.f(x) * 0x1p32L);
                worst = std::fmax(worst, err);
                ASSERT_LE(err, t.bound + slack) << t.name << " row " << row << " h " << h;
            };
            for (uint32_t j = 0; j <= 4096; ++j)
                check(j == 4096 ? 0xFFFFFFFFu : j << 20);
            for (int j = 0; j < 2000; ++j)
                check(rng.next32());
            /* the generator's worst offset of the acos factor (0.3028 units) */
            if (t.id == 4 && row == 14)
                check(0xffff55d9u);
        }
        EXPECT_GT(worst, t.bound / 2) << t.name; /* the bound is not slack either */
    }
    /* f(0) = 0 exactly where the function starts at 0 */
    EXPECT_EQ(qv_angle_seg35(0, 0, 0), 0u);
    EXPECT_EQ(qv_angle_seg35(1, 0, 0), 0u);
    EXPECT_EQ(qv_angle_seg35(2, 0, 0), 0u);
}

/* ---- Kernels: the division-free ratio and the rounded root are exact ---- */

TEST(AngleKernels, RatioExactAndShort)
{
    Rng rng(43);
    auto check = [](uint32_t a, uint32_t b) {
        const uint64_t n = static_cast<uint64_t>(a) << 32;
        const uint64_t want = n / b + (2 * (n % b) >= b ? 1 : 0);
        ASSERT_EQ(qv_ratio32(a, b, 1), want) << a << " / " << b;
        /* the short form: within -3..+12 units of the quotient, exact for a power of two */
        const int64_t e = static_cast<int64_t>(qv_ratio32(a, b, 0)) - static_cast<int64_t>(n / b);
        ASSERT_TRUE(e >= -3 && e <= 12) << a << " / " << b << ": " << e;
        if ((b & (b - 1)) == 0) {
            ASSERT_EQ(e, 0) << a << " / " << b;
        }
    };
    for (uint32_t b : {1u, 2u, 3u, 0x7FFFFFFFu, 0x80000000u, 0x80000001u, 0xFFFFFFFFu, 0xFFFFFFFEu,
                       0xC0000000u, 12345u}) {
        check(0, b);
        for (uint32_t d = 1; d <= 3 && d <= b; ++d)
            check(b - d, b);
        check(b / 2, b);
        check(b / 3, b);
    }
    for (int i = 0; i < 300000; ++i) {
        uint32_t b = rng.next32() >> (rng.next32() % 32);
        if (b == 0)
            b = 1;
        uint32_t a = rng.next32() % b;
        if (i % 3 == 0)
            a = b - 1 - (a % 4 < b ? a % 4 : 0);
        check(a, b);
    }
}

/* round(sqrt v): q^2 - q < v <= q^2 + q. */
void expect_rounded_root(uint64_t v, uint32_t q)
{
    const uint64_t q2 = static_cast<uint64_t>(q) * q;
    ASSERT_TRUE(v > q2 - q || q == 0) << v << " -> " << q;
    ASSERT_LE(v, q2 + q) << v << " -> " << q;
}

TEST(AngleKernels, RootIsCorrectlyRounded)
{
    Rng rng(47);
    for (uint64_t q : {0ull, 1ull, 2ull, 3ull, 46340ull, 65535ull, 65536ull, 3037000499ull,
                       0xFFFFFFFEull, 0x80000000ull, 0xB504F333ull}) {
        for (uint64_t v : {q * q, q * q + q, q * q + q + 1, q * q - q, q * q - q + 1, q * q + 1,
                           q * q - 1}) {
            if (v <= 0xFFFFFFFDFFFFFFFFull && v + 1 != 0)
                expect_rounded_root(v, qv_sqrt64_round(v));
        }
    }
    expect_rounded_root(0xFFFFFFFE00000000ull, qv_sqrt64_round(0xFFFFFFFE00000000ull));
    for (int i = 0; i < 300000; ++i) {
        const uint64_t v = rng.next64() >> (rng.next32() % 64);
        if (v <= 0xFFFFFFFE00000000ull)
            expect_rounded_root(v, qv_sqrt64_round(v));
        const uint64_t q = rng.next32() >> 1;
        const uint64_t w = q * q + q + (i & 1);
        expect_rounded_root(w, qv_sqrt64_round(w));
    }
}

/* acos's root of w 2^32 for even w (the rounded root of every even word offline, QV_SWEEP=full;
 * a stride, the ends and the roots next to half-integers here). */
TEST(AngleKernels, WordRootIsCorrectlyRounded)
{
    using qv::impl::sqrt_word_round;
    const uint64_t step = qvtest::full_sweep() ? 2 : 2 * 4099;
    for (uint64_t w = 0; w < (uint64_t{1} << 32); w += step)
        expect_rounded_root(w << 32, sqrt_word_round(static_cast<uint32_t>(w)));
    for (uint32_t d = 0; d < 4096; d += 2) {
        expect_rounded_root(uint64_t{d} << 32, sqrt_word_round(d));
        expect_rounded_root(uint64_t{0xFFFFFFFEu - d} << 32, sqrt_word_round(0xFFFFFFFEu - d));
    }
    /* w 2^32 just above and below (q + 1/2)^2, the nearest to a rounding tie */
    Rng rng(53);
    for (int i = 0; i < 100000; ++i) {
        const uint64_t q = (rng.next64() >> 32) | 0x80000000u;
        const uint64_t t = q * q + q; /* (q + 1/2)^2 - 1/4 */
        for (const uint64_t v : {t & ~((uint64_t{1} << 33) - 1), (t + (uint64_t{1} << 33)) & ~((uint64_t{1} << 33) - 1)}) {
            if (v <= 0xFFFFFFFE00000000ull)
                expect_rounded_root(v, sqrt_word_round(static_cast<uint32_t>(v >> 32)));
        }
    }
}

/* The tangent's short reciprocal against T = round(2^64 / c') for c' = c and c + 1 (2^33 - 1 at
 * c' = 2^31), the bound its window rests on: 4 y2 - T in [-2, 21], both ends reached. */
TEST(AngleKernels, ShortReciprocal)
{
    int64_t lo = 0, hi = 0;
    auto check = [&](uint32_t c) {
        const int64_t y4 = 4 * static_cast<int64_t>(qv::impl::recip_short(c));
        for (const uint64_t c1 : {uint64_t{c}, uint64_t{c} + 1}) {
            if (c1 > 0xFFFFFFFFu)
                continue;
            uint64_t t = (uint64_t{1} << 33) - 1;
            if (c1 != 0x80000000u) {
                const uint64_t q = UINT64_MAX / c1, rem = UINT64_MAX - q * c1 + 1;
                t = q + (2 * rem >= c1 ? 1 : 0);
            }
            const int64_t d = y4 - static_cast<int64_t>(t);
            lo = std::min(lo, d);
            hi = std::max(hi, d);
        }
    };
    const uint64_t step = qvtest::full_sweep() ? 1 : 997;
    for (uint64_t c = 0x80000000u; c <= 0xFFFFFFFFu; c += step)
        check(static_cast<uint32_t>(c));
    for (const uint32_t c : {0x80000000u, 0x80000001u, 0x80F96BADu, 0xF72A9CA2u, 0xFFFFFFFFu})
        check(c);
    EXPECT_EQ(lo, -2);
    EXPECT_EQ(hi, 21);
}

/* asin, tan and acos round p = 8 c0 + t without seg_poly35's clamp: their first rows start at 0
 * and never fall below it, tan's last row stays below 2^35 - 2 (floor(p / 8) a word) and acos's
 * factor below 2^31 (every offset offline, a stride here). */
TEST(AngleTables, RangesOfTheUnclampedValues)
{
    using namespace qv::impl;
    const uint64_t step = qvtest::full_sweep() ? 1 : 4093;
    int64_t asin_min = 1, tan_min = 1, acos_min = 1, tan_max = 0, acos_max = 0;
    for (uint64_t h = 0; h < (uint64_t{1} << 32); h += step) {
        const uint32_t u = static_cast<uint32_t>(h), top = ~u;
        asin_min = std::min<int64_t>(asin_min, 8 * int64_t{qv_asin_tab[0][0]} + seg_tail<4, kAsinE1, kAsinSh>(qv_asin_tab[0], u));
        tan_min = std::min<int64_t>(tan_min, 8 * int64_t{qv_tan_tab[0][0]} + seg_tail<4, kTanE1, kTanSh>(qv_tan_tab[0], u));
        acos_min = std::min<int64_t>(acos_min, 8 * int64_t{qv_acos_tab[0][0]} + seg_tail<3, kAcosE1, kAcosSh>(qv_acos_tab[0], u));
        tan_max = std::max<int64_t>(tan_max, 8 * int64_t{qv_tan_tab[31][0]} + seg_tail<4, kTanE1, kTanSh>(qv_tan_tab[31], top));
        acos_max = std::max<int64_t>(acos_max, 8 * int64_t{qv_acos_tab[15][0]} + seg_tail<3, kAcosE1, kAcosSh>(qv_acos_tab[15], top));
    }
    EXPECT_EQ(asin_min, 0);
    EXPECT_EQ(tan_min, 0);
    EXPECT_EQ(acos_min, 0);
    EXPECT_LT(tan_max, (int64_t{1} << 35) - 2);
    EXPECT_LT(acos_max, int64_t{1} << 31);
}

/* ---- Exact cases: the header's examples, the axes, the wraps and the worst inputs ---- */

enum Fn { Atan2, Atan, Asin, Acos, Tan, Hypot };

struct Case {
    Fn fn;
    int32_t a, b; /* x (and y first for atan2, a and b for hypot) */
    uint32_t frac;
    int32_t want;
    int err;      /* errno after the call, or 0 for untouched */
};

int32_t call(const Case &c)
{
    switch (c.fn) {
    case Atan2: return qv_atan2x(c.a, c.b, c.frac);
    case Atan: return qv_atanx(c.a, c.frac);
    case Asin: return qv_asinx(c.a, c.frac);
    case Acos: return qv_acosx(c.a, c.frac);
    case Tan: return qv_tanx(c.a, c.frac);
    case Hypot: return qv_hypotx(c.a, c.b);
    }
    return 0;
}

TEST(Angles, ExactCases)
{
    const Case cases[] = {
        /* the header's examples */
        {Atan2, 1, 1, 16, 51472, 0},
        {Atan2, -3, -4, 16, -163715, 0},
        {Atan2, 5, 0, 20, 1647099, 0},
        {Atan2, 0, -1, 30, -921707870, 0},   /* round(pi 2^30) wraps */
        {Atan, 65536, 0, 16, 51472, 0},
        {Atan, -131072, 0, 16, -72558, 0},
        {Atan, kMax, 0, 0, 2, 0},
        {Asin, 32768, 0, 16, 34315, 0},
        {Asin, 65536, 0, 16, 102944, 0},
        {Acos, 0, 0, 16, 102944, 0},
        {Acos, -65536, 0, 16, 205887, 0},
        {Acos, -1073741824, 0, 30, -921707870, 0},
        {Tan, 51472, 0, 16, 65536, 0},
        {Tan, 65536, 0, 16, 102066, 0},
        {Tan, -102943, 0, 16, -1770746726, 0}, /* -6065714022 units: the low 32 bits */
        {Tan, 355, 0, 0, 0, 0},                /* 355 is within 3e-5 of 113 pi */
        /* the input closest to a pole at frac 26, 15 quarter turns plus 1.3e-11: tan is
         * -5.06e10, -3.4e18 units, whose rounded value keeps its low 32 bits; its neighbours */
        {Tan, 1581215356, 0, 26, 321356639, 0},
        {Tan, -1581215356, 0, 26, -321356639, 0},
        {Tan, 1581215355, 0, 26, 669801384, 0},
        {Tan, 1581215357, 0, 26, 2016209853, 0},
        {Hypot, 3, 4, 0, 5, 0},
        {Hypot, 65536, 65536, 0, 92682, 0},
        {Hypot, -7, 0, 0, 7, 0},
        {Hypot, kMin, kMin, 0, -1257966796, 0}, /* round(2^31 sqrt 2) wraps */
        /* the axes: exactly the rounded multiples of pi/2, 0 at the origin */
        {Atan2, 0, 0, 16, 0, 0},
        {Atan2, 0, 7, 31, 0, 0},
        {Atan2, 0, -7, 16, 205887, 0},
        {Atan2, 0, kMin, 0, 3, 0},
        {Atan2, kMin, 0, 16, -102944, 0},
        {Atan2, kMax, 0, 31, -921707870, 0}, /* round(pi/2 2^31) = 3373259426 wraps */
        {Atan2, 9, 0, 0, 2, 0},
        {Atan2, -9, 0, 0, -2, 0},
        {Atan2, 0, -1, 31, -1843415740, 0},
        {Atan, kMin, 0, 31, -1686629713, 0}, /* atan(-1) = -pi/4 fits */
        {Asin, kMin, 0, 31, 921707870, 0},   /* asin(-1) = -pi/2 does not: -3373259426 wraps */
        {Acos, kMin, 0, 31, -1843415740, 0}, /* acos(-1) = pi wraps */
        {Acos, 1 << 16, 0, 16, 0, 0},
        {Acos, 1, 0, 0, 0, 0},
        {Acos, -1, 0, 0, 3, 0},
        {Asin, 1 << 30, 0, 31, 1124419809, 0}, /* asin(1/2) = pi/6 at the table's last row */
        {Tan, 0, 0, 31, 0, 0},
        {Hypot, 0, 0, 0, 0, 0},
        {Hypot, kMax, 0, 0, kMax, 0},
        {Hypot, kMin, 0, 0, kMin, 0}, /* 2^31 wraps */
        {Hypot, 1, 1, 0, 1, 0},       /* 1.414 */
        {Hypot, 1, 2, 0, 2, 0},       /* 2.236 */
        {Hypot, 2, 3, 0, 4, 0},       /* 3.606 */
        /* domain errors */
        {Atan2, 1, 1, 32, 0, EDOM},
        {Atan, 1, 0, 0xFFFFFFFFu, 0, EDOM},
        {Asin, 65537, 0, 16, 0, EDOM},
        {Asin, -65537, 0, 16, 0, EDOM},
        {Acos, 2, 0, 0, 0, EDOM},
        {Acos, kMin, 0, 30, 0, EDOM},
        {Asin, 0, 0, 32, 0, EDOM},
        {Tan, 0, 0, 33, 0, EDOM},
    };
    for (const Case &c : cases) {
        errno = kErrnoSentinel;
        EXPECT_EQ(call(c), c.want)
            << "fn " << c.fn << " (" << c.a << ", " << c.b << ") @" << c.frac;
        EXPECT_EQ(errno, c.err ? c.err : kErrnoSentinel) << "fn " << c.fn << " (" << c.a << ")";
    }
}

/* ---- Directed cases: the worst inputs of the every-input runs (qvcalc sweep --all, --pairs) ----
 * Each result as the library gives it, with its exact value and error; atan2's two from the
 * 10^9 pairs. Every one must also stay within 2 units of the long double reference. */
TEST(Angles, DirectedWorstCases)
{
    const Case cases[] = {
        {Atan, -123965, 0, 16, -71072, 0}, /* -71072.5000: 0.500 units */
        {Atan, 123965, 0, 16, 71072, 0}, /* 71072.5000: 0.500 units */
        {Atan, -33185790, 0, 24, -18500491, 0}, /* -18500491.5170: 0.517 units */
        {Atan, 33185790, 0, 24, 18500491, 0}, /* 18500491.5170: 0.517 units */
        {Atan, -1917419518, 0, 30, -1138502639, 0}, /* -1138502638.3525: 0.647 units */
        {Atan, 1917419518, 0, 30, 1138502639, 0}, /* 1138502638.3525: 0.647 units */
        {Atan, 268378554, 0, 31, 266994290, 0}, /* 266994290.5690: 0.569 units */
        {Atan, -268378554, 0, 31, -266994290, 0}, /* -266994290.5690: 0.569 units */
        {Asin, -36782, 0, 16, -39053, 0}, /* -39052.5000: 0.500 units */
        {Asin, 36782, 0, 16, 39053, 0}, /* 39052.5000: 0.500 units */
        {Asin, -8697772, 0, 24, -9143770, 0}, /* -9143769.4967: 0.503 units */
        {Asin, 8697772, 0, 24, 9143770, 0}, /* 9143769.4967: 0.503 units */
        {Asin, 587419806, 0, 30, 621555573, 0}, /* 621555572.2729: 0.727 units */
        {Asin, -587419806, 0, 30, -621555573, 0}, /* -621555572.2729: 0.727 units */
        {Asin, 1173486366, 0, 31, 1241494920, 0}, /* 1241494919.0424: 0.958 units */
        {Asin, -1173486366, 0, 31, -1241494920, 0}, /* -1241494919.0424: 0.958 units */
        {Acos, -1750, 0, 16, 104693, 0}, /* 104693.9161: 0.916 units */
        {Acos, -35392, 0, 16, 140330, 0}, /* 140330.9161: 0.916 units */
        {Acos, -8703989, 0, 24, 35504631, 0}, /* 35504630.0305: 0.970 units */
        {Acos, -8657132, 0, 24, 35449875, 0}, /* 35449874.0306: 0.969 units */
        {Acos, -609601864, 0, 30, -1960062732, 0}, /* 2334904564.8049: 0.805 units */
        {Acos, -631906652, 0, 30, -1932724908, 0}, /* 2362242388.8037: 0.804 units */
        {Acos, -1217742137, 0, 31, 373066862, 0}, /* 4668034159.1107: 1.111 units */
        {Acos, -1219786055, 0, 31, 375549298, 0}, /* 4670516595.1097: 1.110 units */
        {Tan, -1156778444, 0, 16, -1188295078, 0}, /* -1188295077.0058: 0.898 units */
        {Tan, 1156778444, 0, 16, 1188295078, 0}, /* 1188295077.0058: 0.898 units */
        {Tan, 131505219, 0, 24, 1071270218, 0}, /* 1071270218.9430: 0.943 units */
        {Tan, -131505219, 0, 24, -1071270218, 0}, /* -1071270218.9430: 0.943 units */
        {Tan, 843569758, 0, 30, 1074251749, 0}, /* 1074251747.9980: 1.002 units */
        {Tan, -843569758, 0, 30, -1074251749, 0}, /* -1074251747.9980: 1.002 units */
        {Tan, 52698146, 0, 31, 52708726, 0}, /* 52708726.5842: 0.584 units */
        {Tan, -52698146, 0, 31, -52708726, 0}, /* -52708726.5842: 0.584 units */
        {Atan2, 193673, 21760, 31, -1161979313, 0},  /* 3132987982.1498 - 2^32: 0.850 units */
        {Atan2, -255733, 29174, 31, 1165638090, 0},  /* -3129329205.1504 + 2^32: 0.850 units */
    };
    for (const Case &c : cases) {
        const int32_t got = call(c);
        EXPECT_EQ(got, c.want) << "fn " << c.fn << " (" << c.a << ", " << c.b << ") @" << c.frac;
        const long double u = unit(c.frac), x = c.a / u;
        long double exact = 0;
        switch (c.fn) {
        case Atan2: exact = std::atan2(static_cast<long double>(c.a), c.b); break;
        case Atan: exact = std::atan(x); break;
        case Asin: exact = std::asin(x); break;
        case Acos: exact = std::acos(x); break;
        case Tan: exact = std::tan(x); break;
        case Hypot: break;
        }
        EXPECT_LE(wrapped_error(got, exact * u), 2.0L) << "fn " << c.fn << " (" << c.a << ")";
    }
}

/* ---- Symmetries and conventions, exactly ---- */

TEST(Angles, SymmetriesExact)
{
    Rng rng(53);
    for (int i = 0; i < 40000; ++i) {
        const uint32_t f = static_cast<uint32_t>(i % 32);
        const int32_t x = i & 1 ? rng.nexti32() : rng.spread32();
        const int32_t y = i & 2 ? rng.nexti32() : rng.spread32();
        const int32_t xm = x == kMin ? kMax : x; /* one whose negation exists */
        const int32_t ym = y == kMin ? kMax : y;
        ASSERT_EQ(qv_atanx(-xm, f), neg(qv_atanx(xm, f))) << xm << " @" << f;
        ASSERT_EQ(qv_tanx(-xm, f), neg(qv_tanx(xm, f))) << xm << " @" << f;
        if (f < 31) {
            ASSERT_EQ(qv_atanx(x, f), qv_atan2x(x, 1 << f, f)) << x << " @" << f;
        }
        if (ym != 0) {
            ASSERT_EQ(qv_atan2x(-ym, x, f), neg(qv_atan2x(ym, x, f)))
                << ym << ", " << x << " @" << f;
        }
        ASSERT_EQ(qv_hypotx(x, y), qv_hypotx(y, x));
        ASSERT_EQ(qv_hypotx(xm, y), qv_hypotx(-xm, y));
        /* asin, acos on [-1, 1] */
        const int32_t s = static_cast<int32_t>(static_cast<int64_t>(x) % ((int64_t{1} << f) + 1));
        const int32_t pi_f = qv_acosx(f == 31 ? kMin : -static_cast<int32_t>(1u << f), f);
        ASSERT_EQ(qv_asinx(-s, f), neg(qv_asinx(s, f))) << s << " @" << f;
        if (s != 0) {
            ASSERT_EQ(static_cast<uint32_t>(qv_acosx(-s, f)),
                      static_cast<uint32_t>(pi_f) - static_cast<uint32_t>(qv_acosx(s, f)))
                << s << " @" << f;
        }
    }
}

/* ---- Bounded sweeps against long double: within 2 units wherever the result fits ---- */

struct Judge {
    long double worst = 0;
    void operator()(const char *what, int32_t got, long double exact, int32_t a, int32_t b,
                    uint32_t f)
    {
        const long double err = wrapped_error(got, exact);
        worst = std::fmax(worst, err);
        ASSERT_LE(err, 2.0L) << what << " (" << a << ", " << b << ") @" << f << " got " << got
                             << " exact " << static_cast<double>(exact);
    }
};

TEST(Angles, SweepWithinTwoUnits)
{
    Rng rng(59);
    Judge atan2j, atanj, asinj, acosj, tanj;
    for (int i = 0; i < 120000; ++i) {
        const uint32_t f = static_cast<uint32_t>(i % 32);
        const long double u = unit(f);
        const int32_t x = i & 1 ? rng.nexti32() : rng.spread32() * (i & 2 ? -1 : 1);
        const int32_t y = i & 4 ? rng.nexti32() : rng.spread32() * (i & 8 ? -1 : 1);
        errno = kErrnoSentinel;
        const long double a2 = std::atan2(static_cast<long double>(y), x) * u;
        atan2j("atan2", qv_atan2x(y, x, f), a2, y, x, f);
        atanj("atan", qv_atanx(x, f), std::atan(x / u) * u, x, 0, f);
        const int32_t s = static_cast<int32_t>(static_cast<int64_t>(x) % ((int64_t{1} << f) + 1));
        asinj("asin", qv_asinx(s, f), std::asin(s / u) * u, s, 0, f);
        acosj("acos", qv_acosx(s, f), std::acos(s / u) * u, s, 0, f);
        ASSERT_EQ(errno, kErrnoSentinel);
        /* tan: 2 units or 2^-29 of the result, where it fits */
        const long double t = std::tan(x / u) * u;
        if (std::fabs(t) < 2147483647.0L) {
            const long double bound = std::fmax(2.0L, std::ldexp(std::fabs(t), -29));
            const int32_t got = qv_tanx(x, f);
            ASSERT_LE(std::fabs(got - t), bound) << "tan " << x << " @" << f << " got " << got;
            tanj.worst = std::fmax(tanj.worst, std::fabs(got - t) / bound * 2);
        }
    }
    EXPECT_GT(atan2j.worst, 0.5L);
    EXPECT_GT(tanj.worst, 0.5L);
}

/* hypot: the correctly rounded root, edges and random pairs. */
TEST(Angles, HypotCorrectlyRounded)
{
    Rng rng(61);
    auto check = [](int32_t a, int32_t b) {
        const uint64_t ua = a < 0 ? 0u - static_cast<uint64_t>(a) : static_cast<uint64_t>(a);
        const uint64_t ub = b < 0 ? 0u - static_cast<uint64_t>(b) : static_cast<uint64_t>(b);
        const uint64_t s = ua * ua + ub * ub;
        errno = kErrnoSentinel;
        const uint32_t got = static_cast<uint32_t>(qv_hypotx(a, b));
        ASSERT_EQ(errno, kErrnoSentinel);
        expect_rounded_root(s, got);
    };
    const int32_t edges[] = {0, 1, -1, 2, 3, 46340, 46341, 65535, 65536, kMax, kMin, kMin + 1,
                             1 << 30, (1 << 30) + 1, -(1 << 30), 1518500249, 1518500250};
    for (int32_t a : edges)
        for (int32_t b : edges)
            check(a, b);
    for (int i = 0; i < 200000; ++i) {
        const int32_t a = i & 1 ? rng.nexti32() : rng.spread32();
        const int32_t b = i & 2 ? rng.nexti32() : rng.spread32();
        check(a, b);
        check(a, a); /* y = x */
    }
}

/* The C++ wrappers pass their arguments through: the same bits and errno as the C functions. */
template <unsigned F> void expect_wrappers_match(Rng &rng)
{
    using X = qv::fixed<F>;
    for (int i = 0; i < 300; ++i) {
        const int32_t a = rng.spread32() * (i & 1 ? -1 : 1), b = rng.nexti32();
        const X x = X::from_raw(a), y = X::from_raw(b);
        EXPECT_EQ(qv::atan2(x, y).raw(), qv_atan2x(a, b, F));
        EXPECT_EQ(atan(x).raw(), qv_atanx(a, F)); /* found by argument-dependent lookup */
        errno = 0;
        EXPECT_EQ(qv::asin(x).raw(), qv_asinx(a, F));
        const int err = errno;
        errno = 0;
        EXPECT_EQ(qv_asinx(a, F), qv::asin(x).raw());
        EXPECT_EQ(errno, err);
        EXPECT_EQ(qv::acos(x).raw(), qv_acosx(a, F));
        EXPECT_EQ(qv::tan(x).raw(), qv_tanx(a, F));
        EXPECT_EQ(qv::hypot(x, y).raw(), qv_hypotx(a, b));
    }
}

TEST(Angles, CppWrappersMatchTheCFunctions)
{
    Rng rng(67);
    expect_wrappers_match<0>(rng);
    expect_wrappers_match<16>(rng);
    expect_wrappers_match<30>(rng);
    expect_wrappers_match<31>(rng);
}

} // namespace
