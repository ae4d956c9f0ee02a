/* SPDX-License-Identifier: MIT */
/*
 * quorvel.hpp: a typed C++20 interface over the C functions of quorvel.h.
 *
 * qv::fixed<F> is one std::int32_t standing for raw / 2^F; the count of fraction bits F is part
 * of the type, so every call below passes the right count to the C function it wraps, and
 * mixing two formats in one operator is a compile error (convert first with to<G>(), or say
 * which result format is wanted with qv::mul<R> and qv::div<R>).
 *
 * Every result, every errno value and every wrap is exactly that of the C function named beside
 * the operation. The operations marked constexpr compute the same bits without a library call
 * when evaluated at compile time (and, for the cheap ones, always), so they can be used in
 * constant expressions; at run time the others call the C function. The math functions (sqrt,
 * exp, log, sin, atan2, pow, ...) are constexpr too: in a constant expression they run the
 * library's own kernels (its internal headers, installed under quorvel/detail/), at run time they
 * call the C function. Domain errors set errno and return the C function's error value, as
 * documented in quorvel.h (in a constant expression: the error value only); no exception is
 * thrown.
 *
 * Plain integers take part as whole numbers: a + 1 adds one, a * 3 triples, a < 0 compares
 * with zero. In +, -, *, n / a and the constructor only types whose every value is a 32-bit
 * value (int, short, ...; not long long or unsigned, which would lose bits) are accepted, and a
 * constant outside the format does not compile; comparisons and a / n take any integer type,
 * exactly. Casts work as for float: static_cast<double>(a), static_cast<int>(a) (toward zero),
 * if (a), ++a, fixed<30>{a}. Floating-point operands are a compile error; floating constants are written
 * fixed<F>(1.5) (rounded at compile time, a compile error where they do not fit) and run-time
 * floating values are converted with from_double / from_float.
 *
 * Header-only; needs neither exceptions nor RTTI. Only the text functions allocate (to_string,
 * to_fixed_string and std::format write a std::string); from_string does for long texts only.
 * operator<< for std::ostream is in quorvel_io.hpp, so that this header pulls in no iostreams.
 */
#ifndef QUORVEL_HPP
#define QUORVEL_HPP

#if !defined(__cplusplus) || __cplusplus < 202002L
#error "quorvel.hpp needs C++20 (-std=c++20, or quorvel::cxx in CMake); C code uses quorvel.h"
#endif

#include "quorvel.h"
#include "quorvel_inline.h"

/* The library's kernels as constexpr functions, which the math functions below evaluate in
 * constant expressions (the same code as the library's, so the same bits): src/detail/ beside
 * this header in the source tree, <quorvel/detail/...> once installed. */
#if __has_include("quorvel/detail/common.h")
#include "quorvel/detail/angles.h"
#include "quorvel/detail/arith.h"
#include "quorvel/detail/exp2.h"
#include "quorvel/detail/log2.h"
#include "quorvel/detail/pow.h"
#include "quorvel/detail/recip.h"
#include "quorvel/detail/rsqrt.h"
#include "quorvel/detail/saturate.h"
#include "quorvel/detail/sin.h"
#else
#include "detail/angles.h"
#include "detail/arith.h"
#include "detail/exp2.h"
#include "detail/log2.h"
#include "detail/pow.h"
#include "detail/recip.h"
#include "detail/rsqrt.h"
#include "detail/saturate.h"
#include "detail/sin.h"
#endif

#include <bit>
#include <climits>
#include <compare>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <version>

#if defined(__cpp_lib_format)
#include <cstdlib>
#include <format>
#endif

namespace qv {

/* The integer types that count as whole numbers: the standard signed and unsigned integer types.
 * Not bool, not the character types, and no extended type such as __int128 (which -std=gnu++20
 * counts as integral, but which no 32-bit word could take without truncating it). */
template <class T>
concept whole_number =
    std::same_as<std::remove_cv_t<T>, signed char> || std::same_as<std::remove_cv_t<T>, short> ||
    std::same_as<std::remove_cv_t<T>, int> || std::same_as<std::remove_cv_t<T>, long> ||
    std::same_as<std::remove_cv_t<T>, long long> ||
    std::same_as<std::remove_cv_t<T>, unsigned char> ||
    std::same_as<std::remove_cv_t<T>, unsigned short> ||
    std::same_as<std::remove_cv_t<T>, unsigned> || std::same_as<std::remove_cv_t<T>, unsigned long> ||
    std::same_as<std::remove_cv_t<T>, unsigned long long>;

/* The whole numbers whose every value is a 32-bit value, so that they become a word without
 * losing a bit: the operands of the constructor, +, -, * and n / a. long long, unsigned, and
 * long where it has 64 bits are not (a + (1LL << 40) would drop the high bits); compare them,
 * or divide by them, or convert them first. */
template <class T>
concept word_number = whole_number<T> && std::in_range<std::int32_t>(std::numeric_limits<T>::min()) &&
                      std::in_range<std::int32_t>(std::numeric_limits<T>::max());

/* ---- Compile-time twins of the C functions ----------------------------------------------------
 * Each computes, as a constant expression, exactly the bits of the C function it is named
 * after, for the counts the typed interface passes (0 to 31, and up to 62 for the products of
 * mul<R>). They follow the C functions' defining formulas in 64-bit arithmetic, not their
 * faster code; the tests compare the two over every format. */
namespace detail {

/* v modulo 2^32, read as two's complement: the low word of any integer. */
template <whole_number I>
constexpr std::int32_t low32(I v)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
}

/* |x| as an unsigned value; the magnitude of INT32_MIN is 2^31. */
constexpr std::uint32_t magnitude(std::int32_t x)
{
    return x < 0 ? 0u - static_cast<std::uint32_t>(x) : static_cast<std::uint32_t>(x);
}

/* The nearest 32-bit value: v itself where it fits, else INT32_MIN or INT32_MAX. */
constexpr std::int32_t saturate(std::int64_t v)
{
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<std::int32_t>(v);
}

/* floor(x / 2^k + 1/2), 1 <= k <= 31, the rounding of qv_roundx and qv_xtox: t = x >> (k - 1)
 * keeps one extra bit, and (t >> 1) + (t & 1) cannot wrap. */
constexpr std::int32_t round_shift(std::int32_t x, unsigned k)
{
    const std::int32_t t = x >> (k - 1);
    return (t >> 1) + (t & 1);
}

/* n * 2^frac, low 32 bits (qv_itox); only n modulo 2^32 matters. */
template <whole_number I>
constexpr std::int32_t itox(I n, unsigned frac)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(n) << frac);
}

/* The rounded product of qv_mulx before its low word is taken, count 0..62:
 * floor(a b / 2^count + 1/2), or a b itself for count 0. |a b| <= 2^62, so nothing wraps. */
constexpr std::int64_t mulx_wide(std::int32_t a, std::int32_t b, unsigned count)
{
    const std::int64_t p = std::int64_t{a} * b;
    if (count == 0)
        return p;
    return ((p >> (count - 1)) + 1) >> 1;
}

