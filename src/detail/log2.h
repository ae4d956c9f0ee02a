/* SPDX-License-Identifier: MIT */
/*
 * quorvel internals: the base-2 logarithm split (x = 2^n (1 + w/2^32) and the fitted quartic of
 * qv_log2_tab for log2(1 + w/2^32)) and the logarithms built on it, as constexpr functions;
 * src/log.cpp exports them and src/pow.cpp takes the logarithm of the base from here.
 */
#ifndef QUORVEL_DETAIL_LOG2_H
#define QUORVEL_DETAIL_LOG2_H

#include "common.h"

#include <array>

/* 2^32 log2(a + t), a = 1 + i/16, 0 <= t < 1/16, on 16 segments, as a quartic fitted to the
 * segment:
 *   2^32 log2(a + t) ~= c0 + 2 c1 t - c2 t^2 + (c3 / 2) t^3 - (c4 / 2) t^4,
 *   c0 ~ 2^32 log2 a          (to 2 units; row 0 holds 2),
 *   c1 ~ 2^32 / (2 a ln 2),   c2 ~ 2^32 / (2 a^2 ln 2),   c3 ~ 2^33 / (3 a^3 ln 2),
 *   c4 ~ 2^32 / (2 a^4 ln 2)  (0.885 .. 0.938 of it: it absorbs the neglected terms).
 * r, half of the polynomial, is within 3 units of 2^31 log2(1 + w/2^32). The rows are written
 * by tools/gen/gen_log2_table.py (log2_tab.inc states the fit and the bound it measured). */
inline constexpr std::array<std::array<std::uint32_t, 5>, 16> qv_log2_tab = {{
#include "log2_tab.inc"
}};

namespace qv::impl {
/* The run-time copies of the tables above (see pick_table() in common.h), hidden also where
 * only declared, so that every use is addressed relative to the program counter. */
[[gnu::visibility("hidden")]] extern decltype(qv_log2_tab) log2_tab_rt;
} // namespace qv::impl

extern "C" {
/* log2(1 + w/2^32) with 31 fraction bits: 1 for w = 0 up to 2^31. No failure (the test hook
 * of log2_poly). */
std::uint32_t qv_log2_core(std::uint32_t w);
/* log2(x) k / 2^kf (kf 31 or 32) with frac fraction bits, rounded toward -inf.
 * x <= 0 or frac > 31: errno = EDOM, returns 0 (the test hook of log_core). */
std::int32_t qv_log_core(std::int32_t x, std::uint32_t frac, std::int32_t k, std::uint32_t kf);
}

