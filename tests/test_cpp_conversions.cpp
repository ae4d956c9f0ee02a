/* SPDX-License-Identifier: MIT */
/* The compile-time twins of qv_ftox and qv_dtox in quorvel.hpp (the code from_float and
 * from_double run in constant expressions) against the C functions, run here at run time:
 * float bit patterns strided over the whole 2^32 at every frac, double patterns at random with
 * the ties and the saturation edges of each frac.
 *
 * With QV_EXHAUSTIVE_FRACS=0,16,31 (any list) the float comparison covers all 2^32 patterns at
 * those fracs, on QV_THREADS threads (default: all cores); about 3 s per frac on 6 threads.
 * Without it, runs of consecutive patterns at a period stand in for the whole range. */
#include "quorvel.hpp"
#include "test_util.h"
#include "thread_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

using qvtest::Rng;

namespace {

/* Patterns lo..hi-1 (64-bit bounds) at frac f; returns the number of mismatches and keeps the
 * first one. */
std::uint64_t float_mismatches(std::uint64_t lo, std::uint64_t hi, std::uint64_t step, unsigned f,
                               std::uint32_t *first)
{
    std::uint64_t bad = 0;
    for (std::uint64_t b = lo; b < hi; b += step) {
        const float v = std::bit_cast<float>(static_cast<std::uint32_t>(b));
        if (qv::detail::ftox(v, f) != qv_ftox(v, f)) {
            if (bad++ == 0)
                *first = static_cast<std::uint32_t>(b);
        }
    }
    return bad;
}

/* 2^17 patterns per frac, strided over the whole range from an odd offset of its own. */
TEST(CppConversionTwins, FloatPatternsAtEveryFrac)
{
    for (unsigned f = 0; f < 32; ++f) {
        std::uint32_t first = 0;
        const std::uint64_t offset = 2 * f + 1;
        EXPECT_EQ(float_mismatches(offset, std::uint64_t{1} << 32, 1u << 15, f, &first), 0u)
            << "frac " << f << ", first pattern 0x" << std::hex << first;
    }
}

TEST(CppConversionTwins, DoublesAtEveryFrac)
{
    Rng rng(1402);
    for (unsigned f = 0; f < 32; ++f) {
        const double scale = static_cast<double>(std::uint32_t{1} << f);
        for (int i = 0; i < 20000; ++i) {
            const std::int64_t n = static_cast<std::int64_t>(rng.nexti32()) >> (rng.next32() % 32);
            const double values[] = {
                std::bit_cast<double>(rng.next64()),          /* any pattern: NaN, inf, denormals */
                (static_cast<double>(n) + 0.5) / scale,       /* a tie */
                static_cast<double>(n) / scale,               /* exact */
                std::bit_cast<double>(std::bit_cast<std::uint64_t>((static_cast<double>(n) + 0.5) / scale) +
                                      (rng.next32() & 1 ? 1 : -1)), /* next to a tie */
                (2147483647.5 - static_cast<double>(rng.next32() % 4) * 0.25) / scale, /* the top */
                (-2147483648.5 + static_cast<double>(rng.next32() % 4) * 0.25) / scale,
            };
            for (const double v : values) {
                ASSERT_EQ(qv::detail::dtox(v, f), qv_dtox(v, f))
                    << "frac " << f << " value " << v << " pattern 0x" << std::hex << std::bit_cast<std::uint64_t>(v);
                const float s = std::bit_cast<float>(static_cast<std::uint32_t>(rng.next32()));
                ASSERT_EQ(qv::detail::ftox(s, f), qv_ftox(s, f)) << "frac " << f << " value " << s;
            }
        }
    }
}

/* Every float pattern at the fracs listed in QV_EXHAUSTIVE_FRACS; without it, at fracs 0, 16
 * and 31, runs of 256 consecutive patterns (every low byte of the mantissa) every 2^19
 * patterns from an odd offset per frac, and the 256 patterns around each exponent boundary of
 * either sign: the zeros, the smallest normals, each power of two (the saturation edge
 * 2^(31 - frac) and the half unit 2^(-1 - frac) among them), the infinities and the first NaNs.
 * 2^21 + 2^17 patterns per frac. */
TEST(CppConversionTwins, ExhaustiveFloats)
{
    const char *env = std::getenv("QV_EXHAUSTIVE_FRACS");
    const bool every = env != nullptr;
    const char *list = every ? env : "0,16,31";
    constexpr std::uint64_t period = std::uint64_t{1} << 19, run = 256; /* sampled */
    unsigned threads = std::thread::hardware_concurrency();
    if (const char *t = std::getenv("QV_THREADS"))
        threads = static_cast<unsigned>(std::strtoul(t, nullptr, 10));
    if (threads == 0)
        threads = 1;
    if (!every)
        threads = std::min(threads, 4u);
    for (const char *p = list; *p;) {
        char *end = nullptr;
        const unsigned f = static_cast<unsigned>(std::strtoul(p, &end, 10));
        ASSERT_NE(end, p) << "QV_EXHAUSTIVE_FRACS: not a number at " << p;
        /* One slot per chunk of 2^24 patterns on the shared pool, summed in order afterwards;
         * a sampled chunk takes its runs at the period. */
        constexpr std::uint64_t chunk = std::uint64_t{1} << 24, chunks = (std::uint64_t{1} << 32) / chunk;
        const std::uint64_t offset = every ? 0 : 97 * f + 1;
        std::vector<std::uint64_t> bad_in(chunks, 0);
        std::vector<std::uint32_t> first_in(chunks, 0);
        qvtool::run_chunks(chunks, threads, [&](std::uint64_t c) {
            if (every) {
                bad_in[c] = float_mismatches(c * chunk, (c + 1) * chunk, 1, f, &first_in[c]);
                return;
            }
            const auto runs = [&](std::uint64_t lo, std::uint64_t hi) {
                std::uint32_t first = 0;
                const std::uint64_t n = float_mismatches(lo, hi, 1, f, &first);
                if (n != 0 && bad_in[c] == 0)
                    first_in[c] = first;
                bad_in[c] += n;
            };
            for (std::uint64_t lo = c * chunk + offset; lo + run <= (c + 1) * chunk; lo += period)
                runs(lo, lo + run);
            /* the patterns next to each exponent boundary, k 2^23 (both signs) */
            for (std::uint64_t b = c * chunk; b < (c + 1) * chunk; b += std::uint64_t{1} << 23)
                runs(b == 0 ? 0 : b - run / 2, b + run / 2);
        });
        std::uint64_t bad = 0;
        std::uint32_t first = 0;
        for (std::uint64_t c = chunks; c-- > 0;)
            if (bad_in[c] != 0) {
                bad += bad_in[c];
                first = first_in[c];
            }
        EXPECT_EQ(bad, 0u) << "frac " << f << ", first mismatch at 0x" << std::hex << first;
        std::printf("frac %u: %s float patterns, %llu mismatches\n", f,
                    every ? "all 2^32" : "2^21 + 2^17 sampled", static_cast<unsigned long long>(bad));
        p = *end == ',' ? end + 1 : end;
    }
}

} // namespace
