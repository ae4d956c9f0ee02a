/* SPDX-License-Identifier: MIT */
/*
 * quorvel: parsing decimal text, qv_atox.
 * A decimal text rounded exactly to the nearest word, without division.
 */
#include "detail/digits.h"

#include "quorvel.h"

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>

using namespace qv::impl;
using std::ptrdiff_t;

namespace {

/* The white space of the C locale: space, \t, \n, \v, \f, \r. */
inline bool is_space(char c)
{
    return c == ' ' || static_cast<uint32_t>(static_cast<unsigned char>(c) - '\t') < 5u;
}

/* The digit's value, or 10 or more for any other character. */
inline uint32_t digit_value(char c)
{
    return static_cast<uint32_t>(static_cast<unsigned char>(c)) - static_cast<uint32_t>('0');
}

/* The failure exit: sets errno and returns the failure value. Out of line and cold, so that
 * each check is a compare and a branch on the hot path and the errno code exists once. */
[[gnu::noinline, gnu::cold]] int32_t fail_errno(int err, int32_t result)
{
    errno = err;
    return result;
}

/* g = floor(A 2^(frac+1) / 10^9) for one word A < 10^9 of nine decimals, from the reciprocal
 * R = floor(2^62 / 10^9) = 2^32 + 316718722: A R / 2^(61 - frac) lies below the exact quotient
 * by at most A / 2^(61 - frac) < 1 (A < 2^30), so its floor q is g or g - 1, and the remainder
 * A 2^(frac+1) - q 10^9, below 2 * 10^9 and so exact in 32 bits, tells which. */
inline uint32_t word_bits(uint32_t a, uint32_t frac)
{
    constexpr uint32_t kRecipLow = 316718722u;
    static_assert((uint64_t{1} << 62) / 1000000000u == (uint64_t{1} << 32) + kRecipLow);
    const uint64_t t = static_cast<uint64_t>(a) * kRecipLow + (static_cast<uint64_t>(a) << 32);
    uint32_t g = static_cast<uint32_t>(t >> (61 - frac));
    if (((a << frac) << 1) - g * 1000000000u >= 1000000000u)
        ++g;
    return g;
}

/* A null text (EINVAL) or a count above 31 (EDOM): nothing is read, *end is the text. */
[[gnu::noinline, gnu::cold]] int32_t fail_arguments(const char *str, char **end)
{
    if (end)
        *end = const_cast<char *>(str);
    return fail_errno(str ? EDOM : EINVAL, 0);
}

/* M = ip 2^frac + floor((g + 1) / 2) with the sign, or the saturated value and ERANGE when M
 * exceeds 2^31 - 1 (2^31 for a negative value). */
[[gnu::noinline]] int32_t signed_result(uint32_t ip, uint32_t g, uint32_t frac, bool neg)
{
    const uint32_t h = (g >> 1) + (g & 1u); /* at most 2^frac */
    const uint32_t lim = 0x7FFFFFFFu + (neg ? 1u : 0u);
    uint32_t m;
    /* ip << frac loses no bit below the limit's shift; the sum's carry (a sum of 2^32, which
     * wraps to 0) and a sum above the limit are the two overflows left */
    if (ip <= (lim >> frac) && !__builtin_add_overflow(ip << frac, h, &m) && m <= lim)
        return static_cast<int32_t>(neg ? 0u - m : m);
    return fail_errno(ERANGE, neg ? INT32_MIN : INT32_MAX);
}

/* ceil(n / 9) = floor((n + 8) / 9) for the decimal count 1 <= n <= K = frac + 1 <= 32, as
 * (n + 8) * 57 >> 9: 57 / 512 = 1/9 + 1/4608, so for m = n + 8 = 9q + r (r <= 8) the product is
 * q + r/9 + m/4608 with r/9 + m/4608 < 8/9 + 512/4608 = 1 for every m below 512: its floor
 * is q. No division: ARMv5TE has no divide instruction and would call a helper. */
constexpr uint32_t words_of_nine(uint32_t n)
{
    return ((n + 8u) * 57u) >> 9;
}

constexpr bool words_of_nine_exact()
{
    for (uint32_t n = 1; n <= 32; ++n)
        if (words_of_nine(n) != (n + 8u) / 9u)
            return false;
    return true;
}
static_assert(words_of_nine_exact());

/* Any text: the len digits from d0 (a "." at dot is stepped over, dot may be null), the point
 * before digit index `point` (the exponent applied; -64 <= point <= len + 64). Digits outside
 * 0..len-1 are zeros. */
[[gnu::noinline]] int32_t parse_digits(const char *d0, const char *dot, ptrdiff_t len,
                                       ptrdiff_t point, uint32_t frac, bool neg)
{
    /* One pointer walks the digits in order, stepping over the "." (which may come first). */
    const char *p = d0 == dot ? d0 + 1 : d0;
    ptrdiff_t i = 0; /* index of the digit at p */
    uint32_t ip = 0, g = 0;
    const ptrdiff_t iend = point < len ? point : len;
    for (; i < iend; ++i) {
        if (ip > 214748364u)
            goto too_large; /* ip * 10 > 2^31: too large at any frac */
        ip = ip * 10u + digit_value(*p);
        if (++p == dot)
            ++p;
    }
    for (; i < point && ip != 0; ++i) { /* zeros behind the text's digits */
        if (ip > 214748364u)
            goto too_large;
        ip *= 10u;
    }
    {
        /* Decimal j of F is digit point + j; those below 0 are zeros, and p stands at digit
         * max(point, 0) (or beyond the digits, where jend <= j). */
        const ptrdiff_t K = static_cast<ptrdiff_t>(frac) + 1;
        const ptrdiff_t jend = K < len - point ? K : len - point;
        ptrdiff_t j = point < 0 ? -point : 0;
        if (jend > j) {
            /* The decimals in reach as nw words of 9, the last one padded with zeros; words
             * wholly before decimal j (leading zeros) stay 0. */
            const uint32_t nw = words_of_nine(static_cast<uint32_t>(jend));
            uint32_t w[4] = {0, 0, 0, 0};
            for (uint32_t k = 0; k < nw; ++k) {
                const ptrdiff_t wend = static_cast<ptrdiff_t>(9 * (k + 1));
                const ptrdiff_t stop = jend < wend ? jend : wend;
                uint32_t acc = 0;
                for (; j < stop; ++j) {
                    acc = acc * 10u + digit_value(*p);
                    if (++p == dot)
                        ++p;
                }
                w[k] = acc;
            }
            w[nw - 1] *= pow10_tab_rt[9 * nw - static_cast<uint32_t>(jend)];
            if (nw == 1) {
                g = word_bits(w[0], frac);
            } else {
                /* The binary digits of F one at a time: double the words in base 10^9, the
                 * carry out of w[0] is the next bit. */
                for (uint32_t b = 0; b <= frac; ++b) {
                    uint32_t c = 0;
                    for (uint32_t k = 4; k-- > 0;) { /* words past nw are 0 */
                        const uint32_t v = (w[k] << 1) + c; /* below 2 * 10^9 + 1 */
                        c = v >= 1000000000u ? 1u : 0u;
                        w[k] = v - (c ? 1000000000u : 0u);
                    }
                    g = (g << 1) | c;
                }
            }
        }
    }
    return signed_result(ip, g, frac, neg);
too_large:
    return signed_result(~0u, 0, frac, neg);
}

/* Any text that qv_atox's one scan does not value (an exponent, more than nine digits on a side
 * of the point, no digit), read again from the start; qv_atox below says how. */
[[gnu::noinline]] int32_t parse_any(const char *str, char **end, uint32_t frac)
{
    const char *s = str;
    while (is_space(*s))
        ++s;
    const bool neg = *s == '-';
    if (*s == '-' || *s == '+')
        ++s;

    /* ip from the integer digits and A0 from the fraction digits; beyond nine digits either
     * wraps, and such texts go to parse_digits. */
    const char *const d0 = s;
    uint32_t ip = 0;
    for (uint32_t d; (d = digit_value(*s)) < 10; ++s)
        ip = ip * 10u + d;
    const ptrdiff_t nint = s - d0;
    const char *dot = nullptr; /* the "." between integer and fraction digits, if any */
    ptrdiff_t nfrac = 0;
    uint32_t a0 = 0;
    if (*s == '.') {
        dot = s++;
        const char *const f0 = s;
        for (uint32_t d; (d = digit_value(*s)) < 10; ++s)
            a0 = a0 * 10u + d;
        nfrac = s - f0;
    }
    const ptrdiff_t len = nint + nfrac;
    if (len == 0) {
        if (end)
            *end = const_cast<char *>(str);
        return fail_errno(EINVAL, 0);
    }
    if ((*s | 0x20) == 'e') {
        const char *t = s + 1;
        const bool eneg = *t == '-';
        if (*t == '-' || *t == '+')
            ++t;
        if (digit_value(*t) < 10) {
            uint64_t e = 0;
            for (uint32_t d; (d = digit_value(*t)) < 10; ++t)
                if (e < (uint64_t{1} << 59))
                    e = e * 10u + d;
            if (end)
                *end = const_cast<char *>(t);
            const int64_t p = eneg ? static_cast<int64_t>(nint) - static_cast<int64_t>(e)
                                   : static_cast<int64_t>(nint) + static_cast<int64_t>(e);
            const ptrdiff_t point = p < -64                              ? -64
                                    : p > static_cast<int64_t>(len) + 64 ? len + 64
                                                                         : static_cast<ptrdiff_t>(p);
            return parse_digits(d0, dot, len, point, frac, neg);
        }
    }
    if (end)
        *end = const_cast<char *>(s);
    if (nint <= 9 && nfrac <= 9)
        return signed_result(ip, word_bits(a0 * pow10_tab_rt[static_cast<std::size_t>(9 - nfrac)], frac), frac, neg);
    return parse_digits(d0, dot, len, nint, frac, neg);
}

/* Entry k is 4 10^(10 - k) for 2 <= k <= 10, four times the scale of a word of k - 1 decimals
 * to nine, indexed by the distance from the "." to the end of its digits (k = 1, no decimal,
 * scales the word 0: the entry is 0). Below 2^32: 4 10^8 is the largest. */
constexpr std::array<uint32_t, 11> make_pow10_from9_x4()
{
    std::array<uint32_t, 11> t{};
    for (uint32_t k = 2; k <= 10; ++k)
        t[k] = 4u * qv_pow10_tab[10 - k];
    return t;
}
constexpr std::array<uint32_t, 11> pow10_from9_x4 = make_pow10_from9_x4();
static_assert(pow10_from9_x4[2] == 400000000u && pow10_from9_x4[10] == 4u);

/* R = 2^64 + kRecip94 = ceil(2^94 / 10^9), the reciprocal of scan's fraction word. */
constexpr uint64_t kRecip94 = 1360296554856532783u;

/* R 10^9 - 2^94 lies in [0, 10^9): with R 10^9 = 2^94 + E, E = kRecip94 10^9 - (2^30 - 10^9) 2^64
 * must be the low 64 bits of kRecip94 10^9 while its high bits (above 2^64) are 2^30 - 10^9,
 * and E below 10^9. The product of 96 bits from two 64-bit partial products. */
constexpr bool recip94_is_ceiling()
{
    const uint64_t lo = (kRecip94 & 0xFFFFFFFFu) * 1000000000u;
    const uint64_t mid = (kRecip94 >> 32) * 1000000000u + (lo >> 32);
    const uint64_t high = mid >> 32, low = (mid << 32) | (lo & 0xFFFFFFFFu);
    return high == (uint64_t{1} << 30) - 1000000000u && low < 1000000000u;
}
static_assert(recip94_is_ceiling());

/* The result from ip and g = floor(F 2^(frac+1)) with the sign Neg, sh = 31 - frac:
 * M = ip 2^frac + ceil(g / 2), ceil(g / 2) = g - floor(g / 2) <= 2^frac. Below
 * ip < 2^(31 - frac), ip 2^frac <= 2^31 - 2^frac and M <= 2^31 without a wrap, too large only
 * at 2^31 for a positive value. Every other ip, and an M too large, go to signed_result, which
 * saturates, or finds -2^31 exactly. */
template <bool Neg>
[[gnu::always_inline]] inline int32_t finish(uint32_t ip, uint32_t g, uint32_t frac, uint32_t sh)
{
    if ((ip >> sh) != 0) [[unlikely]]
        return signed_result(ip, g, frac, Neg);
    const uint32_t m = (ip << frac) + g - (g >> 1);
    if (Neg)
        return static_cast<int32_t>(0u - m);
    if (static_cast<int32_t>(m) < 0) [[unlikely]]
        return signed_result(ip, g, frac, false);
    return static_cast<int32_t>(m);
}

/* The common text of str from its first digit at s (behind the white space and the sign, "-"
 * when Neg): no exponent and at most nine digits on either side of the point, valued during the
 * one scan. Any other goes to parse_any with the whole text. One copy per sign, so that the
 * sign costs no test here; both are inlined into qv_atox, which keeps its registers without a
 * call. */
template <bool Neg>
[[gnu::always_inline]] inline int32_t scan(const char *str, const char *s, char **end,
                                           uint32_t frac)
{
    /* ip from the integer digits and A0 from the fraction digits; beyond nine digits either
     * wraps, and such texts are read again by parse_any. The empty asm hides the value of ten
     * from the optimiser, so that acc * ten + d stays one multiply-accumulate: written as two
     * shift-adds it costs an instruction more per digit. The empty asm on s after each loop
     * keeps the pointer a single register stepped by the load, not a copy of its previous
     * value beside it. */
    uint32_t ten = 10;
    asm("" : "+r"(ten));
    const char *const d0 = s;
    uint32_t ip = digit_value(*s), d; /* the first digit, tested by the caller */
    while ((d = digit_value(*++s)) < 10)
        ip = ip * ten + d;
    asm("" : "+r"(s));
    /* the counts at the pointers' width, so that no text length wraps below the limits tested */
    if (static_cast<std::size_t>(s - d0) > 9) [[unlikely]]
        return parse_any(str, end, frac);
    const uint32_t sh = 31 - frac;
    if (d != static_cast<uint32_t>('.' - '0')) {
        /* no fraction: F = 0. d is *s less '0': 'E' and 'e' are the two characters with
         * (d | 0x20) == 'e' - '0' */
        if ((d | 0x20) == static_cast<uint32_t>('e' - '0')) [[unlikely]]
            return parse_any(str, end, frac);
        if (end)
            *end = const_cast<char *>(s);
        return finish<Neg>(ip, 0, frac, sh);
    }
    const char *const dot = s;
    uint32_t a0 = digit_value(*++s);
    if (a0 >= 10) [[unlikely]]
        return parse_any(str, end, frac); /* a "." and no digit after it */
    while ((d = digit_value(*++s)) < 10)
        a0 = a0 * ten + d;
    asm("" : "+r"(s));
    /* 1 + the count of fraction digits, the index of pow10_from9_x4 */
    const std::size_t k = static_cast<std::size_t>(s - dot);
    if (k > 10) [[unlikely]]
        return parse_any(str, end, frac); /* above nine fraction digits */
    if ((d | 0x20) == static_cast<uint32_t>('e' - '0')) [[unlikely]]
        return parse_any(str, end, frac);
    if (end)
        *end = const_cast<char *>(s);

    /* q = floor(A 2^32 / 10^9) for the word A = A0 10^(10 - k) < 10^9, as the high word of
     * 4A R / 2^64 with R = ceil(2^94 / 10^9) = 2^64 + R1 2^32 + R0 (R1 2^32 + R0 = kRecip94).
     * R exceeds 2^94 / 10^9 by less than 1, so 4A R / 2^64 exceeds A 2^32 / 10^9 by less than
     * 4A / 2^64 < 2^-32, while the fraction of A 2^32 / 10^9 = A 2^23 / 5^9, a multiple of
     * 1/5^9, is at most 1 - 1/5^9: the floor is q exactly. It is the high word of the 64-bit
     * floor(4A R / 2^32) = 4A R1 + (4A 2^32 + floor(4A R0 / 2^32)), below 2^64 as q < 2^32: one
     * product and one multiply-accumulate whose addend's high word is 4A itself. Then
     * g = floor(A 2^(frac+1) / 10^9) = q >> (31 - frac): a floor of a floor is the floor of the
     * quotient. */
    const uint32_t a4 = a0 * pow10_from9_x4[k];
    const uint64_t t0 = static_cast<uint64_t>(a4) * static_cast<uint32_t>(kRecip94);
    const uint64_t t1 = static_cast<uint64_t>(a4) * static_cast<uint32_t>(kRecip94 >> 32) +
                        ((static_cast<uint64_t>(a4) << 32) | (t0 >> 32));
    const uint32_t q = static_cast<uint32_t>(t1 >> 32);
    return finish<Neg>(ip, q >> sh, frac, sh);
}

} // namespace

