/* SPDX-License-Identifier: MIT */
/*
 * quorvel: normalised decimal text, qv_xtoa.
 * The magnitude scaled to an integer of decimal places, the digits it does not show divided off
 * and the shown ones written in place, rounding there: the caller's buffer receives exactly the
 * text and its NUL.
 */
#include "detail/digits.h"

#include "quorvel.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>

using namespace qv::impl;

extern constexpr decltype(qv_fracdig_tab) qv::impl::fracdig_tab_rt = qv_fracdig_tab;
using std::strlen;

extern "C" {

/* Normalised text d[.ddd][e+NN] of |x| / 2^frac truncated to k = qv_fracdig_tab[frac] decimal
 * places, rounded half up to 1 + ndigits significant digits, the sign written apart.
 *
 * V = floor(a 10^k / 2^frac) is one 32x32->64 product and shift. For k = 10 the table holds
 * 10^10 - 2^33, and the missing a 2^33 / 2^frac = a << (33 - frac) is a whole number added
 * afterwards, so no intermediate exceeds 64 bits. 1 <= V <= 20971520000: 1 to 11 digits. Only
 * a V above 32 bits costs one 64-bit division by ten, to peel off its last digit.
 *
 * The text is written in place, one pass, touching only bytes of the text and its NUL: of the
 * len digits of V the s = min(len, 1 + ndigits) shown ones go to D[1..s] (D is the first byte
 * behind the sign), D[0] is a guard "0" for a rounding carry; the dropped ones are divided off
 * first, the first dropped one kept for the rounding. Then D[0] takes the leading digit (D[1],
 * or the "1" a carry left in the guard, behind which all shown digits are "0") and D[1] the
 * point. s <= ndigits + 1 keeps every write inside the text: D[0..ndigits + 1] is the mantissa,
 * and for ndigits = 0, D[1] is the exponent's "e" or the NUL. */
[[gnu::flatten]] int qv_xtoa(char *str, qv_fixed_t x, uint32_t frac, int ndigits)
{
    /* One unsigned test rejects a negative count and every count whose QV_XTOA_BUFSIZE,
     * ndigits + 8, is not an int: the text would be longer than an int can count. */
    const uint32_t nd = static_cast<uint32_t>(ndigits);
    if (!str) [[unlikely]] /* three compare-and-branch pairs, no boolean formed */
        return fail_einval();
    if (frac >= 32) [[unlikely]]
        return fail_einval();
    if (nd > static_cast<uint32_t>(INT_MAX - 8)) [[unlikely]]
        return fail_einval();
    char *ptr = str;

    if (x == 0) {
        *ptr++ = '0';
        if (nd != 0) {
            *ptr++ = '.';
            std::memset(ptr, '0', nd);
            ptr += nd;
        }
    } else {
        uint32_t a = static_cast<uint32_t>(x);
        if (x < 0) {
            *ptr++ = '-';
            a = 0u - a;
        }
        const uint32_t k = fracdig_tab_rt[frac];
        /* The 64-bit shift by frac < 32 in 32-bit halves. */
        const uint64_t prod = static_cast<uint64_t>(a) * pow10_tab_rt[k];
        const uint32_t plo = static_cast<uint32_t>(prod), phi = static_cast<uint32_t>(prod >> 32);
        uint64_t v = (static_cast<uint64_t>(phi >> frac) << 32) | qv_shr64_low(phi, plo, frac);
        if (k == 10)
            v += static_cast<uint64_t>(a) << (33 - frac);

        /* w: V, or for a V of 33 or more bits (below 2^35) V / 10, which fits in 32 bits, with
         * the last digit V % 10 pending. */
        uint32_t w, pending = 10, len;
        if ((v >> 32) == 0) {
            w = static_cast<uint32_t>(v);
            len = qv_decimal_length(w);
        } else {
            w = static_cast<uint32_t>(v / 10);
            pending = static_cast<uint32_t>(v % 10);
            len = qv_decimal_length(w) + 1;
        }
        QV_CHECK_AT(len - 1 < 11u, "src/quorvel_str.cpp", __func__);

        char *const d = ptr;
        const uint32_t s = len - 1 < nd ? len : nd + 1; /* digits shown */
        uint32_t drop = len - s, first_dropped = 0;
        char *q = d + 1 + s; /* the shown digits end before q */
        if (pending != 10) {
            if (drop != 0) {
                first_dropped = pending;
                --drop;
            } else {
                *--q = static_cast<char>('0' + pending);
            }
        }
        for (; drop != 0; --drop)
            w = qv_div10(w, first_dropped);
        while (q != d + 1) {
            uint32_t rm;
            w = qv_div10(w, rm);
            *--q = static_cast<char>('0' + rm);
        }
        d[0] = '0';

        /* Half up on the first dropped digit; a carry may run into the guard, which stops it. */
        if (first_dropped >= 5) {
            char *t = d + s; /* the last digit shown */
            while (*t == '9')
                *t-- = '0';
            ++*t;
        }
        const uint32_t c = static_cast<uint32_t>(d[0] - '0'); /* 1 after a carry into it */
        if (c == 0)
            d[0] = d[1];
        ptr = d + 1;
        if (nd != 0) {
            /* The shown digits behind the leading one are in place; "0" for the places the
             * truncated value does not have. */
            d[1] = '.';
            if (s <= nd)
                std::memset(d + 1 + s, '0', nd + 1 - s);
            ptr += 1 + nd;
        }

        /* -10 <= e <= 9: |e| has a tens digit only when it is 10. */
        const int e = static_cast<int>(len + c) - static_cast<int>(k) - 1;
        if (e != 0) {
            const int ae = e < 0 ? -e : e;
            ptr[0] = 'e';
            ptr[1] = "+-"[e < 0];
            ptr[2] = ae <= 9 ? '0' : '1';
            ptr[3] = ae <= 9 ? static_cast<char>('0' + ae) : '0';
            ptr += 4;
        }
    }

    *ptr = '\0';
    QV_CHECK_AT((int)strlen(str) == ptr - str, "src/quorvel_str.cpp", __func__);
    return static_cast<int>(ptr - str);
}

} // extern "C"
