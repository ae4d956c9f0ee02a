/* SPDX-License-Identifier: MIT */
/*
 * quorvel internals: the inverse square root core (byte table of first estimates, Newton
 * steps, the odd-exponent factor sqrt 2), the square root and inverse square root built on it,
 * and the exactly rounded square root of a 64-bit integer that the angle family uses, as
 * constexpr functions; src/roots.cpp exports them.
 */
#ifndef QUORVEL_DETAIL_RSQRT_H
#define QUORVEL_DETAIL_RSQRT_H

#include "common.h"
#include "quorvel.h"

#include <array>

/* The constant the inverse square root table's entries are stored below. */
constexpr std::uint32_t qv_rsqrt_base = 360;

namespace qv::impl {

/* floor(sqrt(n)) by bisection; only evaluated at compile time to build the table below. */
constexpr uint32_t sqrt_floor_bisect(uint32_t n)
{
    uint32_t lo = 0, top = 65536;
    while (top - lo > 1) {
        const uint32_t mid = (lo + top) / 2;
        if (mid * mid <= n)
            lo = mid;
        else
            top = mid;
    }
    return lo;
}

/* Entry k: s_k - 360 with s_k = floor(512 / sqrt(1 + k/256)) = floor(sqrt(floor(2^26 /
 * (256 + k)))), the inverse square root of the low end of segment k of V in [1, 2), 9 fraction
 * bits. s_k runs from 512 (k = 0) down to 362 (k = 254, 255), so every entry fits a byte; the
 * base 360 (unlike 362) is an ARM immediate, one addition. */
constexpr std::array<std::uint8_t, 256> make_rsqrt_tab()
{
    std::array<std::uint8_t, 256> t{};
    for (uint32_t k = 0; k < 256; ++k)
        t[k] = static_cast<std::uint8_t>(sqrt_floor_bisect((1u << 26) / (256u + k)) -
                                         qv_rsqrt_base);
    return t;
}

} // namespace qv::impl

/* First inverse square root estimates: entry k is floor(sqrt(floor(2^26 / (256 + k)))) -
 * qv_rsqrt_base, that is floor(512 / sqrt(1 + k/256)) - 360, for the mantissas
 * 1 + k/256 <= V < 1 + (k+1)/256. */
inline constexpr std::array<std::uint8_t, 256> qv_rsqrt_tab = qv::impl::make_rsqrt_tab();
static_assert(qv_rsqrt_tab[0] == 152 && qv_rsqrt_tab[253] == 3 && qv_rsqrt_tab[254] == 2 &&
              qv_rsqrt_tab[255] == 2);

namespace qv::impl {
/* The run-time copies of the tables above (see pick_table() in common.h), hidden also where
 * only declared, so that every use is addressed relative to the program counter. */
[[gnu::visibility("hidden")]] extern decltype(qv_rsqrt_tab) rsqrt_tab_rt;
} // namespace qv::impl

extern "C" {
/* 2^31 / sqrt(V) for the normalised mantissa a (bit 31 set, V = a / 2^31), times sqrt(2) when
 * e is odd, 31 fraction bits; steps 0, 1 or (any other value) 2 Newton steps. With two steps
 * the result is within 5 units of the exact value (the test hook of rsqrt_core). */
std::uint32_t qv_rsqrt_core(std::uint32_t a, std::int32_t e, std::uint32_t steps);
/* round(sqrt(v)) for v <= 2^64 - 2^33, exact (the test hook of sqrt64_round). */
std::uint32_t qv_sqrt64_round(std::uint64_t v);
}

