/* SPDX-License-Identifier: MIT */
/*
 * quorvel internals: the reduction of an angle by 2/pi into quarter turns, in the two widths the
 * sine (one 32x32 product) and the tangent (a 32x96 product) need, as constexpr functions.
 */
#ifndef QUORVEL_DETAIL_REDUCE_H
#define QUORVEL_DETAIL_REDUCE_H

#include "common.h"

namespace qv::impl {

/* 2/pi with 96 fraction bits (truncated), most significant word first. The first word alone,
 * A2F9836E = floor(2^33/pi), is 0.306 short of 2^33/pi: a relative 1.12e-10. */
inline constexpr uint32_t kTwoOverPi96[3] = {0xA2F9836Eu, 0x4E441529u, 0xFC2757D1u};

/* mag / 2^frac * (2/pi) in quarter turns with 30 fraction bits, modulo 4 quarter turns: one
 * 32x64 product by the first word of 2/pi shifted right by frac + 2 (2..33) as a 64-bit value;
 * the bits above 32 are whole turns. frac <= 31. */
constexpr uint32_t quarter_turns_q30(uint32_t mag, uint32_t frac)
{
    const uint64_t p = static_cast<uint64_t>(mag) * kTwoOverPi96[0]; /* 2/pi, 32-bit fraction */
    return static_cast<uint32_t>(p >> (frac + 2));
}

/* mag / 2^frac * (2/pi) in quarter turns with 63 fraction bits, modulo 2 quarter turns (the
 * tangent's period), from the 32x96-bit product with 2/pi (three products): exact to 2^-62 for
 * every mag and frac <= 31. */
constexpr uint64_t quarter_turns_q63(uint32_t mag, uint32_t frac)
{
    const uint64_t p2 = static_cast<uint64_t>(mag) * kTwoOverPi96[2];
    const uint64_t p1 = static_cast<uint64_t>(mag) * kTwoOverPi96[1] + (p2 >> 32);
    const uint64_t p0 = static_cast<uint64_t>(mag) * kTwoOverPi96[0] + (p1 >> 32);
    return (p0 << (31 - frac)) | ((static_cast<uint32_t>(p1) >> 1) >> frac);
}

} // namespace qv::impl

#endif /* QUORVEL_DETAIL_REDUCE_H */
