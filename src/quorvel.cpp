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

/* The wrapping results of qv_xtox, qv_addx and qv_subx, and whether they wrapped: widening by
 * k places loses a bit exactly when shifting back does not restore x; the sum wraps exactly
 * when a and b share a sign that it lacks, the difference when a and b differ in sign and it
 * differs from a. */
int qv_xtox_ovf(qv_fixed_t x, uint32_t from_frac, uint32_t to_frac, qv_fixed_t *result)
{
    *result = qv_xtox(x, from_frac, to_frac);
    if (to_frac < from_frac)
        return 0; /* rounding to fewer places never leaves the range */
    return (*result >> ((to_frac - from_frac) & 31)) != x;
}

int qv_addx_ovf(qv_fixed_t a, qv_fixed_t b, qv_fixed_t *result)
{
    const uint32_t s = static_cast<uint32_t>(a) + static_cast<uint32_t>(b);
    *result = static_cast<int32_t>(s);
    return static_cast<int>(((static_cast<uint32_t>(a) ^ s) & (static_cast<uint32_t>(b) ^ s)) >> 31);
}

int qv_subx_ovf(qv_fixed_t a, qv_fixed_t b, qv_fixed_t *result)
{
    const uint32_t s = static_cast<uint32_t>(a) - static_cast<uint32_t>(b);
    *result = static_cast<int32_t>(s);
    return static_cast<int>(
        ((static_cast<uint32_t>(a) ^ static_cast<uint32_t>(b)) & (static_cast<uint32_t>(a) ^ s)) >> 31);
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
 * Then 1/x = y2 / 2^(62 - d - 2 frac) in units of 2^-frac.
 * The record: mant = (y2 + 1) >> 1 lies within -1/4 .. +2 of 2^61 / c (over every reachable c,
 * the even words from 2^31 up) and is at least 2^29, so qv_rdivx(a) = round(a/x (1 + r)) with
 * -2^-31 <= r <= 2^-28: within 2^-28 |a/x| + 1/2 units, 8.5 where the quotient fits.
 * shift = 61 - d - frac is -1 only for |x| = 1 at frac 31 (1/x = 2^31 units does not fit);
 * qv_rdivx takes it as ((-1 - 1) mod 64) + 1 = 63, and |a mant| < 2^61 shifted by 63 rounds to
 * 0 for every a. */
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
 * k = 0), R = t >> k fits exactly when t >> (31 + k) is 0 or -1. For 1 <= k <= 31 that reads
 * the high word of t alone, t >> (31 + k) = hi(t) >> (k - 1), and hi(t) is hi(p) plus the carry
 * of lo(p) + 2^(k-1): no 64-bit shift. For k >= 32 it always fits: |p| <= 2^62 bounds |R| by
 * 2^30 + 1/2. For k = 0 the plain product fits when its high word is the sign extension of its
 * low word. An R out of range has the sign of p. */
} // extern "C"

namespace {

/* Whether qv_mulx's rounded product fits 32 bits (the test above); hi is the high word of the
 * exact product, whose sign an R out of range has. */
inline bool mul_fits(qv_fixed_t a, qv_fixed_t b, uint32_t frac, int32_t &hi)
{
    const uint64_t p = static_cast<uint64_t>(static_cast<int64_t>(a) * b);
    const uint32_t lo = static_cast<uint32_t>(p);
    hi = static_cast<int32_t>(static_cast<uint32_t>(p >> 32));
    /* R fits at k = s + 1, 0 <= s <= 30. */
    const auto fits_at = [lo, h = hi](uint32_t s) {
        const uint32_t carry = lo + (1u << s) < lo ? 1u : 0u;
        const int32_t top = static_cast<int32_t>(static_cast<uint32_t>(h) + carry) >> s;
        return static_cast<uint32_t>(top) + 1u <= 1u;
    };
    const uint32_t s = frac - 1u;
    if (s < 31) /* counts 1..31, the common case */
        return fits_at(s);
    if (frac == 0)
        return hi == (static_cast<int32_t>(lo) >> 31);
    /* counts of 32 or more: k = (s mod 64) + 1 */
    return (s & 63u) >= 31 || fits_at(s & 63u);
}

} // namespace

