/* SPDX-License-Identifier: MIT */
/*
 * quorvel: arithmetic, conversions, roots, exponentials, logarithms, power and trigonometry.
 *
 * All arithmetic on signed values that may wrap is done on uint32_t / uint64_t and converted
 * back (C++20 defines the conversion modulo 2^N). Every shift count is reduced into range
 * before it reaches the hardware.
 */
#include "quorvel_internal.h"

#include <bit>
#include <cerrno>
#include <cstdint>

using std::int32_t;
using std::int64_t;
using std::uint32_t;
using std::uint64_t;

namespace {

/* Rounding right shift by k places, 1 <= k <= 32: floor(x / 2^k + 1/2), ties toward +inf.
 * t = x >> (k - 1) keeps one extra bit; floor((t + 1) / 2) = (t >> 1) + (t & 1) needs no
 * 33-bit addition and cannot wrap. */
inline int32_t round_shift(int32_t x, uint32_t k)
{
    const int32_t t = x >> (k - 1);
    return (t >> 1) + (t & 1);
}

/* low32(round(a * b / 2^k)) for the multiply family: floor(a b / 2^k + 1/2), ties toward +inf,
 * with k = ((count - 1) mod 64) + 1 for count >= 1, and the plain low word of a b for count 0.
 *
 * Counts 1..32, the common case: split the product as P = H 2^32 + L (H signed, L unsigned).
 * H 2^(32 - k) is a whole number, so
 *   floor(P / 2^k + 1/2) = H 2^(32 - k) + floor(L / 2^k + 1/2),
 * and with t = L >> (k - 1) the second term is floor((t + 1) / 2) = (t >> 1) + (t & 1), which
 * cannot wrap. Every shift count stays within 0..31, and the sum is taken modulo 2^32.
 * Counts 33..64 (and their repeats): the 64-bit product is shifted by k - 1 <= 63, 1 added
 * (it is at most 2^62 in magnitude, so no wrap) and one more place dropped. */
inline int32_t mul_round(int32_t a, int32_t b, uint32_t count)
{
    const int64_t p = static_cast<int64_t>(a) * b;
    const uint32_t s = count - 1u;
    if (s < 32) {
        const uint32_t lo = static_cast<uint32_t>(static_cast<uint64_t>(p));
        const uint32_t hi_word = static_cast<uint32_t>(static_cast<uint64_t>(p) >> 32);
        const uint32_t t = lo >> s;
        return static_cast<int32_t>((hi_word << (31u - s)) + (t >> 1) + (t & 1u));
    }
    if (count == 0)
        return static_cast<int32_t>(static_cast<uint32_t>(p));
    const int64_t t = (p >> (s & 63)) + 1;
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(t >> 1)));
}

/* The high word (bits 32..63) of the full unsigned product: floor(a * b / 2^32). */
inline uint32_t hi(uint32_t a, uint32_t b)
{
    return static_cast<uint32_t>((static_cast<uint64_t>(a) * b) >> 32);
}

/* Bits 31..62 of the full unsigned product: the product of two values with 31 fraction bits. */
inline uint32_t q31(uint32_t a, uint32_t b)
{
    return static_cast<uint32_t>((static_cast<uint64_t>(a) * b) >> 31);
}

/* Count of leading zero bits; x must not be 0. */
inline uint32_t clz32(uint32_t x)
{
    return static_cast<uint32_t>(__builtin_clz(x));
}

/* |x| as an unsigned value; the magnitude of INT32_MIN is 2^31. */
inline uint32_t magnitude(int32_t x)
{
    return x < 0 ? 0u - static_cast<uint32_t>(x) : static_cast<uint32_t>(x);
}

/* r, negated modulo 2^32 when negative. */
inline int32_t apply_sign(uint32_t r, bool negative)
{
    return static_cast<int32_t>(negative ? 0u - r : r);
}

/* The failure exit of the functions that report EDOM: sets errno and returns the family's
 * failure value. Kept out of line and cold, so that each argument check compiles to a compare
 * and a branch on the hot path and the errno code exists once. */
[[gnu::noinline, gnu::cold]] int32_t fail_edom(int32_t result)
{
    errno = EDOM;
    return result;
}

} // namespace

/* ============================================================================================
 * Value model: integer conversions, rounding, add and subtract
 * ============================================================================================ */

extern "C" {

const int32_t qv_version = 1;
const int32_t qv_minor = 4;

qv_fixed_t qv_itox(int32_t value, uint32_t frac)
{
    return static_cast<int32_t>(static_cast<uint32_t>(value) << (frac & 31));
}

int32_t qv_xtoi(qv_fixed_t x, uint32_t frac)
{
    return x >> (frac & 31);
}

int32_t qv_floorx(qv_fixed_t x, uint32_t frac)
{
    return x >> (frac & 31);
}

int32_t qv_roundx(qv_fixed_t x, uint32_t frac)
{
    if (frac == 0)
        return x;
    return round_shift(x, ((frac - 1) & 31) + 1);
}

/* ceiling(x / 2^f) = floor((x + 2^f - 1) / 2^f). The addend is below 2^31, so the sum is
 * formed in 64 bits (a 32-bit add and a carry) and never wraps, also near INT32_MAX. */
int32_t qv_ceilx(qv_fixed_t x, uint32_t frac)
{
    const int64_t s = static_cast<int64_t>(x) + static_cast<int64_t>((1u << (frac & 31)) - 1u);
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(s >> (frac & 63))));
}

qv_fixed_t qv_xtox(qv_fixed_t x, uint32_t from_frac, uint32_t to_frac)
{
    if (to_frac < from_frac)
        return round_shift(x, ((from_frac - to_frac - 1) & 31) + 1);
    return static_cast<int32_t>(static_cast<uint32_t>(x) << ((to_frac - from_frac) & 31));
}