constexpr std::int32_t mulx(std::int32_t a, std::int32_t b, unsigned count) /* qv_mulx */
{
    return low32(mulx_wide(a, b, count));
}

constexpr std::int32_t mulx_sat(std::int32_t a, std::int32_t b, unsigned count) /* qv_mulx_sat */
{
    return saturate(mulx_wide(a, b, count));
}

/* The rounded quotient of qv_divx before its low word is taken, count 0..32: half the
 * divisor's magnitude added with the dividend's sign, then a truncating division (ties away
 * from zero). |a 2^count| <= 2^62, so nothing wraps. b = 0 gives INT32_MAX, INT32_MIN or 0 by
 * the sign of a, as qv_divx does. */
constexpr std::int64_t divx_wide(std::int32_t a, std::int32_t b, unsigned count)
{
    if (b == 0)
        return a > 0 ? INT32_MAX : a < 0 ? INT32_MIN : 0;
    if (count == 32) {
        /* qv_divx's dividend a 2^32 + h in wrapping 64-bit arithmetic (it wraps only for
         * a = INT32_MIN, whose quotient never fits); b = -1 negates instead of dividing. */
        const std::uint64_t half = magnitude(b) >> 1;
        const std::uint64_t d = (static_cast<std::uint64_t>(std::int64_t{a}) << 32) +
                                (a < 0 ? 0u - half : half);
        if (b == -1)
            return static_cast<std::int64_t>(0u - d);
        return static_cast<std::int64_t>(d) / b;
    }
    const std::int64_t half = magnitude(b) >> 1;
    const std::int64_t d = std::int64_t{a} * (std::int64_t{1} << count) + (a < 0 ? -half : half);
    return d / b;
}

constexpr std::int32_t divx(std::int32_t a, std::int32_t b, unsigned count) /* qv_divx */
{
    return low32(divx_wide(a, b, count));
}

constexpr std::int32_t divx_sat(std::int32_t a, std::int32_t b, unsigned count) /* qv_divx_sat */
{
    return saturate(divx_wide(a, b, count));
}

constexpr std::int32_t addx_sat(std::int32_t a, std::int32_t b) /* qv_addx_sat */
{
    return saturate(std::int64_t{a} + b);
}

constexpr std::int32_t subx_sat(std::int32_t a, std::int32_t b) /* qv_subx_sat */
{
    return saturate(std::int64_t{a} - b);
}

/* round(raw / n), ties away from zero, for any whole number n: qv_divx(raw, n, 0) where n is a
 * 32-bit value. A wider n has |n| >= 2^31, so |raw / n| <= 1 and the quotient is 0 or +-1:
 * +-1 exactly when |raw| >= |n| / 2. */
template <whole_number I>
constexpr std::int32_t divide_by_whole(std::int32_t raw, I n)
{
    if (std::in_range<std::int32_t>(n)) {
        if (std::is_constant_evaluated())
            return divx(raw, static_cast<std::int32_t>(n), 0);
        return qv_divx(raw, static_cast<std::int32_t>(n), 0);
    }
    const bool negative_n = std::cmp_less(n, 0);
    const std::uint64_t mag_n = negative_n ? 0u - static_cast<std::uint64_t>(n)
                                           : static_cast<std::uint64_t>(n);
    if (2 * std::uint64_t{magnitude(raw)} < mag_n)
        return 0;
    return (raw < 0) != negative_n ? -1 : 1;
}

/* qv_ftox / qv_dtox: value * 2^frac rounded half away from zero, every step in T, saturating.
 *   h = +0.5 if value > 0, else -0.5 (an ordered compare: +0, -0 and NaN take -0.5);
 *   s = 2^(frac mod 32) exactly (2^31 included); p = s * value, exact unless it overflows;
 *   q = p + h, rounded once to T (so the largest float below 0.5 gives 1 at frac 0);
 *   then on q's IEEE pattern: a NaN gives 0, |q| >= 2^31 (infinities too) saturates by q's
 *   sign, anything else truncates toward zero.
 * A constant expression may not overflow or make a NaN, so two cases are decided first on the
 * value's pattern: a NaN gives 0, and |value| >= 2^(31 - frac) (|p| >= 2^31, infinities
 * included) saturates by the value's sign, which is q's sign there since h has p's sign. */
template <class T, class Bits>
constexpr std::int32_t to_fixed(T value, unsigned frac)
{
    static_assert(sizeof(T) == sizeof(Bits) && std::numeric_limits<T>::is_iec559);
    constexpr Bits sign = Bits{1} << (sizeof(Bits) * 8 - 1);
    constexpr Bits inf = std::bit_cast<Bits>(std::numeric_limits<T>::infinity());
    constexpr Bits two31 = std::bit_cast<Bits>(static_cast<T>(2147483648.0));
    const Bits v = std::bit_cast<Bits>(value);
    if ((v & ~sign) > inf)
        return 0;
    const T s = static_cast<T>(std::uint32_t{1} << (frac & 31u));
    if ((v & ~sign) >= std::bit_cast<Bits>(static_cast<T>(2147483648.0) / s))
        return (v & sign) != 0 ? INT32_MIN : INT32_MAX;
    const T h = value > T{0} ? T{0.5} : T{-0.5};
    const T p = s * value;
    const T q = p + h;
    const Bits b = std::bit_cast<Bits>(q);
    if ((b & ~sign) >= two31)
        return (b & sign) != 0 ? INT32_MIN : INT32_MAX;
    return static_cast<std::int32_t>(q);
}

constexpr std::int32_t ftox(float value, unsigned frac) /* qv_ftox */
{
    return to_fixed<float, std::uint32_t>(value, frac);
}

constexpr std::int32_t dtox(double value, unsigned frac) /* qv_dtox */
{
    return to_fixed<double, std::uint64_t>(value, frac);
}

/* qv_xtof / qv_xtod: x rounded to T (exact for double), times the exact 2^-frac. */
template <class T>
constexpr T from_fixed(std::int32_t x, unsigned frac)
{
    return static_cast<T>(x) * (T{1} / static_cast<T>(std::uint32_t{1} << (frac & 31u)));
}

/* Reached only when a constant written as fixed<F>(value) does not fit: being no constexpr
 * function, it stops the compile-time evaluation, and its name says why. */
inline void floating_constant_does_not_fit_this_format() {}
/* The same for a whole number in a constant expression: constexpr fixed<16> a(40000). */
inline void integer_does_not_fit_this_format() {}

/* A floating constant for the consteval constructor of fixed<F>. Its own constructor is
 * consteval too, so that a value known only at run time is rejected here, in a call whose name
 * says what to use instead. */
struct floating_constant_use_from_double_for_run_time_values {
    /* By reference, so that the value is read in here and both compilers name this type. */
    consteval floating_constant_use_from_double_for_run_time_values(const double &v) : value(v) {}
    double value;
};

