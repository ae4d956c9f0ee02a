/* SPDX-License-Identifier: MIT */
/*
 * quorvel internals: the word helpers every family uses (high product words, leading zeros,
 * magnitude and sign, the 64-bit shift from halves), the EDOM exit and the release-build
 * check. C++ only, included by the library's sources and the unit tests; nothing here is exported from the shared object (hidden visibility).
 *
 * Every helper is constexpr, so that the families' computations built on them can run in
 * constant expressions; at run time they compile to the same instructions as plain inline code.
 */
#ifndef QUORVEL_DETAIL_COMMON_H
#define QUORVEL_DETAIL_COMMON_H

#include <cerrno>
#include <cstdint>
#include <type_traits>

/* Consistency check that stays on in release builds: stops the process through libc's assertion
 * handler with the expression text, the source file (relative to the repository, by the build's
 * -fmacro-prefix-map) and the plain function name. QV_CHECK_AT names the file and function
 * explicitly, for checks in inline kernels whose report keeps the name of the function they
 * were first written in. */
extern "C" void __assert_fail(const char *assertion, const char *file, unsigned int line,
                              const char *function) noexcept __attribute__((__noreturn__));
#define QV_CHECK(expr) \
    ((expr) ? static_cast<void>(0) : __assert_fail(#expr, __FILE__, __LINE__, __func__))
#define QV_CHECK_AT(expr, file, function) \
    ((expr) ? static_cast<void>(0) : __assert_fail(#expr, file, __LINE__, function))

/* Low word of the 64-bit value hi:lo shifted right by k, 0 <= k <= 31. The bits the high word
 * lends are moved in two steps, (hi << 1) << (31 - k), so that no count reaches 32 (k = 0
 * lends nothing). The 64-bit shifts of the callers reduce to this where k is known below 32. */
constexpr std::uint32_t qv_shr64_low(std::uint32_t hi, std::uint32_t lo, std::uint32_t k)
{
    return (lo >> k) | ((hi << 1) << (31 - k));
}

namespace qv::impl {

using std::int32_t;
using std::int64_t;
using std::uint32_t;
using std::uint64_t;

/* The high word (bits 32..63) of the full unsigned product: floor(a * b / 2^32). */
constexpr uint32_t hi(uint32_t a, uint32_t b)
{
    return static_cast<uint32_t>((static_cast<uint64_t>(a) * b) >> 32);
}

/* Bits 31..62 of the full unsigned product: the product of two values with 31 fraction bits. */
constexpr uint32_t q31(uint32_t a, uint32_t b)
{
    return static_cast<uint32_t>((static_cast<uint64_t>(a) * b) >> 31);
}

/* Count of leading zero bits; x must not be 0. */
constexpr uint32_t clz32(uint32_t x)
{
    return static_cast<uint32_t>(__builtin_clz(x));
}

/* Leading zero bits of a nonzero 64-bit value, from the two words. */
constexpr uint32_t clz64(uint64_t v)
{
    const uint32_t h = static_cast<uint32_t>(v >> 32);
    return h ? clz32(h) : 32 + clz32(static_cast<uint32_t>(v));
}

/* 64-bit hosts (x86-64, AArch64) form the sign selections below with the sign mask m,
 * (v ^ m) - m, so that they do not branch on the signs of random data; the 32-bit targets keep
 * the test, which ARM's conditional execution makes the shorter code. */
#if defined(__x86_64__) || defined(__aarch64__)
constexpr bool kMaskSelect = true;
#else
constexpr bool kMaskSelect = false;
#endif

/* |x| as an unsigned value; the magnitude of INT32_MIN is 2^31. */
constexpr uint32_t magnitude(int32_t x)
{
    if constexpr (kMaskSelect) {
        const uint32_t m = static_cast<uint32_t>(x >> 31);
        return (static_cast<uint32_t>(x) ^ m) - m;
    }
    return x < 0 ? 0u - static_cast<uint32_t>(x) : static_cast<uint32_t>(x);
}

/* r, negated modulo 2^32 when negative. */
constexpr int32_t apply_sign(uint32_t r, bool negative)
{
    if constexpr (kMaskSelect) {
        const uint32_t m = 0u - static_cast<uint32_t>(negative);
        return static_cast<int32_t>((r ^ m) - m);
    }
    return static_cast<int32_t>(negative ? 0u - r : r);
}

/* The failure exit of the functions that report EDOM: sets errno and returns the family's
 * failure value. Kept out of line and cold, so that each argument check compiles to a compare
 * and a branch on the hot path and the errno code exists once in the library. */
[[gnu::noinline, gnu::cold]] inline int32_t fail_edom(int32_t result)
{
    errno = EDOM;
    return result;
}

/* The EINVAL exit of the text functions (a null buffer, a count out of range), out of line and
 * cold in the same way. */
[[gnu::noinline, gnu::cold]] inline int fail_einval()
{
    errno = EINVAL;
    return -1;
}

/* fail_edom where errno can be written; in a constant expression only the failure value.
 * Call it in a statement of its own, not as an operand of ?: (c ? 0 : edom(-1)): clang 14 with
 * -fsanitize=undefined then calls fail_edom on both sides of the condition. */
constexpr int32_t edom(int32_t result)
{
    if (std::is_constant_evaluated())
        return result;
    return fail_edom(result);
}

/* The table a kernel reads: `constant`, the inline constexpr definition in the family's header,
 * in a constant expression; `run_time`, its copy defined once in the family's source, at run
 * time. The run-time copy is an ordinary hidden object, so that position-independent code
 * addresses it relative to the program counter; the inline definition has vague linkage, which
 * on 32-bit ARM would cost a load through the global offset table at every use. */
template <class T>
constexpr const T &pick_table(const T &constant, const T &run_time)
{
    if (std::is_constant_evaluated())
        return constant;
    return run_time;
}

/* Kernels name their tables through QV_TABLE. Outside the library's own sources (quorvel.hpp
 * evaluates the kernels in constant expressions) only the inline definition is named: the
 * run-time copy is hidden inside the library, and an unoptimised caller would still emit its
 * address in the branch that only runs at compile time. */
#if defined(QUORVEL_BUILD)
#define QV_TABLE(constant, run_time) ::qv::impl::pick_table(constant, run_time)
#else
#define QV_TABLE(constant, run_time) (constant)
#endif

} // namespace qv::impl

#endif /* QUORVEL_DETAIL_COMMON_H */
