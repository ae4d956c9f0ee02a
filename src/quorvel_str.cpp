/* SPDX-License-Identifier: MIT */
/*
 * quorvel: decimal text of integers and fixed-point values, out and in.
 *
 * Digits come from a division by ten with a reciprocal product. qv_xtoa scales the magnitude to an
 * integer of decimal places, divides off the digits it does not show and writes the shown ones in
 * place, rounding there: the caller's buffer receives exactly the text and its NUL. qv_xtoa_fixed
 * writes the exact value in plain notation, its decimals from products by powers of ten of the
 * fraction bits; qv_atox rounds a decimal text exactly to the nearest word. Neither divides.
 */
#include "quorvel_internal.h"

#include <cerrno>
#include <cstddef>
#include <climits>
#include <cstdint>
#include <cstring>

using std::int32_t;
using std::int64_t;
using std::ptrdiff_t;
using std::strlen;
using std::uint32_t;
using std::uint64_t;
using std::uint8_t;

namespace {

constexpr std::array<uint32_t, 11> make_pow10_tab()
{
    std::array<uint32_t, 11> t{};
    uint32_t p = 1;
    for (auto &e : t) {
        e = p;
        p *= 10u; /* modulo 2^32: only the last entry wraps */
    }
    return t;
}

constexpr std::array<uint8_t, 32> make_fracdig_tab()
{
    std::array<uint8_t, 32> t{};
    for (unsigned f = 0; f < 32; ++f) {
        uint8_t k = 0;
        for (uint64_t p = 1; p < (uint64_t{1} << f); p *= 10)
            ++k;
        t[f] = k;
    }
    return t;
}

/* The EINVAL exit of the text functions, out of line and cold so that each argument check is a
 * compare and a branch. In the instruction set of its caller qv_xtoa (QV_ARM_CODE), so that a
 * Thumb-1 build has no interworking stub between them. */
QV_ARM_CODE [[gnu::noinline, gnu::cold]] int fail_einval()
{
    errno = EINVAL;
    return -1;
}

} // namespace

extern "C" {

extern constexpr std::array<uint32_t, 11> qv_pow10_tab = make_pow10_tab();
extern constexpr std::array<uint8_t, 32> qv_fracdig_tab = make_fracdig_tab();

static_assert(qv_pow10_tab[10] == 1410065408u && qv_pow10_tab[9] == 1000000000u);
static_assert(qv_fracdig_tab[16] == 5 && qv_fracdig_tab[30] == 10 && qv_fracdig_tab[31] == 10);

} // extern "C"

namespace {

/* The number of decimal digits of uval, 1 for 0. b is the bit length of uval | 1, and
 * t = floor(b * 1233 / 4096) equals floor(b log10 2) for every b <= 32 (1233 / 4096 lies 5e-6
 * below log10 2), so 10^(t-1) < 2^(b-1) and 10^t <= 2^b: a value of b bits has t digits if it is
 * below 10^t, else t + 1 (uval | 1 compares the same way, since 10^t is even or 1). */
inline uint32_t qv_decimal_length(uint32_t uval)
{
    const uint32_t u1 = uval | 1u;
    const uint32_t t = ((32u - static_cast<uint32_t>(__builtin_clz(u1))) * 1233u) >> 12;
    return t + (u1 >= qv_pow10_tab[t] ? 1u : 0u);
}

/* uval / 10, and uval % 10 in rm. 0xCCCCCCCD = (2^35 + 2) / 10, so uval * 0xCCCCCCCD / 2^35 =
 * uval / 10 + uval / (10 * 2^34): the excess stays below 1/10 for every uval below 2^34, and its
 * floor qt is exactly uval / 10. rm = uval - 8 qt - 2 qt. */
QV_ARM_CODE inline uint32_t qv_div10(uint32_t uval, uint32_t &rm)
{
    const uint64_t prod = static_cast<uint64_t>(uval) * 0xCCCCCCCDu;
    const uint32_t qt = static_cast<uint32_t>(prod >> 35);
    rm = uval - (qt << 3) - (qt << 1);
    QV_CHECK(qt == uval / 10 && rm == uval % 10);
    return qt;
}

} // namespace

