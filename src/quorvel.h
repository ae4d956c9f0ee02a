/* SPDX-License-Identifier: MIT */
/*
 * quorvel: fixed-point arithmetic on plain 32-bit integers.
 *
 * Every value is a qv_fixed_t, a signed 32-bit two's-complement word r. The caller states its
 * binary point on every call as a count of fraction bits `frac` (0 to 31): r stands for r / 2^frac.
 * With f fraction bits the values run from -2^(31-f) to 2^(31-f) - 2^-f in steps of 2^-f.
 *
 * General rules (each function below states only where it departs from them):
 *  - Results that do not fit are the low 32 bits of the exact value ("wraps"); only qv_ftox,
 *    qv_dtox and the four _sat functions saturate. Results below one unit come back as 0.
 *    Overflow is not reported, except by the five _ovf functions, which return whether it
 *    happened.
 *  - Failures are reported through errno only: EDOM for an argument outside the domain or a
 *    fraction count above 31 (compared as unsigned, so negative counts are out of range too),
 *    EINVAL for a missing text buffer. errno is never set or cleared on success.
 *  - Rounding "to nearest" means ties toward plus infinity (floor(v + 1/2)) unless stated.
 *  - The library keeps no state, allocates nothing and does no I/O; every function may be called
 *    from any thread at any time.
 *
 * Valid C99 and C++.
 */
#ifndef QUORVEL_H
#define QUORVEL_H

#include <stdint.h>

#include "quorvel_version.h" /* QUORVEL_VERSION_MAJOR, _MINOR, _PATCH: the release */

#if defined(QUORVEL_BUILD) && defined(__GNUC__)
#define QV_API __attribute__((visibility("default")))
#else
#define QV_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* A fixed-point value: raw / 2^frac, the count travelling with each call. */
typedef int32_t qv_fixed_t;

/* A prepared factor mant / 2^shift, filled by qv_invx (1/x) or qv_isqrtx (1/sqrt x) and applied
 * by qv_rdivx, so that many values are divided by one number with one multiplication each. */
typedef struct qv_rdiv {
    int32_t mant;  /* multiplier */
    int32_t shift; /* right-shift count of the product (may be negative: see qv_rdivx) */
} qv_rdiv_t;

/* qv_version and qv_minor are the level of the core interface, 1.4, whose every result is
 * unchanged in later releases; the release itself is QUORVEL_VERSION_MAJOR/_MINOR/_PATCH. */
QV_API extern const int32_t qv_version; /* 1 */
QV_API extern const int32_t qv_minor;   /* 4 */

/* Buffer sizes that always suffice for the text functions (text plus NUL). */
#define QV_ITOA_BUFSIZE 12
#define QV_XTOA_BUFSIZE(ndigits) ((ndigits) > 0 ? (ndigits) + 8 : 7)
#define QV_XTOA_FIXED_BUFSIZE(decimals) ((decimals) > 0 ? (decimals) + 13 : 12)
#define QV_XTOA_SHORT_BUFSIZE 14

/* QV_C(value, frac): the word qv_dtox(value, frac) gives, as a constant expression usable in
 * static initializers (C99 and C++): value * 2^frac rounded to nearest, ties away from zero,
 * each step in double precision as qv_dtox does it (the casts to double drop any excess
 * precision of the evaluation). frac is 0 to 31; value is evaluated several times, so write a
 * constant:  static const qv_fixed_t gain = QV_C(0.75, 16);   (49152)
 * A value that does not fit (qv_dtox would saturate; NaN too) is a compile error wherever a
 * constant is required: the initializer then reads qv_c_value_does_not_fit_the_format, which
 * is declared but never defined (in other places it is a link error naming it). */
extern const int qv_c_value_does_not_fit_the_format;
#ifdef __cplusplus
#define QV_C_SCALED_(value, frac)                                                                \
    static_cast<double>(static_cast<double>(value) * static_cast<double>(1UL << (frac)) +        \
                        ((value) > 0 ? 0.5 : -0.5))
#define QV_C(value, frac)                                                                        \
    static_cast<qv_fixed_t>(QV_C_SCALED_(value, frac) > -2147483649.0 &&                         \
                                    QV_C_SCALED_(value, frac) < 2147483648.0                     \
                                ? QV_C_SCALED_(value, frac)                                      \
                                : static_cast<double>(qv_c_value_does_not_fit_the_format))
