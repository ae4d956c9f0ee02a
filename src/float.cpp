/* SPDX-License-Identifier: MIT */
/*
 * quorvel: float and double conversions.
 * These stay run-time code: their rounding decisions are taken on the IEEE bit patterns with
 * integer operations, and the x87 narrowing goes through memory.
 */
#include "quorvel.h"

#include <bit>
#include <cstdint>

using std::int32_t;
using std::uint32_t;
using std::uint64_t;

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
