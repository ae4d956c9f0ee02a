/* SPDX-License-Identifier: MIT */
/*
 * Internal kernels and tables of quorvel, shared by the two library sources and reachable from
 * the unit tests (which link a static build of the same objects). None of these is exported
 * from the shared object: the sources are compiled with hidden visibility and only the
 * declarations of quorvel.h carry QV_API.
 */
#ifndef QUORVEL_INTERNAL_H
#define QUORVEL_INTERNAL_H

#include "quorvel.h"

#include <array>
#include <cstdint>

/* Consistency check that stays on in release builds: stops the process through libc's assertion
 * handler with the expression text, the source file (relative to the repository, by the build's
 * -fmacro-prefix-map) and the plain function name. */
extern "C" void __assert_fail(const char *assertion, const char *file, unsigned int line,
                              const char *function) noexcept __attribute__((__noreturn__));
#define QV_CHECK(expr) \
    ((expr) ? static_cast<void>(0) : __assert_fail(#expr, __FILE__, __LINE__, __func__))

/* The digit kernels (qv_div10 and the text functions that use it) are ARM code in Thumb-1
 * builds (ARMv4T/v5TE with -mthumb; the two instruction sets interwork). Thumb-1 has no
 * 32x32->64 multiply: there the reciprocal product of the division by ten becomes a long
 * shift-and-add sequence and the check's plain uval / 10 a call of __aeabi_uidiv in every
 * digit step, where ARM code has one umull for each. Thumb-2 and ARM builds are unchanged. */
#if defined(__thumb__) && !defined(__thumb2__)
#define QV_ARM_CODE __attribute__((target("arm")))
#else
#define QV_ARM_CODE
#endif

/* Low word of the 64-bit value hi:lo shifted right by k, 0 <= k <= 31. The bits the high word
 * lends are moved in two steps, (hi << 1) << (31 - k), so that no count reaches 32 (k = 0
 * lends nothing). The 64-bit shifts of the callers reduce to this where k is known below 32. */
inline std::uint32_t qv_shr64_low(std::uint32_t hi, std::uint32_t lo, std::uint32_t k)
{
    return (lo >> k) | ((hi << 1) << (31 - k));
}

/* The constant the inverse square root table's entries are stored below. */
constexpr std::uint32_t qv_rsqrt_base = 360;

extern "C" {

/* ---- Multiplication, division and reciprocal ---- */

/* First reciprocal estimates: entry i is floor(2^17 / (256 + i)) - 256, and 255 for i = 0. */
extern const std::array<std::uint8_t, 256> qv_recip_tab;
/* floor((2^64 - 1) / d) - 2^32 for a divisor d with bit 31 set, without division: the
 * reciprocal word of qv_divx's word division. */
std::uint32_t qv_recip_word(std::uint32_t d);

/* ---- Roots ---- */

/* First inverse square root estimates: entry k is isqrt(floor(2^26 / (256 + k))) - qv_rsqrt_base,
 * that is floor(512 / sqrt(1 + k/256)) - 360, for the mantissas 1 + k/256 <= V < 1 + (k+1)/256. */
extern const std::array<std::uint8_t, 256> qv_rsqrt_tab;
/* 2^31 / sqrt(V) for the normalised mantissa a (bit 31 set, V = a / 2^31), times sqrt(2) when
 * e is odd, 31 fraction bits; steps 0, 1 or (any other value) 2 Newton steps. With two steps
 * the result is within 5 units of the exact value. */
std::uint32_t qv_rsqrt_core(std::uint32_t a, std::int32_t e, std::uint32_t steps);

/* ---- Exponentials, logarithms, power ---- */

/* Rows c0..c3 of the 32-segment base-2 exponential cubic (see quorvel.cpp). */
extern const std::array<std::array<std::uint32_t, 4>, 32> qv_exp2_tab;
/* 2^(n + f/2^32) with frac (<= 31) fraction bits, truncated; 0 below one unit and 0 where the
 * shift count n + frac - 31 is 32 or more. Sets no errno. */
std::int32_t qv_exp2_eval(std::int64_t n, std::uint32_t f, std::uint32_t frac);
/* 2^(x K / 2^frac), K = k_int + k_frac/2^32, with frac fraction bits. frac > 31: errno = EDOM,
 * returns -1. */
std::int32_t qv_exp_core(std::int32_t x, std::uint32_t frac, std::int32_t k_int,
                         std::uint32_t k_frac);

/* Rows c0..c4 of the 16-segment base-2 logarithm quartic (see quorvel.cpp). */
extern const std::array<std::array<std::uint32_t, 5>, 16> qv_log2_tab;
/* log2(1 + w/2^32) with 31 fraction bits: 1 for w = 0 up to 2^31. No failure. */
std::uint32_t qv_log2_core(std::uint32_t w);
/* log2(x) k / 2^kf (kf 31 or 32) with frac fraction bits, rounded toward -inf.
 * x <= 0 or frac > 31: errno = EDOM, returns 0. */
std::int32_t qv_log_core(std::int32_t x, std::uint32_t frac, std::int32_t k, std::uint32_t kf);

/* ---- Trigonometry ---- */

/* Degree-4 coefficients c0..c4 of sin over the 16 segments of a quarter turn (c2 signed). */
extern const std::array<std::array<std::uint32_t, 5>, 16> qv_sin_tab;
/* sin(mag / 2^frac + phase * pi/2) with frac fraction bits: the magnitude truncated, then the
 * quadrant's sign. frac > 31: errno = EDOM, returns 0. */
std::int32_t qv_sin_phase(std::uint32_t mag, std::uint32_t frac, std::uint32_t phase);

/* ---- Inverse trigonometry, tangent, hypotenuse ---- */

/* Segment tables of atan, asin, tan, e cot(e pi/2) and the acos factor (see quorvel.cpp and
 * tools/gen_angle_tables.py), and the evaluation of one row at the offset h (a 32-bit fraction)
 * with 35 fraction bits: table 0 atan, 1 asin, 2 tan, 3 cot, 4 acos. */
extern const std::array<std::array<std::uint32_t, 5>, 32> qv_atan_tab;
extern const std::array<std::array<std::uint32_t, 5>, 33> qv_asin_tab;
extern const std::array<std::array<std::uint32_t, 5>, 32> qv_tan_tab;
extern const std::array<std::array<std::uint32_t, 5>, 17> qv_cot_tab;
extern const std::array<std::array<std::uint32_t, 4>, 16> qv_acos_tab;
std::uint64_t qv_angle_seg35(std::uint32_t table, std::uint32_t row, std::uint32_t h);
/* 2^32 a / b for 0 <= a < b, division-free: exact = 1 gives round(2^32 a / b) exactly, 0 a
 * value within -3..+12 units of the quotient (exact for a power of two b), below 2^32. */
std::uint32_t qv_ratio32(std::uint32_t a, std::uint32_t b, std::uint32_t exact);
/* round(sqrt(v)) for v <= 2^64 - 2^33, exact. */
std::uint32_t qv_isqrt64(std::uint64_t v);

/* ---- Decimal text ---- */

/* Writes the decimal digits of uval (no leading zeros, "0" for 0) and a NUL at str, which
 * needs 11 bytes; returns the digit count, 1 to 10. One digit per step, each a division by ten
 * through a reciprocal product. */
int qv_utoa32(char *str, std::uint32_t uval);

/* Entry k is 10^k modulo 2^32 for k = 0..10; entry 10 is 10^10 - 2^33 = 1410065408. */
extern const std::array<std::uint32_t, 11> qv_pow10_tab;

/* Entry f is the number of decimal places that resolve f fraction bits: the smallest k with
 * 10^k >= 2^f, that is ceil(f * log10 2). */
extern const std::array<std::uint8_t, 32> qv_fracdig_tab;

} /* extern "C" */

#endif /* QUORVEL_INTERNAL_H */