#else
#define QV_C_SCALED_(value, frac)                                                                \
    ((double)((double)(value) * (double)(1UL << (frac)) + ((value) > 0 ? 0.5 : -0.5)))
#define QV_C(value, frac)                                                                        \
    ((qv_fixed_t)(QV_C_SCALED_(value, frac) > -2147483649.0 &&                                   \
                          QV_C_SCALED_(value, frac) < 2147483648.0                               \
                      ? QV_C_SCALED_(value, frac)                                                \
                      : (double)qv_c_value_does_not_fit_the_format))
#endif

/* ---- Value model: integers, fraction counts, rounding, add and subtract --------------------
 * These never check their counts and never touch errno. A 32-bit shift count is taken modulo
 * 32 (so frac = 33 acts as 1); the exceptions are stated per function. */

/* value * 2^frac, low 32 bits (wraps: qv_itox(1, 31) = INT32_MIN). */
QV_API qv_fixed_t qv_itox(int32_t value, uint32_t frac);
/* floor(x / 2^frac) as a plain integer (x >> frac, arithmetic): -1.5 gives -2. */
QV_API int32_t qv_xtoi(qv_fixed_t x, uint32_t frac);
/* floor(x / 2^frac); the same operation as qv_xtoi. */
QV_API int32_t qv_floorx(qv_fixed_t x, uint32_t frac);
/* x / 2^frac rounded to nearest, ties toward +inf (-1.5 gives -1, 2.5 gives 3). frac = 0 returns
 * x; a count of 32 or more rounds by ((frac - 1) mod 32) + 1 places, so frac = 32 always gives 0. */
QV_API int32_t qv_roundx(qv_fixed_t x, uint32_t frac);
/* ceiling(x / 2^frac), exact up to INT32_MAX. Counts of 32 or more: the addend 2^frac - 1 uses
 * frac mod 32 and the shift frac mod 64 (frac = 32 gives -1 for negative x, else 0). */
QV_API int32_t qv_ceilx(qv_fixed_t x, uint32_t frac);
/* x re-expressed with to_frac fraction bits. Narrowing (to_frac < from_frac, compared as
 * unsigned) rounds to nearest, ties toward +inf, by ((from - to - 1) mod 32) + 1 places;
 * widening shifts left by (to - from) mod 32 and wraps. */
QV_API qv_fixed_t qv_xtox(qv_fixed_t x, uint32_t from_frac, uint32_t to_frac);
/* a + b and a - b modulo 2^32, any common fraction count. */
QV_API qv_fixed_t qv_addx(qv_fixed_t a, qv_fixed_t b);
QV_API qv_fixed_t qv_subx(qv_fixed_t a, qv_fixed_t b);

/* ---- Multiplication, division and reciprocal ---------------------------------------------- */

/* a * b / 2^frac from the exact 64-bit product, rounded to nearest, ties toward +inf; the result
 * wraps. frac = 0 returns the low 32 bits of a * b; frac 1..64 shifts the 64-bit product; 65 or
 * more acts as ((frac - 1) mod 64) + 1. With a in fa and b in fb bits the result has
 * fa + fb - frac bits. errno untouched. */
QV_API qv_fixed_t qv_mulx(qv_fixed_t a, qv_fixed_t b, uint32_t frac);
/* a * 2^frac / b, rounded to nearest, ties away from zero (one signed 64-bit division); the
 * quotient wraps. The dividend is a << (frac mod 64) in wrapping 64-bit arithmetic, so a count
 * above 31 never traps either. Result bits: fa - fb + frac. errno untouched.
 * b = 0 (outside the contract, but it does not trap): INT32_MAX for a > 0, INT32_MIN for a < 0,
 * 0 for a = 0. */
QV_API qv_fixed_t qv_divx(qv_fixed_t a, qv_fixed_t b, uint32_t frac);
/* 1/x with frac fraction bits, truncated toward zero, within 0..3 units above the truncated
 * exact reciprocal (the excess only where the result is large). No division.
 * x = 0 or frac > 31: errno = EDOM, returns 0, *record untouched.
 * Results of 2^31 units or more wrap: the 30-fraction-bit mantissa y2 (1/m, 2^30..2^31) is
 * shifted right by n = 62 - clz|x| - 2*frac; where n < 0 (e.g. x = 1 at frac >= 16) it is
 * shifted left by -n instead and the low 32 bits returned, negated for x < 0 (the same wrap
 * rule n = 0 follows); errno untouched.
 * If record is not null it is filled so that qv_rdivx(a, record) = a / x with a's own fraction
 * count, for every x and frac that is not an error: the quotient times 1 + r, -2^-31 <= r <=
 * 2^-28, rounded (so within 8.5 units where it fits). The one exception, x = +-1 at frac 31
 * (1/x = +-2^31 does not fit): its record has shift -1, which qv_rdivx reads as 63, so every a
 * gives 0 there. */
