/* SPDX-License-Identifier: MIT */
/*
 * quorvel.hpp: a typed C++20 interface over the C functions of quorvel.h.
 *
 * qv::fixed<F> is one std::int32_t standing for raw / 2^F; the count of fraction bits F is part
 * of the type, so every call below passes the right count to the C function it wraps, and
 * mixing two formats in one operator is a compile error (convert first with to<G>()).
 *
 * Every result, every errno value and every wrap is exactly that of the C function named beside
 * the operation: each wrapper passes its arguments through unchanged, and the few operations
 * written out inline (marked constexpr: raw access, from_int, to<G>, floor, round, ceil, add,
 * subtract, negate, compare) compute the same bits without a library call, so they can be
 * used in constant expressions. Domain errors therefore set errno and return the C function's
 * error value, as documented in quorvel.h; no exception is thrown.
 *
 * Header-only; needs neither exceptions nor RTTI. Only to_string allocates (a std::string).
 * operator<< for std::ostream is in quorvel_io.hpp, so that this header pulls in no iostreams.
 */
#ifndef QUORVEL_HPP
#define QUORVEL_HPP

#if !defined(__cplusplus) || __cplusplus < 202002L
#error "quorvel.hpp needs C++20 (-std=c++20, or quorvel::cxx in CMake); C code uses quorvel.h"
#endif

#include "quorvel.h"

#include <compare>
#include <cstddef>
#include <cstdint>
#include <string>

namespace qv {

template <unsigned F>
class fixed {
    static_assert(F <= 31, "qv::fixed: the fraction count F must be 0 to 31");

public:
    static constexpr unsigned frac_bits = F;

    /* Zero. */
    constexpr fixed() = default;

    static constexpr fixed from_raw(std::int32_t raw) { return fixed(raw); }
    constexpr std::int32_t raw() const { return raw_; }

    /* value * 2^F, low 32 bits (qv_itox). */
    static constexpr fixed from_int(std::int32_t value)
    {
        return fixed(static_cast<std::int32_t>(static_cast<std::uint32_t>(value) << F));
    }
    /* Rounded to nearest, ties away from zero, saturating; NaN gives 0 (qv_dtox, qv_ftox). */
    static fixed from_double(double value) { return fixed(qv_dtox(value, F)); }
    static fixed from_float(float value) { return fixed(qv_ftox(value, F)); }

    /* Exact (qv_xtod); rounded to 24 bits, ties to even (qv_xtof). */
    double to_double() const { return qv_xtod(raw_, F); }
    float to_float() const { return qv_xtof(raw_, F); }

    /* floor(v) (qv_floorx); nearest, ties toward +inf (qv_roundx); ceiling (qv_ceilx). */
    constexpr std::int32_t floor() const { return raw_ >> F; }
    constexpr std::int32_t round() const
    {
        if constexpr (F == 0)
            return raw_;
        else
            return round_shift(raw_, F);
    }
    constexpr std::int32_t ceil() const
    {
        /* The addend 2^F - 1 is below 2^31: the 64-bit sum cannot wrap. */
        return static_cast<std::int32_t>(
            (static_cast<std::int64_t>(raw_) + static_cast<std::int64_t>((1u << F) - 1u)) >> F);
    }

    /* The same value with G fraction bits (qv_xtox): narrowing rounds to nearest, ties toward
     * +inf; widening shifts left and wraps. */
    template <unsigned G>
    constexpr fixed<G> to() const
    {
        if constexpr (G < F)
            return fixed<G>::from_raw(round_shift(raw_, F - G));
        else
            return fixed<G>::from_raw(
                static_cast<std::int32_t>(static_cast<std::uint32_t>(raw_) << (G - F)));
    }

    /* Wrapping modulo 2^32 (qv_addx, qv_subx; negation is qv_subx(0, x)). */
    friend constexpr fixed operator+(fixed a, fixed b)
    {
        return fixed(static_cast<std::int32_t>(static_cast<std::uint32_t>(a.raw_) +
                                               static_cast<std::uint32_t>(b.raw_)));
    }
    friend constexpr fixed operator-(fixed a, fixed b)
    {
        return fixed(static_cast<std::int32_t>(static_cast<std::uint32_t>(a.raw_) -
                                               static_cast<std::uint32_t>(b.raw_)));
    }
    friend constexpr fixed operator-(fixed a) { return fixed() - a; }
    constexpr fixed operator+() const { return *this; }
    /* a * b rounded to nearest, ties toward +inf, wrapping (qv_mulx with count F). */
    friend fixed operator*(fixed a, fixed b) { return fixed(qv_mulx(a.raw_, b.raw_, F)); }
    /* a / b rounded to nearest, ties away from zero, wrapping (qv_divx with count F);
     * b = 0 gives INT32_MAX, INT32_MIN or 0 by the sign of a. */
    friend fixed operator/(fixed a, fixed b) { return fixed(qv_divx(a.raw_, b.raw_, F)); }

    constexpr fixed &operator+=(fixed b) { return *this = *this + b; }
    constexpr fixed &operator-=(fixed b) { return *this = *this - b; }
    fixed &operator*=(fixed b) { return *this = *this * b; }
    fixed &operator/=(fixed b) { return *this = *this / b; }

