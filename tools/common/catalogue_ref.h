/* The long double references that catalogue.def's reference column names: what each function
 * computes, exactly, in real arithmetic.
 * SPDX-License-Identifier: MIT
 *
 * qvref::NAME is the reference of a row whose column says NAME: a function of one long double
 * (one) or of two (two, in the calculator's argument order); none for the rows whose result is
 * their argument re-expressed (rounding to an integer, format and float conversions, text), where
 * the argument's own value is the exact one. A reference returns NaN where the true value is
 * undefined (outside the domain). C++ only; the C readers of the catalogue ignore the column. */
#ifndef QUORVEL_CATALOGUE_REF_H
#define QUORVEL_CATALOGUE_REF_H

#include <cmath>

namespace qvref {

using ld = long double;

struct Ref {
    ld (*one)(ld);
    ld (*two)(ld, ld);
};

inline constexpr Ref none{nullptr, nullptr};
inline constexpr Ref add{nullptr, [](ld a, ld b) { return a + b; }};
inline constexpr Ref sub{nullptr, [](ld a, ld b) { return a - b; }};
inline constexpr Ref mul{nullptr, [](ld a, ld b) { return a * b; }};
inline constexpr Ref div{nullptr, [](ld a, ld b) { return b == 0 ? ld(NAN) : a / b; }};
inline constexpr Ref inv{[](ld x) { return x == 0 ? ld(NAN) : 1 / x; }, nullptr};
inline constexpr Ref sqrt{[](ld x) { return x < 0 ? ld(NAN) : std::sqrt(x); }, nullptr};
inline constexpr Ref isqrt{[](ld x) { return x <= 0 ? ld(NAN) : 1 / std::sqrt(x); }, nullptr};
inline constexpr Ref exp2{[](ld x) { return std::exp2(x); }, nullptr};
inline constexpr Ref exp{[](ld x) { return std::exp(x); }, nullptr};
inline constexpr Ref exp10{[](ld x) { return std::pow(10.0L, x); }, nullptr};
inline constexpr Ref log2{[](ld x) { return x <= 0 ? ld(NAN) : std::log2(x); }, nullptr};
inline constexpr Ref log{[](ld x) { return x <= 0 ? ld(NAN) : std::log(x); }, nullptr};
inline constexpr Ref log10{[](ld x) { return x <= 0 ? ld(NAN) : std::log10(x); }, nullptr};
/* 0^y is defined as 0 for every y >= 0, y = 0 included. */
inline constexpr Ref pow{nullptr, [](ld x, ld y) { return x < 0 || (x == 0 && y < 0) ? ld(NAN) : x == 0 ? 0 : std::pow(x, y); }};
inline constexpr Ref sin{[](ld x) { return std::sin(x); }, nullptr};
inline constexpr Ref cos{[](ld x) { return std::cos(x); }, nullptr};
/* atan2's arguments in the calculator's order: y, then x. */
inline constexpr Ref atan2{nullptr, [](ld y, ld x) { return std::atan2(y, x); }};
inline constexpr Ref atan{[](ld x) { return std::atan(x); }, nullptr};
inline constexpr Ref asin{[](ld x) { return std::fabs(x) > 1 ? ld(NAN) : std::asin(x); }, nullptr};
inline constexpr Ref acos{[](ld x) { return std::fabs(x) > 1 ? ld(NAN) : std::acos(x); }, nullptr};
inline constexpr Ref tan{[](ld x) { return std::tan(x); }, nullptr};
inline constexpr Ref hypot{nullptr, [](ld a, ld b) { return std::hypot(a, b); }};

} // namespace qvref

#endif
