/* Fuzz target: the saturating add, subtract, multiply and divide against the exact clamp, and
 * the _ovf functions: the wrapping word, and a flag set exactly where the exact value does not
 * fit (the quotient from the big-integer reference at every count).
 * SPDX-License-Identifier: MIT
 *
 * Each must give the wrapping function's result where the exact (rounded) value fits 32 bits
 * and INT32_MAX or INT32_MIN by its sign where it does not, errno untouched; the rounded value
 * is the exact rule of qv_mulx and qv_divx computed in 64 bits (fuzz_common.h). */
#include "bigint.h"
#include "fuzz_common.h"

using namespace qvfuzz;

namespace {

std::int32_t clamp(std::int64_t v)
{
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<std::int32_t>(v);
}

bool fits(std::int64_t v)
{
    return v >= INT32_MIN && v <= INT32_MAX;
}

/* round(a 2^(c mod 64) / b), ties away from zero, fits 32 bits (b != 0). */
bool quotient_fits(std::int32_t a, std::int32_t b, std::uint32_t c)
{
    const auto mag = [](std::int32_t v) {
        return v < 0 ? 0u - static_cast<std::uint64_t>(static_cast<std::int64_t>(v)) : static_cast<std::uint64_t>(v);
    };
    qvtool::Big d(mag(a));
    d.shl(c & 63);
    d.mul_add(1, static_cast<std::uint32_t>(mag(b) / 2));
    const qvtool::Big q = quotient(d, qvtool::Big(mag(b)));
    return cmp(q, qvtool::Big(a != 0 && (a < 0) != (b < 0) ? 0x80000000u : 0x7FFFFFFFu)) <= 0;
}

/* The _ovf functions, which = 4..8. */
void check_ovf(int which, std::int32_t a, std::int32_t b, std::uint32_t f)
{
    std::int32_t r = 0x5A5A5A5A, wrapped = 0;
    int flag = 0;
    bool want = false;
    errno = kSentinel;
    switch (which) {
    case 4: flag = qv_addx_ovf(a, b, &r), wrapped = qv_addx(a, b), want = !fits(std::int64_t{a} + b); break;
    case 5: flag = qv_subx_ovf(a, b, &r), wrapped = qv_subx(a, b), want = !fits(std::int64_t{a} - b); break;
    case 6:
        flag = qv_mulx_ovf(a, b, f, &r), wrapped = qv_mulx(a, b, f), want = !fits(mul_value(a, b, f));
        break;
    case 7:
        flag = qv_divx_ovf(a, b, f, &r), wrapped = qv_divx(a, b, f);
        want = b == 0 || !quotient_fits(a, b, f);
        break;
    default: {
        const std::uint32_t to = f ^ (static_cast<std::uint32_t>(b) & 0x3F);
        flag = qv_xtox_ovf(a, f, to, &r), wrapped = qv_xtox(a, f, to);
        want = to >= f && !fits(std::int64_t{a} * (std::int64_t{1} << ((to - f) & 31)));
        break;
    }
    }
    QV_CHECK(r == wrapped && flag == (want ? 1 : 0), "_ovf function %d (%d, %d, %u): flag %d word %d, want %d and %d",
             which, a, b, f, flag, r, want ? 1 : 0, wrapped);
    QV_CHECK_ERRNO_UNTOUCHED("_ovf function %d (%d, %d, %u): errno %d", which, a, b, f, errno);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    const int which = in.ConsumeIntegralInRange<int>(0, 8);
    const std::int32_t a = value(in), b = value(in);
    const std::uint32_t f = frac(in);
    if (which >= 4) {
        check_ovf(which, a, b, f);
        return 0;
    }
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
