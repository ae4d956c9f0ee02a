/* SPDX-License-Identifier: MIT */
/*
 * quorvel internals: the base-2 exponential evaluation (the fitted cubic of qv_exp2_tab and the
 * scaling by 2^e) and the exponentials built on it, as constexpr functions; src/exp.cpp exports
 * them and src/pow.cpp evaluates the power through it.
 */
#ifndef QUORVEL_DETAIL_EXP2_H
#define QUORVEL_DETAIL_EXP2_H

#include "common.h"

#include <array>
#include <bit>

/* 2^(i/32 + t), 0 <= t < 1/32, on 32 segments, as a cubic in t with the mantissa's units
 * (31 fraction bits):
 *   m ~= c0 + c1 t + (c2 / 4) t^2 + (c3 / 16) t^3,
 *   c0 = 2^31 2^(i/32)     (to one unit: row 0 is 2^31, row 16 is 2^31 sqrt 2),
 *   c1 = c0 * 0.6931472547 (~ c0 ln 2),
 *   c2 = c0 * 0.9608586656 (~ c0 * 4 * (ln 2)^2 / 2),
 *   c3 = c0 * 0.8977440352 (16 times the fitted cubic coefficient 0.0561090022; the Taylor
 *        value would be 0.0555041).
 * The cubic stays within 3 units of 2^31 2^(f/2^32) and never decreases in f, also across
 * segment boundaries. The rows are written by tools/gen/gen_exp2_table.py (exp2_tab.inc states
 * the fit and the bound it measured). */
alignas(16) inline constexpr std::array<std::array<std::uint32_t, 4>, 32> qv_exp2_tab = {{
#include "exp2_tab.inc"
}};

namespace qv::impl {
/* The run-time copies of the tables above (see pick_table() in common.h), hidden also where
 * only declared, so that every use is addressed relative to the program counter. */
alignas(16) [[gnu::visibility("hidden")]] extern decltype(qv_exp2_tab) exp2_tab_rt;
} // namespace qv::impl

extern "C" {
/* 2^(n + f/2^32) with frac (<= 31) fraction bits, truncated; 0 below one unit and 0 where the
 * shift count n + frac - 31 is 32 or more. Sets no errno (the test hook of exp2_eval). */
std::int32_t qv_exp2_eval(std::int64_t n, std::uint32_t f, std::uint32_t frac);
/* 2^(x K / 2^frac), K = k_int + k_frac/2^32, with frac fraction bits. frac > 31: errno = EDOM,
 * returns -1 (the test hook of exp_core). */
std::int32_t qv_exp_core(std::int32_t x, std::uint32_t frac, std::int32_t k_int,
                         std::uint32_t k_frac);
}

