/* Fuzz target: exponentials, logarithms, power, sine and cosine against their contracts.
 * SPDX-License-Identifier: MIT
 *
 * On arbitrary arguments: the failure value and EDOM for a count above 31 and for arguments
 * outside the domain (pow's checks in their stated order), errno untouched otherwise, and the
 * exact symmetries sin(-x) = -sin(x) (x = 0 at frac 31 aside, where sin gives one unit) and
 * cos(-x) = cos(x), with |result| at most 1.0 except cos's stated wrap to INT32_MIN at frac 31.
 * qv_exp2x and qv_log2x, whose exponent and logarithm split exactly, are checked against their
 * stated make-up: 2^x = m 2^e with m within 3 units of 2^(31 + t) (t the fraction of x), the
 * final shift truncating, 0 for e <= -32 and e >= 32; log2 x within 3 units of 2^-31 before
 * the truncation toward -inf. Every result is also held to its bound per frac in
 * tests/accuracy_bounds.txt against a long double reference. */
#include "fuzz_bounds.h"

#include <cmath>

using namespace qvfuzz;

namespace {

using Unary = qv_fixed_t (*)(qv_fixed_t, uint32_t);

using ld = long double;

struct Fn {
    const char *name;
    Unary fn;
    bool positive_only; /* logarithms: x <= 0 is EDOM */
    std::int32_t fail;  /* the failure value */
    const char *bound;  /* its name in the bounds file */
    ld (*exact)(ld);
};

const Fn kFns[] = {
    {"qv_exp2x", qv_exp2x, false, -1, "exp2", [](ld v) { return std::exp2(v); }},
    {"qv_expx", qv_expx, false, -1, "exp", [](ld v) { return std::exp(v); }},
    {"qv_exp10x", qv_exp10x, false, -1, "exp10", [](ld v) { return std::pow(10.0L, v); }},
    {"qv_log2x", qv_log2x, true, 0, "log2", [](ld v) { return std::log2(v); }},
    {"qv_logx", qv_logx, true, 0, "log", [](ld v) { return std::log(v); }},
    {"qv_log10x", qv_log10x, true, 0, "log10", [](ld v) { return std::log10(v); }},
};

/* The reference in units of 2^-frac and the units it may be off by (long double functions are
 * good to a few units of 2^-63 relative). */
void check_reference(const char *bound, ld (*exact)(ld), std::int32_t x, std::uint32_t f,
                     std::int32_t got)
{
    const ld e = std::ldexp(exact(std::ldexp(static_cast<ld>(x), -static_cast<int>(f))),
                            static_cast<int>(f));
    if (std::isfinite(e))
        check_bound(bound, x, f, got, e, std::fabs(e) * 0x1p-56L + 0x1p-40L);
}

void check_trig(std::int32_t x, std::uint32_t f)
{
    const std::int32_t s = qv_sinx(x, f), c = qv_cosx(x, f);
    if (f > 31) {
        QV_CHECK(s == 0 && c == 0 && errno == EDOM, "sin/cos(%d, %u) = %d, %d, errno %d", x, f, s, c,
                 errno);
        return;
    }
    QV_CHECK_ERRNO_UNTOUCHED("sin/cos(%d, %u): errno %d", x, f, errno);
    check_reference("sin", [](ld v) { return std::sin(v); }, x, f, s);
    check_reference("cos", [](ld v) { return std::cos(v); }, x, f, c);
    const std::int64_t one = std::int64_t{1} << f;
    QV_CHECK(s >= -one && s <= one, "qv_sinx(%d, %u) = %d beyond 1.0", x, f, s);
    QV_CHECK((c >= -one && c <= one) || (f == 31 && c == INT32_MIN), "qv_cosx(%d, %u) = %d", x, f,
             c);
    if (x == INT32_MIN)
        return;
    const std::int32_t sn = qv_sinx(-x, f), cn = qv_cosx(-x, f);
    if (!(x == 0 && f == 31))
        QV_CHECK(sn == -static_cast<std::int64_t>(s), "qv_sinx(%d, %u) = %d but qv_sinx(%d) = %d", x,
                 f, s, -x, sn);
    QV_CHECK(cn == c, "qv_cosx(%d, %u) = %d but qv_cosx(%d) = %d", x, f, c, -x, cn);
    QV_CHECK_ERRNO_UNTOUCHED("sin/cos(%d, %u): errno %d", -x, f, errno);
}

void check_exp2(std::int32_t x, std::uint32_t f, std::int32_t got)
{
    const std::int64_t k = x >> f; /* floor of the exponent */
    const ld t = std::ldexp(static_cast<ld>(static_cast<std::int64_t>(x) - k * (std::int64_t{1} << f)),
                            -static_cast<int>(f));
    const std::int64_t e = k + f - 31;
    const ld m = std::ldexp(std::exp2(t), 31); /* the exact mantissa, in [2^31, 2^32) */
    if (e <= -32 || e >= 32) {
        QV_CHECK(got == 0, "qv_exp2x(%d, %u) = %d, not 0 (e = %lld)", x, f, got,
                 static_cast<long long>(e));
    } else if (e < 0) {
        const ld lo = std::floor(std::ldexp(m - 3, static_cast<int>(e)) - 1e-9L);
        const ld hi = std::floor(std::ldexp(m + 3, static_cast<int>(e)) + 1e-9L);
        QV_CHECK(got >= lo && got <= hi, "qv_exp2x(%d, %u) = %d, outside %.0Lf..%.0Lf", x, f, got,
                 lo, hi);
    } else if (e == 0) {
        const ld mant = static_cast<ld>(static_cast<std::uint32_t>(got));
        QV_CHECK(std::fabs(mant - m) <= 3 + 1e-9L, "qv_exp2x(%d, %u) = %d: mantissa %.0Lf, exact %.3Lf",
                 x, f, got, mant, m);
    } else {
        QV_CHECK((static_cast<std::uint32_t>(got) & ((std::uint32_t{1} << e) - 1u)) == 0,
                 "qv_exp2x(%d, %u) = %d: not m << %lld", x, f, got, static_cast<long long>(e));
    }
}

void check_log2(std::int32_t x, std::uint32_t f, std::int32_t got)
{
    const ld l = std::log2(std::ldexp(static_cast<ld>(x), -static_cast<int>(f)));
    const ld lo = std::floor(std::ldexp(l - 0x3p-31L, static_cast<int>(f)) - 1e-9L);
    const ld hi = std::floor(std::ldexp(l + 0x3p-31L, static_cast<int>(f)) + 1e-9L);
    if (lo < INT32_MIN || hi > INT32_MAX)
        return; /* wraps */
    QV_CHECK(got >= lo && got <= hi, "qv_log2x(%d, %u) = %d, outside %.0Lf..%.0Lf", x, f, got, lo,
             hi);
}

void check_pow(std::int32_t x, std::uint32_t xf, std::int32_t y, std::uint32_t yf)
{
    const std::int32_t got = qv_powx(x, xf, y, yf);
    if (xf > 31 || yf > 31 || x < 0 || (x == 0 && y < 0)) {
        QV_CHECK(got == 0 && errno == EDOM, "qv_powx(%d, %u, %d, %u) = %d, errno %d", x, xf, y, yf,
                 got, errno);
        return;
    }
    QV_CHECK_ERRNO_UNTOUCHED("qv_powx(%d, %u, %d, %u): errno %d", x, xf, y, yf, errno);
    if (x == 0)
        QV_CHECK(got == 0, "qv_powx(0, %u, %d, %u) = %d", xf, y, yf, got);
    /* x^0 = 1.0 where 1.0 fits (log2 x is finite, so the exponent is exactly 0). */
    if (y == 0 && x > 0 && xf <= 30)
        QV_CHECK(got == (1 << xf) || got == (1 << xf) - 1, "qv_powx(%d, %u, 0, %u) = %d", x, xf, yf,
                 got);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    read_bounds(QUORVEL_BOUNDS_FILE);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    const int which = in.ConsumeIntegralInRange<int>(0, 7);
    const std::int32_t x = value(in), y = value(in);
    const std::uint32_t f = frac(in), g = frac(in);
    errno = kSentinel;
    if (which == 6) {
        check_trig(x, f);
        return 0;
    }
    if (which == 7) {
        check_pow(x, f, y, g);
        return 0;
    }
    const Fn &fn = kFns[which];
    const std::int32_t got = fn.fn(x, f);
    if (f > 31 || (fn.positive_only && x <= 0)) {
        QV_CHECK(got == fn.fail && errno == EDOM, "%s(%d, %u) = %d, errno %d", fn.name, x, f, got,
                 errno);
        return 0;
    }
    QV_CHECK_ERRNO_UNTOUCHED("%s(%d, %u) = %d: errno %d", fn.name, x, f, got, errno);
    check_reference(fn.bound, fn.exact, x, f, got);
    if (fn.fn == qv_exp2x)
        check_exp2(x, f, got);
    else if (fn.fn == qv_log2x)
        check_log2(x, f, got);
    return 0;
}