/* Fits (no wrap) exactly where |x| > 2^(2 frac - 31) as a raw word: every x up to frac 15,
 * |x| > 2 at frac 16, |x| > 2^29 at frac 30, no x at frac 31. */
QV_API qv_fixed_t qv_invx(qv_fixed_t x, uint32_t frac, qv_rdiv_t *record);
/* a * mant / 2^shift rounded to nearest, ties toward +inf, result in a's fraction bits; wraps.
 * shift = 0 returns the low 32 bits of a * mant; otherwise the 64-bit product is shifted as
 * qv_mulx does with frac = shift (taken as ((shift - 1) mod 64) + 1). record must be valid.
 * errno untouched. */
QV_API qv_fixed_t qv_rdivx(qv_fixed_t a, const qv_rdiv_t *record);

/* ---- Saturating add, subtract, multiply and divide -------------------------------------------
 * The result of qv_addx, qv_subx, qv_mulx or qv_divx, with the same rounding and the same
 * reading of frac, wherever it fits 32 bits; INT32_MAX or INT32_MIN, by the sign of the exact
 * result, where it does not. Counts are not checked; errno untouched. */

/* a + b, a - b: qv_addx_sat(INT32_MAX, 1) = INT32_MAX, qv_subx_sat(INT32_MIN, 1) = INT32_MIN,
 * qv_subx_sat(0, INT32_MIN) = INT32_MAX. */
QV_API qv_fixed_t qv_addx_sat(qv_fixed_t a, qv_fixed_t b);
QV_API qv_fixed_t qv_subx_sat(qv_fixed_t a, qv_fixed_t b);
/* qv_mulx's rounded product floor(a * b / 2^frac + 1/2), clamped. Only frac 0..31 can clamp:
 * qv_mulx_sat(INT32_MIN, INT32_MIN, 31) = INT32_MAX ((-1)(-1) = 1 does not fit Q31);
 * qv_mulx_sat(13107200, -13107200, 16) = INT32_MIN (200 * -200 at frac 16). */
QV_API qv_fixed_t qv_mulx_sat(qv_fixed_t a, qv_fixed_t b, uint32_t frac);
/* qv_divx's rounded quotient, clamped: qv_divx_sat(2147483647, 1, 16) = INT32_MAX where qv_divx
 * wraps to -65536; qv_divx_sat(65536, 196608, 16) = 21845 (1/3 fits). For counts above 31 the
 * quotient of qv_divx's wrapped 64-bit dividend is clamped. b = 0 gives what qv_divx gives:
 * INT32_MAX, INT32_MIN or 0 by the sign of a. One division where the quotient fits, none
 * where it clamps. */
QV_API qv_fixed_t qv_divx_sat(qv_fixed_t a, qv_fixed_t b, uint32_t frac);

/* ---- Overflow reported -----------------------------------------------------------------------
 * The wrapping result of qv_addx, qv_subx, qv_mulx, qv_divx or qv_xtox, bit for bit, stored in
 * *result (which must be valid), and the return value 1 exactly when it is not the exact
 * result (it wrapped), else 0: the convention of the compilers' __builtin_add_overflow. Counts
 * are read as by the wrapping function; errno untouched. */

/* a + b, a - b: qv_addx_ovf(INT32_MAX, 1, &r) returns 1 with r = INT32_MIN. */
QV_API int qv_addx_ovf(qv_fixed_t a, qv_fixed_t b, qv_fixed_t *result);
QV_API int qv_subx_ovf(qv_fixed_t a, qv_fixed_t b, qv_fixed_t *result);
/* 1 exactly where qv_mulx_sat clamps: the rounded product floor(a b / 2^k + 1/2) does not fit
 * (200 * 200 at frac 16: qv_mulx_ovf(13107200, 13107200, 16, &r) returns 1, r = -1673527296). */
