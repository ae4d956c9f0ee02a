/* SPDX-License-Identifier: MIT */
/*
 * quorvel internals: the value model (integer conversions, rounding, add and subtract) and the
 * rounded product of the multiply family, as constexpr functions; src/arith.cpp and
 * src/divide.cpp export them.
 *
 * All arithmetic on signed values that may wrap is done on uint32_t / uint64_t and converted
 * back (C++20 defines the conversion modulo 2^N). Every shift count is reduced into range
 * before it reaches the hardware.
 */
#ifndef QUORVEL_DETAIL_ARITH_H
#define QUORVEL_DETAIL_ARITH_H

#include "common.h"

namespace qv::impl {

/* Rounding right shift by k places, 1 <= k <= 32: floor(x / 2^k + 1/2), ties toward +inf.
 * t = x >> (k - 1) keeps one extra bit; floor((t + 1) / 2) = (t >> 1) + (t & 1) needs no
 * 33-bit addition and cannot wrap. */
constexpr int32_t round_shift(int32_t x, uint32_t k)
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
constexpr int32_t mul_round(int32_t a, int32_t b, uint32_t count)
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

constexpr int32_t itox(int32_t value, uint32_t frac)
{
    return static_cast<int32_t>(static_cast<uint32_t>(value) << (frac & 31));
}

constexpr int32_t floorx(int32_t x, uint32_t frac)
{
    return x >> (frac & 31);
}

constexpr int32_t roundx(int32_t x, uint32_t frac)
{
    if (frac == 0)
        return x;
    return round_shift(x, ((frac - 1) & 31) + 1);
}

/* ceiling(x / 2^f) = floor((x + 2^f - 1) / 2^f). The addend is below 2^31, so the sum is
 * formed in 64 bits (a 32-bit add and a carry) and never wraps, also near INT32_MAX. */
constexpr int32_t ceilx(int32_t x, uint32_t frac)
{
    const int64_t s = static_cast<int64_t>(x) + static_cast<int64_t>((1u << (frac & 31)) - 1u);
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(s >> (frac & 63))));
}

constexpr int32_t xtox(int32_t x, uint32_t from_frac, uint32_t to_frac)
{
    if (to_frac < from_frac)
        return round_shift(x, ((from_frac - to_frac - 1) & 31) + 1);
    return static_cast<int32_t>(static_cast<uint32_t>(x) << ((to_frac - from_frac) & 31));
}

constexpr int32_t addx(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

/* The wrapping results of xtox, addx and subx in *result, and whether they wrapped: widening by
 * k places loses a bit exactly when shifting back does not restore x (narrowing rounds and
 * never leaves the range); the sum wraps exactly when a and b share a sign that it lacks, the
 * difference when a and b differ in sign and it differs from a. */
constexpr bool xtox_ovf(int32_t x, uint32_t from_frac, uint32_t to_frac, int32_t &result)
{
    result = xtox(x, from_frac, to_frac);
    return to_frac >= from_frac && (result >> ((to_frac - from_frac) & 31)) != x;
}

constexpr bool addx_ovf(int32_t a, int32_t b, int32_t &result)
{
    const uint32_t s = static_cast<uint32_t>(a) + static_cast<uint32_t>(b);
    result = static_cast<int32_t>(s);
    return (((static_cast<uint32_t>(a) ^ s) & (static_cast<uint32_t>(b) ^ s)) >> 31) != 0;
}

constexpr bool subx_ovf(int32_t a, int32_t b, int32_t &result)
{
    const uint32_t s = static_cast<uint32_t>(a) - static_cast<uint32_t>(b);
    result = static_cast<int32_t>(s);
    return (((static_cast<uint32_t>(a) ^ static_cast<uint32_t>(b)) & (static_cast<uint32_t>(a) ^ s)) >>
            31) != 0;
}

constexpr int32_t subx(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

} // namespace qv::impl

#endif /* QUORVEL_DETAIL_ARITH_H */
