/* SPDX-License-Identifier: MIT */
/*
 * quorvel: value model: integer conversions, rounding, add and subtract.
 * The computations are in detail/arith.h; the level of the interface is defined here.
 */
#include "detail/arith.h"

#include "quorvel.h"

using namespace qv::impl;

extern "C" {

const int32_t qv_version = 1;
const int32_t qv_minor = 4;

qv_fixed_t qv_itox(int32_t value, uint32_t frac)
{
    return itox(value, frac);
}

int32_t qv_xtoi(qv_fixed_t x, uint32_t frac)
{
    return floorx(x, frac);
}

int32_t qv_floorx(qv_fixed_t x, uint32_t frac)
{
    return floorx(x, frac);
}

int32_t qv_roundx(qv_fixed_t x, uint32_t frac)
{
    return roundx(x, frac);
}

int32_t qv_ceilx(qv_fixed_t x, uint32_t frac)
{
    return ceilx(x, frac);
}

qv_fixed_t qv_xtox(qv_fixed_t x, uint32_t from_frac, uint32_t to_frac)
{
    return xtox(x, from_frac, to_frac);
}

qv_fixed_t qv_addx(qv_fixed_t a, qv_fixed_t b)
{
    return addx(a, b);
}

qv_fixed_t qv_subx(qv_fixed_t a, qv_fixed_t b)
{
    return subx(a, b);
}

int qv_xtox_ovf(qv_fixed_t x, uint32_t from_frac, uint32_t to_frac, qv_fixed_t *result)
{
    return xtox_ovf(x, from_frac, to_frac, *result) ? 1 : 0;
}

int qv_addx_ovf(qv_fixed_t a, qv_fixed_t b, qv_fixed_t *result)
{
    return addx_ovf(a, b, *result) ? 1 : 0;
}

int qv_subx_ovf(qv_fixed_t a, qv_fixed_t b, qv_fixed_t *result)
{
    return subx_ovf(a, b, *result) ? 1 : 0;
}

} // extern "C"
