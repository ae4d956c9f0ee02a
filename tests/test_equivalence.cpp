/* SPDX-License-Identifier: MIT */
/* The rewritten kernels give the same bits as before (tests/previous_kernels.h): every 32-bit
 * argument at several fraction counts with QV_SWEEP=full (offline, threads; the figures are in
 * docs/performance.md), a stride through all of them plus the small and extreme arguments in
 * the test command. */
#include "previous_kernels.h"
#include "quorvel_internal.h"
#include "sweep.h"
#include "test_util.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

using qvtest::FirstMismatch;
using qvtest::full_sweep;
using qvtest::sweep_range;

namespace {

constexpr uint64_t kWords = uint64_t{1} << 32;
constexpr int32_t kMin = INT32_MIN;
constexpr int32_t kMax = INT32_MAX;

/* body(w) for every word w (offline) or every step-th one, then in every run for the words
 * within `edge` of 0, of 2^32 (the negative ones next to 0), of INT32_MIN and of INT32_MAX. */
template <class Body>
void sweep_words_and_edges(uint64_t step, uint64_t edge, FirstMismatch &miss, Body body)
{
    sweep_range(0, kWords, full_sweep() ? 1 : step, miss, body);
    for (uint64_t w = 0; w <= edge; ++w) {
        body(w);
        body(kWords - w);
        body(0x80000000u + w);
        body(0x7FFFFFFFu - w);
    }
}

/* fn(x, f) == old(x, f) for every x (offline) or a stride of them, and for |x| <= 2^16 and the
 * 2^16 words at either end of the range in every run, at each count of fracs. */
template <class New, class Old>
void expect_same_for_every_word(New fn, Old old, std::initializer_list<uint32_t> fracs)
{
    FirstMismatch miss;
    for (const uint32_t f : fracs) {
        auto body = [&](uint64_t w) {
            const int32_t x = static_cast<int32_t>(static_cast<uint32_t>(w));
            const int32_t got = fn(x, f), want = old(x, f);
            if (got != want)
                miss.report("x = " + std::to_string(x) + " @" + std::to_string(f) + ": got " +
                            std::to_string(got) + ", want " + std::to_string(want));
        };
        sweep_words_and_edges(0x10001u, 0x10000u, miss, body);
    }
    EXPECT_FALSE(miss.found()) << miss.text();
}

TEST(SameBits, Sine)
{
    expect_same_for_every_word(qv_sinx, previous::sinx, {0, 1, 16, 29, 30, 31});
}

TEST(SameBits, Cosine)
{
    expect_same_for_every_word(qv_cosx, previous::cosx, {0, 1, 16, 29, 30, 31});
}

constexpr std::initializer_list<uint32_t> kFracs = {0, 1, 15, 16, 30, 31};

TEST(SameBits, Exponentials)
{
    expect_same_for_every_word(qv_exp2x, previous::exp2x, kFracs);
    expect_same_for_every_word(qv_expx, previous::expx, kFracs);
    expect_same_for_every_word(qv_exp10x, previous::exp10x, kFracs);
}

TEST(SameBits, Logarithms)
{
    expect_same_for_every_word(qv_log2x, previous::log2x, kFracs);
    expect_same_for_every_word(qv_logx, previous::logx, kFracs);
    expect_same_for_every_word(qv_log10x, previous::log10x, kFracs);
}

/* The kernel itself over every mantissa word (the frac argument is unused). */
TEST(SameBits, LogarithmKernel)
{
    expect_same_for_every_word(
        [](int32_t w, uint32_t) { return static_cast<int32_t>(qv_log2_core(static_cast<uint32_t>(w))); },
        [](int32_t w, uint32_t) { return static_cast<int32_t>(previous::log2_core(static_cast<uint32_t>(w))); },
        {0});
}

/* Every base for a set of exponents and counts; the exponent word is the swept one below. */
TEST(SameBits, PowerEveryBase)
{
    struct Y {
        int32_t y;
        uint32_t xfrac, yfrac;
    };
    for (const Y c : {Y{3 << 15, 16, 16}, Y{-(5 << 16), 16, 16}, Y{1, 31, 0}, Y{-1, 0, 0},
                      Y{kMin, 16, 31}, Y{0x7FFFFFFF, 30, 31}, Y{123456789, 8, 20}})
        expect_same_for_every_word(
            [&](int32_t x, uint32_t) { return qv_powx(x, c.xfrac, c.y, c.yfrac); },
            [&](int32_t x, uint32_t) { return previous::powx(x, c.xfrac, c.y, c.yfrac); }, {0});
}

TEST(SameBits, PowerEveryExponent)
{
    struct X {
        int32_t x;
        uint32_t xfrac, yfrac;
    };
    for (const X c : {X{3 << 15, 16, 16}, X{1, 0, 0}, X{2, 0, 31}, X{kMax, 31, 16},
                      X{1, 31, 1}, X{0x10000, 16, 16}, X{7, 5, 30}})
        expect_same_for_every_word(
            [&](int32_t y, uint32_t) { return qv_powx(c.x, c.xfrac, y, c.yfrac); },
            [&](int32_t y, uint32_t) { return previous::powx(c.x, c.xfrac, y, c.yfrac); }, {0});
}

TEST(SameBits, Roots)
{
    expect_same_for_every_word(qv_sqrtx, previous::sqrtx, kFracs);
    auto isqrt_new = [](int32_t x, uint32_t f, int part) {
        qv_rdiv_t rec = {0, 0};
        const int32_t r = qv_isqrtx(x, f, &rec);
        return part == 0 ? r : part == 1 ? rec.mant : rec.shift;
    };
    auto isqrt_old = [](int32_t x, uint32_t f, int part) {
        qv_rdiv_t rec = {0, 0};
        const int32_t r = previous::isqrtx(x, f, &rec);
        return part == 0 ? r : part == 1 ? rec.mant : rec.shift;
    };
    for (int part = 0; part < 3; ++part)
        expect_same_for_every_word([&](int32_t x, uint32_t f) { return isqrt_new(x, f, part); },
                                   [&](int32_t x, uint32_t f) { return isqrt_old(x, f, part); },
                                   kFracs);
}

/* The angle family's rounding from floor(v / 8), the acos root and the tangent's cotangent path
 * against the 64-bit angles, round35 and the general kernels (x = -2^31 included: |x| = 2^31 is
 * above 1 at every count but 31). */
constexpr std::initializer_list<uint32_t> kAngleFracs = {0, 1, 2, 3, 8, 16, 24, 29, 30, 31};

TEST(SameBits, InverseSine)
{
    expect_same_for_every_word(qv_asinx, previous::angles::asinx, kAngleFracs);
}

TEST(SameBits, InverseCosine)
{
    expect_same_for_every_word(qv_acosx, previous::angles::acosx, kAngleFracs);
}

TEST(SameBits, Tangent)
{
    expect_same_for_every_word(qv_tanx, previous::angles::tanx, kAngleFracs);
}

/* The angles' rounding to frac bits: every frac, the words of v around each rounding tie and
 * each wrap of the 32-bit result, and a stride through [0, 2^40) (the kernels give at most pi
 * with 35 fraction bits, below 2^37). */
TEST(SameBits, AngleRounding)
{
    FirstMismatch miss;
    for (uint32_t f = 0; f < 32; ++f) {
        auto body = [&](uint64_t v) {
            const uint32_t got = qv::impl::round35(v, f), want = previous::round35(v, f);
            if (got != want)
                miss.report("v = " + std::to_string(v) + " @" + std::to_string(f) + ": got " +
                            std::to_string(got) + ", want " + std::to_string(want));
        };
        const uint32_t k = 34 - f; /* the rounding bit; the result's bit 31 is bit k + 32 */
        const uint32_t wrap = k + 32 < 64 ? k + 32 : 63;
        for (uint64_t m = 0; m < 4096; ++m)
            for (const uint64_t base : {(2 * m + 1) << k, m << (k + 1), m << wrap})
                for (uint64_t d = 0; d < 8; ++d) {
                    body(base + d);
                    body(base - d);
                }
        sweep_range(0, uint64_t{1} << 40, full_sweep() ? 0x10001u : 0x100001u, miss, body);
    }
    EXPECT_FALSE(miss.found()) << miss.text();
}

/* The atan kernels of atan2 and atan up to frac 26, piece by piece against the ones they
 * replace: the reciprocal estimate for every normalised divisor word (a stride in the test
 * command; the first segment always whole), the atan rows without their clamp at 0 for every t
 * (the first row whole offline), and the rounding for every count 0..26 on the words around each
 * rounding tie and a stride through [0, pi 2^35]. */
TEST(SameBits, AtanKernels)
{
    using namespace qv::impl;
    const AtanTables *tab = &atan_tables;
    FirstMismatch miss;
    auto y2_body = [&](uint64_t w) {
        const uint32_t c = static_cast<uint32_t>(w), i = c >> 23;
        const uint32_t got = i == 256 ? recip_y2_first(c) : recip_y2_upper(c, tab->recip[i - 256] + 256u);
        if (got != recip_y2(c))
            miss.report("y2, c = " + std::to_string(c));
    };
    sweep_range(0x80000000u, 0x80800000u, 1, miss, y2_body);
    sweep_range(0x80800000u, kWords, full_sweep() ? 1 : 0x101u, miss, y2_body);
    auto atan_body = [&](uint64_t w) {
        const uint32_t t = static_cast<uint32_t>(w);
        if (atan35(tab, t) != previous::atan35(t))
            miss.report("atan35, t = " + std::to_string(t));
    };
    sweep_range(0, 1u << 27, full_sweep() ? 1 : 0x11u, miss, atan_body);
    sweep_range(1u << 27, kWords, full_sweep() ? 1 : 0x101u, miss, atan_body);
    for (uint32_t f = 0; f <= 26; ++f) {
        auto body = [&](uint64_t v) {
            if (v <= kPi35 && round35_angle(v, f) != round35(v, f))
                miss.report("rounding, v = " + std::to_string(v) + " @" + std::to_string(f));
        };
        const uint32_t k = 34 - f;
        for (uint64_t m = 0; (m << (k + 1)) <= kPi35; m += (m >> 12) + 1)
            for (uint64_t d = 0; d < 4; ++d) {
                body(((2 * m + 1) << k) + d);
                body(((2 * m + 1) << k) - d);
            }
        sweep_range(0, kPi35 + 1, full_sweep() ? 0x101u : 0x10001u, miss, body);
    }
    EXPECT_FALSE(miss.found()) << miss.text();
}

TEST(SameBits, Atan)
{
    expect_same_for_every_word(qv_atanx, previous::atanx, {0, 1, 15, 16, 26, 27, 30, 31});
}

/* atan2 against its previous form: every word against a few fixed ones (as y and as x) at the
 * counts around the change of ratio, every pair of a list of edges (zeros, equal magnitudes,
 * powers of two and the tops of the first reciprocal segment, ratios that round to 1) at every
 * count, and random pairs (2^18 in the test command, 10^10 offline) at random counts 0..33. */
TEST(SameBits, Atan2)
{
    FirstMismatch miss;
    auto check = [&](int32_t y, int32_t x, uint32_t f) {
        const int32_t got = qv_atan2x(y, x, f), want = previous::atan2x(y, x, f);
        if (got != want)
            miss.report("(" + std::to_string(y) + ", " + std::to_string(x) + ") @" +
                        std::to_string(f) + ": got " + std::to_string(got) + ", want " +
                        std::to_string(want));
    };
    for (const uint32_t f : {16u, 26u, 27u})
        for (const int32_t v : {1, -65536, kMax, kMin})
            sweep_range(0, kWords, full_sweep() ? 1 : 0x10001u, miss, [&](uint64_t w) {
                const int32_t u = static_cast<int32_t>(static_cast<uint32_t>(w));
                check(u, v, f);
                check(v, u, f);
            });
    std::vector<int32_t> edges = {0, 1, 2, 3, kMax, kMin, kMin + 1, 0x40000000, 0x40000001,
                                  0x403FFFFF, 0x40400000, 0x7FBFFFFF, 0x7FC00000};
    for (uint32_t k = 0; k < 31; ++k)
        for (const uint32_t d : {0u, 1u, (1u << k) >> 8, ((1u << k) >> 8) - 1u})
            edges.push_back(static_cast<int32_t>((1u << k) + d));
    for (int32_t top = kMax; top > 0x100; top /= 3)
        for (int32_t d = 1; d <= 8; ++d)
            edges.push_back(top - d); /* lo / top within 2^-23 of 1 */
    const size_t n = edges.size();
    for (size_t i = 0; i < n; ++i)
        edges.push_back(static_cast<int32_t>(0u - static_cast<uint32_t>(edges[i])));
    for (uint32_t f = 0; f < 34; ++f)
        for (const int32_t a : edges)
            for (const int32_t b : edges)
                check(a, b, f);
    const uint64_t count = full_sweep() ? 10000000000ull : 1u << 18;
    sweep_range(0, count, 1, miss, [&](uint64_t k) {
        qvtool::SplitMix64 rng(k * 0x9E3779B97F4A7C15ull + 7);
        const uint64_t r = rng.next64();
        const uint32_t f = static_cast<uint32_t>(r % 34);
        /* half the pairs with magnitudes spread over all bit lengths */
        const uint32_t sy = (r >> 8) & 31, sx = (r >> 13) & 31;
        int32_t y = static_cast<int32_t>(rng.next32()), x = static_cast<int32_t>(rng.next32());
        if (r & (1u << 20)) {
            y >>= sy;
            x >>= sx;
        }
        check(y, x, f);
    });
    EXPECT_FALSE(miss.found()) << miss.text();
}

/* hypot's root against sqrt64_round, both exact: the words around every rounding boundary and
 * every square (q^2 - q, q^2, q^2 + q and their neighbours) for every q up to the root of 2^63
 * offline and a stride of them in the test command, and random sums; then hypot itself against
 * the previous form for every word against a few fixed ones. */
TEST(SameBits, Hypot)
{
    FirstMismatch miss;
    auto root = [&](uint64_t v) {
        if (qv::impl::sqrt64_round_wide(v) != qv::impl::sqrt64_round(v))
            miss.report("root of " + std::to_string(v));
    };
    sweep_range(0, 3037000500u, full_sweep() ? 1 : 0x10001u, miss, [&](uint64_t q) {
        const uint64_t s = q * q;
        for (const uint64_t v : {s - q, s - q + 1, s - 1, s, s + 1, s + q, s + q + 1})
            if (v <= uint64_t{1} << 63)
                root(v);
    });
    sweep_range(0, full_sweep() ? kWords : 1u << 18, 1, miss, [&](uint64_t k) {
        qvtool::SplitMix64 rng(k * 0xD1B54A32D192ED03ull + 3);
        const uint64_t r = rng.next64();
        root((r >> 1) >> (r & 63));
    });
    for (const int32_t b : {0, 1, -1, 46341, kMax, kMin})
        sweep_range(0, kWords, full_sweep() ? 1 : 0x10001u, miss, [&](uint64_t w) {
            const int32_t a = static_cast<int32_t>(static_cast<uint32_t>(w));
            if (qv_hypotx(a, b) != previous::hypotx(a, b))
                miss.report("hypot(" + std::to_string(a) + ", " + std::to_string(b) + ")");
        });
    EXPECT_FALSE(miss.found()) << miss.text();
}

/* qv_xtoa against its previous form, both writing into a buffer of QV_XTOA_BUFSIZE(nd) bytes
 * plus guard bytes, all prefilled alike: the same return value and the same bytes everywhere, so
 * the text, its NUL and every untouched byte agree. At every count and ndigits 0..12: arguments
 * whose V (the truncated decimal integer) sits at and around each power of ten and each
 * rounding carry (V = 10^j - 10^i / 2), the words at either end, and random words of every bit
 * length (2^12 per count and ndigits in the test command, 2^22 with QV_SWEEP=full). */
void expect_same_text(FirstMismatch &miss, int32_t x, uint32_t frac, int nd)
{
    constexpr size_t kGuard = 16;
    const size_t size = QV_XTOA_BUFSIZE(nd) + 2 * kGuard;
    char got[64], want[64];
    std::memset(got, 0x5A, size);
    std::memset(want, 0x5A, size);
    const int rg = qv_xtoa(got + kGuard, x, frac, nd);
    const int rw = previous::xtoa(want + kGuard, x, frac, nd);
    if (rg != rw || std::memcmp(got, want, size) != 0)
        miss.report("x = " + std::to_string(x) + " @" + std::to_string(frac) + ", " +
                    std::to_string(nd) + " digits: got \"" + std::string(got + kGuard) + "\" (" +
                    std::to_string(rg) + "), want \"" + std::string(want + kGuard) + "\" (" +
                    std::to_string(rw) + ")");
}

TEST(SameBits, NormalisedText)
{
    FirstMismatch miss;
    auto one = [&](int32_t x, uint32_t frac, int nd) { expect_same_text(miss, x, frac, nd); };
    /* The words whose V is near t: x = t 2^frac / 10^k, rounded either way, and neighbours. */
    auto near = [&](long double t, uint32_t frac, int nd) {
        const long double xf = t * (long double)(uint64_t{1} << frac) /
                               (long double)std::pow(10.0L, qv_fracdig_tab[frac]);
        if (xf > 2147483647.0L)
            return;
        const int64_t x0 = static_cast<int64_t>(xf);
        for (int64_t x = x0 - 2; x <= x0 + 3; ++x)
            if (x >= 1 && x <= INT32_MAX) {
                one(static_cast<int32_t>(x), frac, nd);
                one(static_cast<int32_t>(-x), frac, nd);
            }
    };
    const uint64_t randoms = full_sweep() ? uint64_t{1} << 22 : uint64_t{1} << 12;
    for (uint32_t frac = 0; frac < 32; ++frac) {
        for (int nd = 0; nd <= 12; ++nd) {
            for (int j = 0; j <= 11; ++j) {
                const long double p = std::pow(10.0L, j);
                near(p, frac, nd);
                for (int i = 0; i <= j; ++i)
                    near(p - std::pow(10.0L, i) / 2, frac, nd);
            }
            for (int32_t x : {0, 1, -1, 2, 7, INT32_MIN, INT32_MIN + 1, INT32_MAX, INT32_MAX - 1})
                one(x, frac, nd);
            qvtest::Rng rng{0x5eed0000u + frac * 16 + static_cast<uint32_t>(nd)};
            for (uint64_t r = 0; r < randoms && !miss.found(); ++r)
                one(r & 1 ? rng.spread32() : rng.nexti32(), frac, nd);
        }
    }
    EXPECT_FALSE(miss.found()) << miss.text();
}

/* qv_atox against its previous form: the same result, the same end pointer and the same errno
 * (both start from a sentinel) for every text, with an end pointer and without. */
class SameParse {
public:
    explicit SameParse(FirstMismatch &miss) : miss_(miss) {}
    void operator()(const char *text, uint32_t frac) const
    {
        char *eg = nullptr, *ew = nullptr;
        errno = qvtest::kErrnoSentinel;
        const int32_t got = qv_atox(text, &eg, frac);
        const int errg = errno;
        errno = qvtest::kErrnoSentinel;
        const int32_t want = previous::atox(text, &ew, frac);
        const int errw = errno;
        errno = qvtest::kErrnoSentinel;
        const int32_t bare = qv_atox(text, nullptr, frac);
        const int errb = errno;
        if (got != want || eg != ew || errg != errw || bare != want || errb != errw) {
            char what[160];
            std::snprintf(what, sizeof what,
                          " @%u: got %d end +%td errno %d (%d without end, errno %d), want %d "
                          "end +%td errno %d",
                          static_cast<unsigned>(frac), got, eg - text, errg, bare, errb, want,
                          ew - text, errw);
            std::string msg = "\"";
            msg += text;
            msg += '"';
            msg += what;
            miss_.report(msg);
        }
    }

private:
    FirstMismatch &miss_;
};

/* The texts the writers give every word: qv_xtoa_fixed at the least places that read back and
 * at 9, qv_xtoa_short, qv_xtoa with 6 digits, written at counts 0, 16 and 31 and read at the
 * count written (and the 9-place text at 31 and 0 as well, where it saturates or loses its
 * fraction). Every word with QV_SWEEP=full (offline), a stride of them and the words at both
 * ends in the test command. */
TEST(SameBits, ParsingWrittenTexts)
{
    FirstMismatch miss;
    const SameParse same(miss);
    auto body = [&](uint64_t w) {
        const int32_t x = static_cast<int32_t>(static_cast<uint32_t>(w));
        char buf[QV_XTOA_FIXED_BUFSIZE(12)];
        for (const uint32_t f : {0u, 16u, 31u}) {
            qv_xtoa_fixed(buf, x, f, qv_fracdig_tab[f]);
            same(buf, f);
            qv_xtoa_fixed(buf, x, f, 9);
            same(buf, f);
            same(buf, 31u - f);
            qv_xtoa_short(buf, x, f);
            same(buf, f);
            qv_xtoa(buf, x, f, 6);
            same(buf, f);
        }
    };
    sweep_words_and_edges(0x4001u, 0x100u, miss, body);
    EXPECT_FALSE(miss.found()) << miss.text();
}

/* Every fraction word of nine decimals, "0.ddddddddd" and "-1.ddddddddd", read at counts 31 and
 * 16, and with fewer decimals (the word's leading digits) at 31: the one-word quotient over all
 * its arguments (a stride in the test command). */
TEST(SameBits, ParsingFractionWords)
{
    FirstMismatch miss;
    const SameParse same(miss);
    auto body = [&](uint64_t a) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "0.%09u", static_cast<unsigned>(a));
        same(buf, 31);
        same(buf, 16);
        buf[3 + a % 9] = '\0'; /* 1 to 9 decimals */
        same(buf, 31);
        std::snprintf(buf, sizeof buf, "-1.%09u", static_cast<unsigned>(a));
        same(buf, 30);
        same(buf, 16);
    };
    sweep_range(0, 1000000000u, full_sweep() ? 1 : 0x3FFFu, miss, body);
    EXPECT_FALSE(miss.found()) << miss.text();
}