qv_fixed_t qv_addx(qv_fixed_t a, qv_fixed_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

qv_fixed_t qv_subx(qv_fixed_t a, qv_fixed_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

} // extern "C"

/* ============================================================================================
 * Multiplication, division and reciprocal
 * ============================================================================================ */

namespace {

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

} // namespace

extern "C" {

extern constexpr std::array<std::uint8_t, 256> qv_recip_tab = make_recip_tab();

qv_fixed_t qv_mulx(qv_fixed_t a, qv_fixed_t b, uint32_t frac)
{
    return mul_round(a, b, frac);
}

qv_fixed_t qv_rdivx(qv_fixed_t a, const qv_rdiv_t *record)
{
    return mul_round(a, record->mant, static_cast<uint32_t>(record->shift));
}

} // extern "C"

namespace {

/* The general division, one signed 64-bit division: round half away from zero by adding half
 * the divisor's magnitude with the dividend's sign, then divide truncating.
 * For counts 0..31 the dividend a 2^frac + h stays within +-(2^62 + 2^30): no wrap, and never
 * the -2^63 whose quotient by -1 would trap. Larger counts form it in wrapping 64-bit
 * arithmetic, where -2^63 can appear, so there b = -1 negates instead of dividing.
 * b = 0 (outside the contract) saturates by the dividend's sign instead of trapping.
 * qv_divx comes here only for what the word division below cannot do: b = 0, counts above
 * 31, and quotients of 2^32 or more. */
[[gnu::noinline, gnu::cold]] int32_t divx_wide(int32_t a, int32_t b, uint32_t frac)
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
inline uint32_t recip_word(uint32_t d)
{
    const uint32_t y0 = qv_recip_tab[(d >> 23) & 0xFFu] + 256u;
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
inline uint32_t div_word(uint32_t u1, uint32_t u0, uint32_t d, uint32_t v)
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

} // namespace

extern "C" {

uint32_t qv_recip_word(uint32_t d)
{
    return recip_word(d);
}

/* a 2^frac / b rounded half away from zero: |q| = floor((|a| 2^frac + floor(|b| / 2)) / |b|)
 * with the sign of a b, low 32 bits. For counts 0..31 the numerator N = n1 2^32 + n0 is exact
 * in 64 bits; when n1 < |b| the quotient fits a word and one word division gives it, with the
 * divisor and N shifted left by clz|b| (N 2^s < |b| 2^(32 + s) <= 2^64: no bit is lost). */
qv_fixed_t qv_divx(qv_fixed_t a, qv_fixed_t b, uint32_t frac)
{
    if (frac >= 32) [[unlikely]]
        return divx_wide(a, b, frac);
    const uint32_t ua = magnitude(a);
    const uint32_t ub = magnitude(b);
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

/* Reciprocal without division. With c = |x| << d (bit 31 set) and m = c / 2^32 in [1/2, 1):
 *   y0 = 2^17 / (256 + i) from the byte table, 8 fraction bits, relative error < 2^-8;
 *   y1 = y0 (2 - m y0), 30 fraction bits  (q0 = y0^2 2^13 exact, y0 2^23 mod 2^32);
 *   y2 = y1 (2 - m y1), 30 fraction bits, within -1/2 .. +3 units of 2^62 / c.
 * Then 1/x = y2 / 2^(62 - d - 2 frac) in units of 2^-frac. */
qv_fixed_t qv_invx(qv_fixed_t x, uint32_t frac, qv_rdiv_t *record)
{
    if (x == 0 || frac >= 32) [[unlikely]]
        return fail_edom(0);
    const bool negative = x < 0;
    const uint32_t u = magnitude(x);
    const uint32_t d = clz32(u);
    const uint32_t c = u << d;
    const uint32_t i = (c >> 23) & 0xFFu;
    const uint32_t y0 = qv_recip_tab[i] + 256u + (i == 0 ? 1u : 0u);
    const uint32_t q0 = (y0 * y0) << 13;
    const uint32_t y1 = (y0 << 23) - q31(c, q0);
    const uint32_t y2 = 2u * y1 - q31(c, q31(y1, y1));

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

} // extern "C"

/* ============================================================================================
 * Saturating add, subtract, multiply and divide
 * ============================================================================================ */

namespace {

/* INT32_MIN for negative x, else INT32_MAX: the clamp on x's side. */
inline int32_t clamp_by_sign(int32_t x)
{
    return static_cast<int32_t>(static_cast<uint32_t>(x >> 31) ^ 0x7FFFFFFFu);
}

} // namespace

extern "C" {

/* The wrapped sum s is wrong exactly when a and b share a sign that s lacks; the exact sum then
 * lies beyond the range on that side. */
qv_fixed_t qv_addx_sat(qv_fixed_t a, qv_fixed_t b)
{
    const uint32_t s = static_cast<uint32_t>(a) + static_cast<uint32_t>(b);
    if (((static_cast<uint32_t>(a) ^ s) & (static_cast<uint32_t>(b) ^ s)) >> 31)
        return clamp_by_sign(a);
    return static_cast<int32_t>(s);
}

/* The wrapped difference is wrong exactly when a and b differ in sign and s differs from a. */
qv_fixed_t qv_subx_sat(qv_fixed_t a, qv_fixed_t b)
{
    const uint32_t s = static_cast<uint32_t>(a) - static_cast<uint32_t>(b);
    if (((static_cast<uint32_t>(a) ^ static_cast<uint32_t>(b)) & (static_cast<uint32_t>(a) ^ s)) >>
        31)
        return clamp_by_sign(a);
    return static_cast<int32_t>(s);
}

/* qv_mulx's word where the rounded product R = floor(p / 2^k + 1/2) fits, k the shift qv_mulx
 * applies (0 for count 0, else ((count - 1) mod 64) + 1). With t = p + 2^(k-1) (t = p for
 * k = 0), R = t >> k fits exactly when t >> (31 + k) is 0 or -1. For k >= 32 it always fits:
 * |p| <= 2^62 bounds |R| by 2^30 + 1/2. For 1 <= k <= 31 the test reads the high word of t
 * only: t >> (31 + k) = hi(t) >> (k - 1). An out-of-range R has the sign of p. */
qv_fixed_t qv_mulx_sat(qv_fixed_t a, qv_fixed_t b, uint32_t frac)
{
    const int32_t r = mul_round(a, b, frac);
    const uint32_t k = frac == 0 ? 0 : ((frac - 1) & 63) + 1;
    if (k >= 32)
        return r;
    const int64_t p = static_cast<int64_t>(a) * b;
    bool fits;
    if (k == 0) {
        /* The plain product fits when its high word is the sign extension of its low word. */
        const uint32_t hi_p = static_cast<uint32_t>(static_cast<uint64_t>(p) >> 32);
        fits = static_cast<int32_t>(hi_p) == (r >> 31);
    } else {
        const uint64_t t = static_cast<uint64_t>(p) + (uint64_t{1} << (k - 1));
        const int32_t top = static_cast<int32_t>(static_cast<uint32_t>(t >> 32)) >> (k - 1);
        fits = static_cast<uint32_t>(top) + 1u <= 1u;
    }
    if (!fits)
        return p < 0 ? INT32_MIN : INT32_MAX;
    return r;
}

/* qv_divx's word where its quotient q = trunc(D / b) fits, D = a 2^(frac mod 64) + h the 64-bit
 * dividend qv_divx forms (h = floor(|b| / 2) with a's sign, wrapping in 64 bits as there).
 * trunc(|D| / |b|) <= 2^31 - 1 exactly when |D| < 2^31 |b|, and <= 2^31 exactly when
 * |D| < (2^31 + 1) |b|: the bound of a positive and of a negative quotient. So the test costs
 * a shift, an add and a 64-bit compare, no division; a quotient that fits is qv_divx's own.
 * b = 0 is left to qv_divx, whose result for it is already INT32_MAX, INT32_MIN or 0. */
qv_fixed_t qv_divx_sat(qv_fixed_t a, qv_fixed_t b, uint32_t frac)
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
    return qv_divx(a, b, frac);
}

} // extern "C"

/* ============================================================================================
 * Float and double conversions
 * ============================================================================================ */

namespace {

/* 2^-k, 0 <= k <= 31: one correctly rounded division of 1 by the exact power 2^k, hence
 * exact. Evaluated at compile time only. */
template <typename T>
constexpr T neg_pow2(unsigned k)
{
    return T{1} / static_cast<T>(uint32_t{1} << k);
}

/* The rounding constants of qv_ftox (single precision) and qv_dtox (double precision). */
constexpr float kHalfF = 0.5f;
constexpr float kMinusHalfF = -0.5f;
constexpr double kHalfD = 0.5;
constexpr double kMinusHalfD = -0.5;

/* Rounds v to the precision of T. Every operation here must round once, in its own format.
 * Where the compiler keeps float and double intermediates in a wider format (x87 arithmetic,
 * FLT_EVAL_METHOD 2), a store to memory and reload performs that rounding; with SSE2, on ARM
 * and with software floating point each operation already rounds and this is the identity.
 * The double rounding this leaves on x87 (to 64 bits, then to T) is discussed at to_fixed. */
template <typename T>
inline T narrow(T v)
{
#if defined(__FLT_EVAL_METHOD__) && __FLT_EVAL_METHOD__ != 0
    volatile T t = v;
    return t;
#else
    return v;
#endif
}

/* The IEEE 754 layout of float and double, for the decisions qv_ftox and qv_dtox take on the
 * bit pattern with integer operations instead of soft-float comparison calls. A pattern b
 * with the sign bit cleared is an ordered magnitude: 0 < b < inf is a finite non-zero value,
 * b == inf is infinity, b > inf is a NaN. */
template <typename T>
struct ieee;

template <>
struct ieee<float> {
    using bits = uint32_t;
    static constexpr bits sign = 0x80000000u;
    static constexpr bits inf = 0x7F800000u;       /* exponent all ones, mantissa 0 */
    static constexpr bits two31 = 0x4F000000u;     /* 2^31: biased exponent 127 + 31 */
    static constexpr int mant_bits = 23;
    static constexpr bits one = 0x3F800000u;       /* 1.0: biased exponent 127 */
};

template <>
struct ieee<double> {
    using bits = uint64_t;
    static constexpr bits sign = 0x8000000000000000u;
    static constexpr bits inf = 0x7FF0000000000000u;
    static constexpr bits two31 = 0x41E0000000000000u; /* 2^31: biased exponent 1023 + 31 */
    static_assert((two31 & 0xFFFFFFFFu) == 0);
    static constexpr int mant_bits = 52;
    static constexpr bits one = 0x3FF0000000000000u;
};

static_assert(std::bit_cast<uint32_t>(2147483648.0f) == ieee<float>::two31);
static_assert(std::bit_cast<uint64_t>(2147483648.0) == ieee<double>::two31);
static_assert(std::bit_cast<uint32_t>(1.0f) == ieee<float>::one);
static_assert(std::bit_cast<uint64_t>(1.0) == ieee<double>::one);

/* value * 2^frac rounded half away from zero, in the precision of T throughout:
 *   h = +0.5 for value > 0, else -0.5 (an ordered compare: +0, -0 and NaN take -0.5). On the
 *       pattern b: value > 0 exactly when 0 < b <= inf as unsigned integers (sign clear, not
 *       +0, not NaN), i.e. b - 1 < inf with +0 wrapping to the largest pattern;
 *   s = 2^(frac mod 32), built exactly: a zero mantissa under the biased exponent of 1.0 plus
 *       frac mod 32 (so frac = 31 scales by +2^31). This is the value the unsigned 1 << frac
 *       converts to, exactly, without the conversion call;
 *   p = s * value, exact unless it overflows to an infinity of the value's sign;
 *   q = p + h rounded once to T, so a sum needing more bits than T holds rounds before the
 *       truncation (the largest float below 0.5 gives 1; 8388609.5f becomes 8388610).
 * The edges of the truncation are then read off q's pattern: |q| >= 2^31 (infinity included)
 * saturates by q's sign, a magnitude above inf is a NaN (only a NaN value makes one) and gives
 * 0; every other q lies strictly inside (-2^31, 2^31), where truncation toward zero is defined.
 * On x87 the sum is rounded to 64 bits before the store rounds it to T. That double rounding
 * changes no result: h has the sign of p, so for 0.5 <= |p| < 2^62 the exact sum fits in 64
 * bits; for 0 < |p| < 0.5 only a sum rounding to +-1 matters, and the one p doing so,
 * +-(0.5 - ulp/2), has a sum exact in 64 bits; larger |p| saturate either way. */
template <typename T>
inline int32_t to_fixed(T value, uint32_t frac, T half, T minus_half)
{
    using L = ieee<T>;
    using B = typename L::bits;
    const B b = std::bit_cast<B>(value);
    const T h = b - 1 < L::inf ? half : minus_half;
    const T s = std::bit_cast<T>(L::one + (static_cast<B>(frac & 31) << L::mant_bits));
    const T p = s * value;
    const T q = narrow<T>(p + h);
    const B qb = std::bit_cast<B>(q);
    /* The low word of 2^31's pattern is 0, so the top 32 bits decide |q| >= 2^31. */
    constexpr int top = static_cast<int>(sizeof(B) * 8) - 32;
    const uint32_t top_mag = static_cast<uint32_t>(qb >> top) & 0x7FFFFFFFu;
    if (top_mag >= static_cast<uint32_t>(L::two31 >> top)) {
        if ((qb & ~L::sign) > L::inf)
            return 0;
        return (qb & L::sign) != 0 ? INT32_MIN : INT32_MAX;
    }
    return static_cast<int32_t>(q);
}

} // namespace

/* Expands to 2^-k .. 2^-(k + 7) of type T. */
#define QV_NEG_POW2_8(T, k)                                                                    \
    neg_pow2<T>(k), neg_pow2<T>(k + 1), neg_pow2<T>(k + 2), neg_pow2<T>(k + 3),                \
        neg_pow2<T>(k + 4), neg_pow2<T>(k + 5), neg_pow2<T>(k + 6), neg_pow2<T>(k + 7)

extern "C" {

/* Entry k is exactly 2^-k: the scales of qv_xtof and qv_xtod. Constant-initialised. */
extern constexpr float qv_xtof_tab[32] = {
    QV_NEG_POW2_8(float, 0), QV_NEG_POW2_8(float, 8), QV_NEG_POW2_8(float, 16),
    QV_NEG_POW2_8(float, 24)};
extern constexpr double qv_xtod_tab[32] = {
    QV_NEG_POW2_8(double, 0), QV_NEG_POW2_8(double, 8), QV_NEG_POW2_8(double, 16),
    QV_NEG_POW2_8(double, 24)};

#undef QV_NEG_POW2_8

static_assert(qv_xtof_tab[31] * 2147483648.0f == 1.0f && qv_xtof_tab[1] == 0.5f);
static_assert(qv_xtod_tab[31] * 2147483648.0 == 1.0 && qv_xtod_tab[1] == 0.5);

qv_fixed_t qv_ftox(float value, uint32_t frac)
{
    return to_fixed<float>(value, frac, kHalfF, kMinusHalfF);
}

qv_fixed_t qv_dtox(double value, uint32_t frac)
{
    return to_fixed<double>(value, frac, kHalfD, kMinusHalfD);
}

/* x rounded to 24 bits (ties to even), then scaled by 2^-frac: a product by a power of two
 * between 1 and 2^-31 is exact, so the result is rounded once. */
float qv_xtof(qv_fixed_t x, uint32_t frac)
{
    const float f = narrow<float>(static_cast<float>(x));
    return f * qv_xtof_tab[frac & 31];
}

/* x is exact in double and the scaling is exact: x / 2^frac with no rounding at all. */
double qv_xtod(qv_fixed_t x, uint32_t frac)
{
    return static_cast<double>(x) * qv_xtod_tab[frac & 31];
}

} // extern "C"

/* ============================================================================================
 * Square root and inverse square root
 * ============================================================================================ */

namespace {

/* floor(sqrt(n)) by bisection; only evaluated at compile time to build the table below. */
constexpr uint32_t isqrt_constexpr(uint32_t n)
{
    uint32_t lo = 0, hi_ = 65536;
    while (hi_ - lo > 1) {
        const uint32_t mid = (lo + hi_) / 2;
        if (mid * mid <= n)
            lo = mid;
        else
            hi_ = mid;
    }
    return lo;
}

/* Entry k: s_k - 360 with s_k = floor(512 / sqrt(1 + k/256)) = isqrt(floor(2^26 / (256 + k))),
 * the inverse square root of the low end of segment k of V in [1, 2), 9 fraction bits.
 * s_k runs from 512 (k = 0) down to 362 (k = 254, 255), so every entry fits a byte; the base
 * 360 (unlike 362) is an ARM immediate, one addition. */
constexpr std::array<std::uint8_t, 256> make_rsqrt_tab()
{
    std::array<std::uint8_t, 256> t{};
    for (uint32_t k = 0; k < 256; ++k)
        t[k] = static_cast<std::uint8_t>(isqrt_constexpr((1u << 26) / (256u + k)) - qv_rsqrt_base);
    return t;
}

/* One Newton step towards 1/sqrt(V), 31 fraction bits: y (3 - V y^2) / 2 with h = V/2,
 * that is y + y/2 - q31(q31(h, y), q31(y, y)), each of the three products truncated, in
 * unsigned arithmetic (no intermediate leaves 32 bits for an estimate within 2^-8 of the root).
 * a2 = 2h is the mantissa with its lowest bit cleared, so that q31(h, y) = hi(a2, y) costs one
 * multiplication. The estimates never exceed 2^31 (the table's s_k <= 512; after one or two
 * steps checked over every mantissa), so P = q31(h, y) <= h < 2^31 and
 * q31(P, S) = hi(2P, S) with 2P still a 32-bit word. */
inline uint32_t rsqrt_newton(uint32_t y, uint32_t a2)
{
    const uint32_t p = hi(a2, y);
    return y + (y >> 1) - hi(p << 1, q31(y, y));
}

/* The first step from the table estimate y0 = s 2^22, s = s_k in [362, 512], is the same step
 * with two of its products exact in 32 bits: q31(y0, y0) = s^2 2^13 (s^2 <= 2^18) and
 * y0 + y0/2 = 3 s 2^21. */
inline uint32_t rsqrt_first_step(uint32_t s, uint32_t a2)
{
    const uint32_t p = hi(a2, s << 22);
    return 3 * s * (1u << 21) - hi(p << 1, s * s << 13);
}

} // namespace

extern "C" {

extern constexpr std::array<std::uint8_t, 256> qv_rsqrt_tab = make_rsqrt_tab();
static_assert(qv_rsqrt_tab[0] == 152 && qv_rsqrt_tab[253] == 3 && qv_rsqrt_tab[254] == 2 &&
              qv_rsqrt_tab[255] == 2);

} // extern "C"

namespace {

/* qv_rsqrt_core for an even normalised mantissa a2 (the callers' x << z with z >= 1 is even).
 * Bit 31 is set, so a2 >> 23 is 256 + k and the table is read at (a2 >> 23) - 256, which
 * folds into the table's address. */
inline uint32_t rsqrt_even(uint32_t a2, int32_t e, uint32_t steps)
{
    const uint32_t s = qv_rsqrt_tab[(a2 >> 23) - 256u] + qv_rsqrt_base;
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

} // namespace

extern "C" {

/* Inverse square root of a normalised mantissa a (bit 31 set, V = a / 2^31 in [1, 2)), with
 * 31 fraction bits: 2^31 / sqrt(V), times sqrt(2) when e is odd.
 *   y0 = s_k 2^22 from the byte table: 1/sqrt(1 + k/256) rounded down, relative error < 2^-8;
 *   y1 = one Newton step: relative error < 2^-16;
 *   y2 = two Newton steps: within 5 units of 2^31 / sqrt(V), leaning high.
 * steps 0 and 1 stop early; any other count means two. The odd-exponent correction multiplies
 * by B504F334 = sqrt(2) * 2^31, rounded up. Only the parity of e is read, also for e < 0.
 * The lowest bit of a does not take part (h = a >> 1 drops it). */
uint32_t qv_rsqrt_core(uint32_t a, int32_t e, uint32_t steps)
{
    return rsqrt_even((a & ~1u) | 0x80000000u, e, steps);
}

/* x / 2^frac = V 2^E with E = 31 - clz(x) - frac. sqrt(x) = sqrt(V) 2^(E/2): with d = floor(E/2)
 * (arithmetic shift, also for E < 0) and the odd half folded into the kernel as sqrt(2),
 * r = q31(y, a) = sqrt(V) (or sqrt(2V)) with 31 fraction bits, and the result's leading one
 * sits at p = d + frac, 0..30. The final shift by 31 - p truncates; as y a < 2^63 for every
 * mantissa and step count (checked exhaustively), q31(y, a) never wraps and the two truncating
 * shifts are one: (y a) >> (62 - p) = hi(y, a) >> (30 - p). */
qv_fixed_t qv_sqrtx(qv_fixed_t x, uint32_t frac)
{
    if (frac >= 32) [[unlikely]]
        return fail_edom(-1);
    if (x <= 0) [[unlikely]]
        return x == 0 ? 0 : fail_edom(-1);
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
qv_fixed_t qv_isqrtx(qv_fixed_t x, uint32_t frac, qv_rdiv_t *record)
{
    if (frac >= 32) [[unlikely]]
        return fail_edom(-1);
    if (x <= 0) [[unlikely]]
        return fail_edom(-1);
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

} // extern "C"

/* ============================================================================================
 * Exponentials
 * ============================================================================================ */

extern "C" {

/* 2^(i/32 + t), 0 <= t < 1/32, on 32 segments, as a cubic in t with the mantissa's units
 * (31 fraction bits):
 *   m ~= c0 + c1 t + (c2 / 4) t^2 + (c3 / 16) t^3,
 *   c0 = 2^31 2^(i/32)     (to one unit: row 0 is 2^31, row 16 is 2^31 sqrt 2),
 *   c1 = c0 * 0.6931472547 (~ c0 ln 2),
 *   c2 = c0 * 0.9608586656 (~ c0 * 4 * (ln 2)^2 / 2),
 *   c3 = c0 * 0.8977440352 (16 times the fitted cubic coefficient 0.0561090022; the Taylor
 *        value would be 0.0555041).
 * The cubic stays within 3 units of 2^31 2^(f/2^32) and never decreases in f, also across
 * segment boundaries. */
extern constexpr std::array<std::array<uint32_t, 4>, 32> qv_exp2_tab = {{
    {0x80000000, 0x58b90c9b, 0x7afd6ab0, 0x72e946ce},
    {0x82cd8699, 0x5aaa6677, 0x7daedb8c, 0x756d6e58},
    {0x85aac368, 0x5ca6a450, 0x806f652f, 0x77ffb0d3},
    {0x88980e80, 0x5eae0331, 0x833f5c39, 0x7aa05d42},
    {0x8b95c1e4, 0x60c0c17e, 0x861f1727, 0x7d4fc480},
    {0x8ea4398b, 0x62df1ef7, 0x890eee57, 0x800e3913},
    {0x91c3d373, 0x65095cc2, 0x8c0f3c19, 0x82dc0f68},
    {0x94f4efa9, 0x673fbd72, 0x8f205cb7, 0x85b99db0},
    {0x9837f051, 0x6982850f, 0x9242ae7f, 0x88a73c0f},
    {0x9b8d39ba, 0x6bd1f91f, 0x957691d0, 0x8ba54488},
    {0x9ef53260, 0x6e2e60ad, 0x98bc6928, 0x8eb4131f},
    {0xa2704303, 0x70980452, 0x9c149928, 0x91d405e1},
    {0xa5fed6a9, 0x730f2e40, 0x9f7f88aa, 0x95057ce1},
    {0xa9a15ab5, 0x75942a46, 0xa2fda0c5, 0x9848da4f},
    {0xad583eea, 0x782745de, 0xa68f4cdf, 0x9b9e828a},
    {0xb123f582, 0x7ac8d034, 0xaa34fab9, 0x9f06dc16},
    {0xb504f334, 0x7d791a2f, 0xadef1a78, 0xa2824fbd},
    {0xb8fbaf47, 0x8038767c, 0xb1be1eb8, 0xa6114890},
    {0xbd08a39f, 0x83073998, 0xb5a27c97, 0xa9b43406},
    {0xc12c4cca, 0x85e5b9d8, 0xb99cabc3, 0xad6b81de},
    {0xc5672a11, 0x88d44f77, 0xbdad268b, 0xb137a476},
    {0xc9b9bd86, 0x8bd3549e, 0xc1d469e8, 0xb519107b},
    {0xce248c15, 0x8ee3256e, 0xc612f593, 0xb9103d52},
    {0xd2a81d92, 0x9204200e, 0xca694c0f, 0xbd1da4da},
    {0xd744fccb, 0x9536a4b4, 0xced7f2bb, 0xc141c3d0},
    {0xdbfbb798, 0x987b15b2, 0xd35f71e1, 0xc57d1964},
    {0xe0ccdeec, 0x9bd1d780, 0xd80054c9, 0xc9d027cd},
    {0xe5b906e7, 0x9f3b50cb, 0xdcbb29c6, 0xce3b7407},
    {0xeac0c6e8, 0xa2b7ea7d, 0xe1908249, 0xd2bf85e4},
    {0xefe4b99c, 0xa6480fcf, 0xe680f2f3, 0xd75ce85a},
    {0xf5257d15, 0xa9ec2e52, 0xeb8d13a6, 0xdc142939},
    {0xfa83b2db, 0xada4b5fb, 0xf0b57f97, 0xe0e5d996},
}};

/* 2^(n + f/2^32) with frac fraction bits (frac <= 31, checked by every caller).
 * Segment i = f >> 27, offset u = f << 5 (u/2^32 = 32 t). With u2 = u^2 and u3 = u^3 as high
 * words, the terms in half units of m are
 *   t1 = c1 u / 2^36, t2 = c2 u^2 / 2^75, t3 = c3 u^3 / 2^114   (each truncated),
 * and m = (2 c0 + t1 + t2 + t3 + 1) >> 1 rounds their half-unit sum to nearest; m itself lies
 * in [2^31, fffffffe].
 * The result is m 2^e with e = n + frac - 31 (n may need 35 bits or more):
 *   e <= -32: 0 (below one unit);  -31 <= e <= -1: m >> -e (truncated, at least 1 for -31);
 *   e = 0: m read as signed (overflowed);  1 <= e <= 31: low 32 bits of m << e;
 *   e >= 32: 0, the low 32 bits of the exact m 2^e. */
} // extern "C"

namespace {

/* The mantissa m of 2^(f/2^32), 31 fraction bits (see qv_exp2_eval). */
inline uint32_t exp2_mant(uint32_t f)
{
    const std::array<uint32_t, 4> &c = qv_exp2_tab[f >> 27];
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
inline int32_t exp2_scale(uint32_t m, uint32_t b)
{
    if (b > 62)
        return 0;
    const int32_t e = static_cast<int32_t>(b) - 31;
    const uint32_t r = e >= 0 ? m << e : m >> -e;
    return static_cast<int32_t>(r);
}

} // namespace

extern "C" {

int32_t qv_exp2_eval(int64_t n, uint32_t f, uint32_t frac)
{
    /* b = n + frac, unsigned so that any n is fine; from b <= 62 on 32 bits suffice. */
    const uint64_t b = static_cast<uint64_t>(n) + frac;
    const uint32_t m = exp2_mant(f);
    return exp2_scale(m, b > 62 ? 63u : static_cast<uint32_t>(b));
}

} // extern "C"

namespace {

/* v >> k, arithmetic, for 0 <= k <= 31, from 32-bit halves. */
inline int64_t sar64_below32(int64_t v, uint32_t k)
{
    const uint32_t lo = static_cast<uint32_t>(static_cast<uint64_t>(v));
    const uint32_t hw = static_cast<uint32_t>(static_cast<uint64_t>(v) >> 32);
    const uint32_t rlo = qv_shr64_low(hw, lo, k);
    const uint32_t rhi = static_cast<uint32_t>(static_cast<int32_t>(hw) >> k);
    return static_cast<int64_t>((static_cast<uint64_t>(rhi) << 32) | rlo);
}

} // namespace

extern "C" {

/* 2^(x K / 2^frac), K = k_int + k_frac / 2^32.
 * Y = floor(x (k_int 2^32 + k_frac) / 2^frac) is the exponent in units of 2^-32; at frac 0
 * or 1 it needs up to 66 bits with its sign, so it is never held whole. The product is
 *   x (k_int 2^32 + k_frac) = H 2^32 + Pl,  P = x k_frac = Ph 2^32 + Pl  (|P| < 2^62),
 *   H = Ph + x k_int                          (35 bits with its sign: k_int <= 3),
 * and Y's integer part is n = floor(H / 2^frac), its fraction f the low word of
 * (Pl >> frac) + (H << (32 - frac)): Pl's bits above frac and H's low frac bits at the top.
 * Both shifts are floors, so very negative x give very negative n (never wrapped) and the
 * evaluation returns 0. */
int32_t qv_exp_core(int32_t x, uint32_t frac, int32_t k_int, uint32_t k_frac)
{
    if (frac >= 32) [[unlikely]]
        return fail_edom(-1);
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
qv_fixed_t qv_exp2x(qv_fixed_t x, uint32_t frac)
{
    if (frac >= 32) [[unlikely]]
        return fail_edom(-1);
    const int32_t n = x >> frac;
    const uint32_t f = qv_shr64_low(static_cast<uint32_t>(x), 0, frac);
    /* |n| < 2^31: n + frac modulo 2^32 lies in 0..62 only when n + frac does */
    return exp2_scale(exp2_mant(f), static_cast<uint32_t>(n) + frac);
}

/* log2 e = 1 + 71547653 / 2^32 (1.4426950409), rounded to nearest. */
qv_fixed_t qv_expx(qv_fixed_t x, uint32_t frac)
{
    return qv_exp_core(x, frac, 1, 0x71547653u);
}

/* log2 10 = 3 + 5269e12f / 2^32 (3.3219280948), rounded to nearest. */
qv_fixed_t qv_exp10x(qv_fixed_t x, uint32_t frac)
{
    return qv_exp_core(x, frac, 3, 0x5269e12fu);
}

} // extern "C"

/* ============================================================================================
 * Logarithms
 * ============================================================================================ */

extern "C" {

/* 2^32 log2(a + t), a = 1 + i/16, 0 <= t < 1/16, on 16 segments, as a quartic fitted to the
 * segment:
 *   2^32 log2(a + t) ~= c0 + 2 c1 t - c2 t^2 + (c3 / 2) t^3 - (c4 / 2) t^4,
 *   c0 ~ 2^32 log2 a          (to 2 units; row 0 holds 2),
 *   c1 ~ 2^32 / (2 a ln 2),   c2 ~ 2^32 / (2 a^2 ln 2),   c3 ~ 2^33 / (3 a^3 ln 2),
 *   c4 ~ 2^32 / (2 a^4 ln 2)  (0.885 .. 0.938 of it: it absorbs the neglected terms).
 * r, half of the polynomial, is within 3 units of 2^31 log2(1 + w/2^32). */
extern constexpr std::array<std::array<uint32_t, 5>, 16> qv_log2_tab = {{
    {0x00000002, 0xb8aa3809, 0xb8a71111, 0xf5181ba1, 0xa3741666},
    {0x1663f6fc, 0xadcd6287, 0xa391c7e9, 0xcc703403, 0x8128cede},
    {0x2b803475, 0xa4258829, 0x91e6b29d, 0xac4bac7e, 0x67680fa0},
    {0x3f782d73, 0x9b81dfa0, 0x82f2bdb3, 0x928ce148, 0x53c3aca5},
    {0x5269e130, 0x93bb617a, 0x762e71ac, 0x7daff66f, 0x449294cb},
    {0x646eea25, 0x8cb27563, 0x6b31ccc5, 0x6c9a3c9d, 0x38ac9277},
    {0x759d4f81, 0x864d41a3, 0x61abe29b, 0x5e7a6031, 0x2f3f8599},
    {0x86082807, 0x80766b68, 0x595cf97f, 0x52b32231, 0x27b3f257},
    {0x95c01a3a, 0x7b1c2702, 0x5212559b, 0x48ccd634, 0x219b062a},
    {0xa4d3c25f, 0x762f81ac, 0x4ba32b4e, 0x406b50e8, 0x1ca29548},
    {0xb3500472, 0x71a3d559, 0x45ee5fba, 0x3946ce96, 0x188cf14a},
    {0xc1404eae, 0x6d6e5bb5, 0x40d8dba4, 0x3326de10, 0x152b42bb},
    {0xceaecfeb, 0x6985d876, 0x3c4c47a5, 0x2ddeb388, 0x1259a653},
    {0xdba4a47b, 0x65e25570, 0x38361502, 0x294a6f77, 0x0ffc3eb3},
    {0xe829fb69, 0x627cec35, 0x3486bf54, 0x254d2025, 0x0dfd4de4},
    {0xf446359b, 0x5f4f9a49, 0x3131385e, 0x21cf3d01, 0x0c4bacbd},
}};

} // extern "C"

namespace {

/* r = log2(1 + w/2^32) with 31 fraction bits, w the mantissa bits below the leading one.
 * Segment i = w >> 28, offset u = w << 4 (u/2^32 = 16 t). With u2, u3 and u4 = u2^2 as high
 * words, the terms of the 32-fraction-bit polynomial are
 *   T1 = c1 u / 2^35, T2 = c2 u^2 / 2^104, T3 = c3 u^3 / 2^141, T4 = c4 u^4 / 2^177
 * (each truncated), and r = (c0 + T1 - T2 + T3 - T4 + 1) >> 1 rounds to 31 bits, ties up.
 * The sum is positive and below 2^33 (formed in 64 bits); r runs from 1 (w = 0: log2 1.0
 * comes out as 2^-31) to 2^31, and never decreases over w that are multiples of 4. */
[[gnu::always_inline]] inline uint32_t log2_poly(uint32_t w)
{
    const std::array<uint32_t, 5> &c = qv_log2_tab[w >> 28];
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

} // namespace

extern "C" {

uint32_t qv_log2_core(uint32_t w)
{
    return log2_poly(w);
}

} // extern "C"

namespace {

/* log2 of x / 2^frac for a positive x, as n + r / 2^31: x = 2^k (1 + w/2^32) with k =
 * 31 - clz(x) and w the bits below the leading one (shifted in two steps, since for x = 1
 * that is 32 places and w is 0), so n = k - frac exactly and r = qv_log2_core(w). */
inline uint32_t log2_split(int32_t x, uint32_t frac, int32_t &n)
{
    const uint32_t z = clz32(static_cast<uint32_t>(x));
    const uint32_t w = (static_cast<uint32_t>(x) << z) << 1;
    n = 31 - static_cast<int32_t>(z) - static_cast<int32_t>(frac);
    return log2_poly(w);
}

} // namespace

extern "C" {

/* log2(x) k / 2^kf with frac fraction bits, kf 31 or 32. The base-2 logarithm n 2^31 + r is
 * scaled in two truncated parts, floor(n k / 2^(kf - 31)) + floor(r k / 2^kf), and the sum
 * shifted arithmetically to frac bits: rounded toward -inf, low 32 bits. */
int32_t qv_log_core(int32_t x, uint32_t frac, int32_t k, uint32_t kf)
{
    if (x <= 0) [[unlikely]]
        return fail_edom(0);
    if (frac >= 32) [[unlikely]]
        return fail_edom(0);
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
qv_fixed_t qv_log2x(qv_fixed_t x, uint32_t frac)
{
    if (x <= 0) [[unlikely]]
        return fail_edom(0);
    if (frac >= 32) [[unlikely]]
        return fail_edom(0);
    int32_t n;
    const uint32_t r = log2_split(x, frac, n);
    return static_cast<int32_t>((static_cast<uint32_t>(n) << frac) + (r >> (31 - frac)));
}

/* ln 2 = 58b90bfc / 2^31 (0.6931471806), rounded to nearest. */
qv_fixed_t qv_logx(qv_fixed_t x, uint32_t frac)
{
    return qv_log_core(x, frac, 0x58b90bfc, 31);
}

/* log10 2 = 4d104d42 / 2^32 (0.3010299955), rounded to nearest. */
qv_fixed_t qv_log10x(qv_fixed_t x, uint32_t frac)
{
    return qv_log_core(x, frac, 0x4d104d42, 32);
}

} // extern "C"

/* ============================================================================================
 * Power
 * ============================================================================================ */

extern "C" {

/* x^y = 2^(y log2 x). The logarithm n + r/2^31 of x is rounded to g fraction bits, g = 30 for
 * |n| <= 1 down to 26 for |n| >= 16, so that L = n 2^g + round(r / 2^(31 - g)) is below 2^31
 * in magnitude, except that the rounded fraction may carry L to exactly 2^31 (n = 1, 3, 7,
 * 15): Z = L y is formed as n 2^g y + round(...) y, two signed 32x32 products summed in 64
 * bits (|Z| <= 2^62, each part a word). Z is shifted by yfrac to g fraction bits, rounding
 * toward -inf, and split into its integer part N (64-bit floor) and the g fraction bits at the
 * top of a word for the exponential evaluation; both shifts are below 32 and done on the
 * halves. The logarithm keeps 26..30 fraction bits, so the error grows with |y|. */
qv_fixed_t qv_powx(qv_fixed_t x, uint32_t xfrac, qv_fixed_t y, uint32_t yfrac)
{
    if (xfrac >= 32 || yfrac >= 32) [[unlikely]]
        return fail_edom(0);
    if (x <= 0) [[unlikely]] /* 0^y is 0 for y >= 0; negative bases and 0^-y fail */
        return x < 0 || y < 0 ? fail_edom(0) : 0;
    int32_t n;
    const uint32_t r = log2_split(x, xfrac, n);
    const uint32_t g = clz32(magnitude(n) | 1u) - 1u;
    const int32_t nl = static_cast<int32_t>(static_cast<uint32_t>(n) << g); /* |n| 2^g < 2^31 */
    const int32_t fr = static_cast<int32_t>(((r >> (30 - g)) + 1u) >> 1);    /* 0 .. 2^g */
    const int64_t z = static_cast<int64_t>(nl) * y + static_cast<int64_t>(fr) * y;
    const int64_t zs = sar64_below32(z, yfrac);
    const int64_t big_n = sar64_below32(zs, g);
    const uint32_t f = static_cast<uint32_t>(static_cast<uint64_t>(zs)) << (32 - g);
    return qv_exp2_eval(big_n, f, xfrac);
}

} // extern "C"

/* ============================================================================================
 * Sine and cosine
 * ============================================================================================ */

extern "C" {

/* Row i: sin(i pi/32 + t pi/32), t in [0, 1), fitted over the segment as
 *   c0/2^32 + (c1/2^32) t/8 + (c2/2^32) t^2/64 - (c3/2^32) t^3/4096 + (c4/2^32) t^4/131072
 * with c2 read as signed. Close to the scaled Taylor terms at theta_i = i pi/32:
 *   c0 ~ sin(theta_i) 2^32 (row 0 holds 1), c1 ~ (pi/4) cos(theta_i) 2^32,
 *   c2 ~ -(pi^2/32) sin(theta_i) 2^32 (row 0: small positive), c3 ~ (pi^3/48) cos(theta_i) 2^32,
 *   c4 ~ (pi^4/192) sin(theta_i) 2^32; the fit moves their low digits.
 * Polynomial error below 0.53 units of 2^-31. */
extern constexpr std::array<std::array<std::uint32_t, 5>, 16> qv_sin_tab = {{
    /*      c0           c1           c2 (signed)  c3           c4 */
    {{0x00000001u, 0xc90fd9a3u, 0x00003fb0u, 0xa58a7e76u, 0x065f386bu}},
    {{0x1917a6bdu, 0xc817ffc8u, 0xf84307f1u, 0xa4be44bcu, 0x130df3a4u}},
    {{0x31f17079u, 0xc532d541u, 0xf098e41du, 0xa25be1b9u, 0x1f8db4a9u}},
    {{0x4a5018bcu, 0xc0677d57u, 0xe914b9b5u, 0x9e693649u, 0x2bbfaac2u}},
    {{0x61f78a9bu, 0xb9c1c9f7u, 0xe1c91098u, 0x98effe28u, 0x3785c4f8u}},
    {{0x78ad74e1u, 0xb1521e87u, 0xdac7e559u, 0x91fdb7ebu, 0x42c2fc45u}},
    {{0x8e39d9ceu, 0xa72d4786u, 0xd4227ce0u, 0x89a383c5u, 0x4d5b9b12u}},
    {{0xa2679929u, 0x9b6c4741u, 0xcde939deu, 0x7ff5f946u, 0x57358192u}},
    {{0xb504f334u, 0x8e2c182bu, 0xc82b7462u, 0x750cf49du, 0x60386657u}},
    {{0xc5e40359u, 0x7f8d656du, 0xc2f75406u, 0x69035bc2u, 0x684e11ddu}},
    {{0xd4db3149u, 0x6fb43a5au, 0xbe59ad0bu, 0x5bf6dc22u, 0x6f629596u}},
    {{0xe1c5978cu, 0x5ec7a990u, 0xba5de0b6u, 0x4e07a17au, 0x75647cecu}},
    {{0xec835e7au, 0x4cf16ca9u, 0xb70dc141u, 0x3f580680u, 0x7a44f841u}},
    {{0xf4fa0ab6u, 0x3a5d7d55u, 0xb47179a7u, 0x300c403cu, 0x7df801d6u}},
    {{0xfb14be80u, 0x2739a8f5u, 0xb28f7980u, 0x204a04aeu, 0x80747a4cu}},
    {{0xfec46d1fu, 0x13b51fadu, 0xb16c6520u, 0x10382e0bu, 0x81b441c8u}},
}};

/* sin(mag / 2^frac + phase pi/2) with frac fraction bits, mag an unsigned angle magnitude.
 *
 * Reduction: u = mag * (2/pi) in quarter turns with 30 fraction bits, from one 32x64 product
 * by A2F9836E = floor(2^33/pi) shifted right by frac + 2 (2..33) as a 64-bit value; the bits
 * above 32 are whole turns. The constant is 0.306 short of 2^33/pi: a relative 1.12e-10.
 * u: bits 31-30 quadrant, 29-26 segment i, 25-0 offset. Quadrants 1 and 3 are mirrored,
 * m = ~(u << 2) with u << 2 cut to 32 bits first (one unit below 1 - fraction).
 * Polynomial in h (offset as a 32-bit fraction), powers and terms from high product words;
 * the sum S has 34 fraction bits and R = round(S / 8) has 31, |R - 2^31 |sin theta|| < 2.5,
 * R <= 2^31. The magnitude is truncated to frac bits and the quadrant's sign applied last. */
int32_t qv_sin_phase(uint32_t mag, uint32_t frac, uint32_t phase)
{
    if (frac >= 32) [[unlikely]]
        return fail_edom(0);
    const uint64_t p = static_cast<uint64_t>(mag) * 0xA2F9836Eu; /* 2/pi, 32-bit fraction */
    const uint32_t u = static_cast<uint32_t>(p >> (frac + 2));

    const uint32_t q = ((u >> 30) + phase) & 3u;
    uint32_t i = 0, h = 0;
    switch (q) {
    case 0: /* |sin| rising */
    case 2:
        i = (u >> 26) & 15u;
        h = u << 6;
        break;
    case 1: /* |sin| falling, read as its mirror image: sin(pi/2 + a) = sin(pi/2 - a) */
    case 3: {
        const uint32_t m = ~(u << 2);
        i = m >> 28;
        h = m << 4;
        break;
    }
    default:
        QV_CHECK(0);
    }

    const auto &c = qv_sin_tab[i];
    const uint32_t h2 = hi(h, h);
    const uint32_t h3 = hi(h, h2);
    const uint32_t h4 = hi(h2, h2);
    const uint32_t t1 = hi(h, c[1]) >> 1;
    /* c2 is the one signed coefficient: floor(c2 * H2 / 2^32), arithmetic shifts */
    const int32_t t2 = static_cast<int32_t>(
        (static_cast<int64_t>(static_cast<int32_t>(c[2])) * static_cast<int64_t>(h2)) >> 32);
    const uint32_t t3 = hi(c[3], h3) >> 10;
    const uint32_t t4 = hi(c[4], h4) >> 15;
    /* R = floor((4 c0 + T + 4) / 8), T = t1 + (t2 >> 4) - t3 + t4. The terms keep T within
     * (-2^27, 2^31 - 2^26) (t1 < c1 / 2 <= 0x6487ECD2, t2 >> 4 > -2^27, t3 < 2^22, t4 < 2^17),
     * so with 4 c0 = 8 (c0 >> 1) + 4 (c0 & 1) the sum splits exactly into c0 >> 1 and a
     * signed 32-bit remainder term: R = (c0 >> 1) + floor((T + 4 + 4 (c0 & 1)) / 8). */
    const uint32_t t = t1 + static_cast<uint32_t>(t2 >> 4) - t3 + t4 + 4u + ((c[0] & 1u) << 2);
    const uint32_t r31 = (c[0] >> 1) + static_cast<uint32_t>(static_cast<int32_t>(t) >> 3);
    return apply_sign(r31 >> (31 - frac), q >= 2);
}

/* sin(-x) = sin(|x| + pi): a negative x takes the phase of two quarter turns, which negates
 * the result exactly (the same magnitude, the sign flipped). */
qv_fixed_t qv_sinx(qv_fixed_t x, uint32_t frac)
{
    return qv_sin_phase(magnitude(x), frac, static_cast<uint32_t>(x >> 30) & 2u);
}

qv_fixed_t qv_cosx(qv_fixed_t x, uint32_t frac)
{
    return qv_sin_phase(magnitude(x), frac, 1);
}

} // extern "C"