/* The bits of qv_dtox(value, frac) for a value whose rounded scaled value fits 32 bits:
 * -2^31 - 1/2 < value * 2^frac < 2^31 - 1/2, tested as value against the bounds divided by
 * 2^frac (exact), so that nothing overflows. NaN fails the test too. */
constexpr std::int32_t checked_constant(double value, unsigned frac)
{
    const double s = static_cast<double>(std::uint32_t{1} << frac);
    if (!(value > -2147483648.5 / s && value < 2147483647.5 / s))
        floating_constant_does_not_fit_this_format();
    return dtox(value, frac);
}

} // namespace detail

template <unsigned F>
class fixed {
    static_assert(F <= 31, "qv::fixed: the fraction count F must be 0 to 31");

public:
    static constexpr unsigned frac_bits = F;

    /* Zero. */
    constexpr fixed() = default;

    /* The whole number n: n * 2^F (qv_itox). n is of a type whose values are all 32-bit values
     * (word_number: no long long, no unsigned). In a constant expression a value outside the
     * format is a compile error (constexpr fixed<16> a(40000)); at run time it wraps to the low
     * 32 bits as qv_itox does (fixed<16>(32768) is -32768). */
    template <word_number I>
    constexpr explicit fixed(I n) : raw_(detail::itox(n, F))
    {
        if (std::is_constant_evaluated() &&
            (n < -(std::int64_t{1} << (31 - F)) || n >= (std::int64_t{1} << (31 - F))))
            detail::integer_does_not_fit_this_format();
    }

    /* A constant written with a floating literal, fixed<16>(1.5): rounded at compile time to
     * the bits of from_double. A value that does not fit the format (it would saturate), NaN
     * and a value only known at run time are compile errors; use from_double for those. */
    consteval explicit fixed(detail::floating_constant_use_from_double_for_run_time_values value)
        : raw_(detail::checked_constant(value.value, F))
    {
    }

    /* The same value in another format (qv_xtox, as to<F>()): narrowing rounds to nearest,
     * ties toward +inf; widening shifts left and wraps. fixed<30> y{x}. */
    template <unsigned G>
        requires(G != F)
    constexpr explicit fixed(fixed<G> other) : raw_(other.template to<F>().raw())
    {
    }
    /* bool, the character types and the integers that may not fit a word (long long, unsigned)
     * are no operands here: they would reach the floating constant above. */
    template <class C>
        requires(!word_number<C> && !std::floating_point<C> && std::is_convertible_v<C, double>)
    explicit fixed(C) = delete;

    static constexpr fixed from_raw(std::int32_t raw) { return fixed(raw_tag{}, raw); }
    constexpr std::int32_t raw() const { return raw_; }

    /* value * 2^F, low 32 bits (qv_itox), also in a constant expression. */
    static constexpr fixed from_int(std::int32_t value) { return from_raw(detail::itox(value, F)); }
    /* Rounded to nearest, ties away from zero, saturating; NaN gives 0 (qv_dtox, qv_ftox). */
    static constexpr fixed from_double(double value)
    {
        if (std::is_constant_evaluated())
            return from_raw(detail::dtox(value, F));
        return from_raw(qv_dtox(value, F));
    }
    static constexpr fixed from_float(float value)
    {
        if (std::is_constant_evaluated())
            return from_raw(detail::ftox(value, F));
        return from_raw(qv_ftox(value, F));
    }

    /* Exact (qv_xtod); rounded to 24 bits, ties to even (qv_xtof). */
    constexpr double to_double() const
    {
        if (std::is_constant_evaluated())
            return detail::from_fixed<double>(raw_, F);
        return qv_xtod(raw_, F);
    }
    constexpr float to_float() const
    {
        if (std::is_constant_evaluated())
            return detail::from_fixed<float>(raw_, F);
        return qv_xtof(raw_, F);
    }

    /* The casts of float code: static_cast<double>(a) is to_double() (exact), float to_float();
     * an integer type gets the value truncated toward zero, as a float cast does (-1.5 gives -1;
     * a value beyond the target type keeps its low bits); bool is a != 0. */
    constexpr explicit operator double() const { return to_double(); }
    constexpr explicit operator float() const { return to_float(); }
    template <whole_number I>
    constexpr explicit operator I() const
    {
        const std::uint32_t m = detail::magnitude(raw_) >> F;
        return static_cast<I>(raw_ < 0 ? -std::int64_t{m} : std::int64_t{m});
    }
    constexpr explicit operator bool() const { return raw_ != 0; }

    /* floor(v) (qv_floorx); nearest, ties toward +inf (qv_roundx); ceiling (qv_ceilx). */
    constexpr std::int32_t floor() const { return raw_ >> F; }
    constexpr std::int32_t round() const
    {
        if constexpr (F == 0)
            return raw_;
        else
            return detail::round_shift(raw_, F);
    }
    constexpr std::int32_t ceil() const
    {
        /* The addend 2^F - 1 is below 2^31: the 64-bit sum cannot wrap. */
        return static_cast<std::int32_t>(
            (static_cast<std::int64_t>(raw_) + static_cast<std::int64_t>((1u << F) - 1u)) >> F);
    }

    /* The same value with G fraction bits (qv_xtox): narrowing rounds to nearest, ties toward
     * +inf; widening shifts left and wraps. The one way to change a value's format. */
    template <unsigned G>
    constexpr fixed<G> to() const
    {
        if constexpr (G < F)
            return fixed<G>::from_raw(detail::round_shift(raw_, F - G));
        else
            return fixed<G>::from_raw(
                static_cast<std::int32_t>(static_cast<std::uint32_t>(raw_) << (G - F)));
    }

    /* ---- Two values of this format ---- */

    /* Wrapping modulo 2^32 (qv_addx, qv_subx; negation is qv_subx(0, x)). */
    friend constexpr fixed operator+(fixed a, fixed b)
    {
        return from_raw(static_cast<std::int32_t>(static_cast<std::uint32_t>(a.raw_) +
                                                  static_cast<std::uint32_t>(b.raw_)));
    }
    friend constexpr fixed operator-(fixed a, fixed b)
    {
        return from_raw(static_cast<std::int32_t>(static_cast<std::uint32_t>(a.raw_) -
                                                  static_cast<std::uint32_t>(b.raw_)));
    }
    friend constexpr fixed operator-(fixed a) { return fixed() - a; }
    constexpr fixed operator+() const { return *this; }
    /* a * b rounded to nearest, ties toward +inf, wrapping (qv_mulx with count F). */
    friend constexpr fixed operator*(fixed a, fixed b)
    {
        if (std::is_constant_evaluated())
            return from_raw(detail::mulx(a.raw_, b.raw_, F));
        return from_raw(qvi_mulx(a.raw_, b.raw_, F));
    }
    /* a / b rounded to nearest, ties away from zero, wrapping (qv_divx with count F);
     * b = 0 gives INT32_MAX, INT32_MIN or 0 by the sign of a. */
    friend constexpr fixed operator/(fixed a, fixed b)
    {
        if (std::is_constant_evaluated())
            return from_raw(detail::divx(a.raw_, b.raw_, F));
        return from_raw(qv_divx(a.raw_, b.raw_, F));
    }

