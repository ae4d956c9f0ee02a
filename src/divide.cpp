/* SPDX-License-Identifier: MIT */
/*
 * quorvel: multiplication, division and reciprocal.
 * The computations are in detail/arith.h and detail/recip.h.
 */
#include "detail/arith.h"
#include "detail/recip.h"
#include "detail/saturate.h" /* the fit tests of qv_mulx_ovf and qv_divx_ovf */

#include "quorvel.h"

using namespace qv::impl;

extern constexpr decltype(qv_recip_tab) qv::impl::recip_tab_rt = qv_recip_tab;

extern "C" {

qv_fixed_t qv_mulx(qv_fixed_t a, qv_fixed_t b, uint32_t frac)
{
    return mul_round(a, b, frac);
}

qv_fixed_t qv_rdivx(qv_fixed_t a, const qv_rdiv_t *record)
{
    return mul_round(a, record->mant, static_cast<uint32_t>(record->shift));
}

qv_fixed_t qv_divx(qv_fixed_t a, qv_fixed_t b, uint32_t frac)
{
    return divx(a, b, frac);
}

int qv_mulx_ovf(qv_fixed_t a, qv_fixed_t b, uint32_t frac, qv_fixed_t *result)
{
    return mulx_ovf(a, b, frac, *result) ? 1 : 0;
}

int qv_divx_ovf(qv_fixed_t a, qv_fixed_t b, uint32_t frac, qv_fixed_t *result)
{
    return divx_ovf(a, b, frac, *result) ? 1 : 0;
}

qv_fixed_t qv_invx(qv_fixed_t x, uint32_t frac, qv_rdiv_t *record)
{
    return invx(x, frac, record);
}

} // extern "C"
