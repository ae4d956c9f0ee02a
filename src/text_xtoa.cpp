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

namespace {
/* floor((u + 5) / 10) for u < 2^34 - 5: the product of qv_div10 with 5 0xCCCCCCCD = 2^34 + 1
 * added, so u + 5 needs no 33rd bit; the division by ten rounded half up. */
inline uint32_t div10_half_up(uint32_t u)
{
    return static_cast<uint32_t>((static_cast<uint64_t>(u) * 0xCCCCCCCDu + 0x400000001u) >> 35);
}
} // namespace

extern "C" {

/* Normalised text d[.ddd][e+NN] of |x| / 2^frac truncated to k = qv_fracdig_tab[frac] decimal
 * places, rounded half up to 1 + ndigits significant digits, the sign written apart.
 *
 * V = floor(a 10^k / 2^frac) is one 32x32->64 product and shift. For k = 10 the table holds
 * 10^10 - 2^33, and the missing a 2^33 / 2^frac = a << (33 - frac) is a whole number added
 * afterwards, so no intermediate exceeds 64 bits. 1 <= V <= 20971520000: 1 to 11 digits. Only
 * a V above 32 bits costs one 64-bit division by ten, to peel off its last digit.
 *
 * Of the len digits of V, s = min(len, 1 + ndigits) are shown. The rounding is done on the
 * number, not on the text: with drop = len - s digits dropped, the shown digits are those of
 * R = floor((floor(V / 10^(drop - 1)) + 5) / 10), the first dropped digit deciding half up (a
 * quotient only per dropped digit but the first, whose rounding is one product). R has s
 * digits, or is 10^s after a carry through every shown digit. Its s - 1 lower digits are
 * written in place from the right at D[2..s] (D is the first byte behind the sign); what is
 * left, R / 10^(s - 1), is the leading digit, or 10 after that carry (the digits written are
 * then all "0", and the exponent grows by one). D[0] takes the leading digit and D[1] the
 * point, so only bytes of the text and its NUL are written: D[0..ndigits + 1] is the mantissa,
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

        char *const d = ptr;
        uint32_t w, len, s;
        char *q; /* the lower digits shown end before q */
        if ((v >> 32) == 0) [[likely]] {
            w = static_cast<uint32_t>(v);
            len = qv_decimal_length(w);
            s = len - 1 < nd ? len : nd + 1;
            q = d + 1 + s;
            if (uint32_t drop = len - s; drop != 0) {
                uint32_t rm;
                while (--drop != 0)
                    w = qv_div10(w, rm);
                w = div10_half_up(w);
            }
        } else {
            /* V / 10 fits in 32 bits; V % 10 is the last digit shown, or the first dropped one
             * when one digit is dropped, or a lower dropped one. */
            const uint32_t pending = static_cast<uint32_t>(v % 10);
            w = static_cast<uint32_t>(v / 10);
            len = qv_decimal_length(w) + 1;
            s = len - 1 < nd ? len : nd + 1;
            q = d + 1 + s;
            uint32_t drop = len - s;
            if (drop == 0) {
                *--q = static_cast<char>('0' + pending);
            } else if (drop == 1) {
                w += pending >= 5 ? 1u : 0u;
            } else {
                uint32_t rm;
                while (--drop != 1)
                    w = qv_div10(w, rm);
                w = div10_half_up(w);
            }
        }
        QV_CHECK_AT(len - 1 < 11u, "src/quorvel_str.cpp", __func__);

        while (q != d + 2) {
            /* '0' + w % 10 as (w + '0') - 10 (w / 10), as in utoa32 */
            const uint32_t ch = w + '0';
            uint32_t rm;
            w = qv_div10(w, rm);
            *--q = static_cast<char>(ch - (w << 3) - (w << 1));
        }
        const uint32_t c = w > 9 ? 1u : 0u; /* R was 10^s: a "1", the exponent one higher */
        d[0] = static_cast<char>(c != 0 ? '1' : '0' + w);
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
