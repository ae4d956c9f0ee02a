/* SPDX-License-Identifier: MIT */
/*
 * quorvel: the value model and the rounded product as static inline functions (C99 and C++).
 * Each qvi_NAME gives exactly the bits of the exported qv_NAME of quorvel.h for every argument,
 * counts included; inlined with a constant count it costs a few instructions instead of a call
 * through the PLT (on ARM qvi_mulx(a, b, 16) is one smull and four 32-bit operations). Like the
 * exported functions these never check their counts and never touch errno; a 32-bit shift count
 * is taken modulo 32 unless stated otherwise.
 */
#ifndef QUORVEL_INLINE_H
#define QUORVEL_INLINE_H

#include "quorvel.h"

#include <stdint.h>

/* A value conversion that C++ users' -Wold-style-cast accepts. */
#ifdef __cplusplus
#define QVI_CAST(type, v) static_cast<type>(v)
#else
#define QVI_CAST(type, v) ((type)(v))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* value * 2^frac, low 32 bits (qv_itox). */
static inline qv_fixed_t qvi_itox(int32_t value, uint32_t frac)
{
    return QVI_CAST(qv_fixed_t, QVI_CAST(uint32_t, value) << (frac & 31u));
}

/* floor(x / 2^frac) (qv_xtoi, qv_floorx): an arithmetic shift. */
static inline int32_t qvi_xtoi(qv_fixed_t x, uint32_t frac)
{
    return x >> (frac & 31u);
}

static inline int32_t qvi_floorx(qv_fixed_t x, uint32_t frac)
{
    return x >> (frac & 31u);
}

/* floor(x / 2^k + 1/2), 1 <= k <= 32: t = x >> (k - 1) keeps one extra bit, and
 * (t >> 1) + (t & 1) cannot wrap. */
static inline int32_t qvi_round_shift_(int32_t x, uint32_t k)
{
    const int32_t t = x >> (k - 1u);
    return (t >> 1) + (t & 1);
}

/* x / 2^frac, nearest, ties toward +inf (qv_roundx): frac = 0 returns x, a count of 32 or more
 * rounds by ((frac - 1) mod 32) + 1 places. */
static inline int32_t qvi_roundx(qv_fixed_t x, uint32_t frac)
{
    return frac == 0 ? x : qvi_round_shift_(x, ((frac - 1u) & 31u) + 1u);
}

/* ceiling(x / 2^frac) (qv_ceilx): the sum x + 2^(frac mod 32) - 1 in 64 bits, shifted by
 * frac mod 64. */
static inline int32_t qvi_ceilx(qv_fixed_t x, uint32_t frac)
{
    const int64_t s = QVI_CAST(int64_t, x) + QVI_CAST(int64_t, (1u << (frac & 31u)) - 1u);
    return QVI_CAST(int32_t, QVI_CAST(uint32_t, QVI_CAST(uint64_t, s >> (frac & 63u))));
}

/* x with to_frac fraction bits (qv_xtox): narrowing rounds to nearest, ties toward +inf, by
 * ((from - to - 1) mod 32) + 1 places; widening shifts left by (to - from) mod 32 and wraps. */
static inline qv_fixed_t qvi_xtox(qv_fixed_t x, uint32_t from_frac, uint32_t to_frac)
{
    if (to_frac < from_frac)
        return qvi_round_shift_(x, ((from_frac - to_frac - 1u) & 31u) + 1u);
    return QVI_CAST(qv_fixed_t, QVI_CAST(uint32_t, x) << ((to_frac - from_frac) & 31u));
}

/* a + b and a - b modulo 2^32 (qv_addx, qv_subx). */
static inline qv_fixed_t qvi_addx(qv_fixed_t a, qv_fixed_t b)
{
    return QVI_CAST(qv_fixed_t, QVI_CAST(uint32_t, a) + QVI_CAST(uint32_t, b));
}

static inline qv_fixed_t qvi_subx(qv_fixed_t a, qv_fixed_t b)
{
    return QVI_CAST(qv_fixed_t, QVI_CAST(uint32_t, a) - QVI_CAST(uint32_t, b));
}

/* a * b / 2^frac from the exact 64-bit product, nearest, ties toward +inf, wrapping (qv_mulx):
 * frac = 0 is the product's low word, 65 or more acts as ((frac - 1) mod 64) + 1.
 * Counts 1..32: with P = H 2^32 + L (H signed, L unsigned) and k = frac, H 2^(32 - k) is whole,
 * so the result is H << (32 - k) plus floor(L / 2^k + 1/2) = (t >> 1) + (t & 1), t = L >> (k - 1),
 * all in 32-bit words (the sum wraps as the result does). Larger counts shift the product. */
static inline qv_fixed_t qvi_mulx(qv_fixed_t a, qv_fixed_t b, uint32_t frac)
{
    const int64_t p = QVI_CAST(int64_t, a) * b;
    const uint32_t s = frac - 1u;
    if (s < 32u) {
        const uint32_t lo = QVI_CAST(uint32_t, QVI_CAST(uint64_t, p));
        const uint32_t hi = QVI_CAST(uint32_t, QVI_CAST(uint64_t, p) >> 32);
        const uint32_t t = lo >> s;
        return QVI_CAST(qv_fixed_t, (hi << (31u - s)) + (t >> 1) + (t & 1u));
    }
    if (frac == 0)
        return QVI_CAST(qv_fixed_t, QVI_CAST(uint32_t, QVI_CAST(uint64_t, p)));
    {
        const int64_t t = (p >> (s & 63u)) + 1;
        return QVI_CAST(qv_fixed_t, QVI_CAST(uint32_t, QVI_CAST(uint64_t, t >> 1)));
    }
}

#ifdef __cplusplus
}
#endif

#undef QVI_CAST

#endif /* QUORVEL_INLINE_H */
