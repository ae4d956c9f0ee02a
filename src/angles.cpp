/* SPDX-License-Identifier: MIT */
/*
 * quorvel: inverse trigonometry, tangent and hypotenuse.
 * The computations are in detail/angles.h.
 */
#include "detail/angles.h"

#include "quorvel.h"

using namespace qv::impl;

// Constant initialisation from the header's tables means calls made during static initialisation
// already read complete rows.
extern constexpr AtanTables qv::impl::atan_tables_rt = atan_tables;
extern constexpr decltype(qv_asin_tab) qv::impl::asin_tab_rt = qv_asin_tab;
extern constexpr decltype(qv_tan_tab) qv::impl::tan_tab_rt = qv_tan_tab;
extern constexpr decltype(qv_acos_tab) qv::impl::acos_tab_rt = qv_acos_tab;

extern "C" {

// Only the ratio of y to x and their signs matter, so both need just a common scale; frac sets the
// result's format.
qv_fixed_t qv_atan2x(qv_fixed_t y, qv_fixed_t x, uint32_t frac)
{
    return atan2x(y, x, frac);
}

qv_fixed_t qv_atanx(qv_fixed_t x, uint32_t frac)
{
    return atanx(x, frac);
}

qv_fixed_t qv_asinx(qv_fixed_t x, uint32_t frac)
{
    return asinx(x, frac);
}

qv_fixed_t qv_acosx(qv_fixed_t x, uint32_t frac)
{
    return acosx(x, frac);
}

qv_fixed_t qv_tanx(qv_fixed_t x, uint32_t frac)
{
    return tanx(x, frac);
}

// No frac is needed because the root keeps the operands' common scale: raw 3 and 4 give 5.
qv_fixed_t qv_hypotx(qv_fixed_t a, qv_fixed_t b)
{
    return hypotx(a, b);
}

} // extern "C"
