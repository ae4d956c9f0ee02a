/* SPDX-License-Identifier: MIT */
/*
 * quorvel: fixed-notation decimal text, qv_xtoa_fixed, and the shortest text, qv_xtoa_short.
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
 *  - d <= 9: r * 10^d = F 2^32 + rest (one 32x32->64 product), F the d truncated decimals, and
 *    rest >= 2^31 rounds F up. Rather than adding one to the digits afterwards, r itself moves
 *    up by c = 2^(32 - b), b the bit length of 10^d, so that 2^31 <= c 10^d < 2^32: from
 *    r 10^d >= (F + 1/2) 2^32 and r 10^d < (F + 1) 2^32 follow
 *    (F + 1) 2^32 <= (r + c) 10^d < (F + 2) 2^32, so the truncated decimals of r + c are F + 1.
 *    When F + 1 = 10^d, r + c passes 2^32: its carry goes into ip, and the word left, below c,
 *    has d decimals 0. d = 0 is the same with c = 2^31. The d digits then come from the left,
 *    r * 10 = digit 2^32 + new r, two per step: the two products pass r between two registers,
 *    where one product per step needs a copy (before ARMv6 the low word of a product may not
 *    go to its own operand's register).
 *  - d >= 10: the decimals one by one, r * 10 = digit 2^32 + new r; after frac of them r is 0
 *    (each product moves the lowest set bit up one place), so min(d, frac) are computed and the
 *    rest are "0". A round-up never carries out of the decimals: it would need
 *    r / 2^32 >= 1 - 10^-d / 2, but r <= 2^32 - 2, and 2^-31 > 10^-10 / 2. */
[[gnu::flatten]] int qv_xtoa_fixed(char *str, qv_fixed_t x, uint32_t frac, int decimals)
{
    /* A negative count and every count whose QV_XTOA_FIXED_BUFSIZE is not an int. */
    const uint32_t nd = static_cast<uint32_t>(decimals);
    /* three compares and branches to one cold exit, not a combined condition */
    if (!str) [[unlikely]]
        return fail_einval();
    if (frac >= 32) [[unlikely]]
        return fail_einval();
    if (nd > static_cast<uint32_t>(INT_MAX - 13)) [[unlikely]]
        return fail_einval();
    char *ptr = str;
    uint32_t a = static_cast<uint32_t>(x);
    if (x < 0) {
        *ptr++ = '-';
        a = 0u - a;
    }
    uint32_t ip = a >> frac;
    uint32_t r = (a << 1) << (31 - frac);

    if (nd <= 9) {
        const uint32_t p10 = pow10_tab_rt[nd];
        const uint32_t rest = static_cast<uint32_t>(static_cast<uint64_t>(r) * p10);
        /* c, or 0 when rest < 2^31; the sum's carry is ip's (at most 2^30 + 1 after it:
         * frac >= 1 whenever r != 0) */
        const uint32_t step = (rest >> 31) << __builtin_clz(p10);
        const uint32_t sum = r + step;
        ip += sum < r ? 1u : 0u;
        r = sum;
    }
    ptr += utoa32(ptr, ip);
    if (nd != 0) {
        *ptr++ = '.';
        char *q = ptr;
        ptr += nd;
        if (nd <= 9) {
            /* The empty asm hides the value of ten from the optimiser, which would otherwise
             * spell each product as 64-bit shift-adds (eight instructions for one umull). */
            uint32_t ten = 10;
            asm("" : "+r"(ten));
            /* Two digits a step; with an odd count the first comes alone. */
            if (nd & 1u) {
                const uint64_t prod = static_cast<uint64_t>(r) * ten;
                *q++ = static_cast<char>('0' + static_cast<uint32_t>(prod >> 32));
                r = static_cast<uint32_t>(prod);
            }
            while (q != ptr) {
                const uint64_t p1 = static_cast<uint64_t>(r) * ten;
                q[0] = static_cast<char>('0' + static_cast<uint32_t>(p1 >> 32));
                const uint64_t p2 = static_cast<uint64_t>(static_cast<uint32_t>(p1)) * ten;
                q[1] = static_cast<char>('0' + static_cast<uint32_t>(p2 >> 32));
                r = static_cast<uint32_t>(p2);
                q += 2;
            }
        } else {
            const uint32_t n = nd < frac ? nd : frac;
            for (uint32_t i = 0; i < n; ++i) {
                const uint64_t prod = static_cast<uint64_t>(r) * 10u;
                q[i] = static_cast<char>('0' + static_cast<uint32_t>(prod >> 32));
                r = static_cast<uint32_t>(prod);
            }
            if (r >= 0x80000000u) {
                char *d = q + n - 1;
                while (*d == '9')
                    *d-- = '0';
                QV_CHECK_AT(*d != '.', "src/quorvel_str.cpp", __func__);
                ++*d;
            }
            std::memset(q + n, '0', nd - n);
        }
    }
    *ptr = '\0';
    return static_cast<int>(ptr - str);
}