namespace qv::impl {

/* Words i and i + 1 of a row of qv_exp2_tab in one 64-bit load: the table is 16-byte aligned,
 * and GCC then loads c1..c3 with one load-multiple on ARM instead of three loads. */
constexpr void load_word_pair(const std::array<uint32_t, 4> &row, unsigned i, uint32_t &first,
                              uint32_t &second)
{
    if (std::is_constant_evaluated()) {
        first = row[i];
        second = row[i + 1];
        return;
    }
    uint64_t w;
    __builtin_memcpy(&w, &row[i], sizeof w);
    const uint32_t lo = static_cast<uint32_t>(w), hw = static_cast<uint32_t>(w >> 32);
    first = std::endian::native == std::endian::little ? lo : hw;
    second = std::endian::native == std::endian::little ? hw : lo;
}

/* 2^(n + f/2^32) with frac fraction bits (frac <= 31, checked by every caller).
 * Segment i = f >> 27, offset u = f << 5 (u/2^32 = 32 t). With u2 = u^2 and u3 = u^3 as high
 * words, the terms in half units of m are
 *   t1 = c1 u / 2^36, t2 = c2 u^2 / 2^75, t3 = c3 u^3 / 2^114   (each truncated),
 * and m = (2 c0 + t1 + t2 + t3 + 1) >> 1 rounds their half-unit sum to nearest; m itself lies
 * in [2^31, fffffffe].
 * The result is m 2^e with e = n + frac - 31 (n may need 35 bits or more):
 *   e <= -32: 0 (below one unit);  -31 <= e <= -1: m >> -e (truncated, at least 1 for -31);
 *   e = 0: m read as signed (overflowed);  1 <= e <= 31: low 32 bits of m << e;
 *   e >= 32: 0, the low 32 bits of the exact m 2^e.
 * exp2_mant computes m, exp2_scale the scaling. */
constexpr uint32_t exp2_mant(uint32_t f)
{
    const std::array<uint32_t, 4> &row = QV_TABLE(qv_exp2_tab, exp2_tab_rt)[f >> 27];
    uint32_t c[4];
    load_word_pair(row, 0, c[0], c[1]);
    load_word_pair(row, 2, c[2], c[3]);
    const uint32_t u = f << 5;
    const uint32_t u2 = hi(u, u);
    const uint32_t u3 = hi(u, u2);
    const uint32_t t1 = hi(u, c[1]) >> 4;
    const uint32_t t2 = hi(u2, c[2]) >> 11;
    const uint32_t t3 = hi(u3, c[3]) >> 18;
    /* (2 c0 + t1 + t2 + t3 + 1) >> 1 with 2 c0 even is c0 + ((t1 + t2 + t3 + 1) >> 1): the
     * terms stay below 2^28 + 2^21 + 2^14, so all of it is 32-bit arithmetic. */
    return c[0] + ((t1 + t2 + t3 + 1) >> 1);
}

/* m 2^e with b = e + 31: e lies in -31..31 exactly when b <= 62 (b is unsigned, so a
 * negative e + 31 is large), and the result is 0 otherwise. */
constexpr int32_t exp2_scale(uint32_t m, uint32_t b)
{
    if (b > 62)
        return 0;
    const int32_t e = static_cast<int32_t>(b) - 31;
    const uint32_t r = e >= 0 ? m << e : m >> -e;
    return static_cast<int32_t>(r);
}

constexpr int32_t exp2_eval(int64_t n, uint32_t f, uint32_t frac)
{
    /* b = n + frac, unsigned so that any n is fine; from b <= 62 on 32 bits suffice. */
    const uint64_t b = static_cast<uint64_t>(n) + frac;
    const uint32_t m = exp2_mant(f);
    return exp2_scale(m, b > 62 ? 63u : static_cast<uint32_t>(b));
}

/* 2^(x K / 2^frac), K = k_int + k_frac / 2^32.
 * Y = floor(x (k_int 2^32 + k_frac) / 2^frac) is the exponent in units of 2^-32; at frac 0
 * or 1 it needs up to 66 bits with its sign, so it is never held whole. The product is
 *   x (k_int 2^32 + k_frac) = H 2^32 + Pl,  P = x k_frac = Ph 2^32 + Pl  (|P| < 2^62),
 *   H = Ph + x k_int                          (35 bits with its sign: k_int <= 3),
 * and Y's integer part is n = floor(H / 2^frac), its fraction f the low word of
 * (Pl >> frac) + (H << (32 - frac)): Pl's bits above frac and H's low frac bits at the top.
 * Both shifts are floors, so very negative x give very negative n (never wrapped) and the
 * evaluation returns 0. */
constexpr int32_t exp_core(int32_t x, uint32_t frac, int32_t k_int, uint32_t k_frac)
{
    if (frac >= 32) [[unlikely]]
        return edom(-1);
    const int64_t p = static_cast<int64_t>(x) * static_cast<int64_t>(k_frac);
    const uint32_t pl = static_cast<uint32_t>(static_cast<uint64_t>(p));
    const int64_t h = (p >> 32) + static_cast<int64_t>(x) * k_int;
    const uint32_t hl = static_cast<uint32_t>(static_cast<uint64_t>(h));
    const uint32_t hh = static_cast<uint32_t>(static_cast<uint64_t>(h) >> 32);
    const uint32_t f = qv_shr64_low(hl, pl, frac);
    /* n's low word tells whether n + frac lies in 0..62 as long as |n| stays below 2^32 - 62,
     * so that a wrapped low word cannot fall there: |n| <= 2^31 (k_int + 1/2) / 2^frac
     * (k_frac < 2^31) is below that at every count for k_int <= 1, and for k_int <= 3 from
     * frac 1 on. At frac 0 a larger k_int makes n = H, which is out of range (0) when its
     * high word is not the sign of its low word. */
    uint32_t b = qv_shr64_low(hh, hl, frac) + frac;
    if (k_int >= 2 && frac == 0 && hh != static_cast<uint32_t>(static_cast<int32_t>(hl) >> 31))
        b = 63;
    return exp2_scale(exp2_mant(f), b);
}

/* n = floor(x / 2^frac) and the frac fraction bits of x moved to the top of the word (in two
 * steps, so that frac = 0 gives 0). */
constexpr int32_t exp2x(int32_t x, uint32_t frac)
{
    if (frac >= 32) [[unlikely]]
        return edom(-1);
    const int32_t n = x >> frac;
    const uint32_t f = qv_shr64_low(static_cast<uint32_t>(x), 0, frac);
    /* |n| < 2^31: n + frac modulo 2^32 lies in 0..62 only when n + frac does */
    return exp2_scale(exp2_mant(f), static_cast<uint32_t>(n) + frac);
}

/* log2 e = 1 + 71547653 / 2^32 (1.4426950409), rounded to nearest. */
constexpr int32_t expx(int32_t x, uint32_t frac)
{
    return exp_core(x, frac, 1, 0x71547653u);
}

/* log2 10 = 3 + 5269e12f / 2^32 (3.3219280948), rounded to nearest. */
constexpr int32_t exp10x(int32_t x, uint32_t frac)
{
    return exp_core(x, frac, 3, 0x5269e12fu);
}

} // namespace qv::impl

#endif /* QUORVEL_DETAIL_EXP2_H */
