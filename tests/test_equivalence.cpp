/* SPDX-License-Identifier: MIT */
/* The rewritten kernels give the same bits as before (tests/previous_kernels.h): every 32-bit
 * argument at several fraction counts with QV_SWEEP=full (offline, threads; the figures are in
 * docs/performance.md), a stride through all of them plus the small and extreme arguments in
 * the test command. */
#include "previous_kernels.h"
#include "quorvel_internal.h"
#include "sweep.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <initializer_list>
#include <string>

using qvtest::FirstMismatch;
using qvtest::full_sweep;
using qvtest::sweep_range;

namespace {

constexpr uint64_t kWords = uint64_t{1} << 32;
constexpr int32_t kMin = INT32_MIN;
constexpr int32_t kMax = INT32_MAX;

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
        sweep_range(0, kWords, full_sweep() ? 1 : 0x10001u, miss, body);
        for (uint64_t w = 0; w <= 0x10000u; ++w) {
            body(w);
            body(kWords - w);
            body(0x80000000u + w);
            body(0x7FFFFFFFu - w);
        }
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

} // namespace
