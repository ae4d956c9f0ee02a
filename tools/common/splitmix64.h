/* SPDX-License-Identifier: MIT */
/* splitmix64: a small seeded generator giving the same sequence on every host. Shared by the
 * unit tests, the same-bits digest, the benchmark, qvcalc and its every-input engine, each of
 * which adds the distributions it needs on top. Not part of the library. */
#ifndef QUORVEL_SPLITMIX64_H
#define QUORVEL_SPLITMIX64_H

#include <cstdint>

namespace qvtool {

/* The generator's output for state z: 64 well-mixed bits of z + the golden-ratio step. Also a
 * hash of a sample index, for draws that must not depend on the order they are made in. */
constexpr std::uint64_t splitmix64(std::uint64_t z)
{
    z += 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

struct SplitMix64 {
    std::uint64_t s;
    explicit SplitMix64(std::uint64_t seed) : s(seed) {}
    std::uint64_t next64()
    {
        const std::uint64_t z = splitmix64(s);
        s += 0x9E3779B97F4A7C15ull;
        return z;
    }
    std::uint32_t next32() { return static_cast<std::uint32_t>(next64() >> 32); }
    /* Uniform in [0, 1), 53 bits. */
    double unit() { return static_cast<double>(next64() >> 11) / 9007199254740992.0; }
};

} // namespace qvtool

#endif
