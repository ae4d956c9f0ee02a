/* SPDX-License-Identifier: MIT */
/*
 * quorvel internals: the power x^y = 2^(y log2 x) from the logarithm split and the exponential
 * evaluation, as a constexpr function; src/pow.cpp exports it.
 */
#ifndef QUORVEL_DETAIL_POW_H
#define QUORVEL_DETAIL_POW_H

#include "common.h"
#include "exp2.h"
#include "log2.h"

namespace qv::impl {

/* v >> k, arithmetic, for 0 <= k <= 31, from 32-bit halves. */
constexpr int64_t sar64_below32(int64_t v, uint32_t k)
{
    const uint32_t lo = static_cast<uint32_t>(static_cast<uint64_t>(v));
    const uint32_t hw = static_cast<uint32_t>(static_cast<uint64_t>(v) >> 32);
    const uint32_t rlo = qv_shr64_low(hw, lo, k);
    const uint32_t rhi = static_cast<uint32_t>(static_cast<int32_t>(hw) >> k);
    return static_cast<int64_t>((static_cast<uint64_t>(rhi) << 32) | rlo);
}

/* x^y = 2^(y log2 x). The logarithm n + r/2^31 of x is rounded to g fraction bits, g = 30 for
 * |n| <= 1 down to 26 for |n| >= 16, so that L = n 2^g + round(r / 2^(31 - g)) is below 2^31
 * in magnitude, except that the rounded fraction may carry L to exactly 2^31 (n = 1, 3, 7,
 * 15): Z = L y is formed as n 2^g y + round(...) y, two signed 32x32 products summed in 64
 * bits (|Z| <= 2^62, each part a word). Z is shifted by yfrac to g fraction bits, rounding
 * toward -inf, and split into its integer part N (64-bit floor) and the g fraction bits at the
 * top of a word for the exponential evaluation; both shifts are below 32 and done on the
 * halves. The logarithm keeps 26..30 fraction bits, so the error grows with |y|.
 * Error: n + r/2^31 is within 3 units of 2^-31 of log2 x (the logarithm kernel), rounding it to
 * g bits adds 2^-(g+1), the floor of Z adds 2^-g to the exponent, and the exponential's mantissa
 * is within 3 units of 2^-31. So the result is the exact power times 2^d (1 + m), then
 * truncated, with |d| <= |y| (2^-(g+1) + 3 2^-31) + 2^-g and |m| <= 3 2^-31: a relative error
 * of about ln 2 |y| 2^-(g+1), that is |y| max(1, |log2 x|) 2^-31 within a factor of two, and
 * not |y log2 x|: x near 1 with a large y errs as much as any x of its octave (tools/
 * qvcalc_exhaustive.cpp checks this bound on 10^8 samples per frac). */
constexpr int32_t powx(int32_t x, uint32_t xfrac, int32_t y, uint32_t yfrac)
{
    if (xfrac >= 32 || yfrac >= 32) [[unlikely]]
        return edom(0);
    if (x <= 0) [[unlikely]] { /* 0^y is 0 for y >= 0; negative bases and 0^-y fail */
        if (x < 0 || y < 0)
            return edom(0);
        return 0;
    }
    int32_t n;
    const uint32_t r = log2_split(x, xfrac, n);
    const uint32_t g = clz32(magnitude(n) | 1u) - 1u;
    const int32_t nl = static_cast<int32_t>(static_cast<uint32_t>(n) << g); /* |n| 2^g < 2^31 */
    const int32_t fr = static_cast<int32_t>(((r >> (30 - g)) + 1u) >> 1);    /* 0 .. 2^g */
    const int64_t z = static_cast<int64_t>(nl) * y + static_cast<int64_t>(fr) * y;
    const int64_t zs = sar64_below32(z, yfrac);
    const int64_t big_n = sar64_below32(zs, g);
    const uint32_t f = static_cast<uint32_t>(static_cast<uint64_t>(zs)) << (32 - g);
    return exp2_eval(big_n, f, xfrac);
}

} // namespace qv::impl

#endif /* QUORVEL_DETAIL_POW_H */
