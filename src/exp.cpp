/* SPDX-License-Identifier: MIT */
/*
 * quorvel: exponentials.
 * The computations are in detail/exp2.h.
 */
#include "detail/exp2.h"

#include "quorvel.h"

using namespace qv::impl;

alignas(16) extern constexpr decltype(qv_exp2_tab) qv::impl::exp2_tab_rt = qv_exp2_tab;

extern "C" {

qv_fixed_t qv_exp2x(qv_fixed_t x, uint32_t frac)
{
    return exp2x(x, frac);
}

qv_fixed_t qv_expx(qv_fixed_t x, uint32_t frac)
{
    return expx(x, frac);
}

qv_fixed_t qv_exp10x(qv_fixed_t x, uint32_t frac)
{
    return exp10x(x, frac);
}

} // extern "C"
