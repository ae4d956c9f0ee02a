/* Fuzz target: atan2, atan, asin, acos, tan and hypot against their stated bounds and symmetries.
 * SPDX-License-Identifier: MIT
 *
 * On arbitrary arguments: EDOM and 0 for a count above 31 and for |x| > 1 (asin, acos); errno
 * untouched otherwise; the exact symmetries and axis values; within 2 units of a long double
 * reference wherever the angle fits (tan: 2 units or 2^-29 of the result, whichever is larger);
 * hypot equal to the correctly rounded root of the exact 64-bit sum of squares. */
#include "fuzz_common.h"

#include <cmath>

using namespace qvfuzz;

namespace {

using ld = long double;
const ld kPi = 3.141592653589793238462643383279502884L;

/* round(v 2^frac) as a wrapped 32-bit word, v an exactly rounded multiple such as pi/2. */
std::int32_t rounded_word(ld v, std::uint32_t frac)
{
    return low32(static_cast<std::int64_t>(std::floor(std::ldexp(v, static_cast<int>(frac)) + 0.5L)));
}

/* |got - exact 2^frac| <= units where the exact result fits 32 bits with room for the error. */
void check_near(const char *fn, std::int32_t x, std::int32_t y, std::uint32_t f, std::int32_t got,
                ld exact, ld units)
{
    const ld want = std::ldexp(exact, static_cast<int>(f));
    if (std::fabs(want) >= 2147483647.0L - units)
        return;
    QV_CHECK(std::fabs(static_cast<ld>(got) - want) <= units + 1e-9L,
             "%s(%d, %d, %u) = %d, exact %.6Lf", fn, x, y, f, got, want);
}

void check_atan2(std::int32_t y, std::int32_t x, std::uint32_t f)
{
    const std::int32_t got = qv_atan2x(y, x, f);
    if (f > 31) {
        QV_CHECK(got == 0 && errno == EDOM, "qv_atan2x(%d, %d, %u) = %d, errno %d", y, x, f, got,
                 errno);
        return;
    }
    QV_CHECK_ERRNO_UNTOUCHED("qv_atan2x(%d, %d, %u): errno %d", y, x, f, errno);
    if (y == 0)
        QV_CHECK(got == (x < 0 ? rounded_word(kPi, f) : 0), "qv_atan2x(0, %d, %u) = %d", x, f, got);
    else if (x == 0)
        QV_CHECK(got == (y > 0 ? rounded_word(kPi / 2, f) : -rounded_word(kPi / 2, f)),
                 "qv_atan2x(%d, 0, %u) = %d", y, f, got);
    if (y != 0 && y != INT32_MIN)
        QV_CHECK(qv_atan2x(-y, x, f) == low32(-static_cast<std::int64_t>(got)),
                 "qv_atan2x(%d, %d, %u) = %d, not the negation of qv_atan2x(%d, ...)", -y, x, f,
                 qv_atan2x(-y, x, f), y);
    check_near("qv_atan2x", y, x, f, got, std::atan2(static_cast<ld>(y), static_cast<ld>(x)), 2);
}

void check_unary(int which, std::int32_t x, std::uint32_t f)
{
    static const char *const kNames[] = {"qv_atanx", "qv_asinx", "qv_acosx", "qv_tanx"};
    static qv_fixed_t (*const kFns[])(qv_fixed_t, uint32_t) = {qv_atanx, qv_asinx, qv_acosx,
                                                                qv_tanx};
    const char *name = kNames[which];
    const auto fn = kFns[which];
    const std::int32_t got = fn(x, f);
    const bool ranged = which == 1 || which == 2;
    const std::int64_t one = std::int64_t{1} << (f & 63);
    if (f > 31 || (ranged && (x > one || x < -one))) {
        QV_CHECK(got == 0 && errno == EDOM, "%s(%d, %u) = %d, errno %d", name, x, f, got, errno);
        return;
    }
    QV_CHECK_ERRNO_UNTOUCHED("%s(%d, %u): errno %d", name, x, f, errno);
    const ld v = std::ldexp(static_cast<ld>(x), -static_cast<int>(f));
    if (x != INT32_MIN) {
        const std::int32_t neg = fn(-x, f);
        /* acos(-x) = round(pi 2^f) - acos(x) for x != 0; x = 0 is its own negation, and
         * round(pi 2^f) need not be twice round(pi/2 2^f) */
        if (which == 2 && x != 0)
            QV_CHECK(neg == low32(static_cast<std::int64_t>(rounded_word(kPi, f)) - got),
                     "qv_acosx(%d, %u) = %d, qv_acosx(%d) = %d: not pi minus it", x, f, got, -x,
                     neg);
        else if (which != 2)
            QV_CHECK(neg == low32(-static_cast<std::int64_t>(got)), "%s(%d, %u) = %d, (%d) = %d",
                     name, x, f, got, -x, neg);
    }
    switch (which) {
    case 0:
        check_near(name, x, 0, f, got, std::atan(v), 2);
        if (f <= 30)
            QV_CHECK(got == qv_atan2x(x, static_cast<std::int32_t>(1) << f, f),
                     "qv_atanx(%d, %u) = %d differs from qv_atan2x(x, 1.0)", x, f, got);
        break;
    case 1:
        check_near(name, x, 0, f, got, std::asin(v), 2);
        break;
    case 2:
        check_near(name, x, 0, f, got, std::acos(v), 2);
        break;
    case 3: {
        const ld t = std::tan(v);
        check_near(name, x, 0, f, got, t,
                   std::fmax(2.0L, std::fabs(std::ldexp(t, static_cast<int>(f))) * 0x1p-29L));
        break;
    }
    }
}

void check_hypot(std::int32_t a, std::int32_t b)
{
    const std::int32_t got = qv_hypotx(a, b);
    QV_CHECK_ERRNO_UNTOUCHED("qv_hypotx(%d, %d): errno %d", a, b, errno);
    const std::uint64_t s = static_cast<std::uint64_t>(static_cast<std::int64_t>(a) * a) +
                            static_cast<std::uint64_t>(static_cast<std::int64_t>(b) * b);
    std::uint64_t r = isqrt64(s);
    if (s - r * r > r) /* s >= r^2 + r + 1, above (r + 1/2)^2 */
        ++r;
    QV_CHECK(got == low32(static_cast<std::int64_t>(r)), "qv_hypotx(%d, %d) = %d, want %llu", a, b,
             got, static_cast<unsigned long long>(r));
    QV_CHECK(qv_hypotx(b, a) == got, "qv_hypotx(%d, %d) not symmetric", a, b);
    if (a != INT32_MIN)
        QV_CHECK(qv_hypotx(-a, b) == got, "qv_hypotx(%d, %d) differs for -a", a, b);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    const int which = in.ConsumeIntegralInRange<int>(0, 5);
    const std::int32_t x = value(in), y = value(in);
    const std::uint32_t f = frac(in);
    errno = kSentinel;
    if (which == 4)
        check_atan2(x, y, f);
    else if (which == 5)
        check_hypot(x, y);
    else
        check_unary(which, x, f);
    return 0;
}