    constexpr fixed &operator+=(fixed b) { return *this = *this + b; }
    constexpr fixed &operator-=(fixed b) { return *this = *this - b; }
    constexpr fixed &operator*=(fixed b) { return *this = *this * b; }
    constexpr fixed &operator/=(fixed b) { return *this = *this / b; }

    /* One whole unit up or down, 2^F, wrapping (qv_addx, qv_subx): in fixed<31>, where 1 does
     * not fit, the step is 2^31 and flips the sign. */
    constexpr fixed &operator++()
    {
        raw_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(raw_) + (std::uint32_t{1} << F));
        return *this;
    }
    constexpr fixed &operator--()
    {
        raw_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(raw_) - (std::uint32_t{1} << F));
        return *this;
    }
    constexpr fixed operator++(int)
    {
        const fixed old = *this;
        ++*this;
        return old;
    }
    constexpr fixed operator--(int)
    {
        const fixed old = *this;
        --*this;
        return old;
    }

    /* The order of the raw words. */
    friend constexpr bool operator==(const fixed &, const fixed &) = default;
    friend constexpr std::strong_ordering operator<=>(const fixed &, const fixed &) = default;

    /* ---- A value and a whole number n ----
     * a + n, a - n, n + a, n - a: n read as fixed<F>(n), then qv_addx / qv_subx (wrapping).
     * a * n, n * a: the exact product's low 32 bits (qv_mulx(raw, n, 0)); no rounding.
     * n / a: fixed<F>(n) / a. These take a word_number n only (a long long is a compile error).
     * a / n: rounded to nearest, ties away from zero (qv_divx(raw, n, 0)); n = 0 as qv_divx;
     * exact for every whole number, as the comparisons are: a < n, a == 0, 3 >= a. */
    template <word_number I>
    friend constexpr fixed operator+(fixed a, I n)
    {
        return a + fixed(n);
    }
    template <word_number I>
    friend constexpr fixed operator+(I n, fixed a)
    {
        return fixed(n) + a;
    }
    template <word_number I>
    friend constexpr fixed operator-(fixed a, I n)
    {
        return a - fixed(n);
    }
    template <word_number I>
    friend constexpr fixed operator-(I n, fixed a)
    {
        return fixed(n) - a;
    }
    template <word_number I>
    friend constexpr fixed operator*(fixed a, I n)
    {
        return from_raw(static_cast<std::int32_t>(static_cast<std::uint32_t>(a.raw_) *
                                                  static_cast<std::uint32_t>(n)));
    }
    template <word_number I>
    friend constexpr fixed operator*(I n, fixed a)
    {
        return a * n;
    }
    template <word_number I>
    friend constexpr fixed operator/(I n, fixed a)
    {
        return fixed(n) / a;
    }
    template <whole_number I>
    friend constexpr fixed operator/(fixed a, I n)
    {
        return from_raw(detail::divide_by_whole(a.raw_, n));
    }
    template <word_number I>
    constexpr fixed &operator+=(I n)
    {
        return *this = *this + n;
    }
    template <word_number I>
    constexpr fixed &operator-=(I n)
    {
        return *this = *this - n;
    }
    template <word_number I>
    constexpr fixed &operator*=(I n)
    {
        return *this = *this * n;
    }
    template <whole_number I>
    constexpr fixed &operator/=(I n)
    {
        return *this = *this / n;
    }

    /* floor(a) against n decides, unless they are equal; then a > n exactly when a has a
     * fraction. */
    template <whole_number I>
    friend constexpr std::strong_ordering operator<=>(fixed a, I n)
    {
        const std::int32_t whole = a.raw_ >> F;
        if (std::cmp_less(whole, n))
            return std::strong_ordering::less;
        if (std::cmp_greater(whole, n))
            return std::strong_ordering::greater;
        return (static_cast<std::uint32_t>(a.raw_) & ((1u << F) - 1u)) != 0
                   ? std::strong_ordering::greater
                   : std::strong_ordering::equal;
    }
    template <whole_number I>
    friend constexpr bool operator==(fixed a, I n)
    {
        return (a <=> n) == 0;
    }

private:
    struct raw_tag {};
    constexpr fixed(raw_tag, std::int32_t raw) : raw_(raw) {}

    std::int32_t raw_ = 0;
};

/* ---- Constants ----------------------------------------------------------------------------------
 * pi_v<F>, e_v<F>, ... (named as std::numbers names them) are the constants correctly rounded
 * to F fraction bits; a format too narrow for the constant (pi_v<30>) is a compile error.
 * Each is kept as floor(c * 2^62), written by tools/constants.py, which also shows why rounding
 * that word gives the correctly rounded value for every F. */
namespace detail {

inline constexpr std::uint64_t pi_q62 = 0xC90FDAA22168C234u;      /* pi */
inline constexpr std::uint64_t e_q62 = 0xADF85458A2BB4A9Au;       /* e */
inline constexpr std::uint64_t ln2_q62 = 0x2C5C85FDF473DE6Au;     /* ln 2 */
inline constexpr std::uint64_t ln10_q62 = 0x935D8DDDAAA8AC16u;    /* ln 10 */
inline constexpr std::uint64_t sqrt2_q62 = 0x5A827999FCEF3242u;   /* sqrt 2 */
inline constexpr std::uint64_t inv_pi_q62 = 0x145F306DC9C882A5u;  /* 1 / pi */
inline constexpr std::uint64_t half_pi_q62 = 0x6487ED5110B4611Au; /* pi / 2 */

/* floor(w / 2^(62 - F) + 1/2): one extra bit kept, then halved with the carry. */
template <unsigned F, std::uint64_t W>
consteval fixed<F> rounded_constant()
{
    constexpr std::uint64_t r = ((W >> (61 - F)) + 1) >> 1;
    static_assert(r <= INT32_MAX,
                  "qv: the constant does not fit this format (too few integer bits)");
    return fixed<F>::from_raw(static_cast<std::int32_t>(r));
}

} // namespace detail

template <unsigned F>
inline constexpr fixed<F> pi_v = detail::rounded_constant<F, detail::pi_q62>();
template <unsigned F>
inline constexpr fixed<F> e_v = detail::rounded_constant<F, detail::e_q62>();
template <unsigned F>
inline constexpr fixed<F> ln2_v = detail::rounded_constant<F, detail::ln2_q62>();
template <unsigned F>
inline constexpr fixed<F> ln10_v = detail::rounded_constant<F, detail::ln10_q62>();
template <unsigned F>
inline constexpr fixed<F> sqrt2_v = detail::rounded_constant<F, detail::sqrt2_q62>();
template <unsigned F>
inline constexpr fixed<F> inv_pi_v = detail::rounded_constant<F, detail::inv_pi_q62>();
template <unsigned F>
inline constexpr fixed<F> half_pi_v = detail::rounded_constant<F, detail::half_pi_q62>();

