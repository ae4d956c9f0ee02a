/* SPDX-License-Identifier: MIT */
/*
 * quorvel: normalised decimal text, qv_xtoa.
 * The magnitude scaled to an integer of decimal places, rounded to the digits shown by
 * dividing off the others, and those written in place: the caller's buffer receives exactly
 * the text and its NUL.
 */
#include "detail/digits.h"

#include "quorvel.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>

using namespace qv::impl;

using std::strlen;

namespace {
/* floor((u + 5) / 10) for u < 2^34 - 5: the product of qv_div10 with 5 0xCCCCCCCD = 2^34 + 1
 * added, so u + 5 needs no 33rd bit; the division by ten rounded half up. */
inline uint32_t div10_half_up(uint32_t u)
{
    return static_cast<uint32_t>((static_cast<uint64_t>(u) * 0xCCCCCCCDu + 0x400000001u) >> 35);
}

/* The lower n <= 9 digits of w at d[2..n + 1], the last at d[n + 1]; returns w / 10^n, what is
 * left for the leading digit. Entered at the count's case, each digit one division by ten and
 * a store at a fixed offset, no loop: '0' + w % 10 formed as (w + '0') - 10 (w / 10). */
inline uint32_t lower_digits(char *d, uint32_t w, uint32_t n)
{
    uint32_t rm;
#define QV_LOWER_DIGIT(i)                                                                      \
    case i: {                                                                                  \
        asm("" : "+r"(w)); /* no range for w: its check below folds, as in a loop */           \
        const uint32_t ch = w + '0';                                                           \
        w = qv_div10(w, rm);                                                                   \
        d[1 + i] = static_cast<char>(ch - (w << 3) - (w << 1));                                \
    }                                                                                          \
        [[fallthrough]]
    switch (n) {
        QV_LOWER_DIGIT(9);
        QV_LOWER_DIGIT(8);
        QV_LOWER_DIGIT(7);
        QV_LOWER_DIGIT(6);
        QV_LOWER_DIGIT(5);
        QV_LOWER_DIGIT(4);
        QV_LOWER_DIGIT(3);
        QV_LOWER_DIGIT(2);
        QV_LOWER_DIGIT(1);
    default:
        break;
    }
#undef QV_LOWER_DIGIT
    return w;
}

/* The tables of qv_xtoa in one object, so that one address serves every lookup:
 *  pow10[k]: qv_pow10_tab, 10^k modulo 2^32 (10^10 - 2^33 for k = 10);
 *  places[f]: qv_fracdig_tab, the k of f fraction bits;
 *  digits_low[c]: the digit count of 2^(31 - c), the least of the words with c leading zero
 *    bits; such a word w, below 2^(32 - c), has that count n or one more, when w > max[n] =
 *    10^n - 1 (its words span a factor of 2, less than 10, so one threshold decides; for
 *    n = 10 the threshold 10^10 exceeds every word: max[10] = 2^32 - 1);
 *  exponent[e + 10]: the exponent text "e+NN" / "e-NN" of e = -10..9 (e = 0 unused), its four
 *    characters in the bytes from the lowest up. */
struct XtoaTables {
    std::array<uint32_t, 11> pow10;
    std::array<uint32_t, 11> max;
    std::array<uint32_t, 20> exponent;
    std::array<uint8_t, 32> digits_low;
    std::array<uint8_t, 32> places;
};

constexpr XtoaTables make_xtoa_tables()
{
    XtoaTables t{};
    t.pow10 = qv_pow10_tab;
    t.places = qv_fracdig_tab;
    uint64_t p = 1; /* 10^n */
    for (unsigned n = 0; n <= 10; ++n, p *= 10)
        t.max[n] = n < 10 ? static_cast<uint32_t>(p - 1) : 0xFFFFFFFFu;
    for (unsigned c = 0; c < 32; ++c) {
        uint8_t n = 0;
        for (uint64_t q = 1; q <= (uint64_t{1} << (31 - c)); q *= 10)
            ++n;
        t.digits_low[c] = n;
    }
    for (int e = -10; e < 10; ++e) {
        const int ae = e < 0 ? -e : e;
        t.exponent[static_cast<size_t>(e + 10)] =
            uint32_t{'e'} | uint32_t(e < 0 ? '-' : '+') << 8 | uint32_t('0' + ae / 10) << 16 |
            uint32_t('0' + ae % 10) << 24;
    }
    return t;
}

constexpr XtoaTables xtoa_tables = make_xtoa_tables();
static_assert(xtoa_tables.digits_low[0] == 10 && xtoa_tables.digits_low[1] == 10);
static_assert(xtoa_tables.digits_low[2] == 9 && xtoa_tables.digits_low[31] == 1);
static_assert(xtoa_tables.max[9] == 999999999u && xtoa_tables.max[10] == 0xFFFFFFFFu);
static_assert(xtoa_tables.places[29] == 9 && xtoa_tables.places[30] == 10); /* k = 10 from 30 */

/* The decimal digits of w >= 1, as qv_decimal_length counts them. */
inline uint32_t xtoa_length(const XtoaTables &tab, uint32_t w)
{
    const uint32_t n = tab.digits_low[static_cast<uint32_t>(__builtin_clz(w))];
    return n + (w > tab.max[n] ? 1u : 0u);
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
        /* The tables' address formed once and kept in a register (the optimiser would form
         * it again at each use). */
        const XtoaTables *tab = &xtoa_tables;
        asm("" : "+r"(tab));
        const uint32_t k = tab->places[frac];
        /* The 64-bit shift by frac < 32 in 32-bit halves. */
        const uint64_t prod = static_cast<uint64_t>(a) * tab->pow10[k];
        const uint32_t plo = static_cast<uint32_t>(prod), phi = static_cast<uint32_t>(prod >> 32);
        uint64_t v = (static_cast<uint64_t>(phi >> frac) << 32) | qv_shr64_low(phi, plo, frac);
        if (k == 10)
            v += static_cast<uint64_t>(a) << (33 - frac);

        /* The s shown digits: w holds R when digits are dropped, else the digits of V but
         * for a pending last one; the n lower digits of w go to D[2..n + 1]. Without dropped
         * digits the places V lacks are "0", D[s + 1..ndigits + 1]. */
        char *const d = ptr;
        uint32_t w, len, s, n;
        if ((v >> 32) == 0) [[likely]] {
            w = static_cast<uint32_t>(v);
            len = xtoa_length(*tab, w);
            s = len - 1 < nd ? len : nd + 1;
            n = s - 1;
            if (uint32_t drop = len - s; drop != 0) {
                uint32_t rm;
                while (--drop != 0)
                    w = qv_div10(w, rm);
                w = div10_half_up(w);
            } else if (s <= nd) {
                std::memset(d + 1 + s, '0', nd + 1 - s);
            }
        } else {
            /* V / 10 fits in 32 bits; V % 10 is the last digit shown, or the first dropped one
             * when one digit is dropped, or a lower dropped one. */
            const uint32_t pending = static_cast<uint32_t>(v % 10);
            w = static_cast<uint32_t>(v / 10);
            len = xtoa_length(*tab, w) + 1;
            s = len - 1 < nd ? len : nd + 1;
            n = s - 1;
            uint32_t drop = len - s;
            if (drop == 0) {
                d[s] = static_cast<char>('0' + pending);
                --n;
                if (s <= nd)
                    std::memset(d + 1 + s, '0', nd + 1 - s);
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

        w = lower_digits(d, w, n);
        if (w > 9) [[unlikely]] {
            /* R was 10^s: the digits written are "0", the leading one is "1", one place more */
            w = 1;
            ++len;
        }
        d[0] = static_cast<char>('0' + w);
        d[1] = '.'; /* for ndigits = 0 the exponent or the NUL takes its place below */
        ptr = d + 1 + (nd != 0 ? nd + 1 : 0);

        /* -10 <= e <= 9: the four characters from the table, stored bytewise (ptr has no
         * alignment). */
        if (len - k != 1) { /* e = len - k - 1 */
            const uint32_t t = tab->exponent[len - k + 9];
            ptr[0] = static_cast<char>(t);
            ptr[1] = static_cast<char>(t >> 8);
            ptr[2] = static_cast<char>(t >> 16);
            ptr[3] = static_cast<char>(t >> 24);
            ptr += 4;
        }
    }

    *ptr = '\0';
    QV_CHECK_AT((int)strlen(str) == ptr - str, "src/quorvel_str.cpp", __func__);
    return static_cast<int>(ptr - str);
}

} // extern "C"
