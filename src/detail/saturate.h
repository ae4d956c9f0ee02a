/* SPDX-License-Identifier: MIT */
/*
 * quorvel internals: saturating add, subtract, multiply and divide as constexpr functions;
 * src/saturate.cpp exports them. The multiply and divide decide whether the wrapping
 * function's result fits and return it (inline, not through a call) when it does.
 */
#ifndef QUORVEL_DETAIL_SATURATE_H
#define QUORVEL_DETAIL_SATURATE_H

#include "arith.h"
#include "common.h"
#include "recip.h"

namespace qv::impl {

/* INT32_MIN for negative x, else INT32_MAX: the clamp on x's side. */
constexpr int32_t clamp_by_sign(int32_t x)
{
    return static_cast<int32_t>(static_cast<uint32_t>(x >> 31) ^ 0x7FFFFFFFu);
}

/* The wrapped sum s is wrong exactly when a and b share a sign that s lacks; the exact sum then
 * lies beyond the range on that side. */
constexpr int32_t addx_sat(int32_t a, int32_t b)
{
    const uint32_t s = static_cast<uint32_t>(a) + static_cast<uint32_t>(b);
    if (((static_cast<uint32_t>(a) ^ s) & (static_cast<uint32_t>(b) ^ s)) >> 31)
        return clamp_by_sign(a);
    return static_cast<int32_t>(s);
}

/* The wrapped difference is wrong exactly when a and b differ in sign and s differs from a. */
constexpr int32_t subx_sat(int32_t a, int32_t b)
{
    const uint32_t s = static_cast<uint32_t>(a) - static_cast<uint32_t>(b);
    if (((static_cast<uint32_t>(a) ^ static_cast<uint32_t>(b)) & (static_cast<uint32_t>(a) ^ s)) >>
        31)
        return clamp_by_sign(a);
    return static_cast<int32_t>(s);
}

/* qv_mulx's word where the rounded product R = floor(p / 2^k + 1/2) fits, k the shift qv_mulx
 * applies (0 for count 0, else ((count - 1) mod 64) + 1). With t = p + 2^(k-1) (t = p for
 * k = 0), R = t >> k fits exactly when t >> (31 + k) is 0 or -1. For 1 <= k <= 31 that reads
 * the high word of t alone, t >> (31 + k) = hi(t) >> (k - 1), and hi(t) is hi(p) plus the carry
 * of lo(p) + 2^(k-1): no 64-bit shift. For k >= 32 it always fits: |p| <= 2^62 bounds |R| by
 * 2^30 + 1/2. For k = 0 the plain product fits when its high word is the sign extension of its
 * low word. An R out of range has the sign of p. */
constexpr bool mulx_fits(int32_t a, int32_t b, uint32_t frac, int32_t &hw)
{
    const uint64_t p = static_cast<uint64_t>(static_cast<int64_t>(a) * b);
    const uint32_t lo = static_cast<uint32_t>(p);
    hw = static_cast<int32_t>(static_cast<uint32_t>(p >> 32));
    /* R fits at k = s + 1, 0 <= s <= 30. */
    const auto fits_at = [lo, h = hw](uint32_t s) {
        const uint32_t carry = lo + (1u << s) < lo ? 1u : 0u;
        const int32_t top = static_cast<int32_t>(static_cast<uint32_t>(h) + carry) >> s;
        return static_cast<uint32_t>(top) + 1u <= 1u;
    };
    const uint32_t s = frac - 1u;
    if (s < 31) /* counts 1..31, the common case */
        return fits_at(s);
    if (frac == 0)
        return hw == (static_cast<int32_t>(lo) >> 31);
    /* counts of 32 or more: k = (s mod 64) + 1 */
    return (s & 63u) >= 31 || fits_at(s & 63u);
}

constexpr int32_t mulx_sat(int32_t a, int32_t b, uint32_t frac)
{
    int32_t hw = 0;
    if (!mulx_fits(a, b, frac, hw))
        return clamp_by_sign(hw);
    return mul_round(a, b, frac);
}

/* qv_mulx's word in *result, and whether the rounded product did not fit (mulx_sat's test). */
constexpr bool mulx_ovf(int32_t a, int32_t b, uint32_t frac, int32_t &result)
{
    int32_t hw = 0;
    result = mul_round(a, b, frac);
    return !mulx_fits(a, b, frac, hw);
}

/* qv_divx's word where its quotient q = trunc(D / b) fits, D = a 2^(frac mod 64) + h the 64-bit
 * dividend qv_divx forms (h = floor(|b| / 2) with a's sign, wrapping in 64 bits as there).
 * trunc(|D| / |b|) <= 2^31 - 1 exactly when |D| < 2^31 |b|, and <= 2^31 exactly when
 * |D| < (2^31 + 1) |b|: the bound of a positive and of a negative quotient. So the test costs
 * a shift, an add and a 64-bit compare, no division; a quotient that fits is qv_divx's own,
 * computed by its inline body. b = 0 is left to that, whose result for it is already
 * INT32_MAX, INT32_MIN or 0. */
constexpr int32_t divx_sat(int32_t a, int32_t b, uint32_t frac)
{
    if (b != 0) {
        const uint32_t mb = magnitude(b);
        const uint32_t neg = static_cast<uint32_t>(a >> 31); /* all ones for a < 0 */
        const int32_t h = static_cast<int32_t>(((mb >> 1) ^ neg) - neg);
        const uint64_t d = (static_cast<uint64_t>(static_cast<int64_t>(a)) << (frac & 63)) +
                           static_cast<uint64_t>(static_cast<int64_t>(h));
        const bool d_negative = static_cast<int64_t>(d) < 0;
        const bool q_negative = d_negative != (b < 0);
        const uint64_t mag_d = d_negative ? 0u - d : d;
        const uint64_t bound = (static_cast<uint64_t>(mb) << 31) + (q_negative ? mb : 0u);
        if (mag_d >= bound)
            return q_negative ? INT32_MIN : INT32_MAX;
    }
    return divx(a, b, frac);
}

/* qv_divx's word in *result, and whether it is not the exact quotient a 2^c / b (c = frac mod
 * 64) rounded: b = 0, or |D| = |a| 2^c + floor(|b| / 2) reaches the bound of divx_sat. For
 * c >= 32 the exact |D| may exceed 64 bits (where qv_divx's dividend wraps): any
 * |a| >= 2^(63 - c) gives |D| >= 2^63, beyond every bound; below that |D| is exact, and so is
 * qv_divx's dividend. No division beyond qv_divx's own. */
constexpr bool divx_ovf(int32_t a, int32_t b, uint32_t frac, int32_t &result)
{
    result = divx(a, b, frac);
    if (b == 0)
        return true;
    const uint32_t c = frac & 63u, ua = magnitude(a), mb = magnitude(b);
    if (c >= 32 && (ua >> (63u - c)) != 0)
        return true;
    const uint64_t mag_d = (static_cast<uint64_t>(ua) << c) + (mb >> 1);
    const bool q_negative = a != 0 && ((a < 0) != (b < 0));
    const uint64_t bound = (static_cast<uint64_t>(mb) << 31) + (q_negative ? mb : 0u);
    return mag_d >= bound;
}

} // namespace qv::impl

#endif /* QUORVEL_DETAIL_SATURATE_H */
