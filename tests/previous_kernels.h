/* SPDX-License-Identifier: MIT */
/* The kernels as they were before their instruction counts were cut, kept as the reference
 * that tests/test_equivalence.cpp compares the library against: each rewrite must give the
 * same bits for every input. They read the library's own tables. Test code only. */
#ifndef QUORVEL_TEST_PREVIOUS_KERNELS_H
#define QUORVEL_TEST_PREVIOUS_KERNELS_H

#include "quorvel_internal.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace previous {

using std::int32_t;
using std::int64_t;
using std::uint32_t;
using std::uint64_t;

inline uint32_t hi(uint32_t a, uint32_t b)
{
    return static_cast<uint32_t>((static_cast<uint64_t>(a) * b) >> 32);
}

inline uint32_t magnitude(int32_t x)
{
    return x < 0 ? 0u - static_cast<uint32_t>(x) : static_cast<uint32_t>(x);
}

inline int32_t apply_sign(uint32_t r, bool negative)
{
    return static_cast<int32_t>(negative ? 0u - r : r);
}

/* ---- Sine and cosine: the polynomial summed in 64 bits ---- */

inline int32_t sin_phase(uint32_t mag, uint32_t frac, uint32_t phase)
{
    if (frac >= 32)
        return 0;
    const uint64_t p = static_cast<uint64_t>(mag) * 0xA2F9836Eu;
    const uint32_t u = static_cast<uint32_t>(p >> (frac + 2));
    const uint32_t q = ((u >> 30) + phase) & 3u;
    uint32_t i = 0, h = 0;
    if (q == 0 || q == 2) {
        i = (u >> 26) & 15u;
        h = u << 6;
    } else {
        const uint32_t m = ~(u << 2);
        i = m >> 28;
        h = m << 4;
    }
    const auto &c = qv_sin_tab[i];
    const uint32_t h2 = hi(h, h);
    const uint32_t h3 = hi(h, h2);
    const uint32_t h4 = hi(h2, h2);
    const uint32_t t1 = hi(h, c[1]) >> 1;
    const int32_t t2 = static_cast<int32_t>(
        (static_cast<int64_t>(static_cast<int32_t>(c[2])) * static_cast<int64_t>(h2)) >> 32);
    const uint32_t t3 = hi(c[3], h3) >> 10;
    const uint32_t t4 = hi(c[4], h4) >> 15;
    const int64_t s = 4 * static_cast<int64_t>(c[0]) + t1 + static_cast<int64_t>(t2 >> 4) -
                      static_cast<int64_t>(t3) + t4;
    const uint32_t r31 = static_cast<uint32_t>(static_cast<uint64_t>(s + 4) >> 3);
    return apply_sign(r31 >> (31 - frac), q >= 2);
}

inline int32_t sinx(int32_t x, uint32_t frac)
{
    return apply_sign(static_cast<uint32_t>(sin_phase(magnitude(x), frac, 0)), x < 0);
}

inline int32_t cosx(int32_t x, uint32_t frac)
{
    return sin_phase(magnitude(x), frac, 1);
}

/* ---- Exponentials ---- */

inline uint32_t shr64_low(uint32_t hi_word, uint32_t lo, uint32_t k)
{
    return (lo >> k) | ((hi_word << 1) << (31 - k));
}

inline int32_t exp2_eval(int64_t n, uint32_t f, uint32_t frac)
{
    const auto &c = qv_exp2_tab[f >> 27];
    const uint32_t u = f << 5;
    const uint32_t u2 = hi(u, u);
    const uint32_t u3 = hi(u, u2);
    const uint32_t t1 = hi(u, c[1]) >> 4;
    const uint32_t t2 = hi(u2, c[2]) >> 11;
    const uint32_t t3 = hi(u3, c[3]) >> 18;
    const uint32_t m = c[0] + ((t1 + t2 + t3 + 1) >> 1);
    const uint64_t b = static_cast<uint64_t>(n) + frac;
    if (b > 62)
        return 0;
    const int32_t e = static_cast<int32_t>(b) - 31;
    const uint32_t r = e >= 0 ? m << e : m >> -e;
    return static_cast<int32_t>(r);
}

inline int64_t sar64_below32(int64_t v, uint32_t k)
{
    const uint32_t lo = static_cast<uint32_t>(static_cast<uint64_t>(v));
    const uint32_t hw = static_cast<uint32_t>(static_cast<uint64_t>(v) >> 32);
    const uint32_t rlo = shr64_low(hw, lo, k);
    const uint32_t rhi = static_cast<uint32_t>(static_cast<int32_t>(hw) >> k);
    return static_cast<int64_t>((static_cast<uint64_t>(rhi) << 32) | rlo);
}

inline int32_t exp_core(int32_t x, uint32_t frac, int32_t k_int, uint32_t k_frac)
{
    if (frac >= 32)
        return -1;
    const int64_t p = static_cast<int64_t>(x) * static_cast<int64_t>(k_frac);
    const uint32_t pl = static_cast<uint32_t>(static_cast<uint64_t>(p));
    const int64_t h = (p >> 32) + static_cast<int64_t>(x) * k_int;
    const uint32_t hl = static_cast<uint32_t>(static_cast<uint64_t>(h));
    const uint32_t f = shr64_low(hl, pl, frac);
    return exp2_eval(sar64_below32(h, frac), f, frac);
}

inline int32_t exp2x(int32_t x, uint32_t frac)
{
    if (frac >= 32)
        return -1;
    const int32_t n = x >> frac;
    const uint32_t f = shr64_low(static_cast<uint32_t>(x), 0, frac);
    return exp2_eval(n, f, frac);
}

inline int32_t expx(int32_t x, uint32_t frac)
{
    return exp_core(x, frac, 1, 0x71547653u);
}

inline int32_t exp10x(int32_t x, uint32_t frac)
{
    return exp_core(x, frac, 3, 0x5269e12fu);
}

/* ---- Logarithms and power: the 33-bit sum, 64-bit scaling and shifts ---- */

