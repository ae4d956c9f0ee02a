/* SPDX-License-Identifier: MIT */
/*
 * quorvel: saturating add, subtract, multiply and divide.
 * The computations are in detail/saturate.h.
 */
#include "detail/saturate.h"

#include "quorvel.h"

using namespace qv::impl;

extern "C" {

qv_fixed_t qv_addx_sat(qv_fixed_t a, qv_fixed_t b)
{
    return addx_sat(a, b);
}

qv_fixed_t qv_subx_sat(qv_fixed_t a, qv_fixed_t b)
{
    return subx_sat(a, b);
}

qv_fixed_t qv_mulx_sat(qv_fixed_t a, qv_fixed_t b, uint32_t frac)
{
    return mulx_sat(a, b, frac);
}

qv_fixed_t qv_divx_sat(qv_fixed_t a, qv_fixed_t b, uint32_t frac)
{
    return divx_sat(a, b, frac);
}

} // extern "C"
