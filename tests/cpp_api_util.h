/* SPDX-License-Identifier: MIT */
/* Helpers of the C++ interface tests: the 32 formats as a compile-time loop, raw inputs per
 * format, and the comparison of a wrapper with the C call it wraps (result and errno). */
#ifndef QUORVEL_CPP_API_UTIL_H
#define QUORVEL_CPP_API_UTIL_H

#include "test_util.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <utility>
#include <vector>

namespace qvtest {

constexpr unsigned kFormats = 32;

/* Calls the wrapper and the C function each with errno preset to the sentinel; both the
 * results and errno afterwards must agree. */
template <class Wrap, class Plain>
void expect_same(const char *what, unsigned f, std::int64_t arg, Wrap wrap, Plain plain)
{
    errno = kErrnoSentinel;
    const auto w = wrap();
    const int werr = errno;
    errno = kErrnoSentinel;
    const auto c = plain();
    const int cerr = errno;
    EXPECT_EQ(w, c) << what << " F=" << f << " arg=" << arg;
    EXPECT_EQ(werr, cerr) << what << " errno, F=" << f << " arg=" << arg;
}

/* Raw words for format f: the extremes, 0 and +-1 unit, +-1, +-1/2 and +-3/2 in that format
 * (where they exist), and values spread over all magnitudes with both signs. */
inline std::vector<std::int32_t> raw_inputs(unsigned f, std::uint64_t seed, int random_count)
{
    std::vector<std::int32_t> v = {0, 1, -1, 2, -2, INT32_MIN, INT32_MAX, INT32_MIN + 1};
    if (f < 31) {
        const std::int32_t one = std::int32_t{1} << f;
        v.insert(v.end(), {one, -one, one - 1, -one + 1, 3 * (one / 2), -3 * (one / 2)});
    }
    if (f > 0) {
        const std::int32_t half = std::int32_t{1} << (f - 1);
        v.insert(v.end(), {half, -half});
    }
    Rng rng(seed * 64 + f);
    for (int i = 0; i < random_count; ++i) {
        const std::int32_t m = rng.spread32();
        v.push_back(rng.next32() & 1 ? static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(m))
                                     : m);
    }
    return v;
}

/* fn.template operator()<F>() for F = 0 .. 31. */
template <class Fn>
void for_each_format(Fn fn)
{
    [&]<unsigned... F>(std::integer_sequence<unsigned, F...>) {
        (fn.template operator()<F>(), ...);
    }(std::make_integer_sequence<unsigned, kFormats>{});
}

} // namespace qvtest

#endif