/* ---- Mixed formats on purpose -------------------------------------------------------------------
 * mul<R>(a, b) is a * b with R fraction bits, from the exact product of a fixed<A> and a
 * fixed<B>: qv_mulx with count A + B - R, rounded to nearest, ties toward +inf, wrapping.
 * div<R>(a, b) is a / b with R fraction bits: qv_divx with count R - A + B, rounded to nearest,
 * ties away from zero, wrapping (b = 0 as qv_divx). A count outside 0..A + B (mul) or 0..32
 * (div) is a compile error; with 32, a 2^32 still fits the 64-bit dividend, so div<16> of a
 * fixed<8> by a fixed<24> is exact wherever the quotient fits. */
template <unsigned R, unsigned A, unsigned B>
constexpr fixed<R> mul(fixed<A> a, fixed<B> b)
{
    static_assert(R <= A + B,
                  "qv::mul<R>: R may not exceed A + B, the fraction bits of the product");
    constexpr unsigned count = A + B - R;
    if (std::is_constant_evaluated())
        return fixed<R>::from_raw(detail::mulx(a.raw(), b.raw(), count));
    return fixed<R>::from_raw(qvi_mulx(a.raw(), b.raw(), count));
}

template <unsigned R, unsigned A, unsigned B>
constexpr fixed<R> div(fixed<A> a, fixed<B> b)
{
    static_assert(R + B >= A && R + B - A <= 32,
                  "qv::div<R>: the count R - A + B must be 0 to 32");
    constexpr unsigned count = R + B - A;
    if (std::is_constant_evaluated())
        return fixed<R>::from_raw(detail::divx(a.raw(), b.raw(), count));
    return fixed<R>::from_raw(qv_divx(a.raw(), b.raw(), count));
}

/* ---- Everyday helpers ---------------------------------------------------------------------------
 * abs wraps where the magnitude does not fit (abs of the lowest value is itself, as
 * qv_subx(0, x)); min, max and clamp follow std::min, std::max and std::clamp (the first
 * argument on a tie; clamp needs lo <= hi); floor, round and ceil are the members. */
template <unsigned F>
constexpr fixed<F> abs(fixed<F> x)
{
    return x.raw() < 0 ? -x : x;
}
template <unsigned F>
constexpr fixed<F> min(fixed<F> a, fixed<F> b)
{
    return b < a ? b : a;
}
template <unsigned F>
constexpr fixed<F> max(fixed<F> a, fixed<F> b)
{
    return a < b ? b : a;
}
template <unsigned F>
constexpr fixed<F> clamp(fixed<F> x, fixed<F> lo, fixed<F> hi)
{
    return x < lo ? lo : hi < x ? hi : x;
}
template <unsigned F>
constexpr std::int32_t floor(fixed<F> x) /* qv_floorx */
{
    return x.floor();
}
template <unsigned F>
constexpr std::int32_t round(fixed<F> x) /* qv_roundx */
{
    return x.round();
}
template <unsigned F>
constexpr std::int32_t ceil(fixed<F> x) /* qv_ceilx */
{
    return x.ceil();
}

/* ---- Saturating arithmetic ----------------------------------------------------------------------
 * The result of +, -, * and / where it fits, with the same rounding; the lowest or the
 * highest value of the format where it does not (qv_addx_sat, qv_subx_sat, qv_mulx_sat,
 * qv_divx_sat, which document the edges). */
template <unsigned F>
constexpr fixed<F> add_sat(fixed<F> a, fixed<F> b)
{
    return fixed<F>::from_raw(detail::addx_sat(a.raw(), b.raw()));
}
template <unsigned F>
constexpr fixed<F> sub_sat(fixed<F> a, fixed<F> b)
{
    return fixed<F>::from_raw(detail::subx_sat(a.raw(), b.raw()));
}
template <unsigned F>
constexpr fixed<F> mul_sat(fixed<F> a, fixed<F> b)
{
    if (std::is_constant_evaluated())
        return fixed<F>::from_raw(detail::mulx_sat(a.raw(), b.raw(), F));
    return fixed<F>::from_raw(qv_mulx_sat(a.raw(), b.raw(), F));
}
template <unsigned F>
constexpr fixed<F> div_sat(fixed<F> a, fixed<F> b)
{
    if (std::is_constant_evaluated())
        return fixed<F>::from_raw(detail::divx_sat(a.raw(), b.raw(), F));
    return fixed<F>::from_raw(qv_divx_sat(a.raw(), b.raw(), F));
}

/* ---- Overflow you can detect ---------------------------------------------------------------------
 * overflowing_add/sub/mul/div(a, b): the result of +, -, * or / (the same bits, wrapped where it
 * does not fit) and a flag, true exactly where it wrapped (qv_addx_ovf, qv_subx_ovf,
 * qv_mulx_ovf, qv_divx_ovf; a division by zero counts as one). checked_add/sub/mul/div: the
 * result where it fits, std::nullopt where it does not. overflowing_to<G>(x) and checked_to<G>
 * do the same for a change of format (qv_xtox_ovf). constexpr: at compile time the same bits
 * from the same tests, without a library call. */
template <unsigned F>
struct overflowing_result {
    fixed<F> value;
    bool overflow;
};

namespace detail {

/* At compile time the library's own overflow kernels (qv::impl::*_ovf), which the exported
 * functions also run. */
template <unsigned F, class Kernel>
constexpr overflowing_result<F> overflowing(Kernel kernel)
{
    std::int32_t r = 0;
    const bool flag = kernel(r);
    return {fixed<F>::from_raw(r), flag};
}

} // namespace detail

template <unsigned F>
constexpr overflowing_result<F> overflowing_add(fixed<F> a, fixed<F> b)
{
    if (std::is_constant_evaluated())
        return detail::overflowing<F>(
            [&](std::int32_t &r) { return impl::addx_ovf(a.raw(), b.raw(), r); });
    std::int32_t r = 0;
    const int flag = qv_addx_ovf(a.raw(), b.raw(), &r);
    return {fixed<F>::from_raw(r), flag != 0};
}
template <unsigned F>
constexpr overflowing_result<F> overflowing_sub(fixed<F> a, fixed<F> b)
{
    if (std::is_constant_evaluated())
        return detail::overflowing<F>(
            [&](std::int32_t &r) { return impl::subx_ovf(a.raw(), b.raw(), r); });
    std::int32_t r = 0;
    const int flag = qv_subx_ovf(a.raw(), b.raw(), &r);
    return {fixed<F>::from_raw(r), flag != 0};
}
template <unsigned F>
constexpr overflowing_result<F> overflowing_mul(fixed<F> a, fixed<F> b)
{
    if (std::is_constant_evaluated())
        return detail::overflowing<F>(
            [&](std::int32_t &r) { return impl::mulx_ovf(a.raw(), b.raw(), F, r); });
    std::int32_t r = 0;
    const int flag = qv_mulx_ovf(a.raw(), b.raw(), F, &r);
    return {fixed<F>::from_raw(r), flag != 0};
}
template <unsigned F>
constexpr overflowing_result<F> overflowing_div(fixed<F> a, fixed<F> b)
{
    if (std::is_constant_evaluated())
        return detail::overflowing<F>(
            [&](std::int32_t &r) { return impl::divx_ovf(a.raw(), b.raw(), F, r); });
    std::int32_t r = 0;
    const int flag = qv_divx_ovf(a.raw(), b.raw(), F, &r);
    return {fixed<F>::from_raw(r), flag != 0};
}
template <unsigned G, unsigned F>
constexpr overflowing_result<G> overflowing_to(fixed<F> x)
{
    if (std::is_constant_evaluated())
        return detail::overflowing<G>(
            [&](std::int32_t &r) { return impl::xtox_ovf(x.raw(), F, G, r); });
    std::int32_t r = 0;
    const int flag = qv_xtox_ovf(x.raw(), F, G, &r);
    return {fixed<G>::from_raw(r), flag != 0};
}