/* Texts around the written ones: every cut of the text, digits added to either side (ten and
 * more on a side leave the one scan), leading zeros, white space, signs, a bare point, exponents
 * (well formed, cut and huge) and junk behind, each read at counts 0, 1, 16, 30 and 31: words of
 * every bit length (2^9 in the test command, 2^20 offline) and the extreme words. */
TEST(SameBits, ParsingMutatedTexts)
{
    FirstMismatch miss;
    const SameParse same(miss);
    static const char *const kPrefix[] = {"", " ", "\t\n\v\f\r ", "+", "-", "--", "+-", "-+", " -",
                                          "0", "000000000", "-0", ".", "x", "\xb0"};
    static const char *const kSuffix[] = {"", "0", "5", "123456789", "0000000000", "e", "E", "e+",
                                          "e-", "e5", "E-3", "e+12", "e-40", "e99999999999999999999",
                                          "e-99999999999999999999", "e0x", "x", ".", ". 1", " 1",
                                          "-", "\xb9"};
    auto texts = [&](const std::string &t) {
        /* t's integer digits and its point, if any, split off the sign */
        const size_t sign = t[0] == '-' ? 1 : 0;
        const size_t dot = t.find('.');
        for (uint32_t f : {0u, 1u, 16u, 30u, 31u}) {
            for (size_t i = 0; i <= t.size(); ++i)
                same(t.substr(0, i).c_str(), f);
            for (const char *pre : kPrefix)
                for (const char *suf : kSuffix)
                    same((pre + t.substr(sign) + suf).c_str(), f);
            const std::string body = t.substr(sign);
            same((t.substr(0, sign) + "0000" + body).c_str(), f);
            if (dot != std::string::npos) {
                same((t.substr(0, dot) + t.substr(dot + 1)).c_str(), f);   /* no point */
                same((t.substr(0, sign) + t.substr(dot)).c_str(), f);      /* no integer digit */
                same((t.substr(0, dot + 1)).c_str(), f);                  /* no decimal */
                same((t.substr(0, dot) + "1234567" + t.substr(dot)).c_str(), f);
            }
        }
    };
    auto word = [&](int32_t x) {
        char buf[QV_XTOA_FIXED_BUFSIZE(12)];
        for (const uint32_t f : {0u, 16u, 31u}) {
            qv_xtoa_fixed(buf, x, f, 9);
            texts(buf);
            qv_xtoa_short(buf, x, f);
            texts(buf);
        }
    };
    for (const int32_t x : {0, 1, -1, 2, INT32_MIN, INT32_MIN + 1, INT32_MAX, INT32_MAX - 1})
        word(x);
    const uint64_t randoms = full_sweep() ? uint64_t{1} << 20 : uint64_t{1} << 9;
    sweep_range(0, randoms, 1, miss, [&](uint64_t r) {
        qvtest::Rng rng{0xa70c0000u + r};
        word(r & 1 ? rng.spread32() : rng.nexti32());
    });
    EXPECT_FALSE(miss.found()) << miss.text();
}