/* The texts that qv_atox reads back as x are the decimals in [v - h, v + h), v = |x| / 2^frac,
 * h = 2^-(frac+1) (its rounding: nearest, ties away from zero; the sign is written apart, and
 * the interval is symmetric). With k decimals written, the candidates are the truncated text t
 * and t + 10^-k; in the scale of r (v = ip + r / 2^32 after the point moves k places: r is the
 * remainder times 2^32, m = h 10^k 2^32):
 *   t reads back exactly when r <= m, t + 10^-k exactly when 2^32 - r < m.
 * The digits come one per step, r * 10 = digit 2^32 + new r, m * 10, and the first k where one
 * candidate reads back is the shortest text (fewer places read back nowhere; more places would
 * be longer, since the interval is under one unit wide and two integer parts of different
 * length in it would put a power of ten, a text without decimals, inside). Of the two, the
 * nearer: t + 10^-k when r > 2^31, or when r = 2^31 (a tie: away from zero, as qv_xtoa_fixed
 * rounds), or when t does not read back; so the text is qv_xtoa_fixed's with the least places
 * that read back. Rounding up never carries: a last digit 9 rounded up is the text of k - 1
 * places, which would have stopped the loop there (the tests are the same, scaled by 10).
 * After frac steps r is 0, so at most qv_fracdig_tab[frac] digits are written (the round trip
 * of qv_xtoa_fixed); every word at every count is checked by tools/xtoa_short_check. */
int qv_xtoa_short(char *str, qv_fixed_t x, uint32_t frac)
{
    if (!str || frac >= 32) {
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
    uint32_t r = (a << 1) << (31 - frac); /* v = ip + r / 2^32 */
    uint32_t m = 0x80000000u >> frac;     /* half a unit, 2^-(frac+1), in the same scale */
    /* Already an integer text? Truncating keeps ip (r <= m), rounding up gives ip + 1
     * (2^32 - r < m; 0u - r < m is that test for r != 0, and r = 0 stops at r <= m anyway). */
    const bool stop0 = r <= m || 0u - r < m;
    if (stop0 && (r > m || r >= 0x80000000u))
        ++ip; /* at most 2^(31 - frac) + 1: no wrap for frac >= 1, and r = 0 at frac 0 */
    ptr += utoa32(ptr, ip);
    if (!stop0) {
        *ptr++ = '.';
        for (;;) {
            const uint64_t prod = static_cast<uint64_t>(r) * 10u;
            uint32_t digit = static_cast<uint32_t>(prod >> 32);
            r = static_cast<uint32_t>(prod);
            /* Once m reaches 2^31 every r stops below, so saturating it there is exact. */
            m = m < 0x1999999Au ? m * 10u : 0xFFFFFFFFu;
            if (r <= m || 0u - r < m) {
                if (r > m || r >= 0x80000000u)
                    ++digit; /* never past 9: a 9 rounded up is a text one place shorter */
                QV_CHECK(digit <= 9u);
                *ptr++ = static_cast<char>('0' + digit);
                break;
            }
            *ptr++ = static_cast<char>('0' + digit);
        }
    }
    *ptr = '\0';
    return static_cast<int>(ptr - str);
}

} // extern "C"