inline uint32_t log2_core(uint32_t w)
{
    const auto &c = qv_log2_tab[w >> 28];
    const uint32_t u = w << 4;
    const uint32_t u2 = hi(u, u);
    const uint32_t u3 = hi(u, u2);
    const uint32_t u4 = hi(u2, u2);
    const uint32_t t1 = hi(u, c[1]) >> 3;
    const uint32_t t2 = hi(u2, c[2]) >> 8;
    const uint32_t t3 = hi(u3, c[3]) >> 13;
    const uint32_t t4 = hi(u4, c[4]) >> 17;
    const uint64_t sum = static_cast<uint64_t>(c[0]) + t1 + t3 + 1 - t2 - t4;
    return static_cast<uint32_t>(sum >> 1);
}

inline uint32_t log2_split(int32_t x, uint32_t frac, int32_t &n)
{
    const uint32_t z = static_cast<uint32_t>(__builtin_clz(static_cast<uint32_t>(x)));
    const uint32_t w = (static_cast<uint32_t>(x) << z) << 1;
    n = 31 - static_cast<int32_t>(z) - static_cast<int32_t>(frac);
    return log2_core(w);
}

inline int32_t log_core(int32_t x, uint32_t frac, int32_t k, uint32_t kf)
{
    if (x <= 0 || frac >= 32)
        return 0;
    int32_t n;
    const uint32_t r = log2_split(x, frac, n);
    const int64_t a = ((static_cast<int64_t>(n) * k) >> ((kf - 31) & 63)) +
                      static_cast<int64_t>((static_cast<uint64_t>(r) * static_cast<uint32_t>(k)) >>
                                           (kf & 63));
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(a >> (31 - frac))));
}

inline int32_t log2x(int32_t x, uint32_t frac)
{
    if (x <= 0 || frac >= 32)
        return 0;
    int32_t n;
    const uint32_t r = log2_split(x, frac, n);
    return static_cast<int32_t>((static_cast<uint32_t>(n) << frac) + (r >> (31 - frac)));
}

inline int32_t logx(int32_t x, uint32_t frac)
{
    return log_core(x, frac, 0x58b90bfc, 31);
}

inline int32_t log10x(int32_t x, uint32_t frac)
{
    return log_core(x, frac, 0x4d104d42, 32);
}

inline int32_t powx(int32_t x, uint32_t xfrac, int32_t y, uint32_t yfrac)
{
    if (xfrac >= 32 || yfrac >= 32)
        return 0;
    if (x <= 0)
        return 0;
    int32_t n;
    const uint32_t r = log2_split(x, xfrac, n);
    const uint32_t g = static_cast<uint32_t>(__builtin_clz(magnitude(n) | 1u)) - 1u;
    const int64_t l = static_cast<int64_t>(n) * (int64_t{1} << g) + (((r >> (30 - g)) + 1u) >> 1);
    const int64_t zs = (l * y) >> yfrac;
    const int64_t big_n = zs >> g;
    const uint32_t f = static_cast<uint32_t>(static_cast<uint64_t>(zs)) << (32 - g);
    return exp2_eval(big_n, f, xfrac);
}

/* ---- Roots: the inverse square root table read with its offset 362 ---- */

inline uint32_t q31(uint32_t a, uint32_t b)
{
    return static_cast<uint32_t>((static_cast<uint64_t>(a) * b) >> 31);
}

/* s_k = floor(512 / sqrt(1 + k/256)) = isqrt(floor(2^26 / (256 + k))), from its rule. */
inline uint32_t rsqrt_seed(uint32_t k)
{
    const uint32_t n = (1u << 26) / (256u + k);
    uint32_t s = 0;
    while ((s + 1) * (s + 1) <= n)
        ++s;
    return s;
}

inline uint32_t rsqrt_newton(uint32_t y, uint32_t a2)
{
    const uint32_t p = hi(a2, y);
    return y + (y >> 1) - hi(p << 1, q31(y, y));
}

inline uint32_t rsqrt_first_step(uint32_t s, uint32_t a2)
{
    const uint32_t p = hi(a2, s << 22);
    return 3 * s * (1u << 21) - hi(p << 1, s * s << 13);
}

inline uint32_t rsqrt_even(uint32_t a2, int32_t e, uint32_t steps)
{
    static const struct Seeds {
        uint32_t s[256];
        Seeds()
        {
            for (uint32_t k = 0; k < 256; ++k)
                s[k] = rsqrt_seed(k);
        }
    } seeds;
    const uint32_t s = seeds.s[(a2 >> 23) & 0xFFu];
    uint32_t y = s << 22;
    if (steps != 0) {
        y = rsqrt_first_step(s, a2);
        if (steps != 1)
            y = rsqrt_newton(y, a2);
    }
    if (static_cast<uint32_t>(e) & 1u)
        y = q31(y, 0xB504F334u);
    return y;
}

inline int32_t sqrtx(int32_t x, uint32_t frac)
{
    if (frac >= 32)
        return -1;
    if (x <= 0)
        return x == 0 ? 0 : -1;
    const uint32_t z = static_cast<uint32_t>(__builtin_clz(static_cast<uint32_t>(x)));
    const uint32_t a = static_cast<uint32_t>(x) << z;
    const int32_t e = 31 - static_cast<int32_t>(z) - static_cast<int32_t>(frac);
    const int32_t d = e >> 1;
    const uint32_t p = static_cast<uint32_t>(d + static_cast<int32_t>(frac));
    static constexpr uint8_t steps_tab[4] = {0, 1, 2, 2};
    const uint32_t y = rsqrt_even(a, e, steps_tab[p >> 3]);
    return static_cast<int32_t>(hi(y, a) >> (30 - p));
}

inline int32_t isqrtx(int32_t x, uint32_t frac, qv_rdiv_t *record)
{
    if (frac >= 32)
        return -1;
    if (x <= 0)
        return -1;
    const uint32_t z = static_cast<uint32_t>(__builtin_clz(static_cast<uint32_t>(x)));
    const uint32_t a = static_cast<uint32_t>(x) << z;
    const int32_t e = 31 - static_cast<int32_t>(z) - static_cast<int32_t>(frac);
    const uint32_t y = rsqrt_even(a, e, 2);
    const int32_t s = (-e) >> 1;
    if (record) {
        record->mant = static_cast<int32_t>((y + 1u) >> 1);
        record->shift = 30 - s;
    }
    const int32_t n = 31 - s - static_cast<int32_t>(frac);
    uint32_t r;
    if (n >= 32)
        r = 0;
    else if (n >= 0)
        r = y >> n;
    else
        r = y << -n;
    return static_cast<int32_t>(r);
}

