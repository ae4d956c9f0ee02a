/* SPDX-License-Identifier: MIT */
/*
 * quorvel internals: the reciprocal kernels (the byte table of first estimates, the Newton
 * steps, the reciprocal word and the 2-by-1 word division) and the division family built on
 * them (qv_divx, qv_invx), as constexpr functions; src/divide.cpp exports them, and the angle
 * family takes its division-free ratio from here.
 */
#ifndef QUORVEL_DETAIL_RECIP_H
#define QUORVEL_DETAIL_RECIP_H

#include "common.h"
#include "quorvel.h"

#include <array>

namespace qv::impl {

/* Entry i: floor(2^17 / (256 + i)) - 256, the reciprocal of the low end of segment i of the
 * normalised mantissa, 8 fraction bits, less its constant 256. At i = 0 the rule gives 256,
 * which does not fit a byte: the table holds 255 and qv_invx adds the missing 1. */
constexpr std::array<std::uint8_t, 256> make_recip_tab()
{
    std::array<std::uint8_t, 256> t{};
    t[0] = 255;
    for (unsigned i = 1; i < 256; ++i)
        t[i] = static_cast<std::uint8_t>((1u << 17) / (256u + i) - 256u);
    return t;
}

} // namespace qv::impl

/* First reciprocal estimates: entry i is floor(2^17 / (256 + i)) - 256, and 255 for i = 0. */
inline constexpr std::array<std::uint8_t, 256> qv_recip_tab = qv::impl::make_recip_tab();

namespace qv::impl {
/* The run-time copies of the tables above (see pick_table() in common.h), hidden also where
 * only declared, so that every use is addressed relative to the program counter. */
[[gnu::visibility("hidden")]] extern decltype(qv_recip_tab) recip_tab_rt;
} // namespace qv::impl

extern "C" {
/* floor((2^64 - 1) / d) - 2^32 for a divisor d with bit 31 set, without division: the
 * reciprocal word of qv_divx's word division (the test hook of recip_word). */
std::uint32_t qv_recip_word(std::uint32_t d);
/* 2^32 a / b for 0 <= a < b, division-free: exact = 1 gives round(2^32 a / b) exactly, 0 a
 * value within -3..+12 units of the quotient (exact for a power of two b), below 2^32. */
std::uint32_t qv_ratio32(std::uint32_t a, std::uint32_t b, std::uint32_t exact);
}

