/* Shared helpers of the unit tests: a seeded generator, errno sentinels. */
#ifndef QUORVEL_TEST_UTIL_H
#define QUORVEL_TEST_UTIL_H

#include <cerrno>
#include <cstdint>

namespace qvtest {

/* splitmix64: small, seeded, the same sequence on every host. */
struct Rng {
    std::uint64_t s;
    explicit Rng(std::uint64_t seed) : s(seed) {}
    std::uint64_t next64()
    {
        std::uint64_t z = (s += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    std::uint32_t next32() { return static_cast<std::uint32_t>(next64() >> 32); }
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

} // namespace qvtest

#endif