    /* The order of the raw words. */
    friend constexpr bool operator==(const fixed &, const fixed &) = default;
    friend constexpr std::strong_ordering operator<=>(const fixed &, const fixed &) = default;

private:
    constexpr explicit fixed(std::int32_t raw) : raw_(raw) {}

    /* floor(x / 2^k + 1/2) for 1 <= k <= 31, the rounding of qv_roundx and qv_xtox:
     * t = x >> (k - 1) keeps one extra bit, and (t >> 1) + (t & 1) cannot wrap. */
    static constexpr std::int32_t round_shift(std::int32_t x, unsigned k)
    {
        const std::int32_t t = x >> (k - 1);
        return (t >> 1) + (t & 1);
    }

    std::int32_t raw_ = 0;
};

/* ---- Functions of one value: argument and result in the same format --------------------------
 * Domain errors set errno = EDOM and return the C function's error value (see quorvel.h). */

template <unsigned F>
fixed<F> sqrt(fixed<F> x) /* qv_sqrtx */
{
    return fixed<F>::from_raw(qv_sqrtx(x.raw(), F));
}
template <unsigned F>
fixed<F> rsqrt(fixed<F> x) /* 1/sqrt(x): qv_isqrtx without a record */
{
    return fixed<F>::from_raw(qv_isqrtx(x.raw(), F, nullptr));
}
template <unsigned F>
fixed<F> inverse(fixed<F> x) /* 1/x: qv_invx without a record */
{
    return fixed<F>::from_raw(qv_invx(x.raw(), F, nullptr));
}
template <unsigned F>
fixed<F> exp(fixed<F> x) /* qv_expx */
{
    return fixed<F>::from_raw(qv_expx(x.raw(), F));
}
template <unsigned F>
fixed<F> exp2(fixed<F> x) /* qv_exp2x */
{
    return fixed<F>::from_raw(qv_exp2x(x.raw(), F));
}
template <unsigned F>
fixed<F> exp10(fixed<F> x) /* qv_exp10x */
{
    return fixed<F>::from_raw(qv_exp10x(x.raw(), F));
}
template <unsigned F>
fixed<F> log(fixed<F> x) /* qv_logx */
{
    return fixed<F>::from_raw(qv_logx(x.raw(), F));
}
template <unsigned F>
fixed<F> log2(fixed<F> x) /* qv_log2x */
{
    return fixed<F>::from_raw(qv_log2x(x.raw(), F));
}
template <unsigned F>
fixed<F> log10(fixed<F> x) /* qv_log10x */
{
    return fixed<F>::from_raw(qv_log10x(x.raw(), F));
}
template <unsigned F>
fixed<F> sin(fixed<F> x) /* qv_sinx, radians */
{
    return fixed<F>::from_raw(qv_sinx(x.raw(), F));
}
template <unsigned F>
fixed<F> cos(fixed<F> x) /* qv_cosx, radians */
{
    return fixed<F>::from_raw(qv_cosx(x.raw(), F));
}

/* x^y with y in any format; the result has x's format (qv_powx). */
template <unsigned F, unsigned G>
fixed<F> pow(fixed<F> x, fixed<G> y)
{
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

/* x in the normalised decimal form of qv_xtoa, with ndigits digits after the point. A negative
 * ndigits gives an empty string with errno = EINVAL, as qv_xtoa reports it. */
template <unsigned F>
std::string to_string(fixed<F> x, int ndigits = 6)
{
    /* Sized in 64 bits, so that QV_XTOA_BUFSIZE cannot overflow for a huge ndigits. */
    const auto size = static_cast<std::size_t>(QV_XTOA_BUFSIZE(static_cast<long long>(ndigits)));
    std::string text(size, '\0');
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
 * included; 0 if there was none) and an error code, std::errc{} on success. */
template <unsigned F>
struct from_string_result {
    fixed<F> value;
    std::size_t length;
    std::errc ec;
    explicit operator bool() const { return ec == std::errc{}; }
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
fixed<F> atan2(fixed<F> y, fixed<F> x) /* qv_atan2x, the angle of (x, y) in (-pi, pi] */
{
    return fixed<F>::from_raw(qv_atan2x(y.raw(), x.raw(), F));
}
template <unsigned F>
fixed<F> atan(fixed<F> x) /* qv_atanx */
{
    return fixed<F>::from_raw(qv_atanx(x.raw(), F));
}
template <unsigned F>
fixed<F> asin(fixed<F> x) /* qv_asinx, |x| <= 1 */
{
    return fixed<F>::from_raw(qv_asinx(x.raw(), F));
}
template <unsigned F>
fixed<F> acos(fixed<F> x) /* qv_acosx, |x| <= 1 */
{
    return fixed<F>::from_raw(qv_acosx(x.raw(), F));
}
template <unsigned F>
fixed<F> tan(fixed<F> x) /* qv_tanx */
{
    return fixed<F>::from_raw(qv_tanx(x.raw(), F));
}
template <unsigned F>
fixed<F> hypot(fixed<F> a, fixed<F> b) /* qv_hypotx, correctly rounded */
{
    return fixed<F>::from_raw(qv_hypotx(a.raw(), b.raw()));
}

} // namespace qv

#endif /* QUORVEL_HPP */
