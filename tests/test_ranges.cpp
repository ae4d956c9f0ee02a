/* SPDX-License-Identifier: MIT */
/* The ranges where results fit, as the header states them in frac: around each edge, at every
 * count, the words inside give the true value (within a few units) and the words outside do not
 * (they wrapped). */
#include "quorvel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace {

bool near(std::int32_t r, double exact)
{
    return std::fabs(r - exact) <= 4 + exact * 1e-9;
}

TEST(Ranges, Exp2FitsBelow31MinusFrac)
{
    for (int f = 0; f <= 31; ++f) {
        const long long edge = static_cast<long long>(31 - f) << f;
        for (long long x = edge - 3; x <= edge + 3; ++x) {
            if (x > INT32_MAX)
                continue;
            const double exact = std::ldexp(std::exp2(std::ldexp(static_cast<double>(x), -f)), f);
            EXPECT_EQ(near(qv_exp2x(static_cast<std::int32_t>(x), static_cast<std::uint32_t>(f)), exact), x < edge)
                << "f=" << f << " x=" << x;
        }
    }
}

TEST(Ranges, InverseFitsAbove2To2FracMinus31)
{
    for (int f = 0; f <= 31; ++f) {
        const long long edge = 2 * f >= 31 ? 1LL << (2 * f - 31) : 0;
        for (long long x = edge > 2 ? edge - 2 : 1; x <= edge + 3 && x <= INT32_MAX; ++x) {
            const double exact = std::ldexp(1.0, 2 * f) / static_cast<double>(x);
            EXPECT_EQ(near(qv_invx(static_cast<std::int32_t>(x), static_cast<std::uint32_t>(f), nullptr), exact), x > edge)
                << "f=" << f << " x=" << x;
        }
    }
}

TEST(Ranges, InverseSqrtFitsAbove2To3FracMinus62)
{
    for (int f = 0; f <= 31; ++f) {
        const long long edge = 3 * f >= 62 ? 1LL << (3 * f - 62) : 0;
        for (long long x = edge > 2 ? edge - 2 : 1; x <= edge + 3 && x <= INT32_MAX; ++x) {
            const double exact = std::ldexp(1.0, f) / std::sqrt(std::ldexp(static_cast<double>(x), -f));
            EXPECT_EQ(near(qv_isqrtx(static_cast<std::int32_t>(x), static_cast<std::uint32_t>(f), nullptr), exact), x > edge)
                << "f=" << f << " x=" << x;
        }
    }
}

} // namespace