QV_API int qv_mulx_ovf(qv_fixed_t a, qv_fixed_t b, uint32_t frac, qv_fixed_t *result);
/* 1 where the rounded exact quotient a 2^(frac mod 64) / b does not fit (qv_divx_sat clamps
 * there too, below a count of 32), and for b = 0 (whose result is INT32_MAX, INT32_MIN or 0). */
QV_API int qv_divx_ovf(qv_fixed_t a, qv_fixed_t b, uint32_t frac, qv_fixed_t *result);
/* 1 where widening shifted out a bit that mattered: x 2^((to - from) mod 32) does not fit.
 * Narrowing (to_frac < from_frac) rounds and always returns 0. */
QV_API int qv_xtox_ovf(qv_fixed_t x, uint32_t from_frac, uint32_t to_frac, qv_fixed_t *result);

/* ---- Float and double conversions ----------------------------------------------------------
 * frac is used modulo 32; errno untouched. */

/* value * 2^frac rounded to nearest, ties away from zero (2.5 gives 3, -2.5 gives -3), every
 * step in single precision: h = +0.5 if value > 0 else -0.5 (+0, -0 and NaN take -0.5), then
 * (2^frac * value) + h rounded once to 24 bits, then truncated. So a sum that needs more than
 * 24 bits rounds first: the largest float below 0.5 gives 1, 8388609.0f gives 8388610.
 * Saturates: results of 2^31 or more, +inf and products overflowing to +inf give INT32_MAX;
 * -2^31 or less and -inf give INT32_MIN (qv_ftox(1.0f, 31) = INT32_MAX). NaN gives 0. */
/* Fits (no saturation) where -2^(31 - frac) - 2^-(frac+1) < value < 2^(31 - frac) - 2^-(frac+1). */
QV_API qv_fixed_t qv_ftox(float value, uint32_t frac);
/* The same with every step in double precision (53 bits): 8388609.0 gives 8388609, the
 * largest double below 0.5 gives 1. Saturation and NaN as qv_ftox. */
QV_API qv_fixed_t qv_dtox(double value, uint32_t frac);
/* x / 2^frac in single precision: x is rounded to 24 bits (ties to even: 16777219 gives
 * 16777220, INT32_MAX gives 2^31), the scaling by qv_xtof_tab[frac] is exact.
 * qv_ftox(qv_xtof(x, f), f) == x for |x| < 2^23. */
QV_API float qv_xtof(qv_fixed_t x, uint32_t frac);
/* x / 2^frac, exactly; qv_dtox(qv_xtod(x, f), f) == x for every x and f. */
QV_API double qv_xtod(qv_fixed_t x, uint32_t frac);
/* Entry k is exactly 2^-k, k = 0..31 (1.0, 0.5, ..., 2^-31): the scales of qv_xtof, qv_xtod. */
QV_API extern const float qv_xtof_tab[32];
QV_API extern const double qv_xtod_tab[32];

/* ---- Roots ---------------------------------------------------------------------------------- */

/* sqrt(x) with frac fraction bits, truncated toward zero; not correctly rounded: within 1 unit of
 * floor(sqrt(x * 2^frac)), below or above it, up to frac 27 (qv_sqrtx(100, 0) = 9,
 * qv_sqrtx(4703, 3) = 194); -1..+2 units at frac 28 and 29, -1..+3 at frac 30 and -2..+4 at
 * frac 31 (x = 2134355647, 2137785103 and 2142225179 are 4 above).
 * Newton steps are spent only as the result's size needs them. No division.
 * x < 0 or frac > 31: errno = EDOM, returns -1. x = 0 gives 0. */
QV_API qv_fixed_t qv_sqrtx(qv_fixed_t x, uint32_t frac);
/* 1/sqrt(x) with frac fraction bits, truncated toward zero, within -1..+3 units of the truncated
 * exact value (0..+1 up to frac 16); 0 where it is below one unit.
 * x <= 0 or frac > 31: errno = EDOM, returns -1, *record untouched.
 * Results of 2^31 units or more wrap (small x at frac 21 or more, e.g. x = 1 at frac 21 and
 * every x at frac 31): the low 32 bits of the mantissa y (31 fraction bits, up to 2^31 sqrt 2)
 * shifted to frac bits, by up to 15 places to the left where needed; errno untouched.
 * A non-null record is filled for every valid x and frac, also where the result wraps or is 0,
 * so that qv_rdivx(v, record) = v / sqrt(x) with v's own fraction count. */
