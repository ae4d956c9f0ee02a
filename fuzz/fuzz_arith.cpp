/* Fuzz target: the value model, multiply, divide, reciprocal records against their exact rules.
 * SPDX-License-Identifier: MIT
 *
 * Every function on arbitrary arguments: the result is the exact rule of the header computed
 * here in 64-bit arithmetic (rounding to nearest as the floor plus the first bit shifted out,
 * the division as exact magnitudes with ties away from zero), errno is untouched on success,
 * failures give their stated value and errno and leave the record alone. The stated accuracy
 * bounds of qv_invx, qv_sqrtx and qv_isqrtx come from tests/accuracy_bounds.txt, where they live
 * once, and are checked against exact integer references. */
#include "fuzz_bounds.h"

#include <cmath>
#include <cstring>

using namespace qvfuzz;

namespace {

/* An integer measure of a bound of tests/accuracy_bounds.txt, in the measure it is stated in. */
void check_int_bound(const char *name, const char *measure, std::int32_t x, std::uint32_t f,
                     std::int32_t got, std::int64_t value)
{
    const Bound *b = bound_for(name, f);
    if (b == nullptr)
        return;
    QV_CHECK(b->measure == measure, "the bound of %s is stated as %s, not %s", name,
             b->measure.c_str(), measure);
    QV_CHECK(value >= b->min && value <= b->max,
             "qv_%sx(%d, %u) = %d: %s measure %lld outside the stated %g..%g", name, x, f, got,
             measure, static_cast<long long>(value), b->min, b->max);
}

/* floor(sqrt(2^(3 frac) / x)), the truncated exact 1/sqrt(x) in units of 2^-frac, where it is
 * below 2^31 (else 2^31): a long double guess, corrected with exact 96-bit comparisons of
 * r^2 x against 2^(3 frac). */
std::uint64_t isqrt_reference(std::uint32_t x, std::uint32_t frac)
{
    const auto le = [&](std::uint64_t r) { /* r^2 x <= 2^(3 frac), r < 2^32 */
        const std::uint64_t q = r * r, lo = (q & 0xffffffffu) * x, hi = (q >> 32) * x;
        /* r^2 x = hi 2^32 + lo, as (top 64 bits, low 32 bits) */
        const std::uint64_t top = hi + (lo >> 32), low = lo & 0xffffffffu;
        const unsigned e = 3 * frac;
        const std::uint64_t ptop = e >= 32 ? std::uint64_t{1} << (e - 32) : 0;
        const std::uint64_t plow = e >= 32 ? 0 : std::uint64_t{1} << e;
        return top < ptop || (top == ptop && low <= plow);
    };
    const long double guess = std::sqrt(std::ldexp(1.0L, static_cast<int>(3 * frac)) / x);
    if (guess > 2147483648.0L + 4)
        return std::uint64_t{1} << 31;
    std::uint64_t r = static_cast<std::uint64_t>(guess);
    while (r > 0 && !le(r))
        --r;
    while (le(r + 1))
        ++r;
    return r;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    read_bounds(QUORVEL_BOUNDS_FILE);
    return 0;
}

namespace {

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
        /* The truncated reciprocal t = floor(2^2f / |x|), where it fits and is a unit or more. */
        const std::uint64_t m = a < 0 ? 0u - static_cast<std::uint64_t>(static_cast<std::int64_t>(a))
                                      : static_cast<std::uint64_t>(a);
        const std::uint64_t t = (std::uint64_t{1} << (2 * f)) / m;
        if (t >= 1 && t < (std::uint64_t{1} << 31)) {
            const std::int64_t mag = a < 0 ? -static_cast<std::int64_t>(got) : got;
            check_int_bound("inv", "trunc", a, f, got, mag - static_cast<std::int64_t>(t));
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
        const std::uint64_t t = isqrt_reference(static_cast<std::uint32_t>(a), f);
        if (t >= 1 && t < (std::uint64_t{1} << 31))
            check_int_bound("isqrt", "floor", a, f, got,
                            static_cast<std::int64_t>(got) - static_cast<std::int64_t>(t));
        break;
    }
    case 10: {
        const std::int32_t got = qv_sqrtx(a, f);
        if (a < 0 || f > 31) {
            QV_CHECK(got == -1 && errno == EDOM, "qv_sqrtx(%d, %u) = %d, errno %d", a, f, got, errno);
            return 0;
        }
        /* Around floor(sqrt(x * 2^frac)); 0 for x = 0. */
        const std::int64_t want = static_cast<std::int64_t>(
            isqrt64(static_cast<std::uint64_t>(a) << f));
        if (a == 0)
            QV_CHECK(got == 0, "qv_sqrtx(0, %u) = %d", f, got);
        else
            check_int_bound("sqrt", "floor", a, f, got, static_cast<std::int64_t>(got) - want);
        break;
    }
    }
    QV_CHECK_ERRNO_UNTOUCHED("function %d (%d, %d, %u, %u): errno %d", which, a, b, f, g, errno);
    return 0;
}
