/* SPDX-License-Identifier: MIT */
/*
 * quorvel internals: inverse trigonometry, tangent and hypotenuse (the fitted segment tables,
 * their evaluation with 35 fraction bits, the rounding to the result's format), as constexpr
 * functions; src/angles.cpp exports them.
 */
#ifndef QUORVEL_DETAIL_ANGLES_H
#define QUORVEL_DETAIL_ANGLES_H

#include "common.h"
#include "recip.h"
#include "reduce.h"
#include "rsqrt.h"

#include <array>
#include <cstddef>

/* Segment tables, fitted by tools/gen/gen_angle_tables.py, which writes each one's rows to
 * src/detail/NAME_tab.inc with its worst error over a dense grid of every segment (the ctest
 * generated_tables regenerates them; TEST(AngleTables, StatedErrorBounds) checks the bound again
 * through qv_angle_seg35). A row holds c0 and c1..cn of the polynomial
 * in the centred offset u in [-1/2, 1/2) of its segment, evaluated by seg_poly35 below with the
 * table's scales E1 and SH; the value has 35 fraction bits. */

/* atan(t), t in [0, 1], 32 segments of 1/32: degree 4, E1 = 36, SH = 5.
 * Worst kernel error over the grid: 0.253 units of 2^-32 (bound 0.3). */
inline constexpr std::array<std::array<std::uint32_t, 5>, 32> qv_atan_tab = {{
#include "atan_tab.inc"
}};
constexpr int kAtanE1 = 36, kAtanSh = 5;

/* asin(s), s in [0, 33/64), 33 segments of 1/64: degree 4, E1 = 36, SH = 6.
 * Worst kernel error over the grid: 0.223 units of 2^-32 (bound 0.25). */
inline constexpr std::array<std::array<std::uint32_t, 5>, 33> qv_asin_tab = {{
#include "asin_tab.inc"
}};
constexpr int kAsinE1 = 36, kAsinSh = 6;

/* tan(w pi/2), w in [0, 1/2) quarter turns, 32 segments of 1/64: degree 4, E1 = 35, SH = 5.
 * Worst kernel error over the grid: 0.448 units of 2^-32 (bound 0.5). */
inline constexpr std::array<std::array<std::uint32_t, 5>, 32> qv_tan_tab = {{
#include "tan_tab.inc"
}};
constexpr int kTanE1 = 35, kTanSh = 5;

/* e cot(e pi/2), e in [0, 17/32) quarter turns, 17 segments of 1/32: degree 4, E1 = 36, SH = 5.
 * Worst kernel error over the grid: 0.224 units of 2^-32 (bound 0.25). */
inline constexpr std::array<std::array<std::uint32_t, 5>, 17> qv_cot_tab = {{
#include "cot_tab.inc"
}};
constexpr int kCotE1 = 36, kCotSh = 5;

/* acos(1 - z) / sqrt(2 z) - 1, z in [0, 1/2), 16 segments of 1/32: degree 3, E1 = 39, SH = 6.
 * Worst kernel error over the grid: 0.303 units of 2^-32 (bound 0.35). */
inline constexpr std::array<std::array<std::uint32_t, 4>, 16> qv_acos_tab = {{
#include "acos_tab.inc"
}};
constexpr int kAcosE1 = 39, kAcosSh = 6;

namespace qv::impl {
/* The atan kernel's tables as atan2 and atan read them, one object so that one base addresses
 * both: the rows of qv_atan_tab with c0's 35 bits as a (low, high) word pair ahead of c1 .. c4
 * (c4 whole, its lowest three bits included: the polynomial multiplies the word), 24 bytes a
 * row; then the reciprocal estimates of the ratio
 * (qv_recip_tab); then the rows of qv_cot_tab, which the tangent reads with those estimates. */
/* c0 low, c0 high, c1 .. c4 */
using AtanRow = std::array<std::uint32_t, 6>;

struct AtanTables {
    std::array<AtanRow, 32> rows;
    std::array<std::uint8_t, 256> recip;
    /* the rows of qv_cot_tab: so the tangent's cotangent path addresses its row and its
     * reciprocal estimate from one base (at the end: atan's rows and bytes keep offset 0 and
     * 768, which their code reads without an addition) */
    std::array<std::array<std::uint32_t, 5>, 17> cot;
};

constexpr AtanTables make_atan_tables()
{
    AtanTables t{};
    for (std::size_t i = 0; i < 32; ++i) {
        const auto &r = qv_atan_tab[i];
        const std::uint64_t c0 = (std::uint64_t{r[0]} << 3) | (r[4] & 7u);
        t.rows[i] = {static_cast<std::uint32_t>(c0), static_cast<std::uint32_t>(c0 >> 32), r[1],
                     r[2], r[3], r[4]};
    }
    t.recip = qv_recip_tab;
    t.cot = qv_cot_tab;
    return t;
}

inline constexpr AtanTables atan_tables = make_atan_tables();

/* The run-time copies of the tables above (see pick_table() in common.h), hidden also where
 * only declared, so that every use is addressed relative to the program counter. */
[[gnu::visibility("hidden")]] extern const AtanTables atan_tables_rt;
[[gnu::visibility("hidden")]] extern decltype(qv_asin_tab) asin_tab_rt;
[[gnu::visibility("hidden")]] extern decltype(qv_tan_tab) tan_tab_rt;
[[gnu::visibility("hidden")]] extern decltype(qv_acos_tab) acos_tab_rt;
} // namespace qv::impl