namespace detail {

template <unsigned F>
constexpr std::optional<fixed<F>> checked(overflowing_result<F> r)
{
    if (r.overflow)
        return std::nullopt;
    return r.value;
}

} // namespace detail

template <unsigned F>
constexpr std::optional<fixed<F>> checked_add(fixed<F> a, fixed<F> b)
{
    return detail::checked(overflowing_add(a, b));
}
template <unsigned F>
constexpr std::optional<fixed<F>> checked_sub(fixed<F> a, fixed<F> b)
{
    return detail::checked(overflowing_sub(a, b));
}
template <unsigned F>
constexpr std::optional<fixed<F>> checked_mul(fixed<F> a, fixed<F> b)
{
    return detail::checked(overflowing_mul(a, b));
}
template <unsigned F>
constexpr std::optional<fixed<F>> checked_div(fixed<F> a, fixed<F> b)
{
    return detail::checked(overflowing_div(a, b));
}
template <unsigned G, unsigned F>
constexpr std::optional<fixed<G>> checked_to(fixed<F> x)
{
    return detail::checked(overflowing_to<G>(x));
}

/* ---- Functions of one value: argument and result in the same format --------------------------
 * Domain errors set errno = EDOM and return the C function's error value (see quorvel.h). */

template <unsigned F>
constexpr fixed<F> sqrt(fixed<F> x) /* qv_sqrtx */
{
    if (std::is_constant_evaluated())
        return fixed<F>::from_raw(impl::sqrtx(x.raw(), F));
    return fixed<F>::from_raw(qv_sqrtx(x.raw(), F));
}
template <unsigned F>
constexpr fixed<F> rsqrt(fixed<F> x) /* 1/sqrt(x): qv_isqrtx without a record */
{
    if (std::is_constant_evaluated())
        return fixed<F>::from_raw(impl::isqrtx(x.raw(), F, nullptr));
    return fixed<F>::from_raw(qv_isqrtx(x.raw(), F, nullptr));
}
template <unsigned F>
constexpr fixed<F> inverse(fixed<F> x) /* 1/x: qv_invx without a record */
{
    if (std::is_constant_evaluated())
        return fixed<F>::from_raw(impl::invx(x.raw(), F, nullptr));
    return fixed<F>::from_raw(qv_invx(x.raw(), F, nullptr));
}
template <unsigned F>
constexpr fixed<F> exp(fixed<F> x) /* qv_expx */
{
    if (std::is_constant_evaluated())
        return fixed<F>::from_raw(impl::expx(x.raw(), F));
    return fixed<F>::from_raw(qv_expx(x.raw(), F));
}
template <unsigned F>
constexpr fixed<F> exp2(fixed<F> x) /* qv_exp2x */
{
    if (std::is_constant_evaluated())
        return fixed<F>::from_raw(impl::exp2x(x.raw(), F));
    return fixed<F>::from_raw(qv_exp2x(x.raw(), F));
}
template <unsigned F>
constexpr fixed<F> exp10(fixed<F> x) /* qv_exp10x */
{
    if (std::is_constant_evaluated())
        return fixed<F>::from_raw(impl::exp10x(x.raw(), F));
    return fixed<F>::from_raw(qv_exp10x(x.raw(), F));
}
template <unsigned F>
constexpr fixed<F> log(fixed<F> x) /* qv_logx */
{
    if (std::is_constant_evaluated())
        return fixed<F>::from_raw(impl::logx(x.raw(), F));
    return fixed<F>::from_raw(qv_logx(x.raw(), F));
}
template <unsigned F>
constexpr fixed<F> log2(fixed<F> x) /* qv_log2x */
{
    if (std::is_constant_evaluated())
        return fixed<F>::from_raw(impl::log2x(x.raw(), F));
    return fixed<F>::from_raw(qv_log2x(x.raw(), F));
}
template <unsigned F>
constexpr fixed<F> log10(fixed<F> x) /* qv_log10x */
{
    if (std::is_constant_evaluated())
        return fixed<F>::from_raw(impl::log10x(x.raw(), F));
    return fixed<F>::from_raw(qv_log10x(x.raw(), F));
}
template <unsigned F>
constexpr fixed<F> sin(fixed<F> x) /* qv_sinx, radians */
{
    if (std::is_constant_evaluated())
        return fixed<F>::from_raw(impl::sinx(x.raw(), F));
    return fixed<F>::from_raw(qv_sinx(x.raw(), F));
}
template <unsigned F>
constexpr fixed<F> cos(fixed<F> x) /* qv_cosx, radians */
{
    if (std::is_constant_evaluated())
        return fixed<F>::from_raw(impl::cosx(x.raw(), F));
    return fixed<F>::from_raw(qv_cosx(x.raw(), F));
}

/* x^y with y in any format; the result has x's format (qv_powx). */
template <unsigned F, unsigned G>
constexpr fixed<F> pow(fixed<F> x, fixed<G> y)
{
    if (std::is_constant_evaluated())
        return fixed<F>::from_raw(impl::powx(x.raw(), F, y.raw(), G));
    return fixed<F>::from_raw(qv_powx(x.raw(), F, y.raw(), G));
}

/* ---- Division of many values by one number ----------------------------------------------------
 * A prepared factor: divisor<F>(x) divides by x (qv_invx), divisor<F>::inverse_sqrt_of(x)
 * divides by sqrt(x) (qv_isqrtx); divide() then costs one multiplication (qv_rdivx) and keeps
 * its argument's format. If x is outside the domain (x = 0, or x <= 0 for the square root),
 * errno = EDOM and the record stays {0, 0}, so divide() returns 0 for every value. */
template <unsigned F>
class divisor {
    static_assert(F <= 31, "qv::divisor: the fraction count F must be 0 to 31");

public:
    explicit divisor(fixed<F> x) { qv_invx(x.raw(), F, &record_); }

