/* Fuzz target: the value model, multiply, divide, reciprocal records against their exact rules.
 * SPDX-License-Identifier: MIT
 *
 * Every function on arbitrary arguments: the result is the exact rule of the header computed
 * here in 64-bit arithmetic (rounding to nearest as the floor plus the first bit shifted out,
 * the division as exact magnitudes with ties away from zero), errno is untouched on success,
 * failures give their stated value and errno and leave the record alone. */
#include "fuzz_common.h"

using namespace qvfuzz;

namespace {

/* The bound qv_sqrtx states, in units of the result: its distance from floor(sqrt(x 2^frac)). */
constexpr std::int64_t kSqrtUnits = 3;

std::int32_t mul_rule(std::int32_t a, std::int32_t b, std::uint32_t frac)
{
    return low32(mul_value(a, b, frac));
}

std::int32_t div_rule(std::int32_t a, std::int32_t b, std::uint32_t frac)
{
    if (b == 0)
        return a > 0 ? INT32_MAX : (a < 0 ? INT32_MIN : 0);
    return low32(div_value(a, b, frac));
}

void check_record_untouched(const qv_rdiv_t &r, const char *fn, std::int32_t x, std::uint32_t f)
{
    QV_CHECK(r.mant == 0x5a5a5a5a && r.shift == -0x5a5a5a5b, "%s(%d, %u): record written on failure",
             fn, x, f);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    const int which = in.ConsumeIntegralInRange<int>(0, 10);
    const std::int32_t a = value(in), b = value(in);
    const std::uint32_t f = frac(in), g = frac(in);
    errno = kSentinel;

    switch (which) {
    case 0: {
        const std::int32_t got = qv_itox(a, f);
        QV_CHECK(got == low32(static_cast<std::int64_t>(static_cast<std::uint64_t>(
                            static_cast<std::uint32_t>(a) << (f & 31)))),
                 "qv_itox(%d, %u) = %d", a, f, got);
        QV_CHECK(qv_xtoi(a, f) == (a >> (f & 31)), "qv_xtoi(%d, %u)", a, f);
        QV_CHECK(qv_floorx(a, f) == (a >> (f & 31)), "qv_floorx(%d, %u)", a, f);
        break;
    }
    case 1: {
        const std::int32_t got = qv_roundx(a, f);
        const std::int32_t want = f == 0 ? a : low32(round_shift(a, ((f - 1u) & 31u) + 1u));
        QV_CHECK(got == want, "qv_roundx(%d, %u) = %d, want %d", a, f, got, want);
        break;
    }
    case 2: {
        /* Below 32 the exact ceiling; from 32 on the stated addend and shift. */
        const std::int32_t got = qv_ceilx(a, f);
        const std::int32_t want =
            f < 32 ? low32(-((-static_cast<std::int64_t>(a)) >> f))
                   : low32((static_cast<std::int64_t>(a) +
                            static_cast<std::int64_t>((std::uint32_t{1} << (f & 31)) - 1u)) >>
                           (f & 63));
        QV_CHECK(got == want, "qv_ceilx(%d, %u) = %d, want %d", a, f, got, want);
        break;
    }
    case 3: {
        const std::int32_t got = qv_xtox(a, f, g);
        const std::int32_t want =
            g < f ? low32(round_shift(a, ((f - g - 1u) & 31u) + 1u))
                  : static_cast<std::int32_t>(static_cast<std::uint32_t>(a) << ((g - f) & 31u));
        QV_CHECK(got == want, "qv_xtox(%d, %u, %u) = %d, want %d", a, f, g, got, want);
        break;
    }
    case 4:
        QV_CHECK(qv_addx(a, b) == low32(static_cast<std::int64_t>(a) + b), "qv_addx(%d, %d)", a, b);
        QV_CHECK(qv_subx(a, b) == low32(static_cast<std::int64_t>(a) - b), "qv_subx(%d, %d)", a, b);
        break;
    case 5: {
        const std::int32_t got = qv_mulx(a, b, f), want = mul_rule(a, b, f);
        QV_CHECK(got == want, "qv_mulx(%d, %d, %u) = %d, want %d", a, b, f, got, want);
        break;
    }
    case 6: {
        const std::int32_t got = qv_divx(a, b, f), want = div_rule(a, b, f);
        QV_CHECK(got == want, "qv_divx(%d, %d, %u) = %d, want %d", a, b, f, got, want);
        break;
    }
    case 7: {
        /* Any record, valid or not: the product shifted as qv_mulx does with frac = shift. */
        const qv_rdiv_t r{b, static_cast<std::int32_t>(g)};
        const std::int32_t got = qv_rdivx(a, &r), want = mul_rule(a, b, g);
        QV_CHECK(got == want, "qv_rdivx(%d, {%d, %d}) = %d, want %d", a, b, r.shift, got, want);
        break;
    }
    case 8: {
        qv_rdiv_t r{0x5a5a5a5a, -0x5a5a5a5b};
        const std::int32_t got = qv_invx(a, f, in.ConsumeBool() ? &r : nullptr);
        if (a == 0 || f > 31) {
            QV_CHECK(got == 0 && errno == EDOM, "qv_invx(%d, %u) = %d, errno %d", a, f, got, errno);
            check_record_untouched(r, "qv_invx", a, f);
            return 0;
        }
        /* Where the truncated reciprocal t = floor(2^2f / |x|) fits with room for the excess,
         * |result| is t to t + 3 with x's sign. */
        const std::uint64_t m = a < 0 ? 0u - static_cast<std::uint64_t>(static_cast<std::int64_t>(a))
                                      : static_cast<std::uint64_t>(a);
        const std::uint64_t t = (std::uint64_t{1} << (2 * f)) / m;
        if (t + 3 < (std::uint64_t{1} << 31)) {
            const std::int64_t mag = a < 0 ? -static_cast<std::int64_t>(got) : got;
            QV_CHECK(mag >= static_cast<std::int64_t>(t) && mag <= static_cast<std::int64_t>(t) + 3,
                     "qv_invx(%d, %u) = %d, truncated reciprocal %llu", a, f, got,
                     static_cast<unsigned long long>(t));
        }
        break;
    }
    case 9: {
        qv_rdiv_t r{0x5a5a5a5a, -0x5a5a5a5b};
        const std::int32_t got = qv_isqrtx(a, f, in.ConsumeBool() ? &r : nullptr);
        if (a <= 0 || f > 31) {
            QV_CHECK(got == -1 && errno == EDOM, "qv_isqrtx(%d, %u) = %d, errno %d", a, f, got,
                     errno);
            check_record_untouched(r, "qv_isqrtx", a, f);
            return 0;
        }
        break;
    }
    case 10: {
        const std::int32_t got = qv_sqrtx(a, f);
        if (a < 0 || f > 31) {
            QV_CHECK(got == -1 && errno == EDOM, "qv_sqrtx(%d, %u) = %d, errno %d", a, f, got, errno);
            return 0;
        }
        /* Within the stated units of floor(sqrt(x * 2^frac)), either side. */
        const std::int64_t want = static_cast<std::int64_t>(
            isqrt64(static_cast<std::uint64_t>(a) << f));
        const std::int64_t d = static_cast<std::int64_t>(got) - want;
        QV_CHECK((a == 0 ? got == 0 : d >= -kSqrtUnits && d <= kSqrtUnits),
                 "qv_sqrtx(%d, %u) = %d, floor(sqrt) %lld", a, f, got, static_cast<long long>(want));
        break;
    }
    }
    QV_CHECK_ERRNO_UNTOUCHED("function %d (%d, %d, %u, %u): errno %d", which, a, b, f, g, errno);
    return 0;
}