extern "C" {

qv_fixed_t qv_mulx_sat(qv_fixed_t a, qv_fixed_t b, uint32_t frac)
{
    int32_t hi;
    if (!mul_fits(a, b, frac, hi))
        return clamp_by_sign(hi);
    return mul_round(a, b, frac);
}

/* qv_mulx's word, and whether the rounded product did not fit (the test of qv_mulx_sat). */
int qv_mulx_ovf(qv_fixed_t a, qv_fixed_t b, uint32_t frac, qv_fixed_t *result)
{
    int32_t hi;
    *result = mul_round(a, b, frac);
    return mul_fits(a, b, frac, hi) ? 0 : 1;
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

/* qv_divx's word, and whether it is not the exact quotient a 2^c / b (c = frac mod 64) rounded:
 * b = 0, or |D| = |a| 2^c + floor(|b| / 2) reaches the bound of qv_divx_sat. For c >= 32 the
 * exact |D| may exceed 64 bits (where qv_divx's dividend wraps): any |a| >= 2^(63 - c) gives
 * |D| >= 2^63, beyond every bound; below that |D| is exact. No division. */
int qv_divx_ovf(qv_fixed_t a, qv_fixed_t b, uint32_t frac, qv_fixed_t *result)
{
    *result = qv_divx(a, b, frac);
    if (b == 0)
        return 1;
    const uint32_t c = frac & 63u, ua = magnitude(a), mb = magnitude(b);
    if (c >= 32 && (ua >> (63u - c)) != 0)
        return 1;
    const uint64_t mag_d = (static_cast<uint64_t>(ua) << c) + (mb >> 1);
    const bool q_negative = a != 0 && ((a < 0) != (b < 0));
    const uint64_t bound = (static_cast<uint64_t>(mb) << 31) + (q_negative ? mb : 0u);
    return mag_d >= bound ? 1 : 0;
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
 * shifts are one: (y a) >> (62 - p) = hi(y, a) >> (30 - p).
 * Error: with y = Y (1 + eta), Y = 2^31 / sqrt(V) (times sqrt 2 for odd E), the result is
 * floor(R (1 + eta)) for the exact root R = 2^p sqrt(V) (or sqrt(2V)) < 2^(p+1), so it lies
 * within floor(R eta) .. floor(R eta) + 1 of floor(R). No step (p < 8) and one step (p < 16)
 * keep |eta| < 2^-8 and 2^-16, so |R eta| < 1: within -1 .. +1. Two steps give 2^31 eta in
 * [-1.05, 3.11] for even E and [-1.94, 3.10] for odd E (over every even mantissa); with
 * R < 2^30 (p <= 29, frac <= 29) that is -1 .. +2, and p = 30 (frac 30 and 31) allows -2 .. +4.
 * Over every input the result is within -1 .. +1 up to frac 27, -1 .. +2 at 28 and 29, -1 .. +3
 * at 30 and -2 .. +4 at 31 (+4 at x = 2134355647, 2137785103, 2142225179). */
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
alignas(16) extern constexpr std::array<std::array<uint32_t, 4>, 32> qv_exp2_tab = {{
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

/* Words i and i + 1 of a row of qv_exp2_tab in one 64-bit load: the table is 16-byte aligned,
 * and GCC then loads c1..c3 with one load-multiple on ARM instead of three loads. */
inline void load_word_pair(const std::array<uint32_t, 4> &row, unsigned i, uint32_t &first,
                           uint32_t &second)
{
    uint64_t w;
    __builtin_memcpy(&w, &row[i], sizeof w);
    const uint32_t lo = static_cast<uint32_t>(w), hw = static_cast<uint32_t>(w >> 32);
    first = std::endian::native == std::endian::little ? lo : hw;
    second = std::endian::native == std::endian::little ? hw : lo;
}

/* The mantissa m of 2^(f/2^32), 31 fraction bits (see qv_exp2_eval). */
inline uint32_t exp2_mant(uint32_t f)
{
    const std::array<uint32_t, 4> &row = qv_exp2_tab[f >> 27];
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
 * halves. The logarithm keeps 26..30 fraction bits, so the error grows with |y|.
 * Error: n + r/2^31 is within 3 units of 2^-31 of log2 x (the logarithm kernel), rounding it to
 * g bits adds 2^-(g+1), the floor of Z adds 2^-g to the exponent, and the exponential's mantissa
 * is within 3 units of 2^-31. So the result is the exact power times 2^d (1 + m), then
 * truncated, with |d| <= |y| (2^-(g+1) + 3 2^-31) + 2^-g and |m| <= 3 2^-31: a relative error
 * of about ln 2 |y| 2^-(g+1), that is |y| max(1, |log2 x|) 2^-31 within a factor of two, and
 * not |y log2 x|: x near 1 with a large y errs as much as any x of its octave (tools/
 * qvcalc_exhaustive.cpp checks this bound on 10^8 samples per frac). */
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
 * R <= 2^31. The magnitude is truncated to frac bits and the quadrant's sign applied last.
 * Error of the result, in its units 2^-frac, against the sine of the true angle x:
 *   the constant's shortfall turns the angle by 1.12e-10 |x| rad, below 1.12e-10 2^31 = 0.241
 *     units at every frac (|x| < 2^(31 - frac));
 *   u keeps 30 fraction bits of a quarter turn: the cut moves the angle by less than
 *     (pi/2) 2^-30 rad, pi 2^(frac - 31) units (the mirror's one unit below stays within it);
 *   R adds 2.5 2^(frac - 31) units, and truncating the magnitude to frac bits below 1 unit
 *     (none at frac 31, where R is the result).
 * So |error| < 1.25 + 5.7 2^(frac - 31) below frac 31 (1.29 up to frac 24, 4.1 at 30) and
 * < 5.9 at 31. Over every input the measured worst is 1.25 up to frac 23, 1.27 at 24,
 * 2.87 at 30 and 4.37 at 31 (docs/accuracy.md). */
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

/* ============================================================================================
 * Inverse trigonometry, tangent and hypotenuse
 * ============================================================================================ */

/* Segment tables, fitted by tools/gen_angle_tables.py, which prints them as below with each
 * one's worst error over a dense grid of every segment (TEST(AngleTables, StatedErrorBounds)
 * checks the bound again through qv_angle_seg35). A row holds c0 and c1..cn of the polynomial
 * in the centred offset u in [-1/2, 1/2) of its segment, evaluated by seg_poly35 below with the
 * table's scales E1 and SH; the value has 35 fraction bits. */

extern "C" {

/* atan(t), t in [0, 1], 32 segments of 1/32: degree 4, E1 = 36, SH = 5.
 * Worst kernel error over the grid: 0.253 units of 2^-32 (bound 0.3). */
extern constexpr std::array<std::array<std::uint32_t, 5>, 32> qv_atan_tab = {{
    /* c0 (unsigned) c1 c2 c3 c4 */
    {{0x03ffeaabu, 0x7ff80078u, 0xfe003ffbu, 0xd56750dfu, 0x01ff3834u}},
    {{0x0bfdc0c2u, 0x7fb82862u, 0xfa06ba54u, 0xd5e67ae0u, 0x05eec4e9u}},
    {{0x13f59f0eu, 0x7f393693u, 0xf61ef75cu, 0xd6e11ed3u, 0x09b27484u}},
    {{0x1be39ebeu, 0x7e7ca248u, 0xf2543c4bu, 0xd8500f5bu, 0x0d2fa5dbu}},
    {{0x23c3f5f6u, 0x7d8490ddu, 0xeeb0fbabu, 0xda2902ebu, 0x104f6758u}},
    {{0x2b93023cu, 0x7c53c66eu, 0xeb3e90c3u, 0xdc5f1b29u, 0x12ff801cu}},
    {{0x334d51d2u, 0x7aed929fu, 0xe805090du, 0xdee38798u, 0x15331957u}},
    {{0x3aefabbeu, 0x7955ba6fu, 0xe50afdc3u, 0xe1a6370cu, 0x16e3013au}},
    {{0x4277165fu, 0x77906034u, 0xe2557e3fu, 0xe4968b2fu, 0x180d8af3u}},
    {{0x49e0dc81u, 0x75a1eabfu, 0xdfe80adfu, 0xe7a40288u, 0x18b618cbu}},
    {{0x512a90dbu, 0x738eeca6u, 0xddc49f00u, 0xeabecf60u, 0x18e463d8u}},
    {{0x5852100cu, 0x715c0ca0u, 0xdbebc7f8u, 0xedd854b6u, 0x18a39869u}},
    {{0x5f55812du, 0x6f0defa1u, 0xda5cc664u, 0xf0e38538u, 0x18015dfcu}},
    {{0x66335515u, 0x6ca9254fu, 0xd915b6e9u, 0xf3d5231du, 0x170ce032u}},
    {{0x6cea4476u, 0x6a321723u, 0xd813bf85u, 0xf6a3e229u, 0x15d5ea45u}},
    {{0x73794d0cu, 0x67acfa7eu, 0xd7533ec4u, 0xf9486edau, 0x146c20c6u}},
    {{0x79dfadfcu, 0x651dc5a7u, 0xd6cffa8cu, 0xfbbd5f33u, 0x12de616bu}},
    {{0x801ce39eu, 0x628827a8u, 0xd6854c9au, 0xfdff1200u, 0x113a4b78u}},
    {{0x8630a2dau, 0x5fef82d9u, 0xd66e4b50u, 0x000b81a8u, 0x0f8bf007u}},
    {{0x8c1ad446u, 0x5d56e9d1u, 0xd685ede1u, 0x01e20f53u, 0x0ddda590u}},
    {{0x91db8f16u, 0x5ac11e75u, 0xd6c72b4au, 0x03834a7bu, 0x0c37fab3u}},
    {{0x97731420u, 0x583092c4u, 0xd72d140au, 0x04f0b85eu, 0x0aa1c042u}},
    {{0x9ce1c8e6u, 0x55a76b1fu, 0xd7b2e691u, 0x062c9de8u, 0x092025c5u}},
    {{0xa22832dbu, 0x532781a8u, 0xd8541ee2u, 0x0739cdedu, 0x07b6e14eu}},
    {{0xa746f2ddu, 0x50b26a7au, 0xd90c81b3u, 0x081b7cebu, 0x06685eb6u}},
    {{0xac3ec0fbu, 0x4e497876u, 0xd9d823c9u, 0x08d51acdu, 0x0535f115u}},
    {{0xb110688au, 0x4bedc264u, 0xdab36df0u, 0x096a32f4u, 0x0420041fu}},
    {{0xb5bcc490u, 0x49a02845u, 0xdb9b1e51u, 0x09de5237u, 0x03264a6bu}},
    {{0xba44bc7du, 0x476158a4u, 0xdc8c478du, 0x0a34f271u, 0x0247e7ffu}},
    {{0xbea94145u, 0x4531d5c6u, 0xdd844e36u, 0x0a716b12u, 0x01839768u}},
    {{0xc2eb4abbu, 0x4311fab3u, 0xde80e502u, 0x0a96e5fcu, 0x00d7c9dbu}},
    {{0xc70bd54cu, 0x4101fff1u, 0xdf800828u, 0x0aa8580eu, 0x0042c1d7u}},
}};
constexpr int kAtanE1 = 36, kAtanSh = 5;

/* asin(s), s in [0, 33/64), 33 segments of 1/64: degree 4, E1 = 36, SH = 6.
 * Worst kernel error over the grid: 0.223 units of 2^-32 (bound 0.25). */
extern constexpr std::array<std::array<std::uint32_t, 5>, 33> qv_asin_tab = {{
    /* c0 (unsigned) c1 c2 c3 c4 */
    {{0x02000155u, 0x40008001u, 0x00400180u, 0x0aab82b6u, 0x003003ebu}},
    {{0x06002402u, 0x40048079u, 0x00c02887u, 0x0ab184d0u, 0x009056dau}},
    {{0x0a00a6c8u, 0x400c83abu, 0x0140bbdcu, 0x0abd926du, 0x00f18c08u}},
    {{0x0e01c9f3u, 0x40188e1au, 0x01c2046eu, 0x0acfbe7bu, 0x01543d61u}},
    {{0x1203ce2bu, 0x4028a69au, 0x02444c4cu, 0x0ae825aau, 0x01b9094au}},
    {{0x1606f497u, 0x403cd651u, 0x02c7df17u, 0x0b06eec2u, 0x022094dau}},
    {{0x1a0b7f03u, 0x405528cdu, 0x034d0a82u, 0x0b2c4b1du, 0x028b8db6u}},
    {{0x1e11b009u, 0x4071ac11u, 0x03d41ed1u, 0x0b587746u, 0x02faac77u}},
    {{0x2219cb37u, 0x409270b0u, 0x045d6f67u, 0x0b8bbbbbu, 0x036eb73au}},
    {{0x26241537u, 0x40b789e5u, 0x04e95356u, 0x0bc66dd7u, 0x03e8844fu}},
    {{0x2a30d401u, 0x40e10db7u, 0x05782606u, 0x0c08f0f2u, 0x0468fd53u}},
    {{0x2e404f01u, 0x410f1518u, 0x060a47dfu, 0x0c53b7b2u, 0x04f122f1u}},
    {{0x3252cf4cu, 0x4141bc18u, 0x06a01f0du, 0x0ca74598u, 0x058210dcu}},
    {{0x36689fd3u, 0x4179220eu, 0x073a1855u, 0x0d0430dcu, 0x061d0283u}},
    {{0x3a820d97u, 0x41b569d8u, 0x07d8a7fdu, 0x0d6b248au, 0x06c358a2u}},
    {{0x3e9f67e5u, 0x41f6ba15u, 0x087c4addu, 0x0ddce314u, 0x07769fa3u}},
    {{0x42c10094u, 0x423d3d74u, 0x09258782u, 0x0e5a4940u, 0x08389735u}},
    {{0x46e72c49u, 0x42892300u, 0x09d4ef81u, 0x0ee451a4u, 0x090b3b43u}},
    {{0x4b1242beu, 0x42da9e84u, 0x0a8b20f6u, 0x0f7c18beu, 0x09f0ce69u}},
    {{0x4f429f13u, 0x4331e8f3u, 0x0b48c833u, 0x1022e1bfu, 0x0aebe6d9u}},
    {{0x5378a023u, 0x438f40e1u, 0x0c0ea1b3u, 0x10da1c3bu, 0x0bff7d3cu}},
    {{0x57b4a8e4u, 0x43f2eb0fu, 0x0cdd7c58u, 0x11a36adeu, 0x0d2eff1du}},
    {{0x5bf720cdu, 0x445d3307u, 0x0db63bfau, 0x1280ab68u, 0x0e7e64edu}},
    {{0x60407448u, 0x44ce6bceu, 0x0e99dc66u, 0x13740027u, 0x0ff24cdbu}},
    {{0x64911531u, 0x4546f0b5u, 0x0f8974d5u, 0x147fdb53u, 0x11901ba1u}},
    {{0x68e97b60u, 0x45c72640u, 0x10863bfcu, 0x15a70cadu, 0x135e24aeu}},
    {{0x6d4a2549u, 0x464f7b35u, 0x11918cc9u, 0x16ecd1ebu, 0x1563dba2u}},
    {{0x71b398a3u, 0x46e069d9u, 0x12acec00u, 0x1854ea99u, 0x17aa123cu}},
    {{0x76266331u, 0x477a794fu, 0x13da0eddu, 0x19e3b047u, 0x1a3b44c8u}},
    {{0x7aa31b97u, 0x481e3f44u, 0x151ae2f4u, 0x1b9e341du, 0x1d23fae7u}},
    {{0x7f2a6259u, 0x48cc61cfu, 0x167197a1u, 0x1d8a6339u, 0x20734113u}},
    {{0x83bce2eau, 0x498599aeu, 0x17e0a957u, 0x1faf33aau, 0x243b43e3u}},
    {{0x885b54f2u, 0x4a4ab4e6u, 0x196aef4au, 0x2214dc5fu, 0x28921651u}},
}};
constexpr int kAsinE1 = 36, kAsinSh = 6;

/* tan(w pi/2), w in [0, 1/2) quarter turns, 32 segments of 1/64: degree 4, E1 = 35, SH = 5.
 * Worst kernel error over the grid: 0.448 units of 2^-32 (bound 0.5). */
extern constexpr std::array<std::array<std::uint32_t, 5>, 32> qv_tan_tab = {{
    /* c0 (unsigned) c1 c2 c3 c4 */
    {{0x032449c0u, 0x3245e6ceu, 0x007c0cceu, 0x0a57a9a2u, 0x003307ccu}},
    {{0x096dd574u, 0x32556b99u, 0x0174bf9eu, 0x0a647158u, 0x00999d77u}},
    {{0x0fba4af5u, 0x3274885du, 0x026f3f9fu, 0x0a7e225eu, 0x0101c789u}},
    {{0x160b9f75u, 0x32a363abu, 0x036cc58bu, 0x0aa50085u, 0x016c9badu}},
    {{0x1c63ce37u, 0x32e237dau, 0x046e921fu, 0x0ad97304u, 0x01db3b8cu}},
    {{0x22c4db0bu, 0x333153a5u, 0x0575f17du, 0x0b1c0655u, 0x024eda5bu}},
    {{0x2930d4e9u, 0x33911afbu, 0x06843ecau, 0x0b6d6eb9u, 0x02c8c28du}},
    {{0x2fa9d8aau, 0x34020810u, 0x079ae80cu, 0x0bce8b8bu, 0x034a5c38u}},
    {{0x363213dfu, 0x3484aca8u, 0x08bb7269u, 0x0c406b69u, 0x03d53496u}},
    {{0x3ccbc7e5u, 0x3519b3b7u, 0x09e77ec9u, 0x0cc45153u, 0x046b0620u}},
    {{0x43794d1du, 0x35c1e33au, 0x0b20cf0eu, 0x0d5bbaf3u, 0x050dc28cu}},
    {{0x4a3d167bu, 0x367e1e7eu, 0x0c694be8u, 0x0e086831u, 0x05bf9df1u}},
    {{0x5119b550u, 0x374f68bcu, 0x0dc30b77u, 0x0ecc6455u, 0x06831ca5u}},
    {{0x5811dd7eu, 0x3836e82cu, 0x0f3058d8u, 0x0faa1107u, 0x075b22e7u}},
    {{0x5f286a0cu, 0x3935e998u, 0x10b3bcd9u, 0x10a4337bu, 0x084b089eu}},
    {{0x6660623au, 0x3a4de488u, 0x12500804u, 0x11be044eu, 0x0956b068u}},
    {{0x6dbcff23u, 0x3b808018u, 0x14085e4eu, 0x12fb4297u, 0x0a82a421u}},
    {{0x7541b20au, 0x3ccf9894u, 0x15e044bdu, 0x14604ae2u, 0x0bd43764u}},
    {{0x7cf22b66u, 0x3e3d460eu, 0x17dbb169u, 0x15f232ffu, 0x0d51b1e9u}},
    {{0x84d262cdu, 0x3fcbe3fcu, 0x19ff1e61u, 0x17b6eba9u, 0x0f0283e7u}},
    {{0x8ce69ff4u, 0x417e1a28u, 0x1c4fa00au, 0x19b56983u, 0x10ef86dcu}},
    {{0x953384d3u, 0x4356e722u, 0x1ed2ffbcu, 0x1bf5d71fu, 0x13234e3du}},
    {{0x9dbe1945u, 0x4559ac88u, 0x218fdb92u, 0x1e81d254u, 0x15aa8c80u}},
    {{0xa68bd843u, 0x478a3d7au, 0x248dcc9fu, 0x2164b7c3u, 0x18949247u}},
    {{0xafa2bf27u, 0x49ecefaeu, 0x27d59501u, 0x24ac0051u, 0x1bf3ef25u}},
    {{0xb9095f31u, 0x4c86afb0u, 0x2b7157beu, 0x2867b554u, 0x1fdf3ec8u}},
    {{0xc2c6f1dbu, 0x4f5d1902u, 0x2f6cdcceu, 0x2cab01d7u, 0x24722f3cu}},
    {{0xcce3707bu, 0x527692eau, 0x33d5e471u, 0x318ce933u, 0x29ced301u}},
    {{0xd767afcdu, 0x55da7314u, 0x38bc8dc6u, 0x37292deau, 0x301f584fu}},
    {{0xe25d804fu, 0x59912750u, 0x3e33d5d0u, 0x3da17771u, 0x37984632u}},
    {{0xedcfd44cu, 0x5da46834u, 0x445235b4u, 0x451eca71u, 0x407b7005u}},
    {{0xf9caecf8u, 0x621f76d2u, 0x4b326907u, 0x4dd36e1cu, 0x4b1bdeccu}},
}};
constexpr int kTanE1 = 35, kTanSh = 5;

/* e cot(e pi/2), e in [0, 17/32) quarter turns, 17 segments of 1/32: degree 4, E1 = 36, SH = 5.
 * Worst kernel error over the grid: 0.224 units of 2^-32 (bound 0.25). */
extern constexpr std::array<std::array<std::uint32_t, 5>, 17> qv_cot_tab = {{
    /* c0 (unsigned) c1 c2 c3 c4 */
    {{0xa2f122afu, 0xfde7cab3u, 0xbcf694a0u, 0xff4f8a05u, 0xf4f71b89u}},
    {{0xa2ae1681u, 0xf9b65747u, 0xbcd575b0u, 0xfded6698u, 0xf4e39ed3u}},
    {{0xa227dd02u, 0xf581c796u, 0xbc92fd4cu, 0xfc87988du, 0xf4bc61c2u}},
    {{0xa15e33afu, 0xf14802aau, 0xbc2eb59eu, 0xfb1b9ffeu, 0xf480dbcau}},
    {{0xa050b632u, 0xed06e64bu, 0xbba7ebe6u, 0xf9a6e77fu, 0xf4303c30u}},
    {{0x9efeddacu, 0xe8bc431du, 0xbafdae08u, 0xf826bac9u, 0xf3c96594u}},
    {{0x9d67ffc7u, 0xe465d893u, 0xba2ec72fu, 0xf6983ccdu, 0xf34ae743u}},
    {{0x9b8b4d7cu, 0xe00150a1u, 0xb939bb7cu, 0xf4f85cc0u, 0xf2b2f500u}},
    {{0x9967d198u, 0xdb8c3b21u, 0xb81cc29du, 0xf343ca0au, 0xf1ff5c2du}},
    {{0x96fc6ef7u, 0xd70408d8u, 0xb6d5c133u, 0xf176e6a5u, 0xf12d7634u}},
    {{0x9447de62u, 0xd266060au, 0xb56240dcu, 0xef8db7a2u, 0xf03a1856u}},
    {{0x9148ac1du, 0xcdaf547eu, 0xb3bf66aau, 0xed83d365u, 0xef217eeau}},
    {{0x8dfd3506u, 0xc8dce4ddu, 0xb1e9e7d9u, 0xeb544d0bu, 0xeddf34fbu}},
    {{0x8a63a34fu, 0xc3eb6f4fu, 0xafddfc65u, 0xe8f99c68u, 0xec6df598u}},
    {{0x8679eaafu, 0xbed76b28u, 0xad974f33u, 0xe66d81cau, 0xeac78712u}},
    {{0x823dc410u, 0xb99d0588u, 0xab10eb5bu, 0xe3a8e4a7u, 0xe8e48db1u}},
    {{0x7daca895u, 0xb43816b1u, 0xa845260du, 0xe0a3abfdu, 0xe6bc5441u}},
}};
constexpr int kCotE1 = 36, kCotSh = 5;

/* acos(1 - z) / sqrt(2 z) - 1, z in [0, 1/2), 16 segments of 1/32: degree 3, E1 = 39, SH = 6.
 * Worst kernel error over the grid: 0.303 units of 2^-32 (bound 0.35). */
extern constexpr std::array<std::array<std::uint32_t, 4>, 16> qv_acos_tab = {{
    /* c0 (unsigned) c1 c2 c3 */
    {{0x0055a27eu, 0x55f0032du, 0x26f143f7u, 0x1759ded1u}},
    {{0x0102bcffu, 0x572bfc5du, 0x280f9b5eu, 0x1861ace6u}},
    {{0x01b25888u, 0x58711a9au, 0x293aaf5bu, 0x19797aa8u}},
    {{0x026487c8u, 0x59bfc6dau, 0x2a734749u, 0x1aa28756u}},
    {{0x03195e4cu, 0x5b18708bu, 0x2bba3a32u, 0x1bde309au}},
    {{0x03d0f082u, 0x5c7b8e18u, 0x2d10704bu, 0x1d2df665u}},
    {{0x048b53d0u, 0x5de99d74u, 0x2e76e4aau, 0x1e937ea2u}},
    {{0x05489e9du, 0x5f6324c1u, 0x2feea728u, 0x201099f4u}},
    {{0x0608e867u, 0x60e8b2f5u, 0x3178de7eu, 0x21a748bdu}},
    {{0x06cc49d3u, 0x627ae0a1u, 0x3316caa7u, 0x2359c0ebu}},
    {{0x0792dcc0u, 0x641a50c2u, 0x34c9c787u, 0x252a74efu}},
    {{0x085cbc61u, 0x65c7b1b0u, 0x36934ff3u, 0x271c1b2bu}},
    {{0x092a054fu, 0x6783be1cu, 0x38750111u, 0x2931b710u}},
    {{0x09fad5a6u, 0x694f3e38u, 0x3a709e30u, 0x2b6ea335u}},
    {{0x0acf4d23u, 0x6b2b08f6u, 0x3c881524u, 0x2dd69d1fu}},
    {{0x0ba78d40u, 0x6d180570u, 0x3ebd833du, 0x306dd2f4u}},
}};
constexpr int kAcosE1 = 39, kAcosSh = 6;

} // extern "C"

namespace {

/* One segment row: p(u) with 35 fraction bits, u in [-1/2, 1/2) the offset within the segment
 * less 1/2. h32 is the offset as a 32-bit fraction; with its top bit flipped and read as signed
 * it is u 2^32, so every product is one signed 32x32 -> 64-bit multiplication:
 *   acc = cn;  acc = ck + (floor(acc u) >> SH), k = n-1 .. 1;  p = c0 + (floor(acc u) >> (E1 - 35))
 * (arithmetic shifts). c0 has 35 fraction bits: the 32 of column 0 and three more in the lowest
 * bits of cn. Zero = true (the functions that start at 0 in the first row) holds p at 0 or above:
 * the truncations could otherwise take the first few offsets one unit below 0. Every other
 * truncation lands below 2^-35; the fit and the truncations together stay within the bound each
 * table states. */
template <std::size_t N, int E1, int SH, bool Zero>
inline uint64_t seg_poly35(const std::array<uint32_t, N + 1> &c, uint32_t h32)
{
    int32_t u = static_cast<int32_t>(h32 ^ 0x80000000u);
    /* An empty barrier that keeps u a plain 32-bit value: where the offset comes from several
     * paths, GCC otherwise widens it to 64 bits and spends three multiplications per step on
     * 32-bit ARM instead of one smull. It emits no instruction. */
    asm("" : "+r"(u));
    uint32_t acc = c[N];
    for (std::size_t k = N - 1; k >= 1; --k)
        acc = c[k] + static_cast<uint32_t>(
                         (static_cast<int64_t>(static_cast<int32_t>(acc)) * u) >> (32 + SH));
    const int32_t d = static_cast<int32_t>(
        (static_cast<int64_t>(static_cast<int32_t>(acc)) * u) >> (32 + E1 - 35));
    const int64_t p = static_cast<int64_t>((static_cast<uint64_t>(c[0]) << 3) | (c[N] & 7u)) + d;
    return static_cast<uint64_t>(Zero && p < 0 ? 0 : p);
}

/* pi/2 and pi with 35 fraction bits; both round to round(pi/2 2^f) and round(pi 2^f) at every
 * frac f 0..31 through round35, so the axes give exactly the rounded multiples. */
constexpr uint64_t kHalfPi35 = 0xC90FDAA22u;
constexpr uint64_t kPi35 = 2 * kHalfPi35;

/* round(v / 2^(35 - frac)), frac 0..31, low 32 bits (the wrap of angles that do not fit).
 * With k = 34 - frac, t = v >> k keeps one bit below the result: its low word comes from the two
 * words of v (k < 32) or the high one alone (k = 32..34, frac 0..2), and the bit above that low
 * word, bit k of the high word, becomes bit 31 of t >> 1. */
inline uint32_t round35(uint64_t v, uint32_t frac)
{
    const uint32_t k = 34 - frac;
    const uint32_t vh = static_cast<uint32_t>(v >> 32);
    if (k >= 32) [[unlikely]] {
        const uint32_t t = vh >> (k - 32);
        return (t >> 1) + (t & 1u);
    }
    const uint32_t t = qv_shr64_low(vh, static_cast<uint32_t>(v), k);
    return ((t >> 1) | (((vh >> k) & 1u) << 31)) + (t & 1u);
}

/* Leading zero bits of a nonzero 64-bit value, from the two words. */
inline uint32_t clz64(uint64_t v)
{
    const uint32_t h = static_cast<uint32_t>(v >> 32);
    return h ? clz32(h) : 32 + clz32(static_cast<uint32_t>(v));
}

/* 2^32 a / b for 0 <= a < b without division. b is normalised to c = b << d (bit 31 set), a to
 * n = a << d < c. The reciprocal estimate is the one of qv_invx: y2 within -1/2..+3 units of
 * 2^62 / c (first estimate from qv_recip_tab, two Newton steps; exact for a power of two).
 * Short form (Exact = false): floor(n y2 / 2^30), held below 2^32: within -3..+12 units of the
 * quotient, and exact for a power of two b; enough for the angles up to frac 26.
 * Exact form: round(2^32 a / b), ties up, below 2^32 - 1. y = y2 - 4 lies below 2^62 / c, so
 * t = floor(n y / 2^30) never exceeds the quotient and the remainder R = n 2^32 + c/2 - t c is
 * in [0, 20c). One correction k = floor((R >> 5) y / 2^57), which is floor(R / c) or one less,
 * leaves R in [0, 2c), and a last comparison makes t = floor((n 2^32 + c/2) / c) exactly. */
template <bool Exact> inline uint32_t ratio32(uint32_t a, uint32_t b)
{
    const uint32_t d = clz32(b);
    const uint32_t c = b << d;
    const uint32_t n = a << d;
    const uint32_t i = (c >> 23) & 0xFFu;
    const uint32_t y0 = qv_recip_tab[i] + 256u + (i == 0 ? 1u : 0u);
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

/* round(sqrt(v)) for 0 <= v <= 2^64 - 2^33, exactly (no tie is possible for an integer v).
 * v = m 2^-2s with m = v << 2s in [2^62, 2^64); the root kernel gives r ~ sqrt(m) from the top
 * word (y = 2^31 / sqrt(V) of its mantissa a, two Newton steps, r = q31(y, a) held below 2^32),
 * within 12 units. One Newton step on the exact residual D = m - r^2 (|D| < 2^37) adds
 * D / (2r) = D y / 2^63 (2^64 where the kernel folded in sqrt 2), formed from the high word of
 * (D >> 6) (y >> 1) (or y >> 2) and rounded: r1 is within 0.51 units of sqrt(m) (held below
 * 2^32 where sqrt(m) rounds to 2^32), q = r1 >> s within one unit of the rounded root, and the
 * residual v - q^2 against (-q, q] settles it: q^2 - q < v <= q^2 + q exactly when
 * q = round(sqrt(v)). */
inline uint32_t isqrt64_round(uint64_t v)
{
    if (v == 0)
        return 0;
    const uint32_t z = clz64(v) & ~1u;
    const uint64_t m = v << z;
    const uint32_t mh = static_cast<uint32_t>(m >> 32);
    const uint32_t odd = mh >> 31;
    const uint32_t a = odd ? mh : mh << 1;
    const uint32_t y = qv_rsqrt_core(a, static_cast<int32_t>(odd), 2);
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

/* atan(t / 2^32) for t in [0, 2^32), 35 fraction bits. */
inline uint64_t atan35(uint32_t t)
{
    return seg_poly35<4, kAtanE1, kAtanSh, true>(qv_atan_tab[t >> 27], t << 5);
}

/* atan2(a, b) for magnitudes a, b not both 0, in [0, pi/2] with 35 fraction bits: the ratio of
 * the smaller to the larger (2^32 - 1 for equal ones), then pi/2 - atan where a > b. The ratio
 * is exact from frac 27 up; below, its error of at most 12 units of 2^-32 stays under 0.2 units
 * of the result. */
inline uint64_t angle35(uint32_t a, uint32_t b, uint32_t frac)
{
    const bool steep = a > b;
    const uint32_t lo = steep ? b : a;
    const uint32_t top = steep ? a : b;
    const uint32_t t = lo == top       ? 0xFFFFFFFFu
                       : frac >= 27 ? ratio32<true>(lo, top)
                                      : ratio32<false>(lo, top);
    const uint64_t th = atan35(t);
    return steep ? kHalfPi35 - th : th;
}

/* acos(s / 2^32) for s in (2^31, 2^32], 35 fraction bits: with z = 1 - s,
 * acos(1 - z) = sqrt(2z) (1 + K(z)), sqrt(2z) = isqrt(z 2^33) with 32 fraction bits (rounded),
 * K from qv_acos_tab (below 0.048, so its 35-bit value fits a word). */
inline uint64_t acos35_upper(uint64_t s)
{
    const uint32_t z = static_cast<uint32_t>((uint64_t{1} << 32) - s);
    const uint32_t q = isqrt64_round(static_cast<uint64_t>(z) << 33);
    const uint32_t k = static_cast<uint32_t>(seg_poly35<3, kAcosE1, kAcosSh, true>(qv_acos_tab[z >> 27],
                                                                         z << 5));
    return (static_cast<uint64_t>(q) << 3) + hi(q, k);
}

/* asin(s / 2^32) for s in [0, 2^31], 35 fraction bits (s = 1/2 is row 32 at offset 0). */
inline uint64_t asin35_lower(uint32_t s)
{
    return seg_poly35<4, kAsinE1, kAsinSh, true>(qv_asin_tab[s >> 26], s << 6);
}

/* |x| / 2^frac as a 32-bit fraction for |x| <= 2^frac (2^32 for |x| = 1). */
inline uint64_t unit_fraction(uint32_t mag, uint32_t frac)
{
    return static_cast<uint64_t>(mag) << (32 - frac);
}

/* 2/pi with 96 fraction bits (truncated), most significant word first. */
constexpr uint32_t kTwoOverPi96[3] = {0xA2F9836Eu, 0x4E441529u, 0xFC2757D1u};

} // namespace

extern "C" {

/* The test hook for the tables' error bounds: row `row` of table `table` (0 atan, 1 asin,
 * 2 tan, 3 cot, 4 acos) at the offset h, 35 fraction bits; an unknown table gives 0. */
uint64_t qv_angle_seg35(uint32_t table, uint32_t row, uint32_t h)
{
    switch (table) {
    case 0: return seg_poly35<4, kAtanE1, kAtanSh, true>(qv_atan_tab[row & 31u], h);
    case 1: return seg_poly35<4, kAsinE1, kAsinSh, true>(qv_asin_tab[row % 33u], h);
    case 2: return seg_poly35<4, kTanE1, kTanSh, true>(qv_tan_tab[row & 31u], h);
    case 3: return seg_poly35<4, kCotE1, kCotSh, false>(qv_cot_tab[row % 17u], h);
    case 4: return seg_poly35<3, kAcosE1, kAcosSh, true>(qv_acos_tab[row & 15u], h);
    default: return 0;
    }
}

uint32_t qv_ratio32(uint32_t a, uint32_t b, uint32_t exact)
{
    return exact ? ratio32<true>(a, b) : ratio32<false>(a, b);
}

uint32_t qv_isqrt64(uint64_t v)
{
    return isqrt64_round(v);
}

/* Angle of (x, y): the magnitudes' angle in [0, pi/2], pi minus it for x < 0, rounded to frac
 * bits, then y's sign. So atan2(-y, x) = -atan2(y, x) exactly for y != 0, and y = 0 gives 0 or
 * (x < 0) round(pi 2^frac). */
qv_fixed_t qv_atan2x(qv_fixed_t y, qv_fixed_t x, uint32_t frac)
{
    if (frac >= 32) [[unlikely]]
        return fail_edom(0);
    const uint32_t ay = magnitude(y), ax = magnitude(x);
    if ((ay | ax) == 0)
        return 0;
    uint64_t a = angle35(ay, ax, frac);
    if (x < 0)
        a = kPi35 - a;
    return apply_sign(round35(a, frac), y < 0);
}

/* atan x = atan2(x, 1): the same bits as qv_atan2x(x, 2^frac, frac) would give, with the
 * comparisons of angle35 decided by |x| against 1. Below 1 the ratio is x itself, a shift. */
qv_fixed_t qv_atanx(qv_fixed_t x, uint32_t frac)
{
    if (frac >= 32) [[unlikely]]
        return fail_edom(0);
    const uint32_t ax = magnitude(x);
    const uint32_t one = 1u << frac;
    uint64_t a;
    if (ax < one)
        a = atan35((ax << 1) << (31 - frac));
    else if (ax == one)
        a = atan35(0xFFFFFFFFu);
    else /* pi/2 - atan(1/x), the ratio as angle35 takes it */
        a = kHalfPi35 - atan35(frac >= 27 ? ratio32<true>(one, ax) : ratio32<false>(one, ax));
    return apply_sign(round35(a, frac), x < 0);
}

/* asin on the magnitude, the sign after: odd exactly. Below 1/2 the table; above,
 * pi/2 - acos(s). */
qv_fixed_t qv_asinx(qv_fixed_t x, uint32_t frac)
{
    if (frac >= 32) [[unlikely]]
        return fail_edom(0);
    const uint32_t ax = magnitude(x);
    if (ax > (1u << frac)) [[unlikely]]
        return fail_edom(0);
    const uint64_t s = unit_fraction(ax, frac);
    const uint64_t a = s <= 0x80000000u ? asin35_lower(static_cast<uint32_t>(s))
                                       : kHalfPi35 - acos35_upper(s);
    return apply_sign(round35(a, frac), x < 0);
}

/* acos on the magnitude; for x < 0 acos(x) = round(pi 2^frac) - acos(|x|) in integers, so the
 * identity holds exactly (modulo 2^32 where the angles wrap). */
qv_fixed_t qv_acosx(qv_fixed_t x, uint32_t frac)
{
    if (frac >= 32) [[unlikely]]
        return fail_edom(0);
    const uint32_t ax = magnitude(x);
    if (ax > (1u << frac)) [[unlikely]]
        return fail_edom(0);
    const uint64_t s = unit_fraction(ax, frac);
    const uint64_t a = s <= 0x80000000u ? kHalfPi35 - asin35_lower(static_cast<uint32_t>(s))
                                       : acos35_upper(s);
    const uint32_t r = round35(a, frac);
    return static_cast<int32_t>(x < 0 ? round35(kPi35, frac) - r : r);
}

/* tan x, odd exactly (computed on the magnitude). Reduction: v = |x| (2/pi) / 2^frac in
 * quarter turns modulo 2 (tan's period), 63 fraction bits, from the 32x96-bit product with 2/pi
 * (three products): v is exact to 2^-62 for every x and frac, enough for the relative bound next
 * to the poles that a fitting result can reach. With v = p + F (p the parity, F in [0, 1)):
 * |tan| = tan(w pi/2), w = F or 1 - F, the sign negative for p = 1.
 *   w < 1/2: qv_tan_tab at w (its top 5 bits the segment, the next 32 the offset);
 *   w >= 1/2: tan(w pi/2) = cot(e pi/2) = J(e) / e with e = 1 - w and J(e) = e cot(e pi/2)
 *   (qv_cot_tab, 2/pi down to 1/2): e = m 2^(1 - z), m in [1/2, 1) rounded to 32 bits, and
 *   1/m = 1 + round(2^32 (2^32 - c) / c) / 2^32 from the ratio, so the result is
 *   (J/m) 2^(z - 1 + frac), rounded. Before the rounding the relative error is below 2^-30
 *   from the kernel, plus 2^-62 / e from the reduction, which stays below 2^-30 wherever the
 *   result fits (it needs e > 2^-31.6 at frac 0).
 * Results of 2^31 units or more (next to the poles, or tan >= 1 at frac 31) keep the low 32
 * bits of that rounded value. */
qv_fixed_t qv_tanx(qv_fixed_t x, uint32_t frac)
{
    if (frac >= 32) [[unlikely]]
        return fail_edom(0);
    const uint32_t mag = magnitude(x);
    const uint64_t p2 = static_cast<uint64_t>(mag) * kTwoOverPi96[2];
    const uint64_t p1 = static_cast<uint64_t>(mag) * kTwoOverPi96[1] + (p2 >> 32);
    const uint64_t p0 = static_cast<uint64_t>(mag) * kTwoOverPi96[0] + (p1 >> 32);
    const uint64_t v = (p0 << (31 - frac)) | ((static_cast<uint32_t>(p1) >> 1) >> frac);
    const bool odd = (v >> 63) != 0;
    const uint64_t half = uint64_t{1} << 62;
    const uint64_t f = v & (2 * half - 1);
    const uint64_t w = odd ? 2 * half - f : f;
    uint32_t r;
    if (w < half) {
        r = round35(seg_poly35<4, kTanE1, kTanSh, true>(qv_tan_tab[w >> 57],
                                                 static_cast<uint32_t>(w >> 25)),
                    frac);
    } else {
        uint64_t e = 2 * half - w;
        e += (e == 0); /* the pole itself (never reached by a representable angle) */
        const uint32_t j32 = static_cast<uint32_t>(
            (seg_poly35<4, kCotE1, kCotSh, false>(qv_cot_tab[e >> 58], static_cast<uint32_t>(e >> 26)) +
             4) >> 3);
        const uint32_t z = clz64(e);
        const uint64_t en = e << z;
        const uint32_t eh = static_cast<uint32_t>(en >> 32);
        const uint32_t c = eh + ((static_cast<uint32_t>(en) >> 31) & (~eh != 0 ? 1u : 0u));
        const uint32_t t = c == 0x80000000u ? 0xFFFFFFFFu : ratio32<true>(0u - c, c);
        const uint64_t jm = ((static_cast<uint64_t>(j32) * t) >> 1) +
                            (static_cast<uint64_t>(j32) << 31); /* J/m, 63 fraction bits */
        const int32_t n = 64 - static_cast<int32_t>(z) - static_cast<int32_t>(frac);
        if (n >= 1) {
            const uint64_t q = jm >> (n - 1);
            r = static_cast<uint32_t>((q >> 1) + (q & 1u));
        } else {
            r = static_cast<uint32_t>(jm << -n);
        }
    }
    return apply_sign(r, odd != (x < 0));
}

/* sqrt(a^2 + b^2) in the common format of a and b, correctly rounded: the 64-bit sum of the
 * squares (at most 2^63) and its exact rounded root; a root of 2^31 or more wraps. */
qv_fixed_t qv_hypotx(qv_fixed_t a, qv_fixed_t b)
{
    const uint32_t ua = magnitude(a), ub = magnitude(b);
    const uint64_t s = static_cast<uint64_t>(ua) * ua + static_cast<uint64_t>(ub) * ub;
    return static_cast<int32_t>(isqrt64_round(s));
}

} // extern "C"