/* Fits exactly where x > 2^(3 frac - 62) as a raw word: every x > 0 up to frac 20, x > 2 at
 * frac 21, x > 2^31 (none) at frac 31. */
QV_API qv_fixed_t qv_isqrtx(qv_fixed_t x, uint32_t frac, qv_rdiv_t *record);

/* ---- Exponentials, logarithms, power --------------------------------------------------------- */

/* 2^x, e^x, 10^x; argument and result with frac fraction bits. The result is m * 2^e, m the
 * 32-bit mantissa of 2^(fraction of the exponent) with 31 fraction bits (within 3 units) and
 * e = floor(exponent) + frac - 31; the final shift truncates (toward -inf), so an exact power
 * may come out one unit low (qv_exp10x(1, 0) = 9). e^x and 10^x scale x by log2 e and log2 10
 * held with 32 fraction bits; the exponent is truncated at 2^-32. Where the result fits, it is
 * within -1..+1 units of the exact value rounded toward -inf (e^x: -1..+2), over every input
 * at every frac.
 * frac > 31: errno = EDOM, returns -1. No other error; errno is otherwise untouched.
 * Underflow (e <= -32, below one unit) gives 0, however negative x is.
 * Overflow is not reported: for e = 0 the result is m read as signed (negative), for e = 1..31
 * the low 32 bits of m << e; for e >= 32 (an exact raw result of 2^63 or more) the result is
 * 0, the low 32 bits of m * 2^e (e.g. qv_exp2x(63, 0) = 0). */
/* Fits exactly where the exponent is below 31 - frac: x < 31 - frac for 2^x (x < 15 at frac 16);
 * for e^x and 10^x the exponent as computed, x log2 e or x log2 10 truncated at 2^-32, so
 * x < (31 - frac) ln 2 (10.3972 at frac 16) and x < (31 - frac) log10 2 (4.5154 at frac 16),
 * give or take the last unit of x at the edge. */
QV_API qv_fixed_t qv_exp2x(qv_fixed_t x, uint32_t frac);
QV_API qv_fixed_t qv_expx(qv_fixed_t x, uint32_t frac);
QV_API qv_fixed_t qv_exp10x(qv_fixed_t x, uint32_t frac);
/* log2 x, ln x, log10 x; argument and result with frac fraction bits, rounded toward -inf
 * (qv_log2x(49152, 16), log2 0.75, is -27200). The mantissa logarithm is within 3 units of
 * 2^-31; log2 of exactly 1.0 comes out as 2^-31, which vanishes in the truncation for
 * frac <= 30. ln and log10 scale by ln 2 and log10 2 held with 31 and 32 fraction bits. Where
 * the result fits, it is within -1..+1 units of the exact value rounded toward -inf, except:
 * log2 -1..+2 at frac 30 and -1..+3 at 31; ln -2..+2 at 31; log10 -1..+2 at 30 and 31 (over
 * every input at every frac; for log2 up to frac 29 it also follows from the mantissa
 * logarithm's -1.96..+2.5 units of 2^-31).
 * x <= 0 or frac > 31: errno = EDOM, returns 0. Logarithms below -2^(31 - frac) (tiny x at
 * frac >= 27) wrap: qv_log2x(1, 27) = 671088640, the low 32 bits of -27 * 2^27. */
QV_API qv_fixed_t qv_log2x(qv_fixed_t x, uint32_t frac);
QV_API qv_fixed_t qv_logx(qv_fixed_t x, uint32_t frac);
QV_API qv_fixed_t qv_log10x(qv_fixed_t x, uint32_t frac);
/* x^y = 2^(y log2 x): x with xfrac bits (x >= 0), y with yfrac bits; result with xfrac bits,
 * truncated. log2 x keeps g = 26 to 30 fraction bits (30 for |floor(log2 x)| <= 1, one less per
 * doubling, 26 from 16), so the error grows with |y|: the result is the exact power times
 * 2^d (1 + m), truncated, |d| <= |y| (2^-(g+1) + 3 2^-31) + 2^-g, |m| <= 3 2^-31, a relative
 * error near |y| max(1, |log2 x|) 2^-31 (thousands of units for |y| in the thousands);
 * log2 2.0 is 1 + 2^-30, hence qv_powx(2, 0, 30, 0) = 1073741845.
 * Checked in this order, each giving errno = EDOM and 0: xfrac > 31, yfrac > 31, x < 0, x = 0
 * with y < 0. 0^y = 0 for y >= 0 (0^0 too), errno untouched. Overflow and underflow follow
 * the exponentials with e counted for the result: low 32 bits of m << e up to e = 31, 0 for
 * e >= 32 and for e <= -32. */
