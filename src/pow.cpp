/* SPDX-License-Identifier: MIT */
/*
 * quorvel: power.
 * The computation is in detail/pow.h.
 */
#include "detail/pow.h"

#include "quorvel.h"

using namespace qv::impl;

extern "C" {

qv_fixed_t qv_powx(qv_fixed_t x, uint32_t xfrac, qv_fixed_t y, uint32_t yfrac)
{
    return powx(x, xfrac, y, yfrac);
}

} // extern "C"
