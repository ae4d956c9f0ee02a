/* SPDX-License-Identifier: MIT */
/*
 * quorvel: sine and cosine.
 * The computations are in detail/sin.h.
 */
#include "detail/sin.h"

#include "quorvel.h"

using namespace qv::impl;

extern constexpr decltype(qv_sin_tab) qv::impl::sin_tab_rt = qv_sin_tab;

extern "C" {

qv_fixed_t qv_sinx(qv_fixed_t x, uint32_t frac)
{
    return sinx(x, frac);
}

qv_fixed_t qv_cosx(qv_fixed_t x, uint32_t frac)
{
    return cosx(x, frac);
}

} // extern "C"