/* Fits where y log2 x, as computed (within the d above), is below 31 - xfrac. */
QV_API qv_fixed_t qv_powx(qv_fixed_t x, uint32_t xfrac, qv_fixed_t y, uint32_t yfrac);

/* ---- Trigonometry ---------------------------------------------------------------------------- */

/* sin x, cos x of an angle x in radians; argument and result with frac fraction bits. The
 * magnitude of the result (31 bits, within 2.5 units of 2^-31 of the sine of the reduced angle)
 * is truncated to frac bits and the sign applied after, so cos(-x) = cos(x) and sin(-x) =
 * -sin(x) exactly, except at x = 0 for frac 31: sin(0) is 1 (2^-31), which -0 cannot negate.
 * Every x is accepted; the angle is reduced by 2/pi held in 32 bits, a relative error of 1.1e-10
 * that grows with |x| (below 4e-6 rad at frac 16), and cut to 30 bits of a quarter turn. The
 * error is below 1.25 + 5.7 * 2^(frac - 31) units (1.3 up to frac 24, 4.1 at 30) and 5.9 at
 * frac 31 (the proof is in src/detail/sin.h); over every input it stays within 1.25 units up to
 * frac 23, 1.27 at 24, 2.87 at 30, and 4.37 (sin) and 3.21 (cos) at 31. At frac 31, cos of
 * angles near 0 is 1.0, which does not fit and wraps to INT32_MIN. frac > 31: errno = EDOM,
 * returns 0. No division. */
QV_API qv_fixed_t qv_sinx(qv_fixed_t x, uint32_t frac);
QV_API qv_fixed_t qv_cosx(qv_fixed_t x, uint32_t frac);

/* ---- Inverse trigonometry, tangent, hypotenuse ---------------------------------------------- */

/* Angle of the vector (x, y) in radians, in (-pi, pi], with frac fraction bits; y and x in any
 * one common format. Rounded to nearest, within 2 units of the exact angle wherever it fits
 * (worst found over 10^9 pairs: 0.85). The magnitude is rounded and y's sign applied after, so
 * atan2(-y, x) = -atan2(y, x) exactly except on the negative x axis (y = 0 gives +pi). The axes
 * give exactly the rounded multiples of pi/2: (0, x > 0) 0, (y > 0, 0) round(pi/2 2^frac),
 * (0, x < 0) round(pi 2^frac); (0, 0) gives 0. Angles of 2 or more (of 1 or more at frac 31)
 * do not fit and wrap to the low 32 bits of the rounded angle:
 * qv_atan2x(0, -1, 30) = -921707870, that is round(pi 2^30) - 2^32.
 * frac > 31: errno = EDOM, returns 0. No division.
 *   (1, 1, 16) 51472 (pi/4)   (-3, -4, 16) -163715   (5, 0, 20) 1647099 (pi/2) */
QV_API qv_fixed_t qv_atan2x(qv_fixed_t y, qv_fixed_t x, uint32_t frac);
/* Arctangent in (-pi/2, pi/2); argument and result with frac fraction bits, rounded to
 * nearest, within 2 units (every input measured at frac 16, 24, 30, 31: worst 0.65); odd
 * exactly, and below frac 31 the same bits as qv_atan2x(x, 1 << frac, frac). At frac 31 the
 * angles of 1 or more (x >= tan 1) wrap.
 * frac > 31: errno = EDOM, returns 0. No division.
 *   (65536, 16) 51472   (-131072, 16) -72558   (2147483647, 0) 2 (pi/2, rounded) */
QV_API qv_fixed_t qv_atanx(qv_fixed_t x, uint32_t frac);
/* Arcsine in [-pi/2, pi/2] and arccosine in [0, pi] of x in [-1, 1]; argument and result with
 * frac fraction bits, rounded to nearest, within 2 units (measured worst 0.96 and 1.02). asin
 * is odd exactly, and acos(-x) = round(pi 2^frac) - acos(x) exactly for x != 0. Angles of 2
 * or more (acos near -1 at frac 30) and of 1 or more at frac 31 wrap:
 * qv_acosx(-1073741824, 30) = -921707870.
 * |x| > 1 or frac > 31: errno = EDOM, returns 0. No division.
 *   asin (32768, 16) 34315 (pi/6)   asin (65536, 16) 102944   acos (-65536, 16) 205887 */