/* ---- Angles: the rounding to frac bits as a 64-bit right shift ---- */

inline uint32_t round35(uint64_t v, uint32_t frac)
{
    const uint32_t k = 34 - frac;
    const uint32_t vh = static_cast<uint32_t>(v >> 32);
    if (k >= 32) {
        const uint32_t t = vh >> (k - 32);
        return (t >> 1) + (t & 1u);
    }
    const uint32_t t = (static_cast<uint32_t>(v) >> k) | ((vh << 1) << (31 - k));
    return ((t >> 1) | (((vh >> k) & 1u) << 31)) + (t & 1u);
}

/* ---- Angles: atan2 and atan through the ratio words of ratio32 (its short form up to frac 26)
 * and the atan rows of qv_atan_tab by seg_poly35, each clamped at 0, rounded by round35 (the
 * library's own kernels, which stay as they were); hypot through sqrt64_round of the squares
 * of the magnitudes ---- */

inline uint64_t atan35(uint32_t t)
{
    return qv::impl::seg_poly35<4, kAtanE1, kAtanSh, true>(qv_atan_tab[t >> 27], t << 5);
}

inline uint64_t angle35(uint32_t a, uint32_t b, uint32_t frac)
{
    const bool steep = a > b;
    const uint32_t lo = steep ? b : a;
    const uint32_t top = steep ? a : b;
    const uint32_t t = a == b          ? 0xFFFFFFFFu
                       : frac >= 27 ? qv::impl::ratio32<true>(lo, top)
                                      : qv::impl::ratio32<false>(lo, top);
    const uint64_t th = atan35(t);
    return steep ? qv::impl::kHalfPi35 - th : th;
}

inline int32_t atan2x(int32_t y, int32_t x, uint32_t frac)
{
    if (frac >= 32 || (y | x) == 0)
        return 0;
    const uint64_t t = angle35(magnitude(y), magnitude(x), frac);
    const uint64_t a = x < 0 ? qv::impl::kPi35 - t : t;
    return apply_sign(qv::impl::round35(a, frac), y < 0);
}

inline int32_t atanx(int32_t x, uint32_t frac)
{
    if (frac >= 32)
        return 0;
    const uint32_t ax = magnitude(x);
    const uint32_t one = 1u << frac;
    uint64_t a;
    if (ax < one)
        a = atan35((ax << 1) << (31 - frac));
    else if (ax == one)
        a = atan35(0xFFFFFFFFu);
    else
        a = qv::impl::kHalfPi35 - atan35(frac >= 27 ? qv::impl::ratio32<true>(one, ax)
                                                     : qv::impl::ratio32<false>(one, ax));
    return apply_sign(qv::impl::round35(a, frac), x < 0);
}

inline int32_t hypotx(int32_t a, int32_t b)
{
    const uint64_t ua = magnitude(a), ub = magnitude(b);
    return static_cast<int32_t>(qv::impl::sqrt64_round(ua * ua + ub * ub));
}

/* ---- Inverse sine and cosine, tangent: rounded with round35 from 64-bit angles, the root of
 * acos and the tangent's reciprocal from the general kernels ---- */

