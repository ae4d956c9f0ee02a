/* SPDX-License-Identifier: MIT */
/* splitmix64: a small seeded generator giving the same sequence on every host. Shared by the
 * unit tests, the same-bits digest, the benchmark and qvcalc's report, each of which adds the
 * distributions it needs on top. Not part of the library. */
#ifndef QUORVEL_SPLITMIX64_H
#define QUORVEL_SPLITMIX64_H

#include <cstdint>

namespace qvtool {

struct SplitMix64 {
    std::uint64_t s;
    explicit SplitMix64(std::uint64_t seed) : s(seed) {}
    std::uint64_t next64()
    {
        std::uint64_t z = (s += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    std::uint32_t next32() { return static_cast<std::uint32_t>(next64() >> 32); }
    /* Uniform in [0, 1), 53 bits. */
    double unit() { return static_cast<double>(next64() >> 11) / 9007199254740992.0; }
};

} // namespace qvtool

#endif
