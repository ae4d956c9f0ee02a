/* Fuzz target: exponentials, logarithms, power, sine and cosine against their contracts.
 * SPDX-License-Identifier: MIT
 *
 * On arbitrary arguments: the failure value and EDOM for a count above 31 and for arguments
 * outside the domain (pow's checks in their stated order), errno untouched otherwise, and the
 * exact symmetries sin(-x) = -sin(x) (x = 0 at frac 31 aside, where sin gives one unit) and
 * cos(-x) = cos(x), with |result| at most 1.0 except cos's stated wrap to INT32_MIN at frac 31. */
#include "fuzz_common.h"

using namespace qvfuzz;

namespace {

using Unary = qv_fixed_t (*)(qv_fixed_t, uint32_t);

struct Fn {
    const char *name;
    Unary fn;
    bool positive_only; /* logarithms: x <= 0 is EDOM */
    std::int32_t fail;  /* the failure value */
};

const Fn kFns[] = {
    {"qv_exp2x", qv_exp2x, false, -1}, {"qv_expx", qv_expx, false, -1},
    {"qv_exp10x", qv_exp10x, false, -1}, {"qv_log2x", qv_log2x, true, 0},
    {"qv_logx", qv_logx, true, 0}, {"qv_log10x", qv_log10x, true, 0},
};

void check_trig(std::int32_t x, std::uint32_t f)
{
    const std::int32_t s = qv_sinx(x, f), c = qv_cosx(x, f);
    if (f > 31) {
        QV_CHECK(s == 0 && c == 0 && errno == EDOM, "sin/cos(%d, %u) = %d, %d, errno %d", x, f, s, c,
                 errno);
        return;
    }
    QV_CHECK_ERRNO_UNTOUCHED("sin/cos(%d, %u): errno %d", x, f, errno);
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
    return 0;
}