extern "C" {
/* Row `row` of table `table` (0 atan, 1 asin, 2 tan, 3 cot, 4 acos) evaluated at the offset h
 * (a 32-bit fraction) with 35 fraction bits; an unknown table gives 0 (the test hook of
 * seg_poly35, for the tables' error bounds). */
std::uint64_t qv_angle_seg35(std::uint32_t table, std::uint32_t row, std::uint32_t h);
}

namespace qv::impl {
/* One segment row: p(u) with 35 fraction bits, u in [-1/2, 1/2) the offset within the segment
 * less 1/2. h32 is the offset as a 32-bit fraction; with its top bit flipped and read as signed
 * it is u 2^32, so every product is one signed 32x32 -> 64-bit multiplication:
 *   acc = cn;  acc = ck + (floor(acc u) >> SH), k = n-1 .. 1;  p = c0 + (floor(acc u) >> (E1 - 35))
 * (arithmetic shifts). c0 has 35 fraction bits: the 32 of column 0 and three more in the lowest
 * bits of cn. Zero = true (the functions that start at 0 in the first row) holds p at 0 or above:
 * the truncations could otherwise take the first few offsets one unit below 0. Every other
 * truncation lands below 2^-35; the fit and the truncations together stay within the bound each
 * table states. */
template <std::size_t N, int E1, int SH, bool Zero>
constexpr uint64_t seg_poly35(const std::array<uint32_t, N + 1> &c, uint32_t h32)
{
    int32_t u = static_cast<int32_t>(h32 ^ 0x80000000u);
    /* An empty barrier that keeps u a plain 32-bit value: where the offset comes from several
     * paths, GCC otherwise widens it to 64 bits and spends three multiplications per step on
     * 32-bit ARM instead of one smull. It emits no instruction. */
    if (!std::is_constant_evaluated())
        asm("" : "+r"(u));
    uint32_t acc = c[N];
    for (std::size_t k = N - 1; k >= 1; --k)
        acc = c[k] + static_cast<uint32_t>(
                         (static_cast<int64_t>(static_cast<int32_t>(acc)) * u) >> (32 + SH));
    const int32_t d = static_cast<int32_t>(
        (static_cast<int64_t>(static_cast<int32_t>(acc)) * u) >> (32 + E1 - 35));
    const int64_t p = static_cast<int64_t>((static_cast<uint64_t>(c[0]) << 3) | (c[N] & 7u)) + d;
    return static_cast<uint64_t>(Zero && p < 0 ? 0 : p);
}

/* pi/2 and pi with 35 fraction bits; both round to round(pi/2 2^f) and round(pi 2^f) at every
 * frac f 0..31 through round35, so the axes give exactly the rounded multiples. */
inline constexpr uint64_t kHalfPi35 = 0xC90FDAA22u;
inline constexpr uint64_t kPi35 = 2 * kHalfPi35;

/* round(v / 2^(35 - frac)), frac 0..31, low 32 bits (the wrap of angles that do not fit).
 * From frac 3 up, with s = frac - 3, the low 64 bits of v 2^s hold the result in their high
 * word (bits 35 - frac .. 66 - frac of v; what v 2^s loses above bit 63 lies above the 32 bits
 * kept) and the rounding bit, bit 34 - frac of v, as bit 31 of their low word: two shifts and
 * an add instead of a 64-bit shift by a count that may reach 32. Frac 0..2 shift the high word
 * alone (k = 34 - frac in 32..34 keeps one bit below the result). */
constexpr uint32_t round35(uint64_t v, uint32_t frac)
{
    const uint32_t vh = static_cast<uint32_t>(v >> 32);
    const uint32_t vl = static_cast<uint32_t>(v);
    if (frac < 3) [[unlikely]] {
        const uint32_t t = vh >> (2 - frac);
        return (t >> 1) + (t & 1u);
    }
    const uint32_t s = frac - 3;
    const uint32_t h = (vh << s) | ((vl >> 1) >> (31 - s));
    return h + ((vl << s) >> 31);
}

/* A row of the atan table at the offset h32 (a 32-bit fraction), 35 fraction bits: the steps of
 * seg_poly35<4, kAtanE1, kAtanSh> on the row's words, c0 read as its word pair. */
constexpr int64_t atan_row35(const AtanRow &row, uint32_t h32)
{
    int32_t u = static_cast<int32_t>(h32 ^ 0x80000000u);
    if (!std::is_constant_evaluated())
        asm("" : "+r"(u)); /* a plain 32-bit word, as in seg_poly35 */
    uint32_t acc = row[5];
    for (std::size_t k = 4; k >= 2; --k)
        acc = row[k] + static_cast<uint32_t>(
                             (static_cast<int64_t>(static_cast<int32_t>(acc)) * u) >> (32 + kAtanSh));
    const int32_t d = static_cast<int32_t>(
        (static_cast<int64_t>(static_cast<int32_t>(acc)) * u) >> (32 + kAtanE1 - 35));
    return static_cast<int64_t>((static_cast<uint64_t>(row[1]) << 32) | row[0]) + d;
}

/* atan(t / 2^32) for t in [0, 2^32), 35 fraction bits: row t >> 27 at the offset t << 5. Unlike
 * the other tables this one needs no clamp at 0: its value is 0 or more for every t (checked
 * over every t, tests/test_equivalence.cpp). */
constexpr uint64_t atan35(const AtanTables *tab, uint32_t t)
{
    return static_cast<uint64_t>(atan_row35(tab->rows[t >> 27], t << 5));
}

constexpr uint64_t atan35(uint32_t t)
{
    return atan35(&QV_TABLE(atan_tables, atan_tables_rt), t);
}

/* recip_y2 of a c in the first segment, [2^31, 2^31 + 2^23): y0 = 512, q0 = 2^31, so
 * y1 = 2^32 - c (2^31 at c = 2^31) and y2 = 2 y1 - q31(c, q31(y1, y1)). */
constexpr uint32_t recip_y2_first(uint32_t c)
{
    const uint32_t y1 = 0u - c;
    return 2u * y1 - q31(c, q31(y1, y1));
}

/* The address of the atan tables, held in one register: GCC otherwise forms it twice (a
 * literal and an addition each), for the reciprocal estimate and for the atan row. A pointer,
 * not a reference: a local reference initialised by a constant expression is constant-evaluated,
 * which would pick the inline definition (addressed through the global offset table). */
constexpr const AtanTables *atan_tables_ptr()
{
    if (std::is_constant_evaluated())
        return &atan_tables;
    const AtanTables *p = &QV_TABLE(atan_tables, atan_tables_rt);
    asm("" : "+r"(p));
    return p;
}

/* n y2 for 0 <= lo < top: the normalised numerator n = lo << d times the reciprocal estimate y2
 * (recip_y2's word, from recip_y2_upper beyond the first segment), so that
 * ratio32<false>(lo, top) is this over 2^30, held below 2^32. */
constexpr uint64_t atan_ratio_q62(const AtanTables *tab, uint32_t lo, uint32_t top)
{
    const uint32_t d = clz32(top);
    const uint32_t c = top << d;
    const uint32_t i = c >> 23; /* 256 + the segment */
    const uint32_t y2 = i != 256 ? recip_y2_upper(c, tab->recip[i - 256] + 256u) : recip_y2_first(c);
    return static_cast<uint64_t>(lo << d) * y2;
}

/* ratio32<false>(2^frac, ax) for ax > 2^frac, frac <= 26 (atan beyond 1), word for word: the
 * numerator normalises to the power of two n = 2^(frac + d), so n y2 / 2^30 is a shift of y2.
 * Beyond the first segment y2 < 2^31: 2 y2 shifted right by 31 - frac - d >= 0. */
constexpr uint32_t atan_ratio_one(const AtanTables *tab, uint32_t ax, uint32_t frac)
{
    const uint32_t d = clz32(ax);
    const uint32_t c = ax << d;
    const uint32_t i = c >> 23;
    if (i == 256) [[unlikely]] {
        const uint64_t t = (static_cast<uint64_t>(recip_y2_first(c)) << (frac + d)) >> 30;
        return t >> 32 ? 0xFFFFFFFFu : static_cast<uint32_t>(t);
    }
    const uint32_t y2 = recip_y2_upper(c, tab->recip[i - 256] + 256u);
    return (y2 << 1) >> (31 - frac - d);
}

/* round35 for frac 0..29 and v < pi 2^35 (the angles): w = v >> 5 is below 2^32 and
 * h = w >> (29 - frac) = floor(v / 2^(34 - frac)) (below 2^32 - 1), so (h + 1) >> 1 =
 * round(v / 2^(35 - frac)): four instructions and no branch. */
constexpr uint32_t round35_angle(uint64_t v, uint32_t frac)
{
    const uint32_t w = static_cast<uint32_t>(v >> 5);
    const uint32_t h = w >> (29 - frac);
    return (h + 1u) >> 1;
}

/* atan2(a, b) for magnitudes a, b not both 0, in [0, pi/2] with 35 fraction bits: the ratio of
 * the smaller to the larger (2^32 - 1 for equal ones), then pi/2 - atan where a > b. The ratio
 * is exact from frac 27 up; below, its error of at most 12 units of 2^-32 stays under 0.2 units
 * of the result. */
constexpr uint64_t angle35(uint32_t a, uint32_t b, uint32_t frac)
{
    const bool steep = a > b;
    const uint32_t lo = steep ? b : a;
    const uint32_t top = steep ? a : b;
    const uint32_t t = a == b          ? 0xFFFFFFFFu
                       : frac >= 27 ? ratio32<true>(lo, top)
                                      : ratio32<false>(lo, top);
    const uint64_t th = atan35(t);
    return steep ? kHalfPi35 - th : th;
}

/* The value of a segment row split for the callers that round it at once: p = 8 c0 + t with
 * t = (cn & 7) + d, d = floor(acc u / 2^(32 + E1 - 35)) (seg_horner), formed as seg_poly35
 * forms them (p is seg_poly35's value before its clamp at 0), so that floor(p / 8) =
 * c0 + (t >> 3) is one word wherever p stays below 2^35. |t| < 2^30 for every table. */
template <std::size_t N, int E1, int SH>
constexpr int32_t seg_horner(const std::array<uint32_t, N + 1> &c, uint32_t h32)
{
    int32_t u = static_cast<int32_t>(h32 ^ 0x80000000u);
    if (!std::is_constant_evaluated()) /* the barrier of seg_poly35 */
        asm("" : "+r"(u));
    uint32_t acc = c[N];
    for (std::size_t k = N - 1; k >= 1; --k)
        acc = c[k] + static_cast<uint32_t>(
                         (static_cast<int64_t>(static_cast<int32_t>(acc)) * u) >> (32 + SH));
    return static_cast<int32_t>(
        (static_cast<int64_t>(static_cast<int32_t>(acc)) * u) >> (32 + E1 - 35));
}

template <std::size_t N, int E1, int SH>
constexpr int32_t seg_tail(const std::array<uint32_t, N + 1> &c, uint32_t h32)
{
    return static_cast<int32_t>(c[N] & 7u) + seg_horner<N, E1, SH>(c, h32);
}

/* round35(v, frac) from A = floor(v / 8) and one = 2^frac: round(v / 2^(35 - frac)) =
 * floor((A + 2^(31 - frac)) / 2^(32 - frac)) (the three bits below A cannot carry past a
 * multiple of 2^(32 - frac) >= 2), the high word of A 2^frac + 2^31: one product, and the
 * rounding bit from its low word. round_word takes A below 2^32, round_wide below 2^33; both
 * give the low 32 bits, as round35 does. */
constexpr uint32_t round_word(uint32_t a, uint32_t one)
{
    const uint64_t t = static_cast<uint64_t>(a) * one;
    return static_cast<uint32_t>(t >> 32) + (static_cast<uint32_t>(t) >> 31);
}

constexpr uint32_t round_wide(uint64_t a, uint32_t one)
{
    return static_cast<uint32_t>(a >> 32) * one + round_word(static_cast<uint32_t>(a), one);
}

/* kHalfPi35 = 8 H1 + 2 with H1 = floor(pi/2 2^32) (33 bits), and kPi35 = 8 (3 2^32 + kPiLow) + 4. */
inline constexpr uint64_t kHalfPiHigh = kHalfPi35 >> 3;
inline constexpr uint32_t kPiLow = static_cast<uint32_t>(kPi35 >> 3);
static_assert((kHalfPi35 & 7) == 2 && (kPi35 >> 35) == 3 && (kPi35 & 7) == 4);

/* round35(kPi35, frac) = round(pi 2^frac) modulo 2^32, from A = 3 2^32 + kPiLow. */
constexpr uint32_t round_pi(uint32_t one)
{
    return 3 * one + round_word(kPiLow, one);
}

/* qv_asin_tab and qv_acos_tab start at 0 at offset 0 of their first rows and never fall below
 * it there (checked over every offset, TEST(AngleTables, RangesOfTheUnclampedValues)), so
 * seg_poly35's clamp at 0 would never act for them: the callers below take p = 8 c0 + t as it is. */

/* asin(s / 2^32) for s in [0, 2^31] (s = 1/2 is row 32 at offset 0) as its row's c0 and t:
 * p = asin 2^35, below 2^34. */
struct AsinLower {
    uint32_t c0;
    int32_t t;
};
constexpr AsinLower asin_lower(uint32_t s)
{
    const auto &row = QV_TABLE(qv_asin_tab, asin_tab_rt)[s >> 26];
    return {row[0], seg_tail<4, kAsinE1, kAsinSh>(row, s << 6)};
}

/* round(sqrt(w 2^32)) for an even w < 2^32, exactly: the steps of sqrt64_round for a 64-bit
 * value with a zero low word, with the normalisation and the final rounding cut to that case.
 * c = clz(w): a = w << c has bit 31 set and is even, the root kernel's mantissa as it is (m =
 * a 2^32 for even c, with sqrt 2 folded into y; a 2^31 for odd c), and the root is sqrt(m) / 2^s,
 * s = c / 2. r = q31(y, a) ~ sqrt(m) held below 2^32, D = m - r^2 exact, and S = r + ph / 2^24,
 * ph the high word of (D >> 6) (y >> 1) (y >> 2 for even c), which lies within -2^-23.6 ..
 * +2^-29.9 of sqrt(m) over every even w. So t = round(S - 2^-23) is round(sqrt(m)) or one less,
 * and q0 = t (s = 0) or floor((t - 1 + 2^(s-1)) / 2^s) (s >= 1) is the rounded root or one less:
 * q0 + 1 is taken when w 2^32 - q0^2 > q0, the one comparison left. */
constexpr uint32_t sqrt_word_round(uint32_t w)
{
    if (w == 0)
        return 0;
    const uint32_t c = clz32(w);
    const uint32_t a = w << c;
    const uint32_t even = (c & 1u) ^ 1u; /* m = a 2^32: the kernel folds in sqrt 2 */
    const uint32_t y = rsqrt_even(a, static_cast<int32_t>(even), 2);
    const uint64_t r64 = (static_cast<uint64_t>(y) * a) >> 31;
    const uint32_t r = static_cast<uint32_t>(r64) | (0u - static_cast<uint32_t>(r64 >> 32));
    const uint64_t m = static_cast<uint64_t>(w << (c & ~1u)) << 32;
    const int64_t dm = static_cast<int64_t>(m - static_cast<uint64_t>(r) * r);
    const int32_t d6 = static_cast<int32_t>(dm >> 6);
    const int32_t yh = static_cast<int32_t>(y >> (1 + even));
    const int32_t ph = static_cast<int32_t>((static_cast<int64_t>(d6) * yh) >> 32);
    uint32_t q = r + static_cast<uint32_t>((ph + (1 << 23) - 2) >> 24);
    const uint32_t s = c >> 1;
    if (s != 0)
        q = (((q - 1) >> (s - 1)) + 1) >> 1;
    const int64_t e = static_cast<int64_t>((static_cast<uint64_t>(w) << 32) - static_cast<uint64_t>(q) * q);
    if (e > static_cast<int64_t>(q))
        ++q;
    return q;
}

/* acos(s / 2^32) for s = 2^32 - z in (2^31, 2^32], from z < 2^31:
 * acos(1 - z) = sqrt(2z) (1 + K(z)) with q = sqrt(2z) with 32 fraction bits (rounded) and K
 * from qv_acos_tab (below 0.048: its value k = K 2^35 fits a word), so the angle with 35
 * fraction bits is 8 q + h, h = hi(q, k) the product q K with 35 fraction bits. */
struct AcosUpper {
    uint32_t q, h;
};
constexpr AcosUpper acos_upper(uint32_t z)
{
    const uint32_t q = sqrt_word_round(z << 1);
    const auto &row = QV_TABLE(qv_acos_tab, acos_tab_rt)[z >> 27];
    const uint32_t k = (row[0] << 3) + static_cast<uint32_t>(seg_tail<3, kAcosE1, kAcosSh>(row, z << 5));
    return {q, hi(q, k)};
}

/* Row `row` of table `table` (0 atan, 1 asin,
 * 2 tan, 3 cot, 4 acos) at the offset h, 35 fraction bits; an unknown table gives 0. */
constexpr uint64_t angle_seg35(uint32_t table, uint32_t row, uint32_t h)
{
    switch (table) {
    case 0: {
        const int64_t p = atan_row35(QV_TABLE(atan_tables, atan_tables_rt).rows[row & 31u], h);
        return static_cast<uint64_t>(p < 0 ? 0 : p);
    }
    case 1: return seg_poly35<4, kAsinE1, kAsinSh, true>(QV_TABLE(qv_asin_tab, asin_tab_rt)[row % 33u], h);
    case 2: return seg_poly35<4, kTanE1, kTanSh, true>(QV_TABLE(qv_tan_tab, tan_tab_rt)[row & 31u], h);
    case 3: return seg_poly35<4, kCotE1, kCotSh, false>(QV_TABLE(atan_tables, atan_tables_rt).cot[row % 17u], h);
    case 4: return seg_poly35<3, kAcosE1, kAcosSh, true>(QV_TABLE(qv_acos_tab, acos_tab_rt)[row & 15u], h);
    default: return 0;
    }
}

/* atan2x from frac 27 up (and the domain error from 32), out of line: the magnitudes' angle with
 * the exact ratio (angle35), pi minus it for x < 0, rounded by round35, then y's sign. The count
 * comes first: so the callers' registers hold their arguments where their fast paths want them. */
[[gnu::noinline, gnu::cold]] constexpr int32_t atan2x_high(uint32_t frac, int32_t y, int32_t x)
{
    if (frac >= 32)
        return edom(0);
    if ((y | x) == 0)
        return 0;
    const uint64_t t = angle35(magnitude(y), magnitude(x), frac);
    uint64_t a = x < 0 ? kPi35 - t : t;
    if constexpr (kMaskSelect) {
        const uint64_t xm = static_cast<uint64_t>(static_cast<int64_t>(x >> 31));
        a = ((t ^ xm) - xm) + (kPi35 & xm);
    }
    return apply_sign(round35(a, frac), y < 0);
}

/* atanx from frac 27 up (and the domain error from 32), out of line: as atanx, with the exact
 * ratio above 1. */
[[gnu::noinline, gnu::cold]] constexpr int32_t atanx_high(uint32_t frac, int32_t x)
{
    if (frac >= 32)
        return edom(0);
    const uint32_t ax = magnitude(x);
    const uint32_t one = 1u << frac;
    uint32_t t = 0xFFFFFFFFu;
    if (ax < one)
        t = (ax << 1) << (31 - frac);
    else if (ax > one)
        t = ratio32<true>(one, ax);
    if (!std::is_constant_evaluated())
        asm("" : "+r"(t)); /* one evaluation of the row */
    const uint64_t th = atan35(t);
    return apply_sign(round35(ax > one ? kHalfPi35 - th : th, frac), x < 0);
}

/* Angle of (x, y): the magnitudes' angle in [0, pi/2] (the ratio of the smaller to the larger,
 * 2^32 - 1 for equal ones, then pi/2 - atan where |y| > |x|), pi minus it for x < 0, rounded to
 * frac bits, then y's sign. So atan2(-y, x) = -atan2(y, x) exactly for y != 0, and y = 0 gives
 * 0 or (x < 0) round(pi 2^frac). Up to frac 26 the short ratio's error of at most 12 units of
 * 2^-32 stays under 0.2 units of the result; from 27 up atan2x_high takes the exact one. */
constexpr int32_t atan2x(int32_t y, int32_t x, uint32_t frac)
{
    if (frac >= 27) [[unlikely]]
        return atan2x_high(frac, y, x);
    /* The magnitudes from the sign masks, (v ^ m) - m, on every target: two instructions
     * each on ARM, where the tests on the two signs would branch through four paths. */
    const uint32_t my = static_cast<uint32_t>(y >> 31), mx = static_cast<uint32_t>(x >> 31);
    const uint32_t ay = (static_cast<uint32_t>(y) ^ my) - my;
    const uint32_t ax = (static_cast<uint32_t>(x) ^ mx) - mx;
    const bool steep = ay > ax;
    const AtanTables *tab = atan_tables_ptr();
    /* the ratio r = ratio32<false>(lo, top) as atan35 reads it, row r >> 27 at the offset
     * r << 5, straight from the product p = r 2^30 (2^32 - 1 where p reaches 2^62) */
    uint32_t row = 31, h = 0xFFFFFFE0u;
    if (ay != ax) [[likely]] {
        const uint64_t p = atan_ratio_q62(tab, steep ? ax : ay, steep ? ay : ax);
        if ((p >> 62) == 0) [[likely]] {
            row = static_cast<uint32_t>(p >> 57);
            h = static_cast<uint32_t>(p >> 25) & ~31u;
        }
    } else if (ay == 0) {
        return 0;
    }
    const uint64_t th = static_cast<uint64_t>(atan_row35(tab->rows[row], h));
    uint64_t t = th;
    if (steep) [[likely]] /* either way half the time: the layout of the jump saves one */
        t = kHalfPi35 - th;
    uint64_t a = x < 0 ? kPi35 - t : t;
    if constexpr (kMaskSelect) { /* the same pi - t for x < 0, from x's sign mask */
        const uint64_t xm = static_cast<uint64_t>(static_cast<int64_t>(x >> 31));
        a = ((t ^ xm) - xm) + (kPi35 & xm);
    }
    return apply_sign(round35_angle(a, frac), y < 0);
}

/* atan x = atan2(x, 1): the same bits as qv_atan2x(x, 2^frac, frac) would give, with the
 * comparisons of atan2x decided by |x| against 1. Below 1 the ratio is x itself, a shift; above,
 * the ratio 1/|x| is a shift of the reciprocal estimate. */
constexpr int32_t atanx(int32_t x, uint32_t frac)
{
    if (frac >= 27) [[unlikely]]
        return atanx_high(frac, x);
    const uint32_t ax = magnitude(x);
    const uint32_t one = 1u << frac;
    const AtanTables *tab = atan_tables_ptr();
    uint32_t t = 0xFFFFFFFFu; /* |x| = 1 */
    if (ax < one)
        t = (ax << 1) << (31 - frac);
    else if (ax > one) [[likely]] /* pi/2 - atan(1/x) below */
        t = atan_ratio_one(tab, ax, frac);
    /* one evaluation of the row for the three cases (no instruction) */
    if (!std::is_constant_evaluated())
        asm("" : "+r"(t));
    const uint64_t th = atan35(tab, t);
    const uint64_t a = ax > one ? kHalfPi35 - th : th;
    return apply_sign(round35_angle(a, frac), x < 0);
}

/* asin on the magnitude, the sign after: odd exactly. Below 1/2 (|x| <= 2^(frac - 1), that is
 * s = |x| 2^(32 - frac) <= 2^31) the table; above, pi/2 - acos(s) from
 * z = 2^32 - s = (2^frac - |x|) 2^(32 - frac). Each angle v with 35 fraction bits is rounded
 * from A = floor(v / 8): c0 + (t >> 3) below 1/2, and above
 * floor((8 H1 + 2 - 8 q - h) / 8) = H1 - q - floor((h + 5) / 8). */
constexpr int32_t asinx(int32_t x, uint32_t frac)
{
    if (frac >= 32) [[unlikely]]
        return edom(0);
    const uint32_t ax = magnitude(x);
    const uint32_t one = 1u << frac;
    if (ax > one) [[unlikely]]
        return edom(0);
    uint32_t r;
    if (ax <= one >> 1) {
        const AsinLower p = asin_lower((ax << 1) << (31 - frac));
        r = round_word(p.c0 + static_cast<uint32_t>(p.t >> 3), one);
    } else {
        const AcosUpper a = acos_upper(((one - ax) << 1) << (31 - frac));
        r = round_wide(kHalfPiHigh - a.q - ((a.h + 5) >> 3), one);
    }
    return apply_sign(r, x < 0);
}

/* acos on the magnitude; for x < 0 acos(x) = round(pi 2^frac) - acos(|x|) in integers, so the
 * identity holds exactly (modulo 2^32 where the angles wrap). A = floor(v / 8) as for asin:
 * below 1/2 floor((8 H1 + 2 - 8 c0 - t) / 8) = H1 - c0 + floor((2 - t) / 8), an angle in
 * [pi/3, pi/2], so 2^32 plus a word; above, q + floor(h / 8). */
constexpr int32_t acosx(int32_t x, uint32_t frac)
{
    if (frac >= 32) [[unlikely]]
        return edom(0);
    const uint32_t ax = magnitude(x);
    const uint32_t one = 1u << frac;
    if (ax > one) [[unlikely]]
        return edom(0);
    uint32_t r;
    if (ax <= one >> 1) {
        const AsinLower p = asin_lower((ax << 1) << (31 - frac));
        r = one + round_word(static_cast<uint32_t>(kHalfPiHigh) - p.c0 +
                                 static_cast<uint32_t>((2 - p.t) >> 3),
                             one);
    } else {
        const AcosUpper a = acos_upper(((one - ax) << 1) << (31 - frac));
        r = round_wide(static_cast<uint64_t>(a.q) + (a.h >> 3), one);
    }
    return static_cast<int32_t>(x < 0 ? round_pi(one) - r : r);
}

/* ~2^62 / c for a normalised c (bit 31 set), division-free and short: y0 from the reciprocal
 * table (256 + i, without qv_invx's extra unit at i = 0), y1 = y0 (2 - m y0) with the exact
 * y0^2 2^14 (as recip_word), y2 = y1 (2 - m y1) with y1^2 truncated to 30 bits. Against
 * T = round(2^64 / c') for c' = c or c + 1 (the rounded word of the tangent's cotangent path;
 * 2^33 - 1 for c' = 2^31), 4 y2 - T lies in [-2, 21] for every c (TEST(AngleKernels,
 * ShortReciprocal)). */
constexpr uint32_t recip_short(const AtanTables *tab, uint32_t c)
{
    const uint32_t y0 = tab->recip[(c >> 23) - 256u] + 256u;
    const uint32_t y1 = (y0 << 23) - hi(c, (y0 * y0) << 14);
    return 2u * y1 - hi(c, hi(y1, y1) << 2);
}

constexpr uint32_t recip_short(uint32_t c)
{
    return recip_short(&QV_TABLE(atan_tables, atan_tables_rt), c);
}

/* The cotangent path of tanx below in full: tan(w pi/2) = J(e) / e for e = 1 - w in (0, 1/2]
 * quarter turns (63 fraction bits), J(e) = e cot(e pi/2) from qv_cot_tab rounded to j32 with
 * 32 fraction bits, e = m 2^(1 - z) with m in [1/2, 1) rounded to 32 bits c (held below 2^32),
 * T = 2^32 + round(2^32 (2^32 - c) / c) = round(2^64 / c) from the exact ratio (2^33 - 1 for
 * c = 2^31), and the result round(jm / 2^n), jm = floor(j32 T / 2), n = 64 - z - frac, low 32
 * bits: n above 32 takes the high word of jm alone, n = 1..32 the high word of jm 2^(32 - n)
 * with the rounding bit atop its low word, n <= 0 the low word of jm 2^-n. tanx takes its
 * common case without the exact ratio; this is the rest. */
constexpr uint32_t tan_cot_exact(uint64_t e, uint32_t frac)
{
    e += (e == 0); /* the pole itself (never reached by a representable angle) */
    const uint32_t j32 = static_cast<uint32_t>(
        (seg_poly35<4, kCotE1, kCotSh, false>(QV_TABLE(atan_tables, atan_tables_rt).cot[static_cast<std::size_t>(e >> 58)],
                                              static_cast<uint32_t>(e >> 26)) +
         4) >> 3);
    const uint32_t z = clz64(e);
    const uint64_t en = e << z;
    const uint32_t eh = static_cast<uint32_t>(en >> 32);
    const uint32_t c = eh + ((static_cast<uint32_t>(en) >> 31) & (~eh != 0 ? 1u : 0u));
    const uint32_t t = c == 0x80000000u ? 0xFFFFFFFFu : ratio32<true>(0u - c, c);
    const uint64_t jm = ((static_cast<uint64_t>(j32) * t) >> 1) +
                        (static_cast<uint64_t>(j32) << 31); /* J/m, 63 fraction bits */
    const int32_t n = 64 - static_cast<int32_t>(z) - static_cast<int32_t>(frac);
    const uint32_t jh = static_cast<uint32_t>(jm >> 32), jl = static_cast<uint32_t>(jm);
    if (n > 32) {
        const uint32_t q = jh >> (n - 33);
        return (q >> 1) + (q & 1u);
    }
    if (n >= 1) {
        const uint32_t sh = static_cast<uint32_t>(32 - n);
        return ((jh << sh) | ((jl >> 1) >> (31 - sh))) + ((jl << sh) >> 31);
    }
    return static_cast<uint32_t>(jm << -n);
}

/* tan x, odd exactly (computed on the magnitude). Reduction: v = |x| (2/pi) / 2^frac in
 * quarter turns modulo 2 (tan's period), 63 fraction bits, from the 32x96-bit product with 2/pi
 * (three products): v is exact to 2^-62 for every x and frac, enough for the relative bound next
 * to the poles that a fitting result can reach. With v = p + F (p the parity, F in [0, 1)):
 * |tan| = tan(w pi/2), w = F or 1 - F, the sign negative for p = 1.
 *   w < 1/2: qv_tan_tab at w (its top 5 bits the segment, the next 32 the offset), whose value
 *   p with 35 fraction bits starts at 0 in the first row and stays below 2^35 - 2 in the last
 *   (checked over every offset), rounded from floor(p / 8) as asin's;
 *   w >= 1/2: tan(w pi/2) = cot(e pi/2) = J(e) / e with e = 1 - w and J(e) = e cot(e pi/2)
 *   (qv_cot_tab, 2/pi down to 1/2), rounded as tan_cot_exact describes: before the rounding the
 *   relative error is below 2^-30 from the kernel, plus 2^-62 / e from the reduction, which
 *   stays below 2^-30 wherever the result fits (it needs e > 2^-31.6 at frac 0).
 * The second path's common case, n = 64 - z - frac >= 40 (z = clz(e)), is the high-word branch
 * of tan_cot_exact: r = round(W / 2^k) with W = j32 T / 2^33 (below 2^31.4) and k = n - 32 >= 8,
 * taken from an estimate. With ch the top word of e 2^z (truncated), y2 = recip_short(ch) and
 * j = floor(p / 8) = c0 + (d >> 3) (j32 or up to two less), W' = 2 hi(j, y2) lies within
 * W - 4.64 .. W + 6.69, so a = hi(j, y2) + 2^(k-2) (plus at most 1, see below) puts
 * W / 2 + 2^(k-2) within a - 4.35 .. a + 2.32: r = (a + 3) >> (k - 1) is exact when a - 5 gives
 * the same quotient, that is unless a multiple of 2^(k-1) lies within 8 units of a (a share of
 * 2^(4 - k) of the calls). There, and for n < 40, tan_cot_exact: at frac 16 about one
 * cotangent-path call in 300 for the window and one in 128 for e < 2^-8. Results of 2^31 units
 * or more (next to the poles, or tan >= 1 at frac 31) keep the low 32 bits of that rounded
 * value. */
constexpr int32_t tanx(int32_t x, uint32_t frac)
{
    if (frac >= 32) [[unlikely]]
        return edom(0);
    const uint32_t mag = magnitude(x);
    const uint64_t v = quarter_turns_q63(mag, frac);
    const bool odd = (v >> 63) != 0;
    const uint64_t half = uint64_t{1} << 62;
    const uint64_t f = v & (2 * half - 1);
    const uint64_t w = odd ? 2 * half - f : f;
    uint32_t r;
    if (w < half) {
        const auto &row = QV_TABLE(qv_tan_tab, tan_tab_rt)[static_cast<std::size_t>(w >> 57)];
        const int32_t t = seg_tail<4, kTanE1, kTanSh>(row, static_cast<uint32_t>(w >> 25));
        r = round_word(row[0] + static_cast<uint32_t>(t >> 3), 1u << frac);
    } else {
        const uint64_t e = 2 * half - w;
        const uint32_t eh = static_cast<uint32_t>(e >> 32), el = static_cast<uint32_t>(e);
        /* clz(e) where eh != 0; eh = 0 gives 32, which takes the exact path: one clz on ARM,
         * and the barrier keeps GCC from branching on eh instead */
        uint32_t z = eh != 0 ? clz32(eh) : 32u;
        if (!std::is_constant_evaluated())
            asm("" : "+r"(z));
        const uint32_t zf = z + frac; /* n = 64 - zf */
        bool exact = zf > 24;
        r = 0;
        if (!exact) [[likely]] {
            /* one base for the row and the estimate; the row's address held in a register, so
             * that GCC adds the rows' offset once (it otherwise adds it to the index apart) */
            const AtanTables *tab = atan_tables_ptr();
            const std::array<uint32_t, 5> *rowp = &tab->cot[eh >> 26];
            if (!std::is_constant_evaluated())
                asm("" : "+r"(rowp));
            const auto &row = *rowp;
            const uint32_t j =
                row[0] + static_cast<uint32_t>(seg_horner<4, kCotE1, kCotSh>(row, (eh << 6) | (el >> 26)) >> 3);
            const uint32_t ch = (eh << z) | (el >> (32 - z)); /* 1 <= z <= 24 */
            const uint32_t y2 = recip_short(tab, ch);
            /* 2^(k-2) added in the high word of the product; ch in its low word (any word would
             * do: it lifts a by at most 1, which the window allows) spares a register clear */
            const uint32_t a = static_cast<uint32_t>(
                (static_cast<uint64_t>(j) * y2 + ((static_cast<uint64_t>(0x40000000u >> zf) << 32) | ch)) >> 32);
            const uint32_t k1 = 31 - zf; /* k - 1 */
            r = (a + 3u) >> k1;
            exact = r != (a - 5u) >> k1;
        }
        if (exact) [[unlikely]]
            r = tan_cot_exact(e, frac);
    }
    return apply_sign(r, odd != (x < 0));
}

/* sqrt(a^2 + b^2) in the common format of a and b, correctly rounded: the 64-bit sum of the
 * squares (at most 2^63) and its exact rounded root; a root of 2^31 or more wraps. */
constexpr int32_t hypotx(int32_t a, int32_t b)
{
    /* the signed squares (INT32_MIN's is 2^62), one smull and one smlal on ARM */
    const uint64_t s = static_cast<uint64_t>(static_cast<int64_t>(a) * a) +
                       static_cast<uint64_t>(static_cast<int64_t>(b) * b);
    return static_cast<int32_t>(sqrt64_round_wide(s));
}

} // namespace qv::impl

#endif /* QUORVEL_DETAIL_ANGLES_H */