namespace qv::impl {

/* The general division, one signed 64-bit division: round half away from zero by adding half
 * the divisor's magnitude with the dividend's sign, then divide truncating.
 * For counts 0..31 the dividend a 2^frac + h stays within +-(2^62 + 2^30): no wrap, and never
 * the -2^63 whose quotient by -1 would trap. Larger counts form it in wrapping 64-bit
 * arithmetic, where -2^63 can appear, so there b = -1 negates instead of dividing.
 * b = 0 (outside the contract) saturates by the dividend's sign instead of trapping.
 * qv_divx comes here only for what the word division below cannot do: b = 0, counts above
 * 31, and quotients of 2^32 or more. */
[[gnu::noinline, gnu::cold]] constexpr int32_t divx_wide(int32_t a, int32_t b, uint32_t frac)
{
    if (b == 0)
        return a > 0 ? INT32_MAX : (a < 0 ? INT32_MIN : 0);
    const uint32_t half = magnitude(b) >> 1;                     /* at most 2^30 */
    const uint32_t neg = static_cast<uint32_t>(a >> 31);         /* all ones for a < 0 */
    const int32_t h = static_cast<int32_t>((half ^ neg) - neg);  /* half with a's sign */
    const uint64_t d = (static_cast<uint64_t>(static_cast<int64_t>(a)) << (frac & 63)) +
                       static_cast<uint64_t>(static_cast<int64_t>(h));
    uint64_t q;
    if (frac < 32 || b != -1)
        q = static_cast<uint64_t>(static_cast<int64_t>(d) / b);
    else
        q = 0u - d;
    return static_cast<int32_t>(static_cast<uint32_t>(q));
}

/* v = floor((2^64 - 1) / d) - 2^32 for a normalised divisor d (bit 31 set), the reciprocal
 * word of the division below, without dividing. With m = d / 2^32 in [1/2, 1):
 *   y0 = 2^17 / (256 + i) from the byte table (255 + 256 at i = 0 is kept: 511/256 still
 *        lies within the segment's reciprocals), 8 fraction bits, |1 - m y0| < 2^-8;
 *   y1 = y0 (2 - m y0) - 2^-30, 30 fraction bits, y0^2 2^14 < 2^32 exact. A Newton step lands
 *        below 1/m, the truncated product can lift it by less than one unit, and the unit
 *        subtracted puts it below again: e = 2^62 - y1 d lies in [0, 2^46) (at most 2^45.98);
 *   V  = 4 y1 (1 + E + E^2) = 2^64/d (1 - E^3 ...) with E = e / 2^62 < 2^-16, the products
 *        from E' = e >> 14 (below 2^32) truncated: V ends within one unit below 2^64/d, so
 *        v + 2^32 is floor((2^64 - 1) / d) or one less (2^64 / d is never a whole number
 *        except at d = 2^31, where V comes out 2^33 - 1);
 *   the last unit: v + 1 is taken when (2^32 + v + 1) d <= 2^64 - 1, i.e. when the high word
 *        of v d + d is at most ~d.
 * Checked for every d from 2^31 to 2^32 - 1 (tests/test_divx.cpp, offline run). */
constexpr uint32_t recip_word(uint32_t d)
{
    const uint32_t y0 = QV_TABLE(qv_recip_tab, recip_tab_rt)[(d >> 23) & 0xFFu] + 256u;
    const uint32_t y1 = (y0 << 23) - hi(d, (y0 * y0) << 14) - 1u;
    const uint64_t e = (uint64_t{1} << 62) - static_cast<uint64_t>(y1) * d;
    const uint32_t e1 = static_cast<uint32_t>(e >> 14);
    const uint32_t e2 = e1 + (hi(e1, e1) >> 16);
    uint32_t v = (y1 << 2) + (hi(y1, e2) >> 14);
    const uint64_t t = static_cast<uint64_t>(v) * d + d;
    if (static_cast<uint32_t>(t >> 32) <= ~d)
        ++v;
    return v;
}

/* floor(u / d), u = u1 2^32 + u0, for a normalised d, u1 < d and v = recip_word(d): the
 * 2-by-1 word division with a reciprocal of Moller and Granlund ("Improved division by
 * invariant integers", 2011). With V = 2^32 + v, V d = 2^64 - k for some k in [1, d]. The
 * candidate q1 = floor((V u1 + u0) / 2^32) + 1, with q0 the low word of V u1 + u0, leaves
 *   r = u - q1 d = (k u1 + u0 (2^32 - d) - d (2^32 - q0)) / 2^32,
 * so max(q0, 2^32 - d) - 2^32 < r < max(q0, 2^32 - d) (r = -d only for u = 0): an interval
 * 2^32 wide, decided by the low word of r. Low word above q0: either r < 0 (q1 one too large;
 * r + d then lies in [0, d)) or 0 <= r < 2^32 - d <= d; both take one unit off and add d.
 * After that r < 2d (d >= 2^31), so r >= d, one unit short, needs the one increment. The
 * quotient is below 2^32, so q1 modulo 2^32 (the sum above is formed modulo 2^64) suffices. */
constexpr uint32_t div_word(uint32_t u1, uint32_t u0, uint32_t d, uint32_t v)
{
    const uint64_t p = static_cast<uint64_t>(v) * u1 +
                       ((static_cast<uint64_t>(u1 + 1u) << 32) | u0);
    uint32_t q1 = static_cast<uint32_t>(p >> 32);
    const uint32_t q0 = static_cast<uint32_t>(p);
    uint32_t r = u0 - q1 * d;
    if (r > q0) {
        --q1;
        r += d;
    }
    if (r >= d) [[unlikely]]
        ++q1;
    return q1;
}

#if defined(__x86_64__) || defined(__aarch64__)
/* floor((n1 2^32 + n0) / d) for n1 < d (the quotient fits a word) on a host with a hardware
 * divider: x86-64's divl divides edx:eax by a word in one instruction, AArch64 divides the 64-bit
 * value (udiv). The same word as div_word's, which the 32-bit targets keep. */
inline uint32_t hardware_divide(uint32_t n1, uint32_t n0, uint32_t d)
{
#if defined(__x86_64__)
    uint32_t q, r;
    __asm__("divl %[d]" : "=a"(q), "=d"(r) : "a"(n0), "d"(n1), [d] "rm"(d) : "cc");
    return q;
#else
    return static_cast<uint32_t>(((static_cast<uint64_t>(n1) << 32) | n0) / d);
#endif
}
#endif

/* a 2^frac / b rounded half away from zero: |q| = floor((|a| 2^frac + floor(|b| / 2)) / |b|)
 * with the sign of a b, low 32 bits. For counts 0..31 the numerator N = n1 2^32 + n0 is exact
 * in 64 bits; when n1 < |b| the quotient fits a word and one word division gives it, with the
 * divisor and N shifted left by clz|b| (N 2^s < |b| 2^(32 + s) <= 2^64: no bit is lost), or by
 * the hardware divider of a 64-bit host. */
constexpr int32_t divx(int32_t a, int32_t b, uint32_t frac)
{
    if (frac >= 32) [[unlikely]]
        return divx_wide(a, b, frac);
    const uint32_t ua = magnitude(a);
    const uint32_t ub = magnitude(b);
#if defined(__x86_64__) || defined(__aarch64__)
    if (!std::is_constant_evaluated()) {
        const uint64_t hn = (static_cast<uint64_t>(ua) << frac) + (ub >> 1);
        if (static_cast<uint32_t>(hn >> 32) >= ub) [[unlikely]]
            return divx_wide(a, b, frac);
        return apply_sign(hardware_divide(static_cast<uint32_t>(hn >> 32), static_cast<uint32_t>(hn), ub),
                          (a ^ b) < 0);
    }
#endif
    const uint64_t n = ((static_cast<uint64_t>((ua >> 1) >> (31 - frac)) << 32) | (ua << frac)) +
                       (ub >> 1);
    const uint32_t n1 = static_cast<uint32_t>(n >> 32);
    const uint32_t n0 = static_cast<uint32_t>(n);
    if (n1 >= ub) [[unlikely]] /* b = 0, or a quotient of 2^32 or more */
        return divx_wide(a, b, frac);
    const uint32_t s = clz32(ub);
    const uint32_t d = ub << s;
    const uint32_t u1 = (n1 << s) | ((n0 >> 1) >> (31 - s));
    const uint32_t q = div_word(u1, n0 << s, d, recip_word(d));
    return apply_sign(q, (a ^ b) < 0);
}

/* The reciprocal of a normalised c (bit 31 set, m = c / 2^32 in [1/2, 1)), 30 fraction bits:
 *   y0 = 2^17 / (256 + i) from the byte table, 8 fraction bits, relative error < 2^-8;
 *   y1 = y0 (2 - m y0), 30 fraction bits  (q0 = y0^2 2^13 exact, y0 2^23 mod 2^32);
 *   y2 = y1 (2 - m y1), 30 fraction bits, within -1/2 .. +3 units of 2^62 / c
 * (exact for a power of two). */
constexpr uint32_t recip_y2(uint32_t c)
{
    const uint32_t i = (c >> 23) & 0xFFu;
    const uint32_t y0 = QV_TABLE(qv_recip_tab, recip_tab_rt)[i] + 256u + (i == 0 ? 1u : 0u);
    const uint32_t q0 = (y0 * y0) << 13;
    const uint32_t y1 = (y0 << 23) - q31(c, q0);
    return 2u * y1 - q31(c, q31(y1, y1));
}

/* Reciprocal without division. With c = |x| << d (bit 31 set), y2 = recip_y2(c) and
 * 1/x = y2 / 2^(62 - d - 2 frac) in units of 2^-frac.
 * The record: mant = (y2 + 1) >> 1 lies within -1/4 .. +2 of 2^61 / c (over every reachable c,
 * the even words from 2^31 up) and is at least 2^29, so qv_rdivx(a) = round(a/x (1 + r)) with
 * -2^-31 <= r <= 2^-28: within 2^-28 |a/x| + 1/2 units, 8.5 where the quotient fits.
 * shift = 61 - d - frac is -1 only for |x| = 1 at frac 31 (1/x = 2^31 units does not fit);
 * qv_rdivx takes it as ((-1 - 1) mod 64) + 1 = 63, and |a mant| < 2^61 shifted by 63 rounds to
 * 0 for every a. */
constexpr int32_t invx(int32_t x, uint32_t frac, qv_rdiv_t *record)
{
    if (x == 0 || frac >= 32) [[unlikely]]
        return edom(0);
    const bool negative = x < 0;
    const uint32_t u = magnitude(x);
    const uint32_t d = clz32(u);
    const uint32_t c = u << d;
    const uint32_t y2 = recip_y2(c);

    if (record) {
        const uint32_t m = (y2 + 1u) >> 1;
        record->mant = apply_sign(m, negative);
        record->shift = 61 - static_cast<int32_t>(d) - static_cast<int32_t>(frac);
    }

    const int32_t n = 62 - static_cast<int32_t>(d) - 2 * static_cast<int32_t>(frac);
    uint32_t r;
    if (n >= 32)
        r = 0;
    else if (n >= 0)
        r = y2 >> n;
    else
        r = y2 << -n; /* -n <= 31: the wrapped low word of y2 * 2^-n */
    return apply_sign(r, negative);
}

/* recip_y2's word for a c beyond the first segment (c >= 2^31 + 2^23) from its table estimate
 * y0 = 256 + entry (256 .. 511), with each truncated product q31 of recip_y2 as one high word:
 * with c = 2^31 + c', q31(c, w) = w + hi(2c', w) for every word w, and q31(y1, y1) =
 * hi(y1, 2 y1) because y1 < 2^31 beyond the first segment. Equal to recip_y2 for every such c
 * (tests/test_equivalence.cpp, every c offline); the first segment (y0 = 512, y1 = 2^32 - c, so
 * 2^31 at c = 2^31) needs recip_y2 itself. */
constexpr uint32_t recip_y2_upper(uint32_t c, uint32_t y0)
{
    const uint32_t c2 = c << 1;
    const uint32_t q0 = (y0 * y0) << 13;
    const uint32_t y1 = (y0 << 23) - q0 - hi(c2, q0);
    const uint32_t x = hi(y1, y1 << 1);
    return (y1 << 1) - x - hi(c2, x);
}

/* ratio32's copy of the reciprocal table, one in each source that uses it (the angle family):
 * with the entries in view GCC keeps the tangent's use of the exact ratio as tight as when the
 * whole library was one source (qv_tanx spills registers without it, 9 instructions a call). */
static constexpr std::array<std::uint8_t, 256> recip_tab_local = qv_recip_tab;

/* 2^32 a / b for 0 <= a < b without division. b is normalised to c = b << d (bit 31 set), a to
 * n = a << d < c, and y2, the estimate of recip_y2 (written out here), is within -1/2..+3 units
 * of 2^62 / c.
 * Short form (Exact = false): floor(n y2 / 2^30), held below 2^32: within -3..+12 units of the
 * quotient, and exact for a power of two b; enough for the angles up to frac 26.
 * Exact form: round(2^32 a / b), ties up, below 2^32 - 1. y = y2 - 4 lies below 2^62 / c, so
 * t = floor(n y / 2^30) never exceeds the quotient and the remainder R = n 2^32 + c/2 - t c is
 * in [0, 20c). One correction k = floor((R >> 5) y / 2^57), which is floor(R / c) or one less,
 * leaves R in [0, 2c), and a last comparison makes t = floor((n 2^32 + c/2) / c) exactly. */
template <bool Exact> constexpr uint32_t ratio32(uint32_t a, uint32_t b)
{
    const uint32_t d = clz32(b);
    const uint32_t c = b << d;
    const uint32_t n = a << d;
    const uint32_t i = (c >> 23) & 0xFFu;
    const uint32_t y0 = QV_TABLE(qv_recip_tab, recip_tab_local)[i] + 256u + (i == 0 ? 1u : 0u);
    const uint32_t y1 = (y0 << 23) - q31(c, (y0 * y0) << 13);
    const uint32_t y2 = 2u * y1 - q31(c, q31(y1, y1));
    if (!Exact) {
        const uint64_t t = (static_cast<uint64_t>(n) * y2) >> 30;
        return t >> 32 ? 0xFFFFFFFFu : static_cast<uint32_t>(t);
    }
    const uint32_t y = y2 - 4u;
    uint32_t t = static_cast<uint32_t>((static_cast<uint64_t>(n) * y) >> 30);
    uint64_t r = (static_cast<uint64_t>(n) << 32) + (c >> 1) - static_cast<uint64_t>(t) * c;
    const uint32_t k = hi(static_cast<uint32_t>(r >> 5), y) >> 25;
    t += k;
    r -= static_cast<uint64_t>(k) * c;
    return t + (r >= c ? 1u : 0u);
}

} // namespace qv::impl

#endif /* QUORVEL_DETAIL_RECIP_H */
