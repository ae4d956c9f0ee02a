/* Fuzz target: float and double conversions against their stated rounding, bit for bit.
 * SPDX-License-Identifier: MIT
 *
 * The reference performs the stated steps in the type itself (this file is compiled without
 * contraction into fused multiply-adds): the exact scaling by 2^frac, one rounded addition of
 * +-1/2, truncation, saturation on the rounded sum, NaN to 0; qv_xtof rounds x once to 24 bits
 * (the hardware's conversion, ties to even) and scales exactly; qv_xtod is exact. */
#include "fuzz_common.h"

#include <cmath>
#include <cstring>

using namespace qvfuzz;

namespace {

template <class F> std::int32_t to_fixed_rule(F v, std::uint32_t frac)
{
    if (std::isnan(v))
        return 0;
    const F h = v > 0 ? F(0.5) : F(-0.5);
    volatile F scaled = v * std::ldexp(F(1), static_cast<int>(frac & 31)); /* exact or inf */
    volatile F sum = scaled + h;                                            /* one rounding */
    const F s = sum;
    if (s >= F(2147483648.0))
        return INT32_MAX;
    if (s <= F(-2147483648.0))
        return INT32_MIN;
    return static_cast<std::int32_t>(s); /* truncation */
}

template <class F> bool same_bits(F x, F y) { return std::memcmp(&x, &y, sizeof x) == 0; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    const int which = in.ConsumeIntegralInRange<int>(0, 3);
    const std::uint32_t f = frac(in);
    errno = kSentinel;
    switch (which) {
    case 0: {
        float v;
        const std::uint32_t bits = in.ConsumeIntegral<std::uint32_t>();
        std::memcpy(&v, &bits, sizeof v);
        const std::int32_t got = qv_ftox(v, f), want = to_fixed_rule(v, f);
        QV_CHECK(got == want, "qv_ftox(%a [0x%08x], %u) = %d, want %d", static_cast<double>(v),
                 bits, f, got, want);
        break;
    }
    case 1: {
        double v;
        const std::uint64_t bits = in.ConsumeIntegral<std::uint64_t>();
        std::memcpy(&v, &bits, sizeof v);
        const std::int32_t got = qv_dtox(v, f), want = to_fixed_rule(v, f);
        QV_CHECK(got == want, "qv_dtox(%a [0x%016llx], %u) = %d, want %d", v,
                 static_cast<unsigned long long>(bits), f, got, want);
        break;
    }
    case 2: {
        const std::int32_t x = value(in);
        const float got = qv_xtof(x, f);
        const float want = std::ldexp(static_cast<float>(x), -static_cast<int>(f & 31));
        QV_CHECK(same_bits(got, want), "qv_xtof(%d, %u) = %a, want %a", x, f,
                 static_cast<double>(got), static_cast<double>(want));
        QV_CHECK(qv_xtof_tab[f & 31] == std::ldexp(1.0f, -static_cast<int>(f & 31)),
                 "qv_xtof_tab[%u]", f & 31);
        if (x > -(1 << 23) && x < (1 << 23))
            QV_CHECK(qv_ftox(got, f) == x, "qv_ftox(qv_xtof(%d, %u)) = %d", x, f, qv_ftox(got, f));
        break;
    }
    case 3: {
        const std::int32_t x = value(in);
        const double got = qv_xtod(x, f);
        QV_CHECK(same_bits(got, std::ldexp(static_cast<double>(x), -static_cast<int>(f & 31))),
                 "qv_xtod(%d, %u) = %a", x, f, got);
        QV_CHECK(qv_dtox(got, f) == x, "qv_dtox(qv_xtod(%d, %u)) = %d", x, f, qv_dtox(got, f));
        break;
    }
    }
    QV_CHECK_ERRNO_UNTOUCHED("function %d: errno %d", which, errno);
    return 0;
}