namespace qv::impl {

/* One Newton step towards 1/sqrt(V), 31 fraction bits: y (3 - V y^2) / 2 with h = V/2,
 * that is y + y/2 - q31(q31(h, y), q31(y, y)), each of the three products truncated, in
 * unsigned arithmetic (no intermediate leaves 32 bits for an estimate within 2^-8 of the root).
 * a2 = 2h is the mantissa with its lowest bit cleared, so that q31(h, y) = hi(a2, y) costs one
 * multiplication. The estimates never exceed 2^31 (the table's s_k <= 512; after one or two
 * steps checked over every mantissa), so P = q31(h, y) <= h < 2^31 and
 * q31(P, S) = hi(2P, S) with 2P still a 32-bit word. */
constexpr uint32_t rsqrt_newton(uint32_t y, uint32_t a2)
{
    const uint32_t p = hi(a2, y);
    return y + (y >> 1) - hi(p << 1, q31(y, y));
}

/* The first step from the table estimate y0 = s 2^22, s = s_k in [362, 512], is the same step
 * with two of its products exact in 32 bits: q31(y0, y0) = s^2 2^13 (s^2 <= 2^18) and
 * y0 + y0/2 = 3 s 2^21. */
constexpr uint32_t rsqrt_first_step(uint32_t s, uint32_t a2)
{
    const uint32_t p = hi(a2, s << 22);
    return 3 * s * (1u << 21) - hi(p << 1, s * s << 13);
}

/* rsqrt_core for an even normalised mantissa a2 (the callers' x << z with z >= 1 is even).
 * Bit 31 is set, so a2 >> 23 is 256 + k and the table is read at (a2 >> 23) - 256, which
 * folds into the table's address. */
constexpr uint32_t rsqrt_even(uint32_t a2, int32_t e, uint32_t steps)
{
    const uint32_t s = QV_TABLE(qv_rsqrt_tab, rsqrt_tab_rt)[(a2 >> 23) - 256u] + qv_rsqrt_base;
    uint32_t y = s << 22;
    if (steps != 0) {
        y = rsqrt_first_step(s, a2);
        if (steps != 1)
            y = rsqrt_newton(y, a2);
    }
    /* times sqrt(2) = B504F334 / 2^31: q31(y, 2^31 + 3504F334) = y + hi(y, 2 * 3504F334),
     * exactly, since the 2^31 part contributes the whole y */
    if (static_cast<uint32_t>(e) & 1u)
        y += hi(y, 0x6A09E668u);
    return y;
}

/* Inverse square root of a normalised mantissa a (bit 31 set, V = a / 2^31 in [1, 2)), with
 * 31 fraction bits: 2^31 / sqrt(V), times sqrt(2) when e is odd.
 *   y0 = s_k 2^22 from the byte table: 1/sqrt(1 + k/256) rounded down, relative error < 2^-8;
 *   y1 = one Newton step: relative error < 2^-16;
 *   y2 = two Newton steps: within 5 units of 2^31 / sqrt(V), leaning high.
 * steps 0 and 1 stop early; any other count means two. The odd-exponent correction multiplies
 * by B504F334 = sqrt(2) * 2^31, rounded up. Only the parity of e is read, also for e < 0.
 * The lowest bit of a does not take part (h = a >> 1 drops it). */
constexpr uint32_t rsqrt_core(uint32_t a, int32_t e, uint32_t steps)
{
    return rsqrt_even((a & ~1u) | 0x80000000u, e, steps);
}

/* x / 2^frac = V 2^E with E = 31 - clz(x) - frac. sqrt(x) = sqrt(V) 2^(E/2): with d = floor(E/2)
 * (arithmetic shift, also for E < 0) and the odd half folded into the kernel as sqrt(2),
 * r = q31(y, a) = sqrt(V) (or sqrt(2V)) with 31 fraction bits, and the result's leading one
 * sits at p = d + frac, 0..30. The final shift by 31 - p truncates; as y a < 2^63 for every
 * mantissa and step count (checked exhaustively), q31(y, a) never wraps and the two truncating
 * shifts are one: (y a) >> (62 - p) = hi(y, a) >> (30 - p).
 * Error: with y = Y (1 + eta), Y = 2^31 / sqrt(V) (times sqrt 2 for odd E), the result is
 * floor(R (1 + eta)) for the exact root R = 2^p sqrt(V) (or sqrt(2V)) < 2^(p+1), so it lies
 * within floor(R eta) .. floor(R eta) + 1 of floor(R). No step (p < 8) and one step (p < 16)
 * keep |eta| < 2^-8 and 2^-16, so |R eta| < 1: within -1 .. +1. Two steps give 2^31 eta in
 * [-1.05, 3.11] for even E and [-1.94, 3.10] for odd E (over every even mantissa); with
 * R < 2^30 (p <= 29, frac <= 29) that is -1 .. +2, and p = 30 (frac 30 and 31) allows -2 .. +4.
 * Over every input the result is within -1 .. +1 up to frac 27, -1 .. +2 at 28 and 29, -1 .. +3
 * at 30 and -2 .. +4 at 31 (+4 at x = 2134355647, 2137785103, 2142225179). */
constexpr int32_t sqrtx(int32_t x, uint32_t frac)
{
    if (frac >= 32) [[unlikely]]
        return edom(-1);
    if (x <= 0) [[unlikely]] {
        if (x == 0)
            return 0;
        return edom(-1);
    }
    const uint32_t z = clz32(static_cast<uint32_t>(x));
    const uint32_t a = static_cast<uint32_t>(x) << z; /* z >= 1: even */
    const int32_t e = 31 - static_cast<int32_t>(z) - static_cast<int32_t>(frac);
    const int32_t d = e >> 1;
    const uint32_t p = static_cast<uint32_t>(d + static_cast<int32_t>(frac));
    /* Newton steps as the result's size needs them: p 0..7 none, 8..15 one, 16..30 two; the
     * common two-step case decided by one comparison. */
    const uint32_t y = p >= 16 ? rsqrt_even(a, e, 2) : rsqrt_even(a, e, p >= 8 ? 1 : 0);
    return static_cast<int32_t>(hi(y, a) >> (30 - p));
}

/* 1/sqrt(x / 2^frac) = (y / 2^31) 2^s with s = floor(-E / 2) (arithmetic shift), -15..15,
 * y from two Newton steps. The record holds y rounded to 30 fraction bits over 2^(30 - s).
 * The result is y >> n, n = 31 - s - frac; n >= 32 is below one unit (0); n < 0 (small x at
 * frac 22 or more) keeps the low 32 bits of y << -n, at most 15 places: the wrap n = 0 shows. */
constexpr int32_t isqrtx(int32_t x, uint32_t frac, qv_rdiv_t *record)
{
    if (frac >= 32) [[unlikely]]
        return edom(-1);
    if (x <= 0) [[unlikely]]
        return edom(-1);
    const uint32_t z = clz32(static_cast<uint32_t>(x));
    const uint32_t a = static_cast<uint32_t>(x) << z; /* z >= 1: even */
    const int32_t minus_e = static_cast<int32_t>(z + frac) - 31; /* -E, of E's parity */
    const uint32_t y = rsqrt_even(a, minus_e, 2);
    const int32_t s = minus_e >> 1;

    if (record) {
        record->mant = static_cast<int32_t>((y + 1u) >> 1);
        record->shift = 30 - s;
    }

    const int32_t n = 31 - s - static_cast<int32_t>(frac);
    uint32_t r;
    if (static_cast<uint32_t>(n) < 32) /* the common case first */
        r = y >> n;
    else if (n < 0)
        r = y << -n; /* -n <= 15 */
    else
        r = 0;
    return static_cast<int32_t>(r);
}

/* round(sqrt(v)) for 0 <= v <= 2^64 - 2^33, exactly (no tie is possible for an integer v).
 * v = m 2^-2s with m = v << 2s in [2^62, 2^64); the root kernel gives r ~ sqrt(m) from the top
 * word (y = 2^31 / sqrt(V) of its mantissa a, two Newton steps, r = q31(y, a) held below 2^32),
 * within 12 units. One Newton step on the exact residual D = m - r^2 (|D| < 2^37) adds
 * D / (2r) = D y / 2^63 (2^64 where the kernel folded in sqrt 2), formed from the high word of
 * (D >> 6) (y >> 1) (or y >> 2) and rounded: r1 is within 0.51 units of sqrt(m) (held below
 * 2^32 where sqrt(m) rounds to 2^32), q = r1 >> s within one unit of the rounded root, and the
 * residual v - q^2 against (-q, q] settles it: q^2 - q < v <= q^2 + q exactly when
 * q = round(sqrt(v)). */
constexpr uint32_t sqrt64_round(uint64_t v)
{
    if (v == 0)
        return 0;
    const uint32_t z = clz64(v) & ~1u;
    const uint64_t m = v << z;
    const uint32_t mh = static_cast<uint32_t>(m >> 32);
    const uint32_t odd = mh >> 31;
    const uint32_t a = odd ? mh : mh << 1;
    const uint32_t y = rsqrt_core(a, static_cast<int32_t>(odd), 2);
    /* sqrt(m) reaches 2^32 - 1/2 where m nears 2^64: r is held to 32 bits there */
    const uint64_t r64 = (static_cast<uint64_t>(y) * a) >> 31;
    const uint32_t r = static_cast<uint32_t>(r64) | (0u - static_cast<uint32_t>(r64 >> 32));
    const int64_t dm = static_cast<int64_t>(m - static_cast<uint64_t>(r) * r);
    const int32_t d6 = static_cast<int32_t>(dm >> 6);
    const int32_t yh = static_cast<int32_t>(y >> (1 + odd));
    const int32_t ph = static_cast<int32_t>((static_cast<int64_t>(d6) * yh) >> 32);
    const int32_t corr = (ph + (1 << 23)) >> 24;
    /* r >= 2^31 and |corr| <= 12: a sum below 2^30 has wrapped past 2^32 */
    uint32_t r1 = r + static_cast<uint32_t>(corr);
    if (r1 < 0x40000000u)
        r1 = 0xFFFFFFFFu;
    uint32_t q = r1 >> (z >> 1);
    const int64_t e = static_cast<int64_t>(v - static_cast<uint64_t>(q) * q);
    if (e > static_cast<int64_t>(q))
        ++q;
    else if (e <= -static_cast<int64_t>(q))
        --q;
    return q;
}

/* round(sqrt(v)) for 0 <= v <= 2^63 (a sum of two squares of 32-bit words), exactly: the
 * computation of sqrt64_round with a one-sided last step. z = clz64(v) rounded down to even
 * normalises m = v << z, for a nonzero high word vh (the common case) from vh and the top z
 * bits of the low word; a = m's top word (times 2 for an even leading bit) has bit 31 set, and
 * the root r and its correction from the exact residual are sqrt64_round's, except that the
 * correction is rounded with 1/4 instead of 1/2: r1 = r + floor(c + 1/4) for c = (m - r^2) / (2r)
 * (within 0.01 of sqrt(m) - r), so sqrt(m) - 1 < r1 < sqrt(m) + 1/2 (2^32 - 1 where r1 wraps
 * past 2^32). Then q = r1 >> (z/2) is round(sqrt(v)) or one less (sqrt(v) is never within
 * 2^-34 of a half): q + 1 exactly when v > q^2 + q. */
constexpr uint32_t sqrt64_round_wide(uint64_t v)
{
    const uint32_t vh = static_cast<uint32_t>(v >> 32);
    const uint32_t vl = static_cast<uint32_t>(v);
    uint32_t z, mh, ml;
    if (vh != 0) [[likely]] {
        z = clz32(vh) & ~1u;
        mh = (vh << z) | ((vl >> 1) >> (31 - z));
        ml = vl << z;
    } else {
        if (vl == 0)
            return 0;
        const uint32_t zl = clz32(vl) & ~1u;
        z = 32 + zl;
        mh = vl << zl;
        ml = 0;
    }
    const uint64_t m = (static_cast<uint64_t>(mh) << 32) | ml;
    const uint32_t odd = mh >> 31;
    uint32_t a = odd ? mh : mh << 1; /* bit 31 set: rsqrt_core's | 2^31 is not needed */
    /* barriers (no instruction) that keep a and yh plain 32-bit words: GCC otherwise carries a
     * high word of a through the root's products and forms d6 yh with a sign correction */
    if (!std::is_constant_evaluated())
        asm("" : "+r"(a));
    const uint32_t y = rsqrt_even(a & ~1u, static_cast<int32_t>(odd), 2);
    const uint64_t r64 = (static_cast<uint64_t>(y) * a) >> 31;
    const uint32_t r = static_cast<uint32_t>(r64) | (0u - static_cast<uint32_t>(r64 >> 32));
    const int64_t dm = static_cast<int64_t>(m - static_cast<uint64_t>(r) * r);
    const int32_t d6 = static_cast<int32_t>(dm >> 6);
    int32_t yh = static_cast<int32_t>(y >> (1 + odd));
    if (!std::is_constant_evaluated())
        asm("" : "+r"(yh));
    const int32_t ph = static_cast<int32_t>((static_cast<int64_t>(d6) * yh) >> 32);
    const int32_t corr = (ph + (1 << 22)) >> 24;
    uint32_t r1 = r + static_cast<uint32_t>(corr);
    if (r1 < 0x40000000u)
        r1 = 0xFFFFFFFFu;
    const uint32_t q = r1 >> (z >> 1);
    return q + (static_cast<uint64_t>(q) * q < v - q ? 1u : 0u); /* v >= q */
}

} // namespace qv::impl

#endif /* QUORVEL_DETAIL_RSQRT_H */