/* The same comparison over every word (QV_SWEEP=full; a stride of 65537 in the test command) at
 * counts and digit numbers that take each path: a 32-bit V with digits dropped (16:6, 0:0,
 * 20:0, 24:1, 12:5, 29:9), shown whole with zeros behind (1:1, 4:2, 8:12), and a V of 33 bits,
 * whose last digit is shown (30:10), decides the rounding alone (30:9) or is dropped with
 * others (30:8, 31:3, 31:0). */
TEST(SameBits, NormalisedTextEveryWord)
{
    FirstMismatch miss;
    const struct {
        uint32_t frac;
        int nd;
    } pairs[] = {{16, 6}, {0, 0},  {20, 0}, {24, 1},  {12, 5}, {29, 9}, {1, 1},
                 {4, 2},  {8, 12}, {30, 10}, {30, 9}, {30, 8}, {31, 3}, {31, 0}};
    for (const auto &p : pairs)
        sweep_range(0, kWords, full_sweep() ? 1 : 0x10001u, miss, [&](uint64_t w) {
            expect_same_text(miss, static_cast<int32_t>(static_cast<uint32_t>(w)), p.frac, p.nd);
        });
    EXPECT_FALSE(miss.found()) << miss.text();
}

/* qv_xtoa_fixed against its previous form, both writing into a buffer of
 * QV_XTOA_FIXED_BUFSIZE(nd) bytes plus guard bytes, all prefilled alike: the same return value,
 * errno and bytes everywhere. Every word (offline) or a stride of them plus the words near 0 and
 * either end, at counts 0, 1, 16, 31 and 0..12 decimals (0, 1, 2, 5, 6, 9, 10, 12 offline); in
 * every run also a short stride at every count, and the rejected counts. */
