/* SPDX-License-Identifier: MIT */
/*
 * quorvel: the internal kernels as C functions, for the unit tests.
 * Each hook runs the inline kernel of the same name in src/detail/ on its own, so that a test
 * can check a kernel's bound over every input. In a member of its own: a static program that
 * calls the library never links them, and the shared object drops them (hidden, unreferenced).
 */
#include "detail/angles.h"
#include "detail/exp2.h"
#include "detail/log2.h"
#include "detail/recip.h"
#include "detail/rsqrt.h"
#include "detail/sin.h"

using namespace qv::impl;

extern "C" {

uint64_t qv_angle_seg35(uint32_t table, uint32_t row, uint32_t h)
{
    return angle_seg35(table, row, h);
}

uint32_t qv_ratio32(uint32_t a, uint32_t b, uint32_t exact)
{
    return exact ? ratio32<true>(a, b) : ratio32<false>(a, b);
}

uint32_t qv_recip_word(uint32_t d)
{
    return recip_word(d);
}

int32_t qv_exp2_eval(int64_t n, uint32_t f, uint32_t frac)
{
    return exp2_eval(n, f, frac);
}

int32_t qv_exp_core(int32_t x, uint32_t frac, int32_t k_int, uint32_t k_frac)
{
    return exp_core(x, frac, k_int, k_frac);
}

uint32_t qv_log2_core(uint32_t w)
{
    return log2_poly(w);
}

int32_t qv_log_core(int32_t x, uint32_t frac, int32_t k, uint32_t kf)
{
    return log_core(x, frac, k, kf);
}

uint32_t qv_rsqrt_core(uint32_t a, int32_t e, uint32_t steps)
{
    return rsqrt_core(a, e, steps);
}

uint32_t qv_sqrt64_round(uint64_t v)
{
    return sqrt64_round(v);
}

int32_t qv_sin_phase(uint32_t mag, uint32_t frac, uint32_t phase)
{
    return sin_phase(mag, frac, phase);
}

} // extern "C"
