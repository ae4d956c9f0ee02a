/* SPDX-License-Identifier: MIT */
/*
 * quorvel internals: the digit generation of the text functions (powers of ten, decimal places
 * per fraction count, the digit count of a word, the division by ten through a reciprocal
 * product, the digits of a word); src/text_*.cpp use them.
 */
#ifndef QUORVEL_DETAIL_DIGITS_H
#define QUORVEL_DETAIL_DIGITS_H

#include "common.h"

#include <array>

namespace qv::impl {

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

constexpr std::array<std::uint8_t, 32> make_fracdig_tab()
{
    std::array<std::uint8_t, 32> t{};
    for (unsigned f = 0; f < 32; ++f) {
        std::uint8_t k = 0;
        for (uint64_t p = 1; p < (uint64_t{1} << f); p *= 10)
            ++k;
        t[f] = k;
    }
    return t;
}

} // namespace qv::impl

/* Entry k is 10^k modulo 2^32 for k = 0..10; entry 10 is 10^10 - 2^33 = 1410065408. */
inline constexpr std::array<std::uint32_t, 11> qv_pow10_tab = qv::impl::make_pow10_tab();

/* Entry f is the number of decimal places that resolve f fraction bits: the smallest k with
 * 10^k >= 2^f, that is ceil(f * log10 2). */
inline constexpr std::array<std::uint8_t, 32> qv_fracdig_tab = qv::impl::make_fracdig_tab();

namespace qv::impl {
/* The run-time copy of qv_pow10_tab (see pick_table() in common.h), hidden also where only
 * declared, so that every use is addressed relative to the program counter. (qv_fracdig_tab is
 * read at run time through qv_xtoa's own table object.) */
[[gnu::visibility("hidden")]] extern decltype(qv_pow10_tab) pow10_tab_rt;
} // namespace qv::impl

static_assert(qv_pow10_tab[10] == 1410065408u && qv_pow10_tab[9] == 1000000000u);
static_assert(qv_fracdig_tab[16] == 5 && qv_fracdig_tab[30] == 10 && qv_fracdig_tab[31] == 10);

extern "C" {
/* Writes the decimal digits of uval (no leading zeros, "0" for 0) and a NUL at str, which
 * needs 11 bytes; returns the digit count, 1 to 10. One digit per step, each a division by ten
 * through a reciprocal product. */
int qv_utoa32(char *str, std::uint32_t uval);
}

namespace qv::impl {

/* The number of decimal digits of uval, 1 for 0. b is the bit length of uval | 1, and
 * t = floor(b * 1233 / 4096) equals floor(b log10 2) for every b <= 32 (1233 / 4096 lies 5e-6
 * below log10 2), so 10^(t-1) < 2^(b-1) and 10^t <= 2^b: a value of b bits has t digits if it is
 * below 10^t, else t + 1 (uval | 1 compares the same way, since 10^t is even or 1). */
inline uint32_t qv_decimal_length(uint32_t uval)
{
    const uint32_t u1 = uval | 1u;
    const uint32_t t = ((32u - static_cast<uint32_t>(__builtin_clz(u1))) * 1233u) >> 12;
    return t + (u1 >= QV_TABLE(qv_pow10_tab, pow10_tab_rt)[t] ? 1u : 0u);
}

/* uval / 10, and uval % 10 in rm. 0xCCCCCCCD = (2^35 + 2) / 10, so uval * 0xCCCCCCCD / 2^35 =
 * uval / 10 + uval / (10 * 2^34): the excess stays below 1/10 for every uval below 2^34, and its
 * floor qt is exactly uval / 10. rm = uval - 8 qt - 2 qt. */
inline uint32_t qv_div10(uint32_t uval, uint32_t &rm)
{
    const uint64_t prod = static_cast<uint64_t>(uval) * 0xCCCCCCCDu;
    const uint32_t qt = static_cast<uint32_t>(prod >> 35);
    rm = uval - (qt << 3) - (qt << 1);
    QV_CHECK_AT(qt == uval / 10 && rm == uval % 10, "src/quorvel_str.cpp", "qv_div10");
    return qt;
}

/* The digit count n comes first, so the digits are written once, least significant first, from
 * str + n - 1 down to str: no reversal pass. One digit per step through qv_div10, whose check
 * runs for every digit. The loop runs at least once: 0 gives "0". */
inline int utoa32(char *str, uint32_t uval)
{
    const uint32_t n = qv_decimal_length(uval); /* 1 to 10 digits */
    str[n] = '\0';
    char *p = str + n;
    do {
        /* '0' + rm as (uval + '0') - 10 qt: the sum replaces the copy of uval that the
         * remainder would otherwise need beside the quotient, one instruction a digit */
        const uint32_t c = uval + '0';
        uint32_t rm;
        uval = qv_div10(uval, rm);
        *--p = static_cast<char>(c - (uval << 3) - (uval << 1));
    } while (uval != 0);
    return static_cast<int>(n);
}

} // namespace qv::impl

#endif /* QUORVEL_DETAIL_DIGITS_H */