QV_API qv_fixed_t qv_asinx(qv_fixed_t x, uint32_t frac);
QV_API qv_fixed_t qv_acosx(qv_fixed_t x, uint32_t frac);
/* Tangent of an angle x in radians; argument and result with frac fraction bits, rounded to
 * nearest, within 2 units or 2^-29 of the result, whichever is larger (measured worst: 0.51 of
 * that bound), for every x whose tangent fits (below 2^31 units in magnitude): the angle is
 * reduced with 96 bits of 2/pi, so large x lose nothing. Odd exactly. Results of 2^31 units or
 * more (next to the poles, and tan x >= 1 at frac 31) wrap to the low 32 bits of the rounded
 * computed value, which closer to a pole can be further from the exact tangent than the bound:
 * qv_tanx(1646231948, 8) wraps -6458744184501 (exact -6458744165440.6). frac > 31:
 * errno = EDOM, returns 0. No division.
 *   (51472, 16) 65536   (65536, 16) 102066 (tan 1)   (355, 0) 0 (355 is near 113 pi)
 *   (-102943, 16) -1770746726, the wrapped -6065714022 */
/* Fits where |tan x| < 2^(31 - frac): x at least about 2^(frac - 31) away from an odd multiple of
 * pi/2 (2^-15 at frac 16); at frac 31, where |tan x| < 1. */
QV_API qv_fixed_t qv_tanx(qv_fixed_t x, uint32_t frac);
/* sqrt(a^2 + b^2); a, b and the result in one common format, correctly rounded (to nearest; no
 * tie can occur): the exact integer root of the 64-bit sum of squares, so no intermediate
 * overflows. A root of 2^31 units or more wraps: qv_hypotx(INT32_MIN, INT32_MIN) = -1257966796,
 * that is round(2^31 sqrt 2) - 2^32. errno untouched. No division.
 *   (3, 4) 5   (65536, 65536) 92682 (sqrt 2 at frac 16)   (-7, 0) 7 */
QV_API qv_fixed_t qv_hypotx(qv_fixed_t a, qv_fixed_t b);

/* ---- Decimal text ---------------------------------------------------------------------------- */

/* Writes value in decimal ("-" for negatives only, no leading zeros) and one NUL, touching no
 * byte behind it; needs QV_ITOA_BUFSIZE bytes. Returns the length without the NUL (1..11).
 * str = NULL: errno = EINVAL, returns -1, nothing written. */
QV_API int qv_itoa(char *str, int32_t value);
/* Writes x / 2^frac in normalised form: ["-"]d["." ndigits digits]["e" sign NN], one nonzero
 * leading digit, the exponent (-10..+9, two digits) left out when it is 0; x = 0 gives "0" or
 * "0.000...", no exponent. The value shown is |x| / 2^frac truncated to ceil(frac * log10 2)
 * decimal places (the places frac bits resolve; further digits are "0"), then rounded half up
 * to 1 + ndigits significant digits, the sign written apart (ties away from zero):
 *   (205887, 16, 4) "3.1416"   (655360, 16, 2) "1.00e+01"   (65535, 16, 3) "1.000"
 *   (1, 31, 0) "4e-10"         (-3, 1, 0) "-2"              (42, 0, 0) "4e+01"
 * Writes exactly the text and one NUL, touching no byte behind it; needs QV_XTOA_BUFSIZE(ndigits)
 * bytes. Returns the length without the NUL.
 * Errors, all found before anything is written: str = NULL, frac > 31 (unsigned, so
 * negative counts too, also for x = 0), ndigits < 0 or above INT_MAX - 8 (where
 * QV_XTOA_BUFSIZE is no longer an int): errno = EINVAL, returns -1, writes nothing.
 * Note EINVAL, not EDOM, for the fraction count here. The text does not always read back: the
 * truncation comes first, so 7 at frac 3 (0.875) prints as 8.00000e-01, which qv_atox reads
 * as 6; the text of qv_xtoa_fixed does read back (see there). */
QV_API int qv_xtoa(char *str, qv_fixed_t x, uint32_t frac, int ndigits);