namespace qv::impl {

/* r = log2(1 + w/2^32) with 31 fraction bits, w the mantissa bits below the leading one.
 * Segment i = w >> 28, offset u = w << 4 (u/2^32 = 16 t). With u2, u3 and u4 = u2^2 as high
 * words, the terms of the 32-fraction-bit polynomial are
 *   T1 = c1 u / 2^35, T2 = c2 u^2 / 2^104, T3 = c3 u^3 / 2^141, T4 = c4 u^4 / 2^177
 * (each truncated), and r = (c0 + T1 - T2 + T3 - T4 + 1) >> 1 rounds to 31 bits, ties up.
 * The sum is positive and below 2^33 (formed in 64 bits); r runs from 1 (w = 0: log2 1.0
 * comes out as 2^-31) to 2^31, and never decreases over w that are multiples of 4. */
[[gnu::always_inline]] constexpr uint32_t log2_poly(uint32_t w)
{
    const std::array<uint32_t, 5> &c = QV_TABLE(qv_log2_tab, log2_tab_rt)[w >> 28];
    const uint32_t u = w << 4;
    const uint32_t u2 = hi(u, u);
    const uint32_t u3 = hi(u, u2);
    const uint32_t u4 = hi(u2, u2);
    const uint32_t t1 = hi(u, c[1]) >> 3;
    const uint32_t t2 = hi(u2, c[2]) >> 8;
    const uint32_t t3 = hi(u3, c[3]) >> 13;
    const uint32_t t4 = hi(u4, c[4]) >> 17;
    /* (c0 + t1 - t2 + t3 - t4 + 1) >> 1 without its 33rd bit: with c0 = 2 (c0 >> 1) + (c0 & 1)
     * it is (c0 >> 1) + floor(X / 2), X = t1 - t2 + t3 - t4 + 1 + (c0 & 1), and X lies in
     * (-2^25, 2^30) (t1 < 2^29, t2 < 2^24, t3 < 2^19, t4 < 2^15): a signed 32-bit value. */
    const uint32_t x = t1 + t3 + 1u + (c[0] & 1u) - t2 - t4;
    return (c[0] >> 1) + static_cast<uint32_t>(static_cast<int32_t>(x) >> 1);
}

/* log2 of x / 2^frac for a positive x, as n + r / 2^31: x = 2^k (1 + w/2^32) with k =
 * 31 - clz(x) and w the bits below the leading one (shifted in two steps, since for x = 1
 * that is 32 places and w is 0), so n = k - frac exactly and r = log2_poly(w). */
constexpr uint32_t log2_split(int32_t x, uint32_t frac, int32_t &n)
{
    const uint32_t z = clz32(static_cast<uint32_t>(x));
    const uint32_t w = (static_cast<uint32_t>(x) << z) << 1;
    n = 31 - static_cast<int32_t>(z) - static_cast<int32_t>(frac);
    return log2_poly(w);
}

/* log2(x) k / 2^kf with frac fraction bits, kf 31 or 32. The base-2 logarithm n 2^31 + r is
 * scaled in two truncated parts, floor(n k / 2^(kf - 31)) + floor(r k / 2^kf), and the sum
 * shifted arithmetically to frac bits: rounded toward -inf, low 32 bits. */
constexpr int32_t log_core(int32_t x, uint32_t frac, int32_t k, uint32_t kf)
{
    if (x <= 0) [[unlikely]]
        return edom(0);
    if (frac >= 32) [[unlikely]]
        return edom(0);
    int32_t n;
    const uint32_t r = log2_split(x, frac, n);
    /* floor(n k / 2^(kf - 31)) is n (k / 2) for an even k at kf = 32 (log10 2's is even);
     * floor(r k / 2^kf) = hi(r, k 2^(32 - kf)), k 2^(32 - kf) below 2^32 for both scales.
     * The sum's low word after the shift by 31 - frac (0..31) needs only its two halves. */
    const int64_t nk = kf == 32 && (k & 1) == 0
                           ? static_cast<int64_t>(n) * (k >> 1)
                           : (static_cast<int64_t>(n) * k) >> ((kf - 31) & 63);
    const uint64_t a = static_cast<uint64_t>(nk) + hi(r, static_cast<uint32_t>(k) << ((32 - kf) & 31));
    return static_cast<int32_t>(qv_shr64_low(static_cast<uint32_t>(a >> 32),
                                             static_cast<uint32_t>(a), 31 - frac));
}

/* n 2^frac + (r >> (31 - frac)): the fraction truncated, so the sum is the logarithm rounded
 * toward -inf also where n is negative; low 32 bits. */
constexpr int32_t log2x(int32_t x, uint32_t frac)
{
    if (x <= 0) [[unlikely]]
        return edom(0);
    if (frac >= 32) [[unlikely]]
        return edom(0);
    int32_t n;
    const uint32_t r = log2_split(x, frac, n);
    return static_cast<int32_t>((static_cast<uint32_t>(n) << frac) + (r >> (31 - frac)));
}

/* ln 2 = 58b90bfc / 2^31 (0.6931471806), rounded to nearest. */
constexpr int32_t logx(int32_t x, uint32_t frac)
{
    return log_core(x, frac, 0x58b90bfc, 31);
}

/* log10 2 = 4d104d42 / 2^32 (0.3010299955), rounded to nearest. */
constexpr int32_t log10x(int32_t x, uint32_t frac)
{
    return log_core(x, frac, 0x4d104d42, 32);
}

} // namespace qv::impl

#endif /* QUORVEL_DETAIL_LOG2_H */