extern "C" {

/* The value is v = ip + F with the integer part ip and the fraction F < 1, and the result is
 * M = round(v 2^frac), half up on the magnitude (the sign is applied last, so ties go away from
 * zero). With g = floor(F 2^(frac+1)), M = ip 2^frac + floor((g + 1) / 2): ip 2^(frac+1) is even,
 * and floor((y + 1) / 2) depends on y only through floor(y).
 *
 * Only the first K = frac + 1 decimals of F can change g. Let T be F truncated to K decimals,
 * T = t / 10^K. Then T 2^K = t / 5^K, and F 2^K < (t + 1) / 5^K; no whole number lies in
 * between, as it would be a multiple of 1/5^K above t / 5^K. So later digits never matter, not
 * even to tell a tie (the midpoints (2m + 1) 2^-(frac+1) have exactly frac + 1 decimals).
 * The K decimals are read as words of 9 decimals, F = A0 / 10^9 + A1 / 10^18 + ..., and g comes
 * from one reciprocal product when there is one word (word_bits, and scan above), else from
 * doubling the words frac + 1 times (parse_digits). No division anywhere.
 *
 * The common text, no exponent and at most 9 digits on either side of the point with at least
 * one before it, is valued during the one scan (scan). Any other (no integer digit, a point
 * with no digit behind, more digits, an exponent) is read again by parse_any and goes to
 * parse_digits, where the exponent moves the point within the digits. Beyond the digits of the
 * text lie zeros on both sides, so the point is clamped to [-64, L + 64] (L digits in all)
 * without changing the result: below -32 every decimal in reach is 0, and above L + 10 a nonzero
 * digit makes ip at least 10^10. The exponent is read in 64 bits and stops growing at 2^59,
 * beyond the length of any text. */
qv_fixed_t qv_atox(const char *str, char **end, uint32_t frac)
{
    /* two compares and branches, not a combined condition */
    if (frac >= 32) [[unlikely]]
        return fail_arguments(str, end);
    if (!str) [[unlikely]]
        return fail_arguments(str, end);
    /* a digit first: no test of white space or sign */
    const char *s = str;
    bool neg = false;
    if (digit_value(*s) >= 10) {
        /* a character above ' ' is no space: one compare for a sign */
        if (static_cast<unsigned char>(*s) <= ' ')
            while (is_space(*s))
                ++s;
        neg = *s == '-';
        if (neg || *s == '+')
            ++s;
        if (digit_value(*s) >= 10) [[unlikely]]
            return parse_any(str, end, frac);
    }
    return neg ? scan<true>(str, s, end, frac) : scan<false>(str, s, end, frac);
}

} // extern "C"
