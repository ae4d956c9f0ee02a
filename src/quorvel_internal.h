/*
 * Internal kernels and tables of quorvel, shared by the two library sources and reachable from
 * the unit tests (which link a static build of the same objects). None of these is exported
 * from the shared object: the sources are compiled with hidden visibility and only the
 * declarations of quorvel.h carry QV_API.
 */
#ifndef QUORVEL_INTERNAL_H
#define QUORVEL_INTERNAL_H

#include "quorvel.h"

#include <array>
#include <cstdint>

/* Consistency check that stays on in release builds: stops the process through libc's assertion
 * handler with the expression text, the source file (relative to the repository, by the build's
 * -fmacro-prefix-map) and the plain function name. */
extern "C" void __assert_fail(const char *assertion, const char *file, unsigned int line,
                              const char *function) noexcept __attribute__((__noreturn__));
#define QV_CHECK(expr) \
    ((expr) ? static_cast<void>(0) : __assert_fail(#expr, __FILE__, __LINE__, __func__))

extern "C" {

/* ---- Multiplication, division and reciprocal ---- */

/* First reciprocal estimates: entry i is floor(2^17 / (256 + i)) - 256, and 255 for i = 0. */
extern const std::array<std::uint8_t, 256> qv_recip_tab;

/* ---- Roots ---- */

/* ---- Exponentials, logarithms, power ---- */

/* ---- Trigonometry ---- */

/* ---- Decimal text ---- */

} /* extern "C" */

#endif /* QUORVEL_INTERNAL_H */
