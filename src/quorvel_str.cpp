/* SPDX-License-Identifier: MIT */
/*
 * quorvel: decimal text of integers and fixed-point values.
 *
 * Digits come from qv_utoa32, which divides by ten with a reciprocal product. qv_xtoa scales
 * the magnitude to an integer of decimal places, turns it into digits in a local buffer,
 * rounds there and only then copies the text out, so the caller's buffer receives exactly the
 * text and its NUL.
 */
#include "quorvel_internal.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>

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

} // namespace

extern "C" {

extern constexpr std::array<uint32_t, 11> qv_pow10_tab = make_pow10_tab();
extern constexpr std::array<uint8_t, 32> qv_fracdig_tab = make_fracdig_tab();

static_assert(qv_pow10_tab[10] == 1410065408u && qv_pow10_tab[9] == 1000000000u);
static_assert(qv_fracdig_tab[16] == 5 && qv_fracdig_tab[30] == 10 && qv_fracdig_tab[31] == 10);

/* The digit count n comes first, so the digits are written once, least significant first, from
 * str + n - 1 down to str: no reversal pass. t = floor(b * 1233 / 4096) for the bit length b
 * of uval | 1 is floor(log10 2^b) or one less (1233 / 4096 = 0.30103 is just above log10 2, and
 * no multiple of that excess reaches a power of ten for b <= 32), and uval has t + 1 digits if it
 * is at least 10^t, else t (uval | 1 compares the same way, since 10^t is even or 1).
 * Division by ten: 0xCCCCCCCD = (2^35 + 2) / 10, so uval * 0xCCCCCCCD / 2^35 = uval / 10 +
 * uval / (10 * 2^34): the excess stays below 1/10 for every uval below 2^34, and its floor qt is
 * exactly uval / 10. rm = uval - 8 qt - 2 qt. The loop runs at least once: 0 gives "0". */
int qv_utoa32(char *str, uint32_t uval)
{
    const uint32_t u1 = uval | 1u;
    const uint32_t t = ((32u - static_cast<uint32_t>(__builtin_clz(u1))) * 1233u) >> 12;
    const uint32_t n = t + (u1 >= qv_pow10_tab[t] ? 1u : 0u); /* 1 to 10 digits */
    str[n] = '\0';
    char *p = str + n;
    do {
        const uint64_t prod = static_cast<uint64_t>(uval) * 0xCCCCCCCDu;
        const uint32_t qt = static_cast<uint32_t>(prod >> 35);
        const uint32_t rm = uval - (qt << 3) - (qt << 1);
        QV_CHECK(qt == uval / 10 && rm == uval % 10);
        *--p = static_cast<char>('0' + rm);
        uval = qt;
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

/* Normalised text d[.ddd][e+NN] of |x| / 2^frac truncated to k = qv_fracdig_tab[frac] decimal
 * places, rounded half up to 1 + ndigits significant digits, the sign written apart.
 *
 * V = floor(a 10^k / 2^frac) is one 32x32->64 product and shift. For k = 10 the table holds
 * 10^10 - 2^33, and the missing a 2^33 / 2^frac = a << (33 - frac) is a whole number added
 * afterwards, so no intermediate exceeds 64 bits. 1 <= V <= 20971520000: 1 to 11 digits. Only
 * a V above 32 bits costs one 64-bit division by ten, to peel off its last digit. */
/* Flattened: the calls of qv_utoa32 are inlined, saving a call and its register saves. */
[[gnu::flatten]] int qv_xtoa(char *str, qv_fixed_t x, uint32_t frac, int ndigits)
{
    /* One unsigned test rejects a negative count and every count whose QV_XTOA_BUFSIZE,
     * ndigits + 8, is not an int: the text would be longer than an int can count. */
    const uint32_t nd = static_cast<uint32_t>(ndigits);
    if (!str || frac >= 32 || nd > static_cast<uint32_t>(INT_MAX - 8)) {
        errno = EINVAL;
        return -1;
    }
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

        /* buf[0] is a guard digit for a rounding carry; the digits of V follow from buf[1]. A V
         * of 33 or more bits (below 2^35) is split into V / 10, which fits in 32 bits, and its
         * last digit V % 10, appended behind the digits of the quotient. */
        char buf[14];
        buf[0] = '0';
        int len;
        if ((v >> 32) == 0) {
            len = qv_utoa32(buf + 1, static_cast<uint32_t>(v));
        } else {
            const uint64_t q = v / 10;
            const uint64_t r = v % 10;
            const int m = qv_utoa32(buf + 1, static_cast<uint32_t>(q));
            buf[m + 1] = static_cast<char>('0' + r);
            buf[m + 2] = '\0';
            len = m + 1;
        }
        QV_CHECK((unsigned)len < sizeof buf - 2);

        /* Half up on the first dropped digit; a carry may run into the guard, which stops it. */
        if (nd < static_cast<uint32_t>(len - 1)) {
            char *d = buf + 1 + nd; /* the last digit shown; the first dropped one follows */
            if (d[1] >= '5') {
                while (*d == '9')
                    *d-- = '0';
                ++*d;
            }
        }
        const int c = buf[0] - '0'; /* the guard is "0", or "1" after a carry into it */
        const char *mant = buf + 1 - c;

        *ptr++ = mant[0];
        if (nd != 0) {
            /* The known digits behind the leading one, at most 10, then "0" for the places the
             * truncated value does not have. A byte loop: shorter than a library call. */
            const uint32_t known = static_cast<uint32_t>(len - 1);
            const uint32_t n = known < nd ? known : nd;
            *ptr++ = '.';
            for (uint32_t i = 0; i < n; ++i)
                ptr[i] = mant[1 + i];
            if (n < nd)
                std::memset(ptr + n, '0', nd - n);
            ptr += nd;
        }

        /* -10 <= e <= 9: |e| has a tens digit only when it is 10. */
        const int e = len + c - static_cast<int>(k) - 1;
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

} // extern "C"