    static divisor inverse_sqrt_of(fixed<F> x)
    {
        divisor d;
        qv_isqrtx(x.raw(), F, &d.record_);
        return d;
    }

    template <unsigned G>
    fixed<G> divide(fixed<G> a) const
    {
        return fixed<G>::from_raw(qv_rdivx(a.raw(), &record_));
    }

    /* The C record, for passing to qv_rdivx directly. */
    const qv_rdiv_t &record() const { return record_; }

private:
    divisor() = default;

    qv_rdiv_t record_ = {0, 0};
};

/* ---- Decimal text ------------------------------------------------------------------------------ */

/* x as the shortest plain decimal that reads back as x (qv_xtoa_short): 0.75, 1.5e-05 as
 * 0.00002 at F = 16. What operator<< and std::format("{}") print. */
template <unsigned F>
std::string to_string(fixed<F> x)
{
    char text[QV_XTOA_SHORT_BUFSIZE];
    const int length = qv_xtoa_short(text, x.raw(), F);
    return std::string(text, static_cast<std::size_t>(length));
}

/* x in the normalised decimal form of qv_xtoa, with ndigits digits after the point. A count
 * qv_xtoa rejects (negative, or above INT_MAX - 8) gives an empty string with errno = EINVAL,
 * as qv_xtoa reports it, before anything is allocated. */
template <unsigned F>
std::string to_string(fixed<F> x, int ndigits)
{
    if (ndigits < 0 || ndigits > INT_MAX - 8) {
        char none[1];
        (void)qv_xtoa(none, x.raw(), F, ndigits); /* rejects the count: errno = EINVAL */
        return std::string();
    }
    std::string text(static_cast<std::size_t>(QV_XTOA_BUFSIZE(ndigits)), '\0');
    const int length = qv_xtoa(text.data(), x.raw(), F, ndigits);
    text.resize(length > 0 ? static_cast<std::size_t>(length) : 0u);
    return text;
}

} // namespace qv

/* ==== Exact decimal text: fixed notation and parsing (qv_xtoa_fixed, qv_atox) ==================
 * Kept as one block of its own. */

#include <cerrno>
#include <climits>
#include <cstring>
#include <string_view>
#include <system_error>

namespace qv {

/* x in plain notation with `decimals` places (qv_xtoa_fixed: exact, ties away from zero,
 * "-0.00" for a small negative x). An invalid count (negative, or above INT_MAX - 13) gives an
 * empty string with errno = EINVAL, as qv_xtoa_fixed reports it. */
template <unsigned F>
std::string to_fixed_string(fixed<F> x, int decimals)
{
    /* An invalid count allocates nothing: qv_xtoa_fixed rejects it before writing. */
    const bool valid = decimals >= 0 && decimals <= INT_MAX - 13;
    std::string text(valid ? static_cast<std::size_t>(QV_XTOA_FIXED_BUFSIZE(decimals)) : 1u, '\0');
    const int length = qv_xtoa_fixed(text.data(), x.raw(), F, decimals);
    text.resize(length > 0 ? static_cast<std::size_t>(length) : 0u);
    return text;
}

/* What from_string read: the value, the characters the number took (leading white space
 * included; 0 if there was none) and an error code, std::errc{} on success. It reads as a
 * std::optional does: if (r), r.has_value(), *r, r->raw(), r.value_or(d) (*r is the value
 * also on failure: 0, the number read, or the saturated value, as described below). */
template <unsigned F>
struct from_string_result {
    fixed<F> value;
    std::size_t length;
    std::errc ec;
    explicit operator bool() const { return ec == std::errc{}; }
    bool has_value() const { return ec == std::errc{}; }
    const fixed<F> &operator*() const { return value; }
    const fixed<F> *operator->() const { return &value; }
    fixed<F> value_or(fixed<F> otherwise) const { return has_value() ? value : otherwise; }
};

/* The whole of text read as one decimal number by qv_atox (leading white space allowed, then
 * the number and nothing else), rounded to the nearest multiple of 2^-F, ties away from zero.
 * Errors, reported in ec only (errno is left as it was; nothing is thrown):
 *   no number, or characters after it: std::errc::invalid_argument, value 0 if there was no
 *     number, else the number read (saturated if it is out of range);
 *   out of range: std::errc::result_out_of_range, value saturated to the largest or smallest.
 * The text is copied to add the terminating NUL (on the stack when it is short), so a view into
 * a larger buffer is read no further than its end, and an embedded NUL ends the number. */
template <unsigned F>
from_string_result<F> from_string(std::string_view text)
{
    char small[64];
    std::string large;
    char *copy = small;
    if (text.size() < sizeof small) {
        if (!text.empty())
            std::memcpy(small, text.data(), text.size());
        small[text.size()] = '\0';
    } else {
        large.assign(text);
        copy = large.data();
    }
    const int saved = errno;
    errno = 0;
    char *end = copy;
    const std::int32_t raw = qv_atox(copy, &end, F);
    const int err = errno;
    errno = saved;
    const auto length = static_cast<std::size_t>(end - copy);
    std::errc ec{};
    if (err == EINVAL || length != text.size())
        ec = std::errc::invalid_argument;
    else if (err == ERANGE)
        ec = std::errc::result_out_of_range;
    return {fixed<F>::from_raw(raw), length, ec};
}

} // namespace qv

/* ---- Inverse trigonometry, tangent, hypotenuse ------------------------------------------------
 * Results in the argument's format; angles in radians. Wraps and errno as the C functions. */
namespace qv {

template <unsigned F>
constexpr fixed<F> atan2(fixed<F> y, fixed<F> x) /* qv_atan2x, the angle of (x, y) in (-pi, pi] */
{
    if (std::is_constant_evaluated())
        return fixed<F>::from_raw(impl::atan2x(y.raw(), x.raw(), F));
    return fixed<F>::from_raw(qv_atan2x(y.raw(), x.raw(), F));
}
template <unsigned F>
constexpr fixed<F> atan(fixed<F> x) /* qv_atanx */
{
    if (std::is_constant_evaluated())
        return fixed<F>::from_raw(impl::atanx(x.raw(), F));
    return fixed<F>::from_raw(qv_atanx(x.raw(), F));
}
template <unsigned F>
constexpr fixed<F> asin(fixed<F> x) /* qv_asinx, |x| <= 1 */
{
    if (std::is_constant_evaluated())
        return fixed<F>::from_raw(impl::asinx(x.raw(), F));
    return fixed<F>::from_raw(qv_asinx(x.raw(), F));
}
template <unsigned F>
constexpr fixed<F> acos(fixed<F> x) /* qv_acosx, |x| <= 1 */
{
    if (std::is_constant_evaluated())
        return fixed<F>::from_raw(impl::acosx(x.raw(), F));
    return fixed<F>::from_raw(qv_acosx(x.raw(), F));
}
template <unsigned F>
constexpr fixed<F> tan(fixed<F> x) /* qv_tanx */
{
    if (std::is_constant_evaluated())
        return fixed<F>::from_raw(impl::tanx(x.raw(), F));
    return fixed<F>::from_raw(qv_tanx(x.raw(), F));
}
template <unsigned F>
constexpr fixed<F> hypot(fixed<F> a, fixed<F> b) /* qv_hypotx, correctly rounded */
{
    if (std::is_constant_evaluated())
        return fixed<F>::from_raw(impl::hypotx(a.raw(), b.raw()));
    return fixed<F>::from_raw(qv_hypotx(a.raw(), b.raw()));
}

} // namespace qv

