/* SPDX-License-Identifier: MIT */
/*
 * quorvel: logarithms.
 * The computations are in detail/log2.h.
 */
#include "detail/log2.h"

#include "quorvel.h"

using namespace qv::impl;

extern constexpr decltype(qv_log2_tab) qv::impl::log2_tab_rt = qv_log2_tab;

extern "C" {

qv_fixed_t qv_log2x(qv_fixed_t x, uint32_t frac)
{
    return log2x(x, frac);
}

qv_fixed_t qv_logx(qv_fixed_t x, uint32_t frac)
{
    return logx(x, frac);
}

qv_fixed_t qv_log10x(qv_fixed_t x, uint32_t frac)
{
    return log10x(x, frac);
}

} // extern "C"
