/* SPDX-License-Identifier: MIT */
/*
 * quorvel: integer text, qv_utoa32 and qv_itoa.
 * The digit kernels are in detail/digits.h.
 */
#include "detail/digits.h"

#include "quorvel.h"

#include <cerrno>
#include <cstdint>

using std::int32_t;
using std::uint32_t;

extern constexpr decltype(qv_pow10_tab) qv::impl::pow10_tab_rt = qv_pow10_tab;

extern "C" {

int qv_utoa32(char *str, uint32_t uval)
{
    return qv::impl::utoa32(str, uval);
}

int qv_itoa(char *str, int32_t value)
{
    if (!str) {
        errno = EINVAL;
        return -1;
    }
    if (value < 0) {
        str[0] = '-';
        return qv_utoa32(str + 1, 0u - static_cast<uint32_t>(value)) + 1;
    }
    return qv_utoa32(str, static_cast<uint32_t>(value));
}

} // extern "C"