namespace angles {

template <std::size_t N, int E1, int SH, bool Zero>
inline uint64_t seg_poly35(const std::array<uint32_t, N + 1> &c, uint32_t h32)
{
    const int32_t u = static_cast<int32_t>(h32 ^ 0x80000000u);
    uint32_t acc = c[N];
    for (std::size_t k = N - 1; k >= 1; --k)
        acc = c[k] + static_cast<uint32_t>(
                         (static_cast<int64_t>(static_cast<int32_t>(acc)) * u) >> (32 + SH));
    const int32_t d = static_cast<int32_t>(
        (static_cast<int64_t>(static_cast<int32_t>(acc)) * u) >> (32 + E1 - 35));
    const int64_t p = static_cast<int64_t>((static_cast<uint64_t>(c[0]) << 3) | (c[N] & 7u)) + d;
    return static_cast<uint64_t>(Zero && p < 0 ? 0 : p);
}

inline uint32_t clz64(uint64_t v)
{
    const uint32_t h = static_cast<uint32_t>(v >> 32);
    return h ? static_cast<uint32_t>(__builtin_clz(h))
             : 32 + static_cast<uint32_t>(__builtin_clz(static_cast<uint32_t>(v)));
}

inline uint32_t sqrt64_round(uint64_t v)
{
    if (v == 0)
        return 0;
    const uint32_t z = clz64(v) & ~1u;
    const uint64_t m = v << z;
    const uint32_t mh = static_cast<uint32_t>(m >> 32);
    const uint32_t odd = mh >> 31;
    const uint32_t a = odd ? mh : mh << 1;
    const uint32_t y = rsqrt_even((a & ~1u) | 0x80000000u, static_cast<int32_t>(odd), 2);
    const uint64_t r64 = (static_cast<uint64_t>(y) * a) >> 31;
    const uint32_t r = static_cast<uint32_t>(r64) | (0u - static_cast<uint32_t>(r64 >> 32));
    const int64_t dm = static_cast<int64_t>(m - static_cast<uint64_t>(r) * r);
    const int32_t d6 = static_cast<int32_t>(dm >> 6);
    const int32_t yh = static_cast<int32_t>(y >> (1 + odd));
    const int32_t ph = static_cast<int32_t>((static_cast<int64_t>(d6) * yh) >> 32);
    const int32_t corr = (ph + (1 << 23)) >> 24;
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

/* round(2^32 a / b) for 0 <= a < b: the reciprocal estimate from the byte table's rule, two
 * Newton steps, a remainder correction and a last comparison. */
inline uint32_t ratio32_exact(uint32_t a, uint32_t b)
{
    const uint32_t d = static_cast<uint32_t>(__builtin_clz(b));
    const uint32_t c = b << d;
    const uint32_t n = a << d;
    const uint32_t i = (c >> 23) & 0xFFu;
    const uint32_t y0 = (i == 0 ? 255u : (1u << 17) / (256u + i) - 256u) + 256u + (i == 0 ? 1u : 0u);
    const uint32_t y1 = (y0 << 23) - q31(c, (y0 * y0) << 13);
    const uint32_t y2 = 2u * y1 - q31(c, q31(y1, y1));
    const uint32_t y = y2 - 4u;
    uint32_t t = static_cast<uint32_t>((static_cast<uint64_t>(n) * y) >> 30);
    uint64_t r = (static_cast<uint64_t>(n) << 32) + (c >> 1) - static_cast<uint64_t>(t) * c;
    const uint32_t k = hi(static_cast<uint32_t>(r >> 5), y) >> 25;
    t += k;
    r -= static_cast<uint64_t>(k) * c;
    return t + (r >= c ? 1u : 0u);
}

constexpr uint64_t kHalfPi35 = 0xC90FDAA22u;
constexpr uint64_t kPi35 = 2 * kHalfPi35;

inline uint64_t acos35_upper(uint64_t s)
{
    const uint32_t z = static_cast<uint32_t>((uint64_t{1} << 32) - s);
    const uint32_t q = sqrt64_round(static_cast<uint64_t>(z) << 33);
    const uint32_t k = static_cast<uint32_t>(
        seg_poly35<3, kAcosE1, kAcosSh, true>(qv_acos_tab[z >> 27], z << 5));
    return (static_cast<uint64_t>(q) << 3) + hi(q, k);
}

inline uint64_t asin35_lower(uint32_t s)
{
    return seg_poly35<4, kAsinE1, kAsinSh, true>(qv_asin_tab[s >> 26], s << 6);
}

inline int32_t asinx(int32_t x, uint32_t frac)
{
    if (frac >= 32)
        return 0;
    const uint32_t ax = magnitude(x);
    if (ax > (1u << frac))
        return 0;
    const uint64_t s = static_cast<uint64_t>(ax) << (32 - frac);
    const uint64_t a = s <= 0x80000000u ? asin35_lower(static_cast<uint32_t>(s))
                                       : kHalfPi35 - acos35_upper(s);
    return apply_sign(round35(a, frac), x < 0);
}

inline int32_t acosx(int32_t x, uint32_t frac)
{
    if (frac >= 32)
        return 0;
    const uint32_t ax = magnitude(x);
    if (ax > (1u << frac))
        return 0;
    const uint64_t s = static_cast<uint64_t>(ax) << (32 - frac);
    const uint64_t a = s <= 0x80000000u ? kHalfPi35 - asin35_lower(static_cast<uint32_t>(s))
                                       : acos35_upper(s);
    const uint32_t r = round35(a, frac);
    return static_cast<int32_t>(x < 0 ? round35(kPi35, frac) - r : r);
}

inline uint64_t quarter_turns_q63(uint32_t mag, uint32_t frac)
{
    const uint64_t p2 = static_cast<uint64_t>(mag) * 0xFC2757D1u;
    const uint64_t p1 = static_cast<uint64_t>(mag) * 0x4E441529u + (p2 >> 32);
    const uint64_t p0 = static_cast<uint64_t>(mag) * 0xA2F9836Eu + (p1 >> 32);
    return (p0 << (31 - frac)) | ((static_cast<uint32_t>(p1) >> 1) >> frac);
}

inline int32_t tanx(int32_t x, uint32_t frac)
{
    if (frac >= 32)
        return 0;
    const uint32_t mag = magnitude(x);
    const uint64_t v = quarter_turns_q63(mag, frac);
    const bool odd = (v >> 63) != 0;
    const uint64_t half = uint64_t{1} << 62;
    const uint64_t f = v & (2 * half - 1);
    const uint64_t w = odd ? 2 * half - f : f;
    uint32_t r;
    if (w < half) {
        r = round35(seg_poly35<4, kTanE1, kTanSh, true>(qv_tan_tab[static_cast<std::size_t>(w >> 57)],
                                                       static_cast<uint32_t>(w >> 25)),
                    frac);
    } else {
        uint64_t e = 2 * half - w;
        e += (e == 0);
        const uint32_t j32 = static_cast<uint32_t>(
            (seg_poly35<4, kCotE1, kCotSh, false>(qv_cot_tab[static_cast<std::size_t>(e >> 58)],
                                                 static_cast<uint32_t>(e >> 26)) +
             4) >> 3);
        const uint32_t z = clz64(e);
        const uint64_t en = e << z;
        const uint32_t eh = static_cast<uint32_t>(en >> 32);
        const uint32_t c = eh + ((static_cast<uint32_t>(en) >> 31) & (~eh != 0 ? 1u : 0u));
        const uint32_t t = c == 0x80000000u ? 0xFFFFFFFFu : ratio32_exact(0u - c, c);
        const uint64_t jm = ((static_cast<uint64_t>(j32) * t) >> 1) + (static_cast<uint64_t>(j32) << 31);
        const int32_t n = 64 - static_cast<int32_t>(z) - static_cast<int32_t>(frac);
        const uint32_t jh = static_cast<uint32_t>(jm >> 32), jl = static_cast<uint32_t>(jm);
        if (n > 32) {
            const uint32_t q = jh >> (n - 33);
            r = (q >> 1) + (q & 1u);
        } else if (n >= 1) {
            const uint32_t sh = static_cast<uint32_t>(32 - n);
            r = ((jh << sh) | ((jl >> 1) >> (31 - sh))) + ((jl << sh) >> 31);
        } else {
            r = static_cast<uint32_t>(jm << -n);
        }
    }
    return apply_sign(r, odd != (x < 0));
}

} // namespace angles

/* ---- Decimal text: qv_xtoa with its digits in a local buffer, copied out after rounding ---- */

inline int utoa32(char *str, uint32_t uval)
{
    const uint32_t u1 = uval | 1u;
    const uint32_t t = ((32u - static_cast<uint32_t>(__builtin_clz(u1))) * 1233u) >> 12;
    const uint32_t n = t + (u1 >= qv_pow10_tab[t] ? 1u : 0u);
    str[n] = '\0';
    char *p = str + n;
    do {
        const uint32_t qt = uval / 10;
        *--p = static_cast<char>('0' + uval % 10);
        uval = qt;
    } while (uval != 0);
    return static_cast<int>(n);
}

inline int xtoa(char *str, qv_fixed_t x, uint32_t frac, int ndigits)
{
    /* One unsigned test rejects a negative count and every count whose QV_XTOA_BUFSIZE,
     * ndigits + 8, is not an int: the text would be longer than an int can count. */
    const uint32_t nd = static_cast<uint32_t>(ndigits);
    if (!str) [[unlikely]]
        return -1;
    if (frac >= 32) [[unlikely]]
        return -1;
    if (nd > static_cast<uint32_t>(INT_MAX - 8)) [[unlikely]]
        return -1;
    char *ptr = str;

    if (x == 0) {
        *ptr++ = '0';
        if (nd != 0) {
            *ptr++ = '.';
            std::memset(ptr, '0', nd);
            ptr += nd;
        }
    } else {
        uint32_t a = static_cast<uint32_t>(x);
        if (x < 0) {
            *ptr++ = '-';
            a = 0u - a;
        }
        const uint32_t k = qv_fracdig_tab[frac];
        /* The 64-bit shift by frac < 32 in 32-bit halves. */
        const uint64_t prod = static_cast<uint64_t>(a) * qv_pow10_tab[k];
        const uint32_t plo = static_cast<uint32_t>(prod), phi = static_cast<uint32_t>(prod >> 32);
        uint64_t v = (static_cast<uint64_t>(phi >> frac) << 32) | qv_shr64_low(phi, plo, frac);
        if (k == 10)
            v += static_cast<uint64_t>(a) << (33 - frac);

        /* buf[0] is a guard digit for a rounding carry; the digits of V follow from buf[1]. A V
         * of 33 or more bits (below 2^35) is split into V / 10, which fits in 32 bits, and its
         * last digit V % 10, appended behind the digits of the quotient. */
        char buf[14];
        buf[0] = '0';
        int len;
        if ((v >> 32) == 0) {
            len = utoa32(buf + 1, static_cast<uint32_t>(v));
        } else {
            const uint64_t q = v / 10;
            const uint64_t r = v % 10;
            const int m = utoa32(buf + 1, static_cast<uint32_t>(q));
            buf[m + 1] = static_cast<char>('0' + r);
            buf[m + 2] = '\0';
            len = m + 1;
        }

        /* Half up on the first dropped digit; a carry may run into the guard, which stops it. */
        if (nd < static_cast<uint32_t>(len - 1)) {
            char *d = buf + 1 + nd; /* the last digit shown; the first dropped one follows */
            if (d[1] >= '5') {
                while (*d == '9')
                    *d-- = '0';
                ++*d;
            }
        }
        const int c = buf[0] - '0'; /* the guard is "0", or "1" after a carry into it */
        const char *mant = buf + 1 - c;

        *ptr++ = mant[0];
        if (nd != 0) {
            /* The known digits behind the leading one, at most 10, then "0" for the places the
             * truncated value does not have. A byte loop: shorter than a library call. */
            const uint32_t known = static_cast<uint32_t>(len - 1);
            const uint32_t n = known < nd ? known : nd;
            *ptr++ = '.';
            for (uint32_t i = 0; i < n; ++i)
                ptr[i] = mant[1 + i];
            if (n < nd)
                std::memset(ptr + n, '0', nd - n);
            ptr += nd;
        }

        /* -10 <= e <= 9: |e| has a tens digit only when it is 10. */
        const int e = len + c - static_cast<int>(k) - 1;
        if (e != 0) {
            const int ae = e < 0 ? -e : e;
            ptr[0] = 'e';
            ptr[1] = "+-"[e < 0];
            ptr[2] = ae <= 9 ? '0' : '1';
            ptr[3] = ae <= 9 ? static_cast<char>('0' + ae) : '0';
            ptr += 4;
        }
    }

    *ptr = '\0';
    return static_cast<int>(ptr - str);
}

/* ---- Decimal parsing: qv_atox with one scan for both signs after the white space, its fraction
 * word from a reciprocal estimate and a remainder correction; every other text read again by
 * the general reader (parse_any, parse_digits) ---- */

namespace parse {

using namespace qv::impl;

/* The white space of the C locale: space, \t, \n, \v, \f, \r. */
inline bool is_space(char c)
{
    return c == ' ' || static_cast<uint32_t>(static_cast<unsigned char>(c) - '\t') < 5u;
}

/* The digit's value, or 10 or more for any other character. */
inline uint32_t digit_value(char c)
{
    return static_cast<uint32_t>(static_cast<unsigned char>(c)) - static_cast<uint32_t>('0');
}

/* The failure exit: sets errno and returns the failure value. */
inline int32_t fail_errno(int err, int32_t result)
{
    errno = err;
    return result;
}

/* g = floor(A 2^(frac+1) / 10^9) for one word A < 10^9 of nine decimals, from the reciprocal
 * R = floor(2^62 / 10^9) = 2^32 + 316718722: A R / 2^(61 - frac) lies below the exact quotient
 * by at most A / 2^(61 - frac) < 1 (A < 2^30), so its floor q is g or g - 1, and the remainder
 * A 2^(frac+1) - q 10^9, below 2 * 10^9 and so exact in 32 bits, tells which. */
inline uint32_t word_bits(uint32_t a, uint32_t frac)
{
    constexpr uint32_t kRecipLow = 316718722u;
    static_assert((uint64_t{1} << 62) / 1000000000u == (uint64_t{1} << 32) + kRecipLow);
    const uint64_t t = static_cast<uint64_t>(a) * kRecipLow + (static_cast<uint64_t>(a) << 32);
    uint32_t g = static_cast<uint32_t>(t >> (61 - frac));
    if (((a << frac) << 1) - g * 1000000000u >= 1000000000u)
        ++g;
    return g;
}

/* A null text (EINVAL) or a count above 31 (EDOM): nothing is read, *end is the text. */
inline int32_t fail_arguments(const char *str, char **end)
{
    if (end)
        *end = const_cast<char *>(str);
    return fail_errno(str ? EDOM : EINVAL, 0);
}

/* M = ip 2^frac + floor((g + 1) / 2) with the sign, or the saturated value and ERANGE when M
 * exceeds 2^31 - 1 (2^31 for a negative value). */
inline int32_t signed_result(uint32_t ip, uint32_t g, uint32_t frac, bool neg)
{
    const uint32_t h = (g >> 1) + (g & 1u); /* at most 2^frac */
    const uint32_t lim = 0x7FFFFFFFu + (neg ? 1u : 0u);
    uint32_t m;
    /* ip << frac loses no bit below the limit's shift; the sum's carry (a sum of 2^32, which
     * wraps to 0) and a sum above the limit are the two overflows left */
    if (ip <= (lim >> frac) && !__builtin_add_overflow(ip << frac, h, &m) && m <= lim)
        return static_cast<int32_t>(neg ? 0u - m : m);
    return fail_errno(ERANGE, neg ? INT32_MIN : INT32_MAX);
}

/* ceil(n / 9) = floor((n + 8) / 9) for the decimal count 1 <= n <= K = frac + 1 <= 32, as
 * (n + 8) * 57 >> 9: 57 / 512 = 1/9 + 1/4608, so for m = n + 8 = 9q + r (r <= 8) the product is
 * q + r/9 + m/4608 with r/9 + m/4608 < 8/9 + 512/4608 = 1 for every m below 512: its floor
 * is q. No division: ARMv5TE has no divide instruction and would call a helper. */
constexpr uint32_t words_of_nine(uint32_t n)
{
    return ((n + 8u) * 57u) >> 9;
}

constexpr bool words_of_nine_exact()
{
    for (uint32_t n = 1; n <= 32; ++n)
        if (words_of_nine(n) != (n + 8u) / 9u)
            return false;
    return true;
}
static_assert(words_of_nine_exact());

/* Any text: the len digits from d0 (a "." at dot is stepped over, dot may be null), the point
 * before digit index `point` (the exponent applied; -64 <= point <= len + 64). Digits outside
 * 0..len-1 are zeros. */
inline int32_t parse_digits(const char *d0, const char *dot, std::ptrdiff_t len,
                                       std::ptrdiff_t point, uint32_t frac, bool neg)
{
    /* One pointer walks the digits in order, stepping over the "." (which may come first). */
    const char *p = d0 == dot ? d0 + 1 : d0;
    std::ptrdiff_t i = 0; /* index of the digit at p */
    uint32_t ip = 0, g = 0;
    const std::ptrdiff_t iend = point < len ? point : len;
    for (; i < iend; ++i) {
        if (ip > 214748364u)
            goto too_large; /* ip * 10 > 2^31: too large at any frac */
        ip = ip * 10u + digit_value(*p);
        if (++p == dot)
            ++p;
    }
    for (; i < point && ip != 0; ++i) { /* zeros behind the text's digits */
        if (ip > 214748364u)
            goto too_large;
        ip *= 10u;
    }
    {
        /* Decimal j of F is digit point + j; those below 0 are zeros, and p stands at digit
         * max(point, 0) (or beyond the digits, where jend <= j). */
        const std::ptrdiff_t K = static_cast<std::ptrdiff_t>(frac) + 1;
        const std::ptrdiff_t jend = K < len - point ? K : len - point;
        std::ptrdiff_t j = point < 0 ? -point : 0;
        if (jend > j) {
            /* The decimals in reach as nw words of 9, the last one padded with zeros; words
             * wholly before decimal j (leading zeros) stay 0. */
            const uint32_t nw = words_of_nine(static_cast<uint32_t>(jend));
            uint32_t w[4] = {0, 0, 0, 0};
            for (uint32_t k = 0; k < nw; ++k) {
                const std::ptrdiff_t wend = static_cast<std::ptrdiff_t>(9 * (k + 1));
                const std::ptrdiff_t stop = jend < wend ? jend : wend;
                uint32_t acc = 0;
                for (; j < stop; ++j) {
                    acc = acc * 10u + digit_value(*p);
                    if (++p == dot)
                        ++p;
                }
                w[k] = acc;
            }
            w[nw - 1] *= qv_pow10_tab[9 * nw - static_cast<uint32_t>(jend)];
            if (nw == 1) {
                g = word_bits(w[0], frac);
            } else {
                /* The binary digits of F one at a time: double the words in base 10^9, the
                 * carry out of w[0] is the next bit. */
                for (uint32_t b = 0; b <= frac; ++b) {
                    uint32_t c = 0;
                    for (uint32_t k = 4; k-- > 0;) { /* words past nw are 0 */
                        const uint32_t v = (w[k] << 1) + c; /* below 2 * 10^9 + 1 */
                        c = v >= 1000000000u ? 1u : 0u;
                        w[k] = v - (c ? 1000000000u : 0u);
                    }
                    g = (g << 1) | c;
                }
            }
        }
    }
    return signed_result(ip, g, frac, neg);
too_large:
    return signed_result(~0u, 0, frac, neg);
}

/* Any text that qv_atox's one scan does not value (an exponent, more than nine digits on a side
 * of the point, no digit), read again from the start; qv_atox below says how. */
inline int32_t parse_any(const char *str, char **end, uint32_t frac)
{
    const char *s = str;
    while (is_space(*s))
        ++s;
    const bool neg = *s == '-';
    if (*s == '-' || *s == '+')
        ++s;

    /* ip from the integer digits and A0 from the fraction digits; beyond nine digits either
     * wraps, and such texts go to parse_digits. */
    const char *const d0 = s;
    uint32_t ip = 0;
    for (uint32_t d; (d = digit_value(*s)) < 10; ++s)
        ip = ip * 10u + d;
    const std::ptrdiff_t nint = s - d0;
    const char *dot = nullptr; /* the "." between integer and fraction digits, if any */
    std::ptrdiff_t nfrac = 0;
    uint32_t a0 = 0;
    if (*s == '.') {
        dot = s++;
        const char *const f0 = s;
        for (uint32_t d; (d = digit_value(*s)) < 10; ++s)
            a0 = a0 * 10u + d;
        nfrac = s - f0;
    }
    const std::ptrdiff_t len = nint + nfrac;
    if (len == 0) {
        if (end)
            *end = const_cast<char *>(str);
        return fail_errno(EINVAL, 0);
    }
    if ((*s | 0x20) == 'e') {
        const char *t = s + 1;
        const bool eneg = *t == '-';
        if (*t == '-' || *t == '+')
            ++t;
        if (digit_value(*t) < 10) {
            uint64_t e = 0;
            for (uint32_t d; (d = digit_value(*t)) < 10; ++t)
                if (e < (uint64_t{1} << 59))
                    e = e * 10u + d;
            if (end)
                *end = const_cast<char *>(t);
            const int64_t p = eneg ? static_cast<int64_t>(nint) - static_cast<int64_t>(e)
                                   : static_cast<int64_t>(nint) + static_cast<int64_t>(e);
            const std::ptrdiff_t point = p < -64                              ? -64
                                    : p > static_cast<int64_t>(len) + 64 ? len + 64
                                                                         : static_cast<std::ptrdiff_t>(p);
            return parse_digits(d0, dot, len, point, frac, neg);
        }
    }
    if (end)
        *end = const_cast<char *>(s);
    if (nint <= 9 && nfrac <= 9)
        return signed_result(ip, word_bits(a0 * qv_pow10_tab[static_cast<std::size_t>(9 - nfrac)], frac), frac, neg);
    return parse_digits(d0, dot, len, nint, frac, neg);
}

/* Entry k is 10^(10 - k) for 1 <= k <= 10, the scale of a word of k - 1 decimals to nine
 * (entry 0 is unused), indexed by the distance from the "." to the end of its digits. */
constexpr std::array<uint32_t, 11> make_pow10_from9()
{
    std::array<uint32_t, 11> t{};
    for (uint32_t k = 1; k <= 10; ++k)
        t[k] = qv_pow10_tab[10 - k];
    return t;
}
constexpr std::array<uint32_t, 11> pow10_from9 = make_pow10_from9();
static_assert(pow10_from9[1] == 1000000000u && pow10_from9[10] == 1u);


/* The value is v = ip + F with the integer part ip and the fraction F < 1, and the result is
 * M = round(v 2^frac), half up on the magnitude (the sign is applied last, so ties go away from
 * zero). With g = floor(F 2^(frac+1)), M = ip 2^frac + floor((g + 1) / 2): ip 2^(frac+1) is even,
 * and floor((y + 1) / 2) depends on y only through floor(y).
 *
 * Only the first K = frac + 1 decimals of F can change g. Let T be F truncated to K decimals,
 * T = t / 10^K. Then T 2^K = t / 5^K, and F 2^K < (t + 1) / 5^K; no whole number lies in
 * between, as it would be a multiple of 1/5^K above t / 5^K. So later digits never matter, not
 * even to tell a tie (the midpoints (2m + 1) 2^-(frac+1) have exactly frac + 1 decimals).
 * The K decimals are read as words of 9 decimals, F = A0 / 10^9 + A1 / 10^18 + ..., and g comes
 * from one reciprocal product when there is one word (word_bits, and its copy below), else from
 * doubling the words frac + 1 times (parse_digits). No division anywhere.
 *
 * The common text, no exponent and at most 9 digits on either side of the point, is valued
 * during the one scan, in registers the callee may use freely (no frame). Any other is read
 * again by parse_any and goes to parse_digits, where the exponent moves the point within the digits. Beyond
 * the digits of the text lie zeros on both sides, so the point is clamped to [-64, L + 64] (L
 * digits in all) without changing the result: below -32 every decimal in reach is 0, and above
 * L + 10 a nonzero digit makes ip at least 10^10. The exponent is read in 64 bits and stops
 * growing at 2^59, beyond the length of any text. */
inline int32_t atox(const char *str, char **end, uint32_t frac)
{
    /* two compares and branches, not a combined condition */
    if (frac >= 32) [[unlikely]]
        return fail_arguments(str, end);
    if (!str) [[unlikely]]
        return fail_arguments(str, end);
    const char *s = str;
    /* a character above ' ' is no space: one compare for the usual first character */
    if (static_cast<unsigned char>(*s) <= ' ')
        while (is_space(*s))
            ++s;
    const char sign = *s; /* tested at the end: no boolean is formed */
    if (sign == '-' || sign == '+')
        ++s;

    /* ip from the integer digits and A0 from the fraction digits; beyond nine digits either
     * wraps, and such texts are read again by parse_any. The empty asm hides the value of ten
     * from the optimiser, so that acc * ten + d stays one multiply-accumulate: written as two
     * shift-adds it costs an instruction more per digit. */
    uint32_t ten = 10;
    asm("" : "+r"(ten));
    const char *const d0 = s;
    uint32_t ip = 0, d;
    while ((d = digit_value(*s)) < 10) {
        ip = ip * ten + d;
        ++s;
    }
    /* k = 1 + the count of fraction digits, the index of pow10_from9; both counts at the
     * pointers' width, so that no text length wraps below the limits tested */
    const std::size_t nint = static_cast<std::size_t>(s - d0);
    if (nint > 9) [[unlikely]]
        return parse_any(str, end, frac);
    uint32_t a0 = 0;
    std::size_t k = 1;
    if (d == static_cast<uint32_t>('.' - '0')) {
        const char *const dot = s++;
        while ((d = digit_value(*s)) < 10) {
            a0 = a0 * ten + d;
            ++s;
        }
        k = static_cast<std::size_t>(s - dot);
        if (k > 10 || (k == 1 && nint == 0)) [[unlikely]]
            return parse_any(str, end, frac); /* above nine fraction digits, or no digit */
    } else if (nint == 0) [[unlikely]] {
        return parse_any(str, end, frac); /* no digit */
    }
    /* d is *s less '0': 'E' and 'e' are the two characters with (d | 0x20) == 'e' - '0' */
    if ((d | 0x20) == static_cast<uint32_t>('e' - '0')) [[unlikely]]
        return parse_any(str, end, frac);
    if (end)
        *end = const_cast<char *>(s);

    /* q = floor(A 2^32 / 10^9) for the word A = A0 10^(10 - k) < 10^9, from the reciprocal
     * R = floor(2^62 / 10^9) = 2^32 + 316718722: A R / 2^30 lies below A 2^32 / 10^9 by less
     * than A / 2^30 < 1, so its floor (below 2^32) is q or q - 1, and the remainder
     * A 2^32 - q 10^9, below 2 * 10^9, tells which; modulo 2^32 it is 0 - q 10^9. Then
     * g = floor(A 2^(frac+1) / 10^9) = q >> (31 - frac): a floor of a floor is the floor of
     * the quotient, and a constant 64-bit shift (two instructions) replaces one by frac. */
    constexpr uint32_t kRecipLow = 316718722u;
    static_assert((uint64_t{1} << 62) / 1000000000u == (uint64_t{1} << 32) + kRecipLow);
    const uint32_t a = a0 * pow10_from9[k];
    /* A R = A kRecipLow + A 2^32: the second term only adds A to the high word */
    const uint64_t t = static_cast<uint64_t>(a) * kRecipLow;
    uint32_t q = qv_shr64_low(static_cast<uint32_t>(t >> 32) + a, static_cast<uint32_t>(t), 30);
    if (0u - q * 1000000000u >= 1000000000u)
        ++q;
    const uint32_t g = q >> (31 - frac);

    /* M = ip 2^frac + ceil(g / 2), ceil(g / 2) = g - floor(g / 2) <= 2^frac. Below
     * ip < 2^(31 - frac), ip 2^frac <= 2^31 - 2^frac and M <= 2^31 without a wrap, too large
     * only at 2^31 for a positive value. Every other ip, and an M too large, go to
     * signed_result, which saturates, or finds -2^31 exactly. */
    const uint32_t m = (ip << frac) + (g - (g >> 1));
    if ((ip >> (31 - frac)) != 0) [[unlikely]]
        return signed_result(ip, g, frac, sign == '-');
    if (sign == '-')
        return static_cast<int32_t>(0u - m);
    if (static_cast<int32_t>(m) < 0) [[unlikely]]
        return signed_result(ip, g, frac, false);
    return static_cast<int32_t>(m);
}

} // namespace parse

using parse::atox;

/* ---- Fixed-notation text: qv_xtoa_fixed rounding its truncated decimals afterwards ---- */

inline int einval()
{
    errno = EINVAL;
    return -1;
}

/* Up to 9 decimals: F, the truncated decimals, from one product r * 10^d, F + 1 = 10^d carrying
 * into the integer part; the digits one product by ten each, then a round-up walks back over
 * the 9s. */
inline int xtoa_fixed(char *str, qv_fixed_t x, uint32_t frac, int decimals)
{
    /* A negative count and every count whose QV_XTOA_FIXED_BUFSIZE is not an int. */
    const uint32_t nd = static_cast<uint32_t>(decimals);
    /* three compares and branches to one cold exit, not a combined condition */
    if (!str) [[unlikely]]
        return einval();
    if (frac >= 32) [[unlikely]]
        return einval();
    if (nd > static_cast<uint32_t>(INT_MAX - 13)) [[unlikely]]
        return einval();
    char *ptr = str;
    uint32_t a = static_cast<uint32_t>(x);
    if (x < 0) {
        *ptr++ = '-';
        a = 0u - a;
    }
    uint32_t ip = a >> frac;
    uint32_t r = (a << 1) << (31 - frac);

    /* up: the nd decimals round up. When that carries into ip (F + 1 = 10^nd), the decimals
     * are all 0, and r = 0 writes them so. */
    bool up = false;
    if (nd <= 9) {
        const uint32_t p10 = qv_pow10_tab[nd];
        const uint64_t prod = static_cast<uint64_t>(r) * p10;
        up = static_cast<uint32_t>(prod) >= 0x80000000u;
        if (up && static_cast<uint32_t>(prod >> 32) + 1u == p10) {
            r = 0;
            up = false;
            ++ip; /* at most 2^30 + 1 here: frac >= 1 whenever r != 0 */
        }
    }
    ptr += utoa32(ptr, ip);
    if (nd != 0) {
        *ptr++ = '.';
        if (nd <= 9) {
            /* The nd truncated decimals of F from the left, one product each, then the
             * rounding: a carry walks back over the 9s and stops at a digit below 9, as
             * F + 1 < 10^nd here. */
            uint32_t ten = 10;
            asm("" : "+r"(ten));
            for (char *q = ptr, *const qend = ptr + nd; q != qend; ++q) {
                const uint64_t prod = static_cast<uint64_t>(r) * ten;
                *q = static_cast<char>('0' + static_cast<uint32_t>(prod >> 32));
                r = static_cast<uint32_t>(prod);
            }
            if (up) {
                char *q = ptr + nd - 1;
                while (*q == '9')
                    *q-- = '0';
                ++*q;
            }
        } else {
            const uint32_t n = nd < frac ? nd : frac;
            for (uint32_t i = 0; i < n; ++i) {
                const uint64_t prod = static_cast<uint64_t>(r) * 10u;
                ptr[i] = static_cast<char>('0' + static_cast<uint32_t>(prod >> 32));
                r = static_cast<uint32_t>(prod);
            }
            if (r >= 0x80000000u) {
                char *q = ptr + n - 1;
                while (*q == '9')
                    *q-- = '0';
                ++*q;
            }
            std::memset(ptr + n, '0', nd - n);
        }
        ptr += nd;
    }
    *ptr = '\0';
    return static_cast<int>(ptr - str);
}

} // namespace previous

#endif
