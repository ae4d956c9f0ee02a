/* SPDX-License-Identifier: MIT */
/* The float-like idioms of quorvel.hpp: compile-time values and constants, whole-number
 * operands, mixed formats, helpers, saturation and the standard library hooks. Each against
 * the C call it wraps (raw result and errno) in every format F = 0..31, and the
 * constant-evaluated path against the C call over fixed inputs in every format. */
#include "quorvel.hpp"
#include "cpp_api_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <vector>

#if defined(__cpp_lib_format)
#include <format>
#endif

using qvtest::expect_same;
using qvtest::for_each_format;
using qvtest::kErrnoSentinel;
using qvtest::raw_inputs;
using qvtest::Rng;

namespace {

using X16 = qv::fixed<16>;
using X31 = qv::fixed<31>;
using X0 = qv::fixed<0>;

/* ---- Compile-time checks ---------------------------------------------------------------------- */

/* Floating conversions at their edges, evaluated as constants. */
constexpr float kFloatBelowHalf = 0.4999999701976776f; /* largest float below 0.5 */
// The largest double below 0.5, that is 0.5 - 2^-54. It plays the same part for from_double as
// kFloatBelowHalf does for from_float.
constexpr double kDoubleBelowHalf = 0.49999999999999994;
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
static_assert(X16::from_float(1.5f).raw() == 98304 && X16::from_double(2.25).raw() == 147456);
static_assert(X16::from_float(-0.0f).raw() == 0 && X16::from_double(-0.0).raw() == 0);
static_assert(X0::from_double(0.5).raw() == 1 && X0::from_double(-0.5).raw() == -1);
// Halves go away from zero in both directions here: 2.5 gives 3 and -2.5 gives -3. qv::round,
// checked further down, treats negative halves differently.
static_assert(X0::from_double(2.5).raw() == 3 && X0::from_float(-2.5f).raw() == -3);
// The expected 1 is what adding 0.5 in single precision gives: the sum 1 - 2^-25 lies midway
// between two floats and rounds to the even one, 1.0. A compile-time path that worked in double
// would yield 0 here.
static_assert(X0::from_float(kFloatBelowHalf).raw() == 1);
// The same value passed as a double gives 0, since 1 - 2^-25 is exact in double precision and its
// floor is 0. The result therefore depends on the argument's type, and the two conversions can't
// be merged.
static_assert(X0::from_double(static_cast<double>(kFloatBelowHalf)).raw() == 0);
// The double counterpart of the float case: 0.5 - 2^-54 + 0.5 is midway between two doubles and
// rounds to 1.0.
static_assert(X0::from_double(kDoubleBelowHalf).raw() == 1);
// 8388609 is 2^23 + 1, where neighbouring floats are 1 apart. Adding 0.5 gives a tie that goes to
// the even 8388610, while a double holds 8388609.5 exactly and its floor is 8388609.
static_assert(X0::from_float(8388609.0f).raw() == 8388610 && X0::from_double(8388609.0).raw() == 8388609);
// The range is asymmetric: 1.0 would need the word 2^31, one more than INT32_MAX, so it saturates,
// but -1.0 is exactly INT32_MIN.
static_assert(X31::from_float(1.0f).raw() == INT32_MAX && X31::from_double(-1.0).raw() == INT32_MIN);
static_assert(X16::from_double(32768.0).raw() == INT32_MAX && X16::from_float(-32768.0f).raw() == INT32_MIN);
static_assert(X16::from_float(32767.5f).raw() == 2147450880);
static_assert(X0::from_double(3.0e9).raw() == INT32_MAX && X0::from_float(-3.0e9f).raw() == INT32_MIN);
static_assert(X16::from_double(kInf).raw() == INT32_MAX && X16::from_double(-kInf).raw() == INT32_MIN);
static_assert(X16::from_float(1.0e38f).raw() == INT32_MAX); /* the product overflows to +inf */
static_assert(X16::from_double(kNaN).raw() == 0 && X16::from_double(-kNaN).raw() == 0);
static_assert(X16::from_float(std::bit_cast<float>(0x7F800001u)).raw() == 0); /* signalling */
static_assert(X16::from_float(std::bit_cast<float>(0xFFC00000u)).raw() == 0);
// Both values lie beyond an end of the word range by less than half a unit, so they round to the
// end itself.
static_assert(X0::from_double(2147483647.4).raw() == INT32_MAX && X0::from_double(-2147483648.4).raw() == INT32_MIN);
// 0.1 * 65536 = 6553.6 rounds to the word 6554, and converting back returns that word's value, not
// 0.1.
static_assert(X16(0.1).to_double() == 6554.0 / 65536.0 && X16(0.1).to_float() == 6554.0f / 65536.0f);
// INT32_MAX needs 31 significant bits and a float has 24, so to_float rounds up to 2^31, a value
// the format itself can't hold.
static_assert(X0::from_raw(INT32_MAX).to_float() == 2147483648.0f);

/* Constants written with floating literals: the bits of from_double, a compile error beyond. */
static_assert(X16(1.5).raw() == 98304 && X16(-0.25).raw() == -16384);
// 32767.99999 * 65536 is about 2147483647.34, which rounds to INT32_MAX, so the literal still
// counts as in range and compiles.
static_assert(X16(-32768.0).raw() == INT32_MIN && X16(32767.99999).raw() == INT32_MAX);
static_assert(X16(3.14159265358979).raw() == X16::from_double(3.14159265358979).raw());
static_assert(X0(2.5).raw() == 3 && X0(-2147483648.4).raw() == INT32_MIN);
/* One line per coefficient of a constant table. */
constexpr qv::fixed<30> kCoefficients[] = {qv::fixed<30>(1.0), qv::fixed<30>(-0.16666666666666666),
                                           qv::fixed<30>(0.008333333333333333)};
// -0.1666... * 2^30 is about -178956970.67, so the nearest word is -178956971; truncation would
// give -178956970.
static_assert(kCoefficients[1].raw() == -178956971);

/* Whole numbers: constructor, operands, comparisons. */
static_assert(X16(3).raw() == 196608 && X16(-1).raw() == -65536 && X16(32767).raw() == 2147418112 &&
              X16(-32768).raw() == INT32_MIN && X0(INT32_MIN).raw() == INT32_MIN);
/* Beyond the format a whole number wraps at run time only (a constant one does not compile). */
static_assert(X16::from_int(32768).raw() == INT32_MIN);
static_assert(X16(1.5) + 1 == X16(2.5) && 1 + X16(1.5) == X16(2.5));
static_assert(X16(1.5) - 2 == X16(-0.5) && 2 - X16(1.5) == X16(0.5));
static_assert(X16(1.5) * 3 == X16(4.5) && -2 * X16(1.5) == -3);
static_assert(X16(7) / 2 == X16(3.5) && X16::from_raw(5) / 2 == X16::from_raw(3) &&
              X16::from_raw(-5) / 2 == X16::from_raw(-3) && X16::from_raw(5) / -2 == X16::from_raw(-3));
// A zero divisor saturates by the sign of the dividend.
static_assert(X16(1) / 0 == X16::from_raw(INT32_MAX) && X16(-1) / 0 == X16::from_raw(INT32_MIN));
static_assert(X16(-0.5) < 0 && 0 > X16(-0.5) && X16() == 0 && 0 == X16() && X16(2) >= 2);
static_assert(X16(2.5) > 2 && X16(2.5) < 3 && X16(-2.5) < -2 && X16(-2.5) > -3 && X16(2) != 3);
/* Exact for every integer type: the usual conversions would make -1 < 0u false. */
static_assert(X16(-1) < 0u && X16::from_raw(INT32_MAX) < 4294967296LL);
// These whole numbers need more than 32 bits or sit at the very edge of them. Narrowing
// -4294967296 to a word first would turn it into 0 and reverse the first comparison.
static_assert(X0::from_raw(INT32_MIN) > -4294967296LL && X0::from_raw(INT32_MIN) == -2147483648LL);
// With a divisor of 2^32 the quotient of any word is at most one half in size. INT32_MIN / 2^32 is
// exactly -0.5 and rounds away from zero to -1, while -2147483647 / 2^32 falls just short of the
// tie and gives 0.
static_assert(X16::from_raw(1) / 4294967296LL == 0 && X0::from_raw(INT32_MIN) / 4294967296LL == -1 &&
              X0::from_raw(INT32_MIN) / -4294967296LL == 1 && X0::from_raw(-2147483647) / 4294967296LL == 0);
// 2147483648u doesn't fit an int32_t, so the divisor has to be used at its full width: as a word
// it would be INT32_MIN and the first quotient would become 1.
static_assert(X0::from_raw(INT32_MIN) / 2147483648u == -1 && X0::from_raw(1) / 2147483648u == 0);
// Runs the four compound operators in a constant expression: 2 + 1 = 3, * 3 = 9, - 1 = 8, / 4 = 2.
static_assert([] {
    X16 a(2);
    a += 1;
    a *= 3;
    a -= 1;
    a /= 4;
    return a;
}() == 2);

/* Which operands are accepted: every integer type but bool and the character types; never
 * floating point. */
template <class T>
concept adds_right = requires(X16 a, T t) { a + t; };
template <class T>
concept adds_left = requires(X16 a, T t) { t + a; };
template <class T>
concept multiplies = requires(X16 a, T t) { a * t; t * a; };
template <class T>
concept divides = requires(X16 a, T t) { a / t; };
template <class T>
concept compound = requires(X16 a, T t) { a += t; a -= t; a *= t; a /= t; };
template <class T>
concept compares = requires(X16 a, T t) { a < t; t < a; a == t; t != a; a <=> t; };
// True as soon as one of the groups compiles for T. Inside a group that lists several expressions,
// all of them have to compile for the group to count.
template <class T>
concept operand = adds_right<T> || adds_left<T> || multiplies<T> || divides<T> || compound<T> ||
                  compares<T> || requires(X16 a, T t) { a - t; t - a; };
static_assert(adds_right<int> && adds_left<int> && multiplies<int> && divides<int> && compound<int> &&
              compares<int>);
// Division and comparison accept types wider than a word, because their results need no conversion
// of the operand to the format; the narrower types are tried on the other operators.
static_assert(compares<unsigned long long> && divides<std::int64_t> && multiplies<std::uint8_t> &&
              compound<short> && adds_left<std::uint16_t>);
/* +, -, *, n / a and the constructor take only types whose values all fit a word: a long long
 * or an unsigned would lose its high bits (q16(1.5) + (1LL << 40) would be 1.5). */
template <class T>
concept word_operand = adds_right<T> || adds_left<T> || multiplies<T> || requires(X16 a, T t) {
    // This group counts only when all four expressions compile. a / t and the comparisons are left
    // out on purpose, since long long is a valid operand for them.
    a - t;
    t - a;
    t / a;
    a += t;
};
static_assert(!word_operand<long long> && !word_operand<unsigned> && !word_operand<std::uint64_t> &&
              !std::is_constructible_v<X16, long long> && !std::is_constructible_v<X16, unsigned>);
static_assert(word_operand<int> && word_operand<std::int16_t> && word_operand<unsigned char>);
#if defined(__SIZEOF_INT128__)
/* Under -std=gnu++20 __int128 counts as integral; it is no operand anywhere. */
static_assert(!operand<__int128> && !operand<unsigned __int128> &&
              !std::is_constructible_v<X16, __int128>);
#endif
// qv::fixed<15> is in the list because two different formats don't mix through the plain
// operators; qv::mul<R> and qv::div<R> name the result format instead.
static_assert(!operand<double> && !operand<float> && !operand<long double> && !operand<bool> &&
              !operand<char> && !operand<char8_t> && !operand<qv::fixed<15>>);
static_assert(!std::is_constructible_v<X16, bool> && !std::is_constructible_v<X16, char>);

/* Mixed formats. */
static_assert(qv::mul<16>(qv::fixed<8>(1.5), qv::fixed<24>(-2.0)) == -3);
// The product of the words has 16 + 16 fraction bits and is shifted right by 32 - 31 = 1: 2^15 *
// 2^15 = 2^30 becomes 2^29, which is 0.25 in format 31.
static_assert(qv::mul<31>(qv::fixed<16>(0.5), qv::fixed<16>(0.5)) == X31(0.25));
// The largest shift that two operands can ask for, 31 + 31 - 0 = 62: (-2^31)^2 = 2^62 comes down
// to 1.
static_assert(qv::mul<0>(qv::fixed<31>::from_raw(INT32_MIN), qv::fixed<31>::from_raw(INT32_MIN)) == 1);
// The dividend is scaled by 2^(16 + 20 - 8) = 2^28 before the division: 768 * 2^28 / 2^21 = 98304,
// the word of 1.5 in format 16.
static_assert(qv::div<16>(qv::fixed<8>(3.0), qv::fixed<20>(2.0)) == X16(1.5));
// 2^31 / 3 is about 715827882.67, so the quotient is rounded to nearest, not cut off.
static_assert(qv::div<31>(X16(1), X16(3)) == X31::from_raw(715827883));
static_assert(qv::div<31>(X0(1), X0(0)).raw() == INT32_MAX); /* b = 0 as qv_divx */

/* Helpers. */
static_assert(qv::abs(X16(-1.5)) == X16(1.5) && qv::abs(X16(2)) == 2);
static_assert(qv::abs(X16::from_raw(INT32_MIN)).raw() == INT32_MIN); /* wraps as qv_subx(0, x) */
static_assert(qv::min(X16(1), X16(-2)) == -2 && qv::max(X16(1), X16(-2)) == 1);
static_assert(qv::clamp(X16(5), X16(-1), X16(1)) == 1 && qv::clamp(X16(-5), X16(-1), X16(1)) == -1 &&
              qv::clamp(X16(0.5), X16(-1), X16(1)) == X16(0.5));
// These three return integers, not fixed values. round takes halves upwards, so -1.5 gives -1,
// unlike the floating conversions, which take them away from zero.
static_assert(qv::floor(X16(-1.5)) == -2 && qv::round(X16(-1.5)) == -1 && qv::ceil(X16(-1.5)) == -1);
static_assert(qv::round(X16(2.5)) == 3 && qv::floor(X0::from_raw(7)) == 7);

/* Saturation. */
static_assert(qv::add_sat(X16::from_raw(INT32_MAX), X16::from_raw(1)).raw() == INT32_MAX);
static_assert(qv::add_sat(X16(-20000), X16(-20000)).raw() == INT32_MIN);
static_assert(qv::sub_sat(X16(-20000), X16(20000)).raw() == INT32_MIN && qv::sub_sat(X16(1), X16(2)) == -1);
static_assert(qv::mul_sat(X16(200), X16(200)).raw() == INT32_MAX && qv::mul_sat(X16(-200), X16(200)).raw() == INT32_MIN);
// (-1) * (-1) = 1 is one unit above the top of format 31, so it saturates even though both
// operands are in range.
static_assert(qv::mul_sat(X31::from_raw(INT32_MIN), X31::from_raw(INT32_MIN)).raw() == INT32_MAX);
static_assert(qv::mul_sat(X16(1.5), X16(-2)) == -3 && qv::div_sat(X16(3), X16(-2)) == X16(-1.5));
static_assert(qv::div_sat(X16(30000), X16(0.5)).raw() == INT32_MAX && qv::div_sat(X16(-1), X16(0)).raw() == INT32_MIN);
// The limit is tested from the inside: the result equals the saturation value without having
// overflowed, whereas -1 / 0 on the line above reaches the same word by saturating.
static_assert(qv::div_sat(X16(-16384), X16(0.5)).raw() == INT32_MIN); /* exactly -32768 fits */

/* Constants, correctly rounded (values from tools/constants.py). */
static_assert(qv::pi_v<16>.raw() == 205887 && qv::pi_v<29>.raw() == 1686629713 && qv::pi_v<0>.raw() == 3);
static_assert(qv::e_v<16>.raw() == 178145 && qv::e_v<0>.raw() == 3);
static_assert(qv::ln2_v<31>.raw() == 1488522236 && qv::ln10_v<29>.raw() == 1236190959);
static_assert(qv::sqrt2_v<30>.raw() == 1518500250 && qv::inv_pi_v<31>.raw() == 683565276);
// The same word as pi_v<29>, because pi / 2 * 2^30 = pi * 2^29.
static_assert(qv::half_pi_v<30>.raw() == 1686629713);

/* Library conventions. */
using L = std::numeric_limits<X16>;
static_assert(L::is_specialized && L::is_signed && !L::is_integer && L::is_exact && L::radix == 2);
// Derived from the 31 value bits: 31 * log10(2) is about 9.33, whose floor is 9, and one more than
// that, rounded up, is 11. The read-back test below relies on the 11.
static_assert(L::digits == 31 && L::digits10 == 9 && L::max_digits10 == 11);
static_assert(L::max().raw() == INT32_MAX && L::lowest().raw() == INT32_MIN && L::min().raw() == 1);
static_assert(L::epsilon().raw() == 1 && L::denorm_min().raw() == 1 && L::round_error() == X16(0.5));
// One half isn't representable with no fraction bits, so round_error is 0 in format 0. The second
// check shows that the const-qualified type has the same limits.
static_assert(std::numeric_limits<X0>::round_error() == 0 && std::numeric_limits<const X31>::max().raw() == INT32_MAX);
static_assert(!L::has_infinity && !L::has_quiet_NaN && L::infinity() == 0 && L::is_bounded && L::is_modulo);
static_assert(L::round_style == std::round_to_nearest && !L::is_iec559 && !L::traps);
static_assert(std::is_trivially_copyable_v<X16> && std::is_trivially_copyable_v<X0> &&
              std::is_trivially_copyable_v<X31>);

/* ---- Constant-evaluated path against the C functions ---------------------------------------------
 * Arrays filled at compile time (so every call inside takes the constant-evaluated branch),
 * compared at run time with the C calls. */

constexpr double kDoubles[] = {
    0.0, -0.0, 0.5, -0.5, 1.5, -1.5, 2.5, -2.5, 1.0, -1.0, 0.75, -0.375, 1.0 / 3, -2.0 / 3,
    3.0e9, -3.0e9, 1.0e38, -1.0e38, 1e300, -1e300, 32768.0, -32768.0, 32767.5, -32767.5,
    8388609.0, 0.4999999701976776, 0.49999999999999994, 3.14159265358979, -2.718281828459045,
    1e-10, -1e-10, 65535.99999, 2147483647.5, -2147483648.5, 2147483646.5, -2147483647.5,
    1234.5678, -98765.4321, 4.9e-324, -2.2250738585072014e-308, kInf, -kInf, kNaN, -kNaN};
// Must equal the number of values listed for n in double_input, as kDoubleCount and with it the
// size of the result arrays are computed from it.
constexpr std::size_t kTies = 12;
constexpr std::size_t kDoubleCount = std::size(kDoubles) + kTies;

/* The listed values, then n + 1/2 units of format F for n around 0 and near the top. */
constexpr double double_input(unsigned f, std::size_t i)
{
    // Indices below std::size(kDoubles) are the same in every format; the remaining kTies indices
    // depend on f.
    if (i < std::size(kDoubles))
        return kDoubles[i];
    constexpr double n[kTies] = {0, 1, 2, -1, -2, -3, 1e6, -1e6, 2147483646, -2147483648.0, 8388608, -8388609};
    // Dividing by a power of two is exact, so the input lies precisely on a tie of the format: n =
    // -3 at f = 16 gives -2.5 / 65536, which is -2.5 units. The shift is unsigned so that f = 31
    // yields +2^31.
    return (n[i - std::size(kDoubles)] + 0.5) / static_cast<double>(std::uint32_t{1} << f);
}

/* The same as a float: values beyond the float range become infinities (a conversion that
 * overflows is not a constant expression). */
constexpr float float_input(unsigned f, std::size_t i)
{
    const double d = double_input(f, i);
    constexpr double top = std::numeric_limits<float>::max();
    constexpr float inf = std::numeric_limits<float>::infinity();
    // A NaN fails both comparisons and reaches the cast, which keeps it a NaN, so the NaN inputs
    // are tested for floats as well.
    return d > top ? inf : d < -top ? -inf : static_cast<float>(d);
}

// Holds one word per input index. Being a constexpr variable, it is computed by the compiler,
// which makes from_double take its constant-evaluated branch; the test then reads the finished
// array.
template <unsigned F>
constexpr auto kFromDouble = [] {
    std::array<std::int32_t, kDoubleCount> r{};
    for (std::size_t i = 0; i < r.size(); ++i)
        r[i] = qv::fixed<F>::from_double(double_input(F, i)).raw();
    return r;
}();

// The float counterpart of kFromDouble, with the same indices, so that one loop in the test can
// check both arrays.
template <unsigned F>
constexpr auto kFromFloat = [] {
    std::array<std::int32_t, kDoubleCount> r{};
    for (std::size_t i = 0; i < r.size(); ++i)
        r[i] = qv::fixed<F>::from_float(float_input(F, i)).raw();
    return r;
}();

// The words are used in every format and as both operands, so the pairs include division by 0,
// INT32_MIN with -1 and INT32_MIN with itself.
constexpr std::int32_t kRaws[] = {0,        1,           -1,        INT32_MIN, INT32_MAX, 65536,
                                  -65536,   98304,       -98304,    3,         -3,        0x40000000,
                                  -0x40000000, 123456789, -987654321, 0x7FFF8000};
constexpr std::size_t kRawCount = std::size(kRaws);

/* Per pair (a, b): a * b, a / b, mul_sat, div_sat, a * n, a / n and to_double / to_float bits. */
struct Results {
    // Flat tables of all ordered pairs: the entry for kRaws[i] and kRaws[j] is at i * kRawCount +
    // j. The test has to use the same formula.
    std::array<std::int32_t, kRawCount * kRawCount> mul, div, mul_sat, div_sat, mul_n, div_n;
    // The floating results are stored as bit patterns, so they are compared bit for bit and not by
    // floating-point equality.
    std::array<std::uint64_t, kRawCount> to_double;
    std::array<std::uint32_t, kRawCount> to_float;
};

// Fills every table of Results for one format at compile time, so that the operators take their
// constant-evaluated branches.
template <unsigned F>
constexpr Results kOperations = [] {
    using X = qv::fixed<F>;
    Results r{};
    for (std::size_t i = 0; i < kRawCount; ++i) {
        const X a = X::from_raw(kRaws[i]);
        for (std::size_t j = 0; j < kRawCount; ++j) {
            const X b = X::from_raw(kRaws[j]);
            const std::size_t k = i * kRawCount + j;
            r.mul[k] = (a * b).raw();
            r.div[k] = (a / b).raw();
            r.mul_sat[k] = qv::mul_sat(a, b).raw();
            r.div_sat[k] = qv::div_sat(a, b).raw();
            // Here kRaws[j] is a plain int32_t and stands for a whole number, not for a word of
            // format F: with the entry 3 this is a * 3, not a * 3 / 2^F. The test therefore
            // compares it with a shift of 0.
            r.mul_n[k] = (a * kRaws[j]).raw();
            r.div_n[k] = (a / kRaws[j]).raw();
        }
        r.to_double[i] = std::bit_cast<std::uint64_t>(a.to_double());
        r.to_float[i] = std::bit_cast<std::uint32_t>(a.to_float());
    }
    return r;
}();

// The inputs are built again at run time from the same index and passed to the C functions, so
// double_input and float_input must depend on nothing but their arguments.
TEST(CppConstexpr, FloatingConversionsMatchTheCFunctions)
{
    for_each_format([]<unsigned F>() {
        for (std::size_t i = 0; i < kDoubleCount; ++i) {
            const double d = double_input(F, i);
            EXPECT_EQ(kFromDouble<F>[i], qv_dtox(d, F)) << "F=" << F << " value " << d;
            // On a failure the message shows the double d; the float actually converted is
            // float_input(F, i), which may be rounded or infinite.
            EXPECT_EQ(kFromFloat<F>[i], qv_ftox(float_input(F, i), F)) << "F=" << F << " value " << d;
        }
    });
}

TEST(CppConstexpr, OperationsMatchTheCFunctions)
{
    for_each_format([]<unsigned F>() {
        const Results &r = kOperations<F>;
        for (std::size_t i = 0; i < kRawCount; ++i) {
            const std::int32_t a = kRaws[i];
            for (std::size_t j = 0; j < kRawCount; ++j) {
                const std::int32_t b = kRaws[j];
                const std::size_t k = i * kRawCount + j;
                EXPECT_EQ(r.mul[k], qv_mulx(a, b, F)) << a << " * " << b << " F=" << F;
                EXPECT_EQ(r.div[k], qv_divx(a, b, F)) << a << " / " << b << " F=" << F;
                EXPECT_EQ(r.mul_sat[k], qv_mulx_sat(a, b, F)) << a << " * " << b << " F=" << F;
                EXPECT_EQ(r.div_sat[k], qv_divx_sat(a, b, F)) << a << " / " << b << " F=" << F;
                EXPECT_EQ(r.mul_n[k], qv_mulx(a, b, 0)) << a << " * n " << b << " F=" << F;
                EXPECT_EQ(r.div_n[k], qv_divx(a, b, 0)) << a << " / n " << b << " F=" << F;
            }
            EXPECT_EQ(r.to_double[i], std::bit_cast<std::uint64_t>(qv_xtod(a, F))) << a << " F=" << F;
            EXPECT_EQ(r.to_float[i], std::bit_cast<std::uint32_t>(qv_xtof(a, F))) << a << " F=" << F;
        }
    });
}

/* mul<R> and div<R> at compile time, for a spread of formats, against qv_mulx / qv_divx. */
template <unsigned R, unsigned A, unsigned B>
constexpr auto kMixed = [] {
    // Two slots per pair, the product at the even index and the quotient at the odd one. The odd
    // slot stays 0 when the formats allow no division.
    std::array<std::int32_t, 2 * kRawCount * kRawCount> r{};
    for (std::size_t i = 0; i < kRawCount; ++i)
        for (std::size_t j = 0; j < kRawCount; ++j) {
            const auto a = qv::fixed<A>::from_raw(kRaws[i]);
            const auto b = qv::fixed<B>::from_raw(kRaws[j]);
            r[2 * (i * kRawCount + j)] = qv::mul<R>(a, b).raw();
            // The dividend is shifted by R + B - A, which must be within 0..31. Testing R + B >= A
            // first keeps the unsigned difference from wrapping; for R, A, B = 16, 30, 2 it would
            // be -12, so no quotient is formed.
            if constexpr (R + B >= A && R + B - A <= 31)
                r[2 * (i * kRawCount + j) + 1] = qv::div<R>(a, b).raw();
        }
    return r;
}();

template <unsigned R, unsigned A, unsigned B>
void expect_mixed_constants()
{
    for (std::size_t i = 0; i < kRawCount; ++i)
        for (std::size_t j = 0; j < kRawCount; ++j) {
            const std::int32_t a = kRaws[i], b = kRaws[j];
            // The extra parentheses keep the macro from splitting its argument at the commas of
            // the template list. The C function gets the shift A + B - R, which is the number of
            // surplus fraction bits in the product.
            EXPECT_EQ((kMixed<R, A, B>[2 * (i * kRawCount + j)]), qv_mulx(a, b, A + B - R))
                << a << " * " << b << " R A B " << R << " " << A << " " << B;
            // Has to be the same condition as in kMixed, otherwise an unfilled slot would be
            // compared with a real quotient.
            if constexpr (R + B >= A && R + B - A <= 31) {
                EXPECT_EQ((kMixed<R, A, B>[2 * (i * kRawCount + j) + 1]), qv_divx(a, b, R + B - A))
                    << a << " / " << b << " R A B " << R << " " << A << " " << B;
            }
        }
}

TEST(CppConstexpr, MixedFormatsMatchTheCFunctions)
{
    // The product shifts of these six lines are 16, 62, 1, 16, 7 and 23. A quotient exists for the
    // second and third, with shifts 0 and 31, the two ends of the permitted range.
    expect_mixed_constants<16, 8, 24>();
    expect_mixed_constants<0, 31, 31>();
    expect_mixed_constants<31, 16, 16>();
    expect_mixed_constants<16, 30, 2>();
    expect_mixed_constants<24, 0, 31>();
    expect_mixed_constants<8, 31, 0>();
}

/* ---- Run time against the C functions, every format ----------------------------------------------- */

/* Whole numbers of several types and sizes, both signs. */
std::vector<std::int64_t> whole_inputs(std::uint64_t seed)
{
    // Contains the limits of int32_t and int64_t and the first values past int32_t on each side;
    // these are computed in 64 bits so that they don't overflow.
    std::vector<std::int64_t> v = {0, 1, -1, 2, -2, 3, 7, -10, 100, 32767, -32768, 65536,
                                   INT32_MAX, INT32_MIN, std::int64_t{INT32_MAX} + 1,
                                   std::int64_t{INT32_MIN} - 1, 4294967296LL, -4294967296LL,
                                   INT64_MAX, INT64_MIN};
    Rng rng(seed);
    // The random shift of 0 to 31 bits spreads the sizes, as unshifted random words would nearly
    // all be large.
    for (int i = 0; i < 12; ++i)
        v.push_back(rng.nexti32() >> (rng.next32() % 32));
    return v;
}

/* The exact order of raw / 2^F and n, in 64-bit integers: floor first, then the fraction. */
std::strong_ordering exact_order(std::int32_t raw, unsigned f, std::int64_t n)
{
    // The right shift rounds towards minus infinity: -98304 at f = 16, which is -1.5, gives -2.
    // When the floor differs from n, it alone decides the order.
    const std::int64_t whole = raw >> f;
    if (whole != n)
        return whole <=> n;
    // With equal floors, a nonzero fraction puts the value above n, for negative values too:
    // -98304 has the fraction bits 0x8000, so -1.5 is greater than -2. For f = 0 the mask is 0 and
    // the values are equal.
    return (raw & static_cast<std::int32_t>((std::uint32_t{1} << f) - 1u)) != 0 ? std::strong_ordering::greater
                                                                             : std::strong_ordering::equal;
}

TEST(CppWhole, OperandsMatchTheCFunctions)
{
    for_each_format([]<unsigned F>() {
        using X = qv::fixed<F>;
        const std::vector<std::int64_t> ns = whole_inputs(100 + F);
        for (const std::int32_t r : raw_inputs(F, 21, 10)) {
            const X a = X::from_raw(r);
            for (const std::int64_t n64 : ns) {
                /* +, -, * take a 32-bit n (a wider type does not compile); / takes any. */
                const auto n = static_cast<std::int32_t>(n64);
                // Packs r and n into one 64-bit word that differs for each pair. A negative n
                // inverts the upper half through its sign extension, but the pair can still be
                // recovered.
                const std::int64_t arg = (static_cast<std::int64_t>(r) << 32) ^ n;
                // n converted to format F by the C function, possibly wrapped. The sums, the
                // differences and n / a use it as their reference, so they have to wrap in the
                // same way.
                const std::int32_t nx = qv_itox(n, F);
                expect_same("X(n)", F, arg, [&] { return X(n).raw(); }, [&] { return nx; });
                expect_same("a + n", F, arg, [&] { return (a + n).raw(); }, [&] { return qv_addx(r, nx); });
                expect_same("n + a", F, arg, [&] { return (n + a).raw(); }, [&] { return qv_addx(nx, r); });
                expect_same("a - n", F, arg, [&] { return (a - n).raw(); }, [&] { return qv_subx(r, nx); });
                expect_same("n - a", F, arg, [&] { return (n - a).raw(); }, [&] { return qv_subx(nx, r); });
                // Multiplying by a whole number needs no rescaling, so the C call has the shift 0
                // and takes n itself, not nx.
                expect_same("a * n", F, arg, [&] { return (a * n).raw(); }, [&] { return qv_mulx(r, n, 0); });
                expect_same("n * a", F, arg, [&] { return (n * a).raw(); }, [&] { return qv_mulx(r, n, 0); });
                expect_same("n / a", F, arg, [&] { return (n / a).raw(); }, [&] { return qv_divx(nx, r, F); });
                // n64 fits a word exactly when the truncated n equals it; only then can qv_divx,
                // which takes 32-bit operands, serve as the reference for the division.
                if (n64 == n) {
                    expect_same("a / n", F, arg, [&] { return (a / n).raw(); }, [&] { return qv_divx(r, n, 0); });
                    // Each compound step starts from the result of the previous one, so the
                    // expected value nests the C calls in the same order: add, multiply, subtract,
                    // divide. Wrapped intermediate values and n = 0 are included.
                    X c = a;
                    c += n;
                    c *= n;
                    c -= n;
                    c /= n;
                    EXPECT_EQ(c.raw(), qv_divx(qv_subx(qv_mulx(qv_addx(r, nx), n, 0), nx), n, 0));
                } else {
                    /* |n| >= 2^31: the quotient is 0 or +-1, +-1 exactly when 2|raw| >= |n|. */
                    const double q = static_cast<double>(r) / static_cast<double>(n64);
                    // |q| can't exceed 1 here, as |r| <= 2^31 <= |n64|. For r = INT32_MIN and n64
                    // = 4294967296, q is -0.5 and the rounded quotient -1; for r = 1 it is 0.
                    const std::int32_t want = std::fabs(q) >= 0.5 ? (q < 0 ? -1 : 1) : 0;
                    EXPECT_EQ((a / n64).raw(), want) << r << " / " << n64 << " F=" << F;
                }
                EXPECT_EQ(a <=> n64, exact_order(r, F, n64)) << r << " <=> " << n64 << " F=" << F;
                // Comparing 0 with an ordering reverses it, which gives the expected order for
                // swapped operands.
                EXPECT_EQ(n64 <=> a, 0 <=> exact_order(r, F, n64)) << n64 << " <=> " << r;
                EXPECT_EQ(a == n64, exact_order(r, F, n64) == 0) << r << " == " << n64;
                // Uses the truncated n on both sides, so this is a separate check of the 32-bit
                // comparison; for n64 = 4294967296 it compares with 0.
                EXPECT_EQ(a < n, exact_order(r, F, n) < 0) << r << " < " << n;
                if (n64 >= 0) {
                    // For non-negative values the order is the same when n is unsigned. Negative
                    // values of a are the telling case, since the usual conversions would turn
                    // them into huge unsigned numbers.
                    const auto u = static_cast<std::uint64_t>(n64);
                    EXPECT_EQ(a < u, exact_order(r, F, n64) < 0) << r << " < " << u << "u";
                }
            }
        }
    });
}

/* mul<R> and div<R> for every A against B and R spread over the formats. */
template <unsigned R, unsigned A, unsigned B>
void expect_mixed_like_c(const std::vector<std::int32_t> &as, const std::vector<std::int32_t> &bs)
{
    for (const std::int32_t ra : as)
        for (const std::int32_t rb : bs) {
            const auto a = qv::fixed<A>::from_raw(ra);
            const auto b = qv::fixed<B>::from_raw(rb);
            const std::int64_t arg = (static_cast<std::int64_t>(ra) << 32) ^ rb;
            // The condition keeps the product's shift A + B - R from going negative; other
            // combinations are discarded at compile time. The three formats share one decimal
            // label: R = 16, A = 8, B = 31 gives 160831.
            if constexpr (R <= A + B)
                expect_same("mul<R>", R * 10000 + A * 100 + B, arg, [&] { return qv::mul<R>(a, b).raw(); },
                            [&] { return qv_mulx(ra, rb, A + B - R); });
            if constexpr (R + B >= A && R + B - A <= 31)
                expect_same("div<R>", R * 10000 + A * 100 + B, arg, [&] { return qv::div<R>(a, b).raw(); },
                            [&] { return qv_divx(ra, rb, R + B - A); });
        }
}

template <unsigned A, unsigned B>
void expect_mixed_like_c_for_b()
{
    const std::vector<std::int32_t> as = raw_inputs(A, 31, 6), bs = raw_inputs(B, 32, 4);
    expect_mixed_like_c<0, A, B>(as, bs);
    expect_mixed_like_c<16, A, B>(as, bs);
    expect_mixed_like_c<31, A, B>(as, bs);
    // With R = A the result keeps the format of the left operand and both shifts equal B, so
    // product and quotient are tested for every A and B.
    expect_mixed_like_c<A, A, B>(as, bs);
}

TEST(CppMixed, MatchTheCFunctions)
{
    for_each_format([]<unsigned A>() {
        expect_mixed_like_c_for_b<A, 0>();
        expect_mixed_like_c_for_b<A, 15>();
        expect_mixed_like_c_for_b<A, 31>();
    });
}

TEST(CppHelpers, MatchTheCFunctions)
{
    for_each_format([]<unsigned F>() {
        using X = qv::fixed<F>;
        const std::vector<std::int32_t> in = raw_inputs(F, 41, 10);
        for (const std::int32_t r : in) {
            const X x = X::from_raw(r);
            // Only negative words go through qv_subx, so INT32_MIN is expected to wrap to itself.
            expect_same("abs", F, r, [&] { return qv::abs(x).raw(); }, [&] { return r < 0 ? qv_subx(0, r) : r; });
            expect_same("floor", F, r, [&] { return qv::floor(x); }, [&] { return qv_floorx(r, F); });
            expect_same("round", F, r, [&] { return qv::round(x); }, [&] { return qv_roundx(r, F); });
            expect_same("ceil", F, r, [&] { return qv::ceil(x); }, [&] { return qv_ceilx(r, F); });
            for (const std::int32_t s : in) {
                const X y = X::from_raw(s);
                const std::int64_t arg = (static_cast<std::int64_t>(r) << 32) ^ s;
                // Values of one format are ordered like their raw words, so the integer functions
                // of the standard library give the expected result.
                EXPECT_EQ(qv::min(x, y).raw(), std::min(r, s));
                EXPECT_EQ(qv::max(x, y).raw(), std::max(r, s));
                // std::clamp requires the lower bound not to exceed the upper one, so other pairs
                // are skipped. The clamped value is in[3], so raw_inputs has to return at least
                // four words.
                if (r <= s) {
                    EXPECT_EQ(qv::clamp(X::from_raw(in[3]), x, y).raw(), std::clamp(in[3], r, s));
                }
                expect_same("add_sat", F, arg, [&] { return qv::add_sat(x, y).raw(); },
                            [&] { return qv_addx_sat(r, s); });
                expect_same("sub_sat", F, arg, [&] { return qv::sub_sat(x, y).raw(); },
                            [&] { return qv_subx_sat(r, s); });
                expect_same("mul_sat", F, arg, [&] { return qv::mul_sat(x, y).raw(); },
                            [&] { return qv_mulx_sat(r, s, F); });
                expect_same("div_sat", F, arg, [&] { return qv::div_sat(x, y).raw(); },
                            [&] { return qv_divx_sat(r, s, F); });
            }
        }
    });
}

/* Every constant in every format where it fits, against the double of std::numbers converted
 * by qv_dtox. The double has 53 bits, so it rounds like the exact constant unless the scaled
 * constant lies within 2^-20 of a tie; the test checks that margin too, so it proves the words. */
template <unsigned F>
void expect_constant(const char *name, qv::fixed<F> c, double value)
{
    const double scaled = std::ldexp(value, static_cast<int>(F));
    // The distance of the fractional part from one half. For pi in format 0 it is |0.14159 - 0.5|,
    // about 0.358.
    const double margin = std::fabs(scaled - std::floor(scaled) - 0.5);
    // The scaled constants stay below 2^31, where a correctly rounded double is off by at most
    // 2^-23. With more than 2^-20 to the tie, this error can't change the rounding.
    ASSERT_GT(margin, std::ldexp(1.0, -20)) << name << " F=" << F << ": too close to a tie to decide";
    EXPECT_EQ(c.raw(), qv_dtox(value, F)) << name << " F=" << F;
}

TEST(CppConstants, CorrectlyRoundedInEveryFormatTheyFit)
{
    for_each_format([]<unsigned F>() {
        // These constants lie between 2 and 4, so they need two bits before the point: pi * 2^29
        // is about 1.69e9 and fits, while pi * 2^30 would exceed INT32_MAX. A new constant has to
        // go into the block that matches its size.
        if constexpr (F <= 29) {
            expect_constant("pi", qv::pi_v<F>, std::numbers::pi);
            expect_constant("e", qv::e_v<F>, std::numbers::e);
            expect_constant("ln10", qv::ln10_v<F>, std::numbers::ln10);
        }
        // Both lie between 1 and 2, which leaves 30 bits for the fraction.
        if constexpr (F <= 30) {
            expect_constant("sqrt2", qv::sqrt2_v<F>, std::numbers::sqrt2);
            expect_constant("half_pi", qv::half_pi_v<F>, std::numbers::pi / 2);
        }
        // Both are below 1 and therefore fit every format, including F = 31.
        expect_constant("ln2", qv::ln2_v<F>, std::numbers::ln2);
        expect_constant("inv_pi", qv::inv_pi_v<F>, std::numbers::inv_pi);
    });
}

TEST(CppLibrary, HashFollowsTheValue)
{
    std::unordered_set<X16> seen;
    for (int i = 0; i < 4000; ++i)
        seen.insert(X16(i % 1000) / 4); /* 1000 quarters, each four times */
    EXPECT_EQ(seen.size(), 1000u);
    // 0.25 was inserted four times but counts once; 0.125 isn't a multiple of a quarter and must
    // not be found.
    EXPECT_TRUE(seen.count(X16(0.25)) == 1 && seen.count(X16(0.125)) == 0);
    // Equal values have to hash alike however they were made: 3 * 65536 = 196608.
    EXPECT_EQ(std::hash<X16>{}(X16(3)), std::hash<X16>{}(X16::from_raw(196608)));
}

/* max_digits10 significant digits tell every two values apart: the exact value printed with
 * 11 significant digits (the double holds it exactly; printf rounds correctly) reads back to
 * the same word through the exact parser qv_atox, in every format. */
TEST(CppLibrary, MaxDigits10SignificantDigitsReadBack)
{
    constexpr int digits = std::numeric_limits<X16>::max_digits10;
    for_each_format([]<unsigned F>() {
        for (const std::int32_t r : raw_inputs(F, 61, 400)) {
            char text[40];
            // %e prints one digit before the point, so digits - 1 places after it make 11
            // significant digits.
            std::snprintf(text, sizeof text, "%.*e", digits - 1, qv::fixed<F>::from_raw(r).to_double());
            // Set after snprintf and right before the parse, so that the check on errno below
            // concerns qv_atox alone: a successful parse must leave it untouched.
            errno = kErrnoSentinel;
            EXPECT_EQ(qv_atox(text, nullptr, F), r) << text << " F=" << F;
            EXPECT_EQ(errno, kErrnoSentinel) << text;
        }
    });
}

#if defined(__cpp_lib_format)
/* std::format: "{}" is the shortest text (to_string(x)), "e" (and a precision alone) the
 * normalised text of to_string(x, p), "f" to_fixed_string's, with the precision as places (6
 * by default); fill, alignment and width pad the whole text. */
TEST(CppLibrary, FormatterGivesTheLibraryText)
{
    for_each_format([]<unsigned F>() {
        using X = qv::fixed<F>;
        for (const std::int32_t r : raw_inputs(F, 51, 6)) {
            const X x = X::from_raw(r);
            EXPECT_EQ(std::format("{}", x), qv::to_string(x));
            // Without a precision, "e" uses 6, just as "f" does below.
            EXPECT_EQ(std::format("{:e}", x), qv::to_string(x, 6));
            EXPECT_EQ(std::format("{:.2e}", x), qv::to_string(x, 2));
            EXPECT_EQ(std::format("{:.3}", x), qv::to_string(x, 3));
            EXPECT_EQ(std::format("{:f}", x), qv::to_fixed_string(x, 6));
            EXPECT_EQ(std::format("{:.0f}", x), qv::to_fixed_string(x, 0));
            EXPECT_EQ(std::format("{:.12f}", x), qv::to_fixed_string(x, 12));
        }
    });
    const X16 pi = qv::pi_v<16>;
    // Without an alignment the text goes to the right of its field, as numbers do: "3.142" has 5
    // characters, so 5 spaces come before it.
    EXPECT_EQ(std::format("[{:10.3f}]", pi), "[     3.142]");
    EXPECT_EQ(std::format("[{:<10.3f}]", pi), "[3.142     ]");
    EXPECT_EQ(std::format("[{:*^11.3f}]", -pi), "[**-3.142***]"); /* the odd fill goes right */
    EXPECT_EQ(std::format("[{:_>12.2e}]", X16(-1234)), "[___-1.23e+03]");
    EXPECT_EQ(std::format("[{:2.1f}]", X16(100)), "[100.0]"); /* width below the text */
    // -2^-31 rounds to zero at two places, yet the text keeps its minus sign.
    EXPECT_EQ(std::format("{:.4f} {:.2f}", X16(1.5), X31::from_raw(-1)), "1.5000 -0.00");
    // The shortest text has only as many digits as are needed to read the word back. In format 3,
    // 0.8 * 8 = 6.4 rounds to 6, the word of 0.75; in format 16, 0.00002 * 65536 is about 1.31 and
    // rounds to 1.
    EXPECT_EQ(std::format("{} [{:>6}] {}", qv::fixed<3>(0.75), X16(-1.5), X16::from_raw(1)),
              "0.8 [  -1.5] 0.00002");
}
#endif

} // namespace
