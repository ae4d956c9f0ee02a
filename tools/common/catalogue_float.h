/* The float counterparts that catalogue.def names and <math.h> lacks: each what a float user writes.
 * SPDX-License-Identifier: MIT
 *
 * Valid C99 and C++; static inline, so a benchmark or count loop sees the operation itself (and
 * the soft-float helper it becomes), not a call of ours. The conversions take the fraction count
 * as an argument; a constant count folds into one constant scale. */
#ifndef QUORVEL_CATALOGUE_FLOAT_H
#define QUORVEL_CATALOGUE_FLOAT_H

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

static inline float flt_add(float a, float b) { return a + b; }
static inline float flt_sub(float a, float b) { return a - b; }
static inline float flt_mul(float a, float b) { return a * b; }
static inline float flt_div(float a, float b) { return a / b; }
static inline float flt_recip(float x) { return 1.0f / x; }
static inline float flt_rsqrt(float x) { return 1.0f / sqrtf(x); }
/* (int32_t)(v * 2^frac), truncated; frac 0..31. */
static inline int32_t flt_to_fixed(float v, uint32_t frac) { return (int32_t)(v * (float)(1u << frac)); }
/* x * 2^-frac as a float, one rounding of x; frac 0..31. */
static inline float flt_from_fixed(int32_t x, uint32_t frac) { return (float)x / (float)(1u << frac); }
static inline int flt_snprintf_d(char *str, size_t size, int32_t n) { return snprintf(str, size, "%d", (int)n); }
static inline int flt_snprintf_e(char *str, size_t size, float v, int ndigits)
{
    return snprintf(str, size, "%.*e", ndigits, (double)v);
}
static inline int flt_snprintf_f(char *str, size_t size, float v, int decimals)
{
    return snprintf(str, size, "%.*f", decimals, (double)v);
}
/* The shortest text of printf's general form: "%g", six significant digits. */
static inline int flt_snprintf_g(char *str, size_t size, float v)
{
    return snprintf(str, size, "%g", (double)v);
}
static inline float flt_strtof(const char *str, char **end) { return strtof(str, end); }

#endif /* QUORVEL_CATALOGUE_FLOAT_H */
