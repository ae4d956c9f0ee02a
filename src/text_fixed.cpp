/* SPDX-License-Identifier: MIT */
/*
 * quorvel: fixed-notation decimal text, qv_xtoa_fixed.
 * The exact value in plain notation, its decimals from products by powers of ten of the fraction
 * bits, without division.
 */
#include "detail/digits.h"

#include "quorvel.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>

using namespace qv::impl;

extern "C" {

/* v = ip + r / 2^32 exactly: ip = a >> frac and r the fraction bits moved to the top of a word
 * (a << (32 - frac), in two steps so that frac = 0 gives 0). Rounding to d decimals, half up:
 *  - d <= 9: r * 10^d = F 2^32 + rest (one 32x32->64 product), F the d truncated decimals;
 *    rest >= 2^31 rounds F up, and F = 10^d then carries into ip. F is written with d digits.
 *  - d >= 10: the decimals one by one, r * 10 = digit 2^32 + new r; after frac of them r is 0
 *    (each product moves the lowest set bit up one place), so min(d, frac) are computed and the
 *    rest are "0". A round-up never carries out of the decimals: it would need
 *    r / 2^32 >= 1 - 10^-d / 2, but r <= 2^32 - 2, and 2^-31 > 10^-10 / 2. */
QV_ARM_CODE [[gnu::flatten]] int qv_xtoa_fixed(char *str, qv_fixed_t x, uint32_t frac,
                                             int decimals)
{
    /* A negative count and every count whose QV_XTOA_FIXED_BUFSIZE is not an int. */
    const uint32_t nd = static_cast<uint32_t>(decimals);
    if (!str || frac >= 32 || nd > static_cast<uint32_t>(INT_MAX - 13)) {
        errno = EINVAL;
        return -1;
    }
    char *ptr = str;
    uint32_t a = static_cast<uint32_t>(x);
    if (x < 0) {
        *ptr++ = '-';
        a = 0u - a;
    }
    uint32_t ip = a >> frac;
    uint32_t r = (a << 1) << (31 - frac);

    uint32_t fd = 0;
    if (nd <= 9) {
        const uint32_t p10 = pow10_tab_rt[nd];
        const uint64_t prod = static_cast<uint64_t>(r) * p10;
        fd = static_cast<uint32_t>(prod >> 32);
        if (static_cast<uint32_t>(prod) >= 0x80000000u && ++fd == p10) {
            fd = 0;
            ++ip; /* at most 2^30 + 1 here: frac >= 1 whenever r != 0 */
        }
    }
    ptr += utoa32(ptr, ip);
    if (nd != 0) {
        *ptr++ = '.';
        if (nd <= 9) {
            /* F with exactly nd digits, from the right. */
            for (char *q = ptr + nd; q != ptr;) {
                uint32_t rm;
                fd = qv_div10(fd, rm);
                *--q = static_cast<char>('0' + rm);
            }
        } else {
            const uint32_t n = nd < frac ? nd : frac;
            for (uint32_t i = 0; i < n; ++i) {
                const uint64_t prod = static_cast<uint64_t>(r) * 10u;
                ptr[i] = static_cast<char>('0' + static_cast<uint32_t>(prod >> 32));
                r = static_cast<uint32_t>(prod);
            }
            if (r >= 0x80000000u) {
                char *q = ptr + n - 1;
                while (*q == '9')
                    *q-- = '0';
                QV_CHECK_AT(*q != '.', "src/quorvel_str.cpp", __func__);
                ++*q;
            }
            std::memset(ptr + n, '0', nd - n);
        }
        ptr += nd;
    }
    *ptr = '\0';
    return static_cast<int>(ptr - str);
}

} // extern "C"
