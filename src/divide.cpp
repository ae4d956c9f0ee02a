/* SPDX-License-Identifier: MIT */
/*
 * quorvel: multiplication, division and reciprocal.
 * The computations are in detail/arith.h and detail/recip.h.
 */
#include "detail/arith.h"
#include "detail/recip.h"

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

uint32_t qv_recip_word(uint32_t d)
{
    return recip_word(d);
}

qv_fixed_t qv_divx(qv_fixed_t a, qv_fixed_t b, uint32_t frac)
{
    return divx(a, b, frac);
}

qv_fixed_t qv_invx(qv_fixed_t x, uint32_t frac, qv_rdiv_t *record)
{
    return invx(x, frac, record);
}

} // extern "C"
