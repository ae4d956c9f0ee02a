/* SPDX-License-Identifier: MIT */
/*
 * quorvel internals: sine and cosine (the 2/pi reduction, the quadrant's mirror and the fitted
 * quartic of qv_sin_tab), as constexpr functions; src/trig.cpp exports them.
 */
#ifndef QUORVEL_DETAIL_SIN_H
#define QUORVEL_DETAIL_SIN_H

#include "common.h"
#include "reduce.h"

#include <array>

/* Row i: sin(i pi/32 + t pi/32), t in [0, 1), fitted over the segment as
 *   c0/2^32 + (c1/2^32) t/8 + (c2/2^32) t^2/64 - (c3/2^32) t^3/4096 + (c4/2^32) t^4/131072
 * with c2 read as signed. Close to the scaled Taylor terms at theta_i = i pi/32:
 *   c0 ~ sin(theta_i) 2^32 (row 0 holds 1), c1 ~ (pi/4) cos(theta_i) 2^32,
 *   c2 ~ -(pi^2/32) sin(theta_i) 2^32 (row 0: small positive), c3 ~ (pi^3/48) cos(theta_i) 2^32,
 *   c4 ~ (pi^4/192) sin(theta_i) 2^32; the fit moves their low digits.
 * Polynomial error below 0.53 units of 2^-31. The rows are written by tools/gen/gen_sin_table.py
 * (sin_tab.inc states the fit and the bounds it measured). */
inline constexpr std::array<std::array<std::uint32_t, 5>, 16> qv_sin_tab = {{
#include "sin_tab.inc"
}};

namespace qv::impl {
/* The run-time copies of the tables above (see pick_table() in common.h), hidden also where
 * only declared, so that every use is addressed relative to the program counter. */
[[gnu::visibility("hidden")]] extern decltype(qv_sin_tab) sin_tab_rt;
} // namespace qv::impl

extern "C" {
/* sin(mag / 2^frac + phase * pi/2) with frac fraction bits: the magnitude truncated, then the
 * quadrant's sign. frac > 31: errno = EDOM, returns 0 (the test hook of sin_phase). */
std::int32_t qv_sin_phase(std::uint32_t mag, std::uint32_t frac, std::uint32_t phase);
}

namespace qv::impl {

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
template <uint32_t Quadrants = 3u>
constexpr int32_t sin_phase(uint32_t mag, uint32_t frac, uint32_t phase)
{
    if (frac >= 32) [[unlikely]]
        return edom(0);
    const uint32_t u = quarter_turns_q30(mag, frac);

    /* Quadrants is 3 in every use of the library (the quadrant taken modulo 4); the unit tests
     * take 7 to reach the choice's remaining branch, which no argument reaches. */
    const uint32_t q = ((u >> 30) + phase) & Quadrants;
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
        QV_CHECK_AT(0, "src/quorvel.cpp", "qv_sin_phase");
    }

    const auto &c = QV_TABLE(qv_sin_tab, sin_tab_rt)[i];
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
constexpr int32_t sinx(int32_t x, uint32_t frac)
{
    return sin_phase(magnitude(x), frac, static_cast<uint32_t>(x >> 30) & 2u);
}

constexpr int32_t cosx(int32_t x, uint32_t frac)
{
    return sin_phase(magnitude(x), frac, 1);
}

} // namespace qv::impl

#endif /* QUORVEL_DETAIL_SIN_H */
