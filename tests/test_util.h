/* SPDX-License-Identifier: MIT */
/* Shared helpers of the unit tests: a seeded generator, errno sentinels. */
#ifndef QUORVEL_TEST_UTIL_H
#define QUORVEL_TEST_UTIL_H

#include <cerrno>
#include <cstdint>

#include "splitmix64.h"

namespace qvtest {

/* The shared splitmix64 generator with the integer distributions the tests use. */
struct Rng : qvtool::SplitMix64 {
    using SplitMix64::SplitMix64;
    std::int32_t nexti32() { return static_cast<std::int32_t>(next32()); }
    /* A value whose magnitude is spread over all bit lengths, not clustered near 2^31. */
    std::int32_t spread32()
    {
        const std::uint32_t len = next32() % 33;
        const std::uint32_t v = len == 32 ? next32() : next32() & ((1u << len) - 1u);
        return static_cast<std::int32_t>(v);
    }
};

/* errno is set to this before calls that must not touch it. */
constexpr int kErrnoSentinel = 12345;

constexpr long double kPi = 3.14159265358979323846264338327950288L;

/* -r in 32-bit two's complement (INT32_MIN stays), without signed overflow. */
inline std::int32_t neg(std::int32_t r)
{
    return static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(r));
}

} // namespace qvtest

#endif