TEST(SameBits, FixedText)
{
    FirstMismatch miss;
    constexpr size_t kGuard = 16;
    auto one = [&](int32_t x, uint32_t frac, int nd) {
        const size_t size = static_cast<size_t>(QV_XTOA_FIXED_BUFSIZE(nd)) + 2 * kGuard;
        char got[64], want[64];
        std::memset(got, 0x5A, size);
        std::memset(want, 0x5A, size);
        errno = 0;
        const int rg = qv_xtoa_fixed(got + kGuard, x, frac, nd);
        const int eg = errno;
        errno = 0;
        const int rw = previous::xtoa_fixed(want + kGuard, x, frac, nd);
        const int ew = errno;
        if (rg != rw || eg != ew || std::memcmp(got, want, size) != 0)
            miss.report("x = " + std::to_string(x) + " @" + std::to_string(frac) + ", " +
                        std::to_string(nd) + " decimals: got \"" +
                        std::string(got + kGuard, strnlen(got + kGuard, size - kGuard)) + "\" (" +
                        std::to_string(rg) + "), want \"" +
                        std::string(want + kGuard, strnlen(want + kGuard, size - kGuard)) +
                        "\" (" + std::to_string(rw) + ")");
    };
    for (const uint32_t frac : {0u, 1u, 16u, 31u})
        for (int nd = 0; nd <= 12; ++nd) {
            if (full_sweep() && nd != 0 && nd != 1 && nd != 2 && nd != 5 && nd != 6 && nd != 9 &&
                nd != 10 && nd != 12)
                continue;
            auto body = [&](uint64_t w) { one(static_cast<int32_t>(w), frac, nd); };
            sweep_words_and_edges(0x10001u, 0x10000u, miss, body);
        }
    /* counts 32 and 33 and -1 decimals: both reject them alike, the buffer untouched */
    for (uint32_t frac = 0; frac <= 33; ++frac)
        for (int nd = -1; nd <= 12; ++nd)
            for (uint64_t w = frac; w < kWords; w += 0x100003u)
                one(static_cast<int32_t>(w), frac, nd);
    EXPECT_FALSE(miss.found()) << miss.text();
}

} // namespace
