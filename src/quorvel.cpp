/*
 * quorvel: arithmetic, conversions, roots, exponentials, logarithms, power and trigonometry.
 *
 * All arithmetic on signed values that may wrap is done on uint32_t / uint64_t and converted
 * back (C++20 defines the conversion modulo 2^N). Every shift count is reduced into range
 * before it reaches the hardware.
 */
#include "quorvel_internal.h"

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

/* Rounding right shift of a 64-bit product by 1 <= k <= 64 places, low 32 bits of the result:
 * floor(p / 2^k + 1/2). p >> (k - 1) is at most 2^62 in magnitude, so the +1 cannot wrap. */
inline int32_t round_shift64(int64_t p, uint32_t k)
{
    const int64_t t = (p >> (k - 1)) + 1;
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(t >> 1)));
}

/* The high word (bits 32..63) of the full unsigned product: floor(a * b / 2^32). */
[[maybe_unused]] inline uint32_t hi(uint32_t a, uint32_t b)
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
    if (frac == 0)
        return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
    return round_shift64(static_cast<int64_t>(a) * b, ((frac - 1) & 63) + 1);
}

qv_fixed_t qv_rdivx(qv_fixed_t a, const qv_rdiv_t *record)
{
    const int32_t mant = record->mant;
    const uint32_t shift = static_cast<uint32_t>(record->shift);
    if (shift == 0)
        return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(mant));
    return round_shift64(static_cast<int64_t>(a) * mant, ((shift - 1) & 63) + 1);
}

/* Round half away from zero: add half the divisor's magnitude with the dividend's sign, then
 * divide truncating. The dividend is formed in wrapping 64-bit arithmetic: for frac above 31
 * it can reach -2^63, and -2^63 / -1 would trap, so b = -1 negates instead of dividing. */
qv_fixed_t qv_divx(qv_fixed_t a, qv_fixed_t b, uint32_t frac)
{
    if (b == 0)
        return a > 0 ? INT32_MAX : (a < 0 ? INT32_MIN : 0);
    const uint32_t half = magnitude(b) >> 1;
    const int64_t h = a < 0 ? -static_cast<int64_t>(half) : static_cast<int64_t>(half);
    const uint64_t d = (static_cast<uint64_t>(static_cast<int64_t>(a)) << (frac & 63)) +
                       static_cast<uint64_t>(h);
    uint64_t q;
    if (b == -1)
        q = 0u - d;
    else
        q = static_cast<uint64_t>(static_cast<int64_t>(d) / b);
    return static_cast<int32_t>(static_cast<uint32_t>(q));
}

/* Reciprocal without division. With c = |x| << d (bit 31 set) and m = c / 2^32 in [1/2, 1):
 *   y0 = 2^17 / (256 + i) from the byte table, 8 fraction bits, relative error < 2^-8;
 *   y1 = y0 (2 - m y0), 30 fraction bits  (q0 = y0^2 2^13 exact, y0 2^23 mod 2^32);
 *   y2 = y1 (2 - m y1), 30 fraction bits, within -1/2 .. +3 units of 2^62 / c.
 * Then 1/x = y2 / 2^(62 - d - 2 frac) in units of 2^-frac. */