extern "C" {

/* ============================================================================================
 * Integer text: qv_utoa32, qv_itoa
 * ============================================================================================ */

/* The digit count n comes first, so the digits are written once, least significant first, from
 * str + n - 1 down to str: no reversal pass. One digit per step through qv_div10, whose check
 * runs for every digit. The loop runs at least once: 0 gives "0". */
QV_ARM_CODE int qv_utoa32(char *str, uint32_t uval)
{
    const uint32_t n = qv_decimal_length(uval); /* 1 to 10 digits */
    str[n] = '\0';
    char *p = str + n;
    do {
        uint32_t rm;
        uval = qv_div10(uval, rm);
        *--p = static_cast<char>('0' + rm);
    } while (uval != 0);
    return static_cast<int>(n);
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

/* ============================================================================================
 * Normalised text: qv_xtoa
 * ============================================================================================ */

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
QV_ARM_CODE [[gnu::flatten]] int qv_xtoa(char *str, qv_fixed_t x, uint32_t frac, int ndigits)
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
        const uint32_t k = qv_fracdig_tab[frac];
        /* The 64-bit shift by frac < 32 in 32-bit halves. */
        const uint64_t prod = static_cast<uint64_t>(a) * qv_pow10_tab[k];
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
        QV_CHECK(len - 1 < 11u);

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
    QV_CHECK((int)strlen(str) == ptr - str);
    return static_cast<int>(ptr - str);
}

/* ============================================================================================
 * Fixed-notation text: qv_xtoa_fixed
 * ============================================================================================ */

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
        const uint32_t p10 = qv_pow10_tab[nd];
        const uint64_t prod = static_cast<uint64_t>(r) * p10;
        fd = static_cast<uint32_t>(prod >> 32);
        if (static_cast<uint32_t>(prod) >= 0x80000000u && ++fd == p10) {
            fd = 0;
            ++ip; /* at most 2^30 + 1 here: frac >= 1 whenever r != 0 */
        }
    }
    ptr += qv_utoa32(ptr, ip);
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
                QV_CHECK(*q != '.');
                ++*q;
            }
            std::memset(ptr + n, '0', nd - n);
        }
        ptr += nd;
    }
    *ptr = '\0';
    return static_cast<int>(ptr - str);
}

/* ============================================================================================
 * Shortest text: qv_xtoa_short
 * ============================================================================================ */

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
QV_ARM_CODE int qv_xtoa_short(char *str, qv_fixed_t x, uint32_t frac)
{
    if (!str) [[unlikely]]
        return fail_einval();
    if (frac >= 32) [[unlikely]]
        return fail_einval();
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
    ptr += qv_utoa32(ptr, ip);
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

/* ============================================================================================
 * Parsing: qv_atox
 * ============================================================================================ */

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

/* M = ip 2^frac + floor((g + 1) / 2) with the sign, or the saturated value and ERANGE when M
 * exceeds 2^31 - 1 (2^31 for a negative value). */
[[gnu::noinline]] int32_t signed_result(uint32_t ip, uint32_t g, uint32_t frac, bool neg)
{
    const uint32_t h = (g >> 1) + (g & 1u); /* at most 2^frac */
    const uint32_t lim = 0x7FFFFFFFu + (neg ? 1u : 0u);
    if (ip <= (lim >> frac)) {
        const uint32_t m = (ip << frac) + h; /* wraps only to 0, when the sum is 2^32 */
        if (m >= h && m <= lim)
            return static_cast<int32_t>(neg ? 0u - m : m);
    }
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
            w[nw - 1] *= qv_pow10_tab[9 * nw - static_cast<uint32_t>(jend)];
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

} // namespace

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
 * from one reciprocal product when there is one word (word_bits), else from doubling the words
 * frac + 1 times (parse_digits). No division anywhere.
 *
 * The common text, no exponent and at most 9 digits on either side of the point, is valued
 * during the one scan.
 * Any other goes to parse_digits, where the exponent moves the point within the digits. Beyond
 * the digits of the text lie zeros on both sides, so the point is clamped to [-64, L + 64] (L
 * digits in all) without changing the result: below -32 every decimal in reach is 0, and above
 * L + 10 a nonzero digit makes ip at least 10^10. The exponent is read in 64 bits and stops
 * growing at 2^59, beyond the length of any text. */
qv_fixed_t qv_atox(const char *str, char **end, uint32_t frac)
{
    if (!str || frac >= 32) {
        if (end)
            *end = const_cast<char *>(str);
        return fail_errno(str ? EDOM : EINVAL, 0);
    }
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
        return signed_result(ip, word_bits(a0 * qv_pow10_tab[9 - nfrac], frac), frac, neg);
    return parse_digits(d0, dot, len, nint, frac, neg);
}

} // extern "C"