/* ---- Exact decimal text: fixed notation and parsing ------------------------------------------
 * Both are exact for every argument: no float, no division, no allocation, bounded stack. */

/* Writes x / 2^frac exactly, rounded to `decimals` places: ["-"]digits["." decimals digits],
 * no exponent, the text printf("%.*f") gives for the exact value except that a tie goes away
 * from zero. A negative x that rounds to zero keeps its sign. From decimals = frac on the
 * text is exact, further places "0".
 *   (205887, 16, 4) "3.1416"   (1, 3, 2) "0.13"   (-1, 3, 2) "-0.13"   (-1, 16, 2) "-0.00"
 *   (42, 0, 0) "42"            (7, 3, 0) "1"      (INT32_MIN, 31, 3) "-1.000"
 * Writes exactly the text and one NUL, touching no byte behind it; needs
 * QV_XTOA_FIXED_BUFSIZE(decimals) bytes. Returns the length without the NUL.
 * Errors, found before anything is written: str = NULL, frac > 31 (unsigned), decimals < 0 or
 * above INT_MAX - 13: errno = EINVAL, returns -1.
 * Round trip: qv_atox(text, NULL, frac) gives back x, for every x, exactly when decimals is at
 * least ceil(frac log10 2): 0 at frac 0; 1 at 1..3; 2 at 4..6; 3 at 7..9; 4 at 10..13; 5 at
 * 14..16; 6 at 17..19; 7 at 20..23; 8 at 24..26; 9 at 27..29; 10 at 30 and 31 (checked over
 * every x at every frac by tools/roundtrip_check). Fewer places are coarser than 2^-frac, so
 * two values share a text. */
QV_API int qv_xtoa_fixed(char *str, qv_fixed_t x, uint32_t frac, int decimals);
/* Writes x / 2^frac as the shortest plain decimal that qv_atox(text, NULL, frac) reads back as
 * x: ["-"]digits["." digits], at least one digit before the point, no exponent, no trailing
 * zero. Of the texts of that length, the one nearest the exact value; of two equally near
 * (one ends in ...x5 exactly between them), the one away from zero. So it is the text of
 * qv_xtoa_fixed with the fewest places that read back (never more than that round trip
 * needs, ceil(frac log10 2)), and a text reads back as the word it was written from:
 *   (49152, 16) "0.75"   (1, 16) "0.00002"   (7, 3) "0.9"   (1, 2) "0.3" (0.25: a tie)
 *   (-629146, 16) "-9.6"   (0, 5) "0"   (INT32_MIN, 0) "-2147483648"
 * Exact for every word at every count (checked over all of them by tools/check/xtoa_short_check);
 * no float, no division, bounded stack. Writes exactly the text and one NUL, touching no byte
 * behind it; needs QV_XTOA_SHORT_BUFSIZE bytes. Returns the length without the NUL (1..13).
 * Errors, found before anything is written: str = NULL, frac > 31 (unsigned): errno = EINVAL,
 * returns -1. */
QV_API int qv_xtoa_short(char *str, qv_fixed_t x, uint32_t frac);
/* Reads a decimal number as strtol reads an integer: leading white space (of the C locale),
 * an optional sign, digits with an optional "." (at least one digit in all), then optionally
 * "e" or "E", an optional sign and digits (without digits the "e" is not part of the number).
 * The exact value is rounded to the nearest multiple of 2^-frac, ties away from zero, however
 * many digits the text has; no hexadecimal, "inf" or "nan" forms (reading stops where the text
 * no longer fits). If end is not null, *end points behind the number, or at str if there is none.
 *   ("1234.5678", 16) 80908635   ("-0.5", 0) -1   ("2.5e-1", 2) 1   ("  7x", 0) 7, *end at "x"
 * Errors, errno untouched on success:
 *   no number: errno = EINVAL, returns 0; str = NULL: EINVAL, 0, *end = NULL;
 *   frac > 31: errno = EDOM, returns 0, *end = str (nothing read);
 *   out of range after rounding: errno = ERANGE, returns INT32_MAX or INT32_MIN by the sign,
 *   *end behind the number all the same ("1e400", "-32768.00001" at frac 16). */
QV_API qv_fixed_t qv_atox(const char *str, char **end, uint32_t frac);

#ifdef __cplusplus
}
#endif

#endif /* QUORVEL_H */