/* ---- Standard library hooks ----------------------------------------------------------------------
 * numeric_limits treats fixed<F> as a real type that is exact: min() is the smallest positive
 * value, as for float, and lowest() the most negative; epsilon() and denorm_min() are one
 * unit, 2^-F; digits counts the 31 value bits. + and - wrap (is_modulo); * and / round to
 * nearest (round_style). There is no infinity and no NaN: those members return 0. */
template <unsigned F>
class std::numeric_limits<qv::fixed<F>> {
    using T = qv::fixed<F>;

public:
    static constexpr bool is_specialized = true;
    static constexpr T min() noexcept { return T::from_raw(1); }
    static constexpr T max() noexcept { return T::from_raw(INT32_MAX); }
    static constexpr T lowest() noexcept { return T::from_raw(INT32_MIN); }
    static constexpr int digits = 31;
    static constexpr int digits10 = 9;     /* floor(31 log10 2) */
    static constexpr int max_digits10 = 11; /* 2 + floor(31 log10 2): tells every two values apart */
    static constexpr bool is_signed = true;
    static constexpr bool is_integer = false;
    static constexpr bool is_exact = true;
    static constexpr int radix = 2;
    static constexpr T epsilon() noexcept { return T::from_raw(1); }
    /* Half a unit, the bound of the rounding to nearest of * and / (0 in fixed<0>, which
     * cannot hold it). */
    static constexpr T round_error() noexcept { return T::from_raw(F == 0 ? 0 : 1 << (F - 1)); }
    static constexpr int min_exponent = 0;
    static constexpr int min_exponent10 = 0;
    static constexpr int max_exponent = 0;
    static constexpr int max_exponent10 = 0;
    static constexpr bool has_infinity = false;
    static constexpr bool has_quiet_NaN = false;
    static constexpr bool has_signaling_NaN = false;
#if __cplusplus <= 202002L /* deprecated from C++23 on */
    static constexpr std::float_denorm_style has_denorm = std::denorm_absent;
    static constexpr bool has_denorm_loss = false;
#endif
    static constexpr T infinity() noexcept { return T(); }
    static constexpr T quiet_NaN() noexcept { return T(); }
    static constexpr T signaling_NaN() noexcept { return T(); }
    static constexpr T denorm_min() noexcept { return T::from_raw(1); }
    static constexpr bool is_iec559 = false;
    static constexpr bool is_bounded = true;
    static constexpr bool is_modulo = true;
    static constexpr bool traps = false;
    static constexpr bool tinyness_before = false;
    static constexpr std::float_round_style round_style = std::round_to_nearest;
};

/* The hash of the raw word: equal values, equal hashes. */
template <unsigned F>
struct std::hash<qv::fixed<F>> {
    std::size_t operator()(qv::fixed<F> x) const noexcept
    {
        return std::hash<std::int32_t>{}(x.raw());
    }
};

/* std::format of a fixed<F>: "{}" gives the shortest text that reads back (to_string(x),
 * qv_xtoa_short); "{:e}" the normalised text of to_string(x, 6) (qv_xtoa), "{:f}" the plain
 * decimal text of to_fixed_string(x, 6) (qv_xtoa_fixed), and a precision sets the places
 * ("{:.2f}"; "{:.3}" without a type is "{:.3e}"); fill, alignment (right by default) and
 * width apply to the whole text, as for numbers ("{:*>12.3e}"). Nothing else is accepted.
 * Only where the standard library provides <format>. */
#if defined(__cpp_lib_format)
template <unsigned F>
struct std::formatter<qv::fixed<F>, char> {
    constexpr std::format_parse_context::iterator parse(std::format_parse_context &ctx)
    {
        auto it = ctx.begin();
        const auto end = ctx.end();
        const auto is_align = [](char c) { return c == '<' || c == '>' || c == '^'; };
        if (it != end && it + 1 != end && is_align(it[1]) && *it != '{' && *it != '}') {
            fill_ = *it;
            align_ = it[1];
            it += 2;
        } else if (it != end && is_align(*it)) {
            align_ = *it++;
        }
        it = number(it, end, width_);
        if (it != end && *it == '.') {
            const auto digits = ++it;
            it = number(it, end, precision_);
            if (it == digits)
                bad_format();
            type_ = 'e';
        }
        if (it != end && (*it == 'e' || *it == 'f'))
            type_ = *it++;
        if (it != end && *it != '}')
            bad_format();
        return it;
    }

    template <class Context>
    typename Context::iterator format(qv::fixed<F> x, Context &ctx) const
    {
        const std::string text = type_ == 'f'   ? qv::to_fixed_string(x, precision_)
                                 : type_ == 'e' ? qv::to_string(x, precision_)
                                                : qv::to_string(x);
        const std::size_t size = text.size();
        const std::size_t pad = static_cast<std::size_t>(width_) > size
                                    ? static_cast<std::size_t>(width_) - size
                                    : 0;
        const std::size_t before = align_ == '<' ? 0 : align_ == '^' ? pad / 2 : pad;
        auto out = ctx.out();
        for (std::size_t i = 0; i < before; ++i)
            *out++ = fill_;
        for (const char c : text)
            *out++ = c;
        for (std::size_t i = before; i < pad; ++i)
            *out++ = fill_;
        return out;
    }

private:
    /* A decimal count, at most 9 digits (a longer one is no sensible width or precision). */
    static constexpr std::format_parse_context::iterator
    number(std::format_parse_context::iterator it, std::format_parse_context::iterator end, int &n)
    {
        for (int digits = 0; it != end && *it >= '0' && *it <= '9'; ++it, ++digits) {
            if (digits == 9)
                bad_format();
            n = (digits == 0 ? 0 : n * 10) + (*it - '0');
        }
        return it;
    }

    /* Invalid format options: a compile error where the format string is checked at compile time,
     * std::format_error at run time (or the process stops, without exceptions). */
    static void bad_format()
    {
#if defined(__cpp_exceptions)
        throw std::format_error("qv::fixed: the format is [[fill]align][width][.precision][e|f]");
#else
        std::abort();
#endif
    }

    char fill_ = ' ';
    char align_ = '>';
    char type_ = 's'; /* 's': the shortest text, "{}" */
    int width_ = 0;
    int precision_ = 6;
};
#endif /* __cpp_lib_format */

#endif /* QUORVEL_HPP */
