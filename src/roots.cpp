/* SPDX-License-Identifier: MIT */
/*
 * quorvel: square root and inverse square root.
 * The computations are in detail/rsqrt.h.
 */
#include "detail/rsqrt.h"

#include "quorvel.h"

using namespace qv::impl;

extern constexpr decltype(qv_rsqrt_tab) qv::impl::rsqrt_tab_rt = qv_rsqrt_tab;

extern "C" {

qv_fixed_t qv_sqrtx(qv_fixed_t x, uint32_t frac)
{
    return sqrtx(x, frac);
}

qv_fixed_t qv_isqrtx(qv_fixed_t x, uint32_t frac, qv_rdiv_t *record)
{
    return isqrtx(x, frac, record);
}

} // extern "C"