qv_fixed_t qv_invx(qv_fixed_t x, uint32_t frac, qv_rdiv_t *record)
{
    if (x == 0 || frac >= 32) {
        errno = EDOM;
        return 0;
    }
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

/* Truncation toward zero with the edges decided first, since converting a NaN or a value
 * outside the int32 range is undefined: NaN gives 0, q >= 2^31 (and +inf) INT32_MAX,
 * q <= -2^31 (and -inf) INT32_MIN. Both limits are exact in float and double. */
template <typename T>
inline int32_t trunc_saturate(T q)
{
    if (q != q)
        return 0;
    if (q >= static_cast<T>(2147483648.0))
        return INT32_MAX;
    if (q <= static_cast<T>(-2147483648.0))
        return INT32_MIN;
    return static_cast<int32_t>(q);
}

/* value * 2^frac rounded half away from zero, in the precision of T throughout:
 *   h = +0.5 for value > 0, else -0.5 (an ordered compare: +0, -0 and NaN take -0.5);
 *   s = 2^(frac mod 32) from the unsigned 1 << frac, so frac = 31 scales by +2^31;
 *   p = s * value, exact unless it overflows to an infinity of the value's sign;
 *   q = p + h rounded once to T, so a sum needing more bits than T holds rounds before the
 *       truncation (the largest float below 0.5 gives 1; 8388609.5f becomes 8388610).
 * On x87 the sum is rounded to 64 bits before the store rounds it to T. That double rounding
 * changes no result: h has the sign of p, so for 0.5 <= |p| < 2^62 the exact sum fits in 64
 * bits; for 0 < |p| < 0.5 only a sum rounding to +-1 matters, and the one p doing so,
 * +-(0.5 - ulp/2), has a sum exact in 64 bits; larger |p| saturate either way. */
template <typename T>
inline int32_t to_fixed(T value, uint32_t frac, T half, T minus_half)
{
    const T h = value > T{0} ? half : minus_half;
    const T s = static_cast<T>(uint32_t{1} << (frac & 31));
    const T p = s * value;
    const T q = narrow<T>(p + h);
    return trunc_saturate(q);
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

/* Entry k: s_k - 362 with s_k = floor(512 / sqrt(1 + k/256)) = isqrt(floor(2^26 / (256 + k))),
 * the inverse square root of the low end of segment k of V in [1, 2), 9 fraction bits.
 * s_k runs from 512 (k = 0) down to 362 (k = 254, 255), so every entry fits a byte. */
constexpr std::array<std::uint8_t, 256> make_rsqrt_tab()
{
    std::array<std::uint8_t, 256> t{};
    for (uint32_t k = 0; k < 256; ++k)
        t[k] = static_cast<std::uint8_t>(isqrt_constexpr((1u << 26) / (256u + k)) - 362u);
    return t;
}

/* One Newton step towards 1/sqrt(V), 31 fraction bits: y (3 - V y^2) / 2 with h = V/2,
 * that is y + y/2 - (h y) y^2, each of the three products truncated, in unsigned arithmetic
 * (no intermediate leaves 32 bits for an estimate within 2^-8 of the root). */
inline uint32_t rsqrt_newton(uint32_t y, uint32_t h)
{
    return y + (y >> 1) - q31(q31(h, y), q31(y, y));
}

} // namespace

extern "C" {

extern constexpr std::array<std::uint8_t, 256> qv_rsqrt_tab = make_rsqrt_tab();
static_assert(qv_rsqrt_tab[0] == 150 && qv_rsqrt_tab[253] == 1 && qv_rsqrt_tab[254] == 0 &&
              qv_rsqrt_tab[255] == 0);

/* Newton steps qv_sqrtx spends, by the bit position p of the result's leading one, over 8:
 * p 0..7 none, 8..15 one, 16..30 two. */
extern constexpr std::array<std::uint8_t, 4> qv_sqrt_steps_tab = {0, 1, 2, 2};

/* Inverse square root of a normalised mantissa a (bit 31 set, V = a / 2^31 in [1, 2)), with
 * 31 fraction bits: 2^31 / sqrt(V), times sqrt(2) when e is odd.
 *   y0 = s_k 2^22 from the byte table: 1/sqrt(1 + k/256) rounded down, relative error < 2^-8;
 *   y1 = one Newton step: relative error < 2^-16;
 *   y2 = two Newton steps: within 5 units of 2^31 / sqrt(V), leaning high.
 * steps 0 and 1 stop early; any other count means two. The odd-exponent correction multiplies
 * by B504F334 = sqrt(2) * 2^31, rounded up. Only the parity of e is read, also for e < 0. */
uint32_t qv_rsqrt_core(uint32_t a, int32_t e, uint32_t steps)
{
    const uint32_t k = (a >> 23) & 0xFFu;
    uint32_t y = (qv_rsqrt_tab[k] + 362u) << 22;
    const uint32_t h = a >> 1;
    if (steps != 0) {
        y = rsqrt_newton(y, h);
        if (steps != 1)
            y = rsqrt_newton(y, h);
    }
    if (static_cast<uint32_t>(e) & 1u)
        y = q31(y, 0xB504F334u); /* sqrt(2), 31 fraction bits */
    return y;
}

/* x / 2^frac = V 2^E with E = 31 - clz(x) - frac. sqrt(x) = sqrt(V) 2^(E/2): with d = floor(E/2)
 * (arithmetic shift, also for E < 0) and the odd half folded into the kernel as sqrt(2),
 * r = a y = sqrt(V) (or sqrt(2V)) with 31 fraction bits, and the result's leading one sits at
 * p = d + frac, 0..30. The final shift by 31 - p truncates. */
qv_fixed_t qv_sqrtx(qv_fixed_t x, uint32_t frac)
{
    if (x < 0 || frac >= 32) {
        errno = EDOM;
        return -1;
    }
    if (x == 0)
        return 0;
    const uint32_t z = clz32(static_cast<uint32_t>(x));
    const uint32_t a = static_cast<uint32_t>(x) << z;
    const int32_t e = 31 - static_cast<int32_t>(z) - static_cast<int32_t>(frac);
    const int32_t d = e >> 1;
    const uint32_t p = static_cast<uint32_t>(d + static_cast<int32_t>(frac));
    const uint32_t y = qv_rsqrt_core(a, e, qv_sqrt_steps_tab[p >> 3]);
    const uint32_t r = q31(y, a);
    return static_cast<int32_t>(r >> (31 - p));
}

/* 1/sqrt(x / 2^frac) = (y / 2^31) 2^s with s = floor(-E / 2) (arithmetic shift), -15..15,
 * y from two Newton steps. The record holds y rounded to 30 fraction bits over 2^(30 - s).
 * The result is y >> n, n = 31 - s - frac; n >= 32 is below one unit (0); n < 0 (small x at
 * frac 22 or more) keeps the low 32 bits of y << -n, at most 15 places: the wrap n = 0 shows. */
qv_fixed_t qv_isqrtx(qv_fixed_t x, uint32_t frac, qv_rdiv_t *record)
{
    if (x <= 0 || frac >= 32) {
        errno = EDOM;
        return -1;
    }
    const uint32_t z = clz32(static_cast<uint32_t>(x));
    const uint32_t a = static_cast<uint32_t>(x) << z;
    const int32_t e = 31 - static_cast<int32_t>(z) - static_cast<int32_t>(frac);
    const uint32_t y = qv_rsqrt_core(a, e, 2);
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
        r = y << -n; /* -n <= 15 */
    return static_cast<int32_t>(r);
}

} // extern "C"

/* ============================================================================================
 * Exponentials
 * ============================================================================================ */

extern "C" {

/* Placeholder until the exponentials land. */
qv_fixed_t qv_exp2x(qv_fixed_t, uint32_t) { return -1; }
qv_fixed_t qv_expx(qv_fixed_t, uint32_t) { return -1; }
qv_fixed_t qv_exp10x(qv_fixed_t, uint32_t) { return -1; }

} // extern "C"

/* ============================================================================================
 * Logarithms
 * ============================================================================================ */

extern "C" {

/* Placeholder until the logarithms land. */
qv_fixed_t qv_log2x(qv_fixed_t, uint32_t) { return 0; }
qv_fixed_t qv_logx(qv_fixed_t, uint32_t) { return 0; }
qv_fixed_t qv_log10x(qv_fixed_t, uint32_t) { return 0; }

} // extern "C"

/* ============================================================================================
 * Power
 * ============================================================================================ */

extern "C" {

/* Placeholder until the power lands. */
qv_fixed_t qv_powx(qv_fixed_t, uint32_t, qv_fixed_t, uint32_t) { return 0; }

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
    if (frac >= 32) {
        errno = EDOM;
        return 0;
    }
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
    const int64_t s = 4 * static_cast<int64_t>(c[0]) + t1 + static_cast<int64_t>(t2 >> 4) -
                      static_cast<int64_t>(t3) + t4;
    const uint32_t r31 = static_cast<uint32_t>(static_cast<uint64_t>(s + 4) >> 3);
    return apply_sign(r31 >> (31 - frac), q >= 2);
}

qv_fixed_t qv_sinx(qv_fixed_t x, uint32_t frac)
{
    const int32_t r = qv_sin_phase(magnitude(x), frac, 0);
    return x < 0 ? static_cast<int32_t>(0u - static_cast<uint32_t>(r)) : r;
}

qv_fixed_t qv_cosx(qv_fixed_t x, uint32_t frac)
{
    return qv_sin_phase(magnitude(x), frac, 1);
}

} // extern "C"
