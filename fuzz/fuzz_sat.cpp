/* Fuzz target: the saturating add, subtract, multiply and divide against the exact clamp.
 * SPDX-License-Identifier: MIT
 *
 * Each must give the wrapping function's result where the exact (rounded) value fits 32 bits
 * and INT32_MAX or INT32_MIN by its sign where it does not, errno untouched; the rounded value
 * is the exact rule of qv_mulx and qv_divx computed in 64 bits (fuzz_common.h). */
#include "fuzz_common.h"

using namespace qvfuzz;

namespace {

std::int32_t clamp(std::int64_t v)
{
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<std::int32_t>(v);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    const int which = in.ConsumeIntegralInRange<int>(0, 3);
    const std::int32_t a = value(in), b = value(in);
    const std::uint32_t f = frac(in);
    errno = kSentinel;
    std::int32_t got = 0, want = 0, wrapped = 0;
    switch (which) {
    case 0:
        got = qv_addx_sat(a, b);
        want = clamp(static_cast<std::int64_t>(a) + b);
        wrapped = qv_addx(a, b);
        break;
    case 1:
        got = qv_subx_sat(a, b);
        want = clamp(static_cast<std::int64_t>(a) - b);
        wrapped = qv_subx(a, b);
        break;
    case 2:
        got = qv_mulx_sat(a, b, f);
        want = clamp(mul_value(a, b, f));
        wrapped = qv_mulx(a, b, f);
        break;
    case 3:
        got = qv_divx_sat(a, b, f);
        wrapped = qv_divx(a, b, f);
        want = b == 0 ? wrapped : clamp(div_value(a, b, f));
        /* The wrapped dividend -2^63 over -1: the quotient 2^63, which div_value wraps. */
        if (b == -1 && f >= 32 && div_value(a, b, f) == INT64_MIN)
            want = INT32_MAX;
        break;
    }
    QV_CHECK(got == want, "function %d (%d, %d, %u) = %d, want %d", which, a, b, f, got, want);
    if (want != INT32_MAX && want != INT32_MIN)
        QV_CHECK(got == wrapped, "function %d (%d, %d, %u) = %d, the wrapping one %d", which, a, b,
                 f, got, wrapped);
    QV_CHECK_ERRNO_UNTOUCHED("function %d (%d, %d, %u): errno %d", which, a, b, f, errno);
    return 0;
}
