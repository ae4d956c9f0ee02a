/* Fuzz target: qv_itoa and qv_xtoa into exactly sized heap buffers, against a decimal reference.
 * SPDX-License-Identifier: MIT
 *
 * Each call writes into a heap block of exactly the text's length plus one (AddressSanitizer
 * reports any byte written behind it) and into a guarded stack buffer of the documented size
 * (no byte behind the NUL may change). The expected text comes from the exact decimal expansion
 * of |x| / 2^frac, which printf gives for a double holding it exactly, truncated and rounded by
 * the header's rule. Errors must write nothing. */
#include "fuzz_common.h"

#include <cmath>
#include <cstring>
#include <string>

using namespace qvfuzz;

namespace {

/* qv_xtoa's text by the stated rule: truncate to ceil(frac log10 2) places, round half up to
 * 1 + nd significant digits, sign apart, exponent when not 0. */
std::string xtoa_rule(std::int32_t x, std::uint32_t frac, int nd)
{
    if (x == 0)
        return nd > 0 ? "0." + std::string(static_cast<std::size_t>(nd), '0') : "0";
    const double mag = std::fabs(std::ldexp(static_cast<double>(x), -static_cast<int>(frac)));
    char exact[80];
    std::snprintf(exact, sizeof exact, "%.*f", static_cast<int>(frac), mag); /* exact digits */
    std::string ip(exact), fp;
    if (const std::size_t dot = ip.find('.'); dot != std::string::npos) {
        fp = ip.substr(dot + 1);
        ip.resize(dot);
    }
    const std::size_t places =
        static_cast<std::size_t>(std::ceil(static_cast<double>(frac) * std::log10(2.0)));
    fp.resize(places);
    /* digits d[0..] with the decimal point after ip.size() of them */
    std::string d = ip + fp;
    const std::size_t lead = d.find_first_not_of('0');
    int exp10 = static_cast<int>(ip.size()) - 1 - static_cast<int>(lead);
    std::string sig = d.substr(lead);
    const std::size_t want = static_cast<std::size_t>(nd) + 1;
    const bool up = sig.size() > want && sig[want] >= '5';
    sig.resize(want, '0');
    if (up) {
        std::size_t i = want;
        while (i > 0 && sig[i - 1] == '9')
            sig[--i] = '0';
        if (i == 0) {
            sig.insert(sig.begin(), '1');
            sig.pop_back();
            ++exp10;
        } else {
            ++sig[i - 1];
        }
    }
    std::string t = x < 0 ? "-" : "";
    t += sig[0];
    if (nd > 0)
        t += "." + sig.substr(1);
    if (exp10 != 0) {
        char e[8];
        std::snprintf(e, sizeof e, "e%+03d", exp10);
        t += e;
    }
    return t;
}

constexpr std::size_t kGuard = 16;

/* Calls fn(buf) into a guarded buffer of `size` bytes and into an exactly sized heap block;
 * both must give `want` (or, when want_len < 0, an error that writes nothing). */
template <class Call>
void check_text(const char *what, Call fn, std::size_t size, const std::string &want, int want_len)
{
    char buf[200 + kGuard];
    std::memset(buf, '#', sizeof buf);
    errno = kSentinel;
    const int len = fn(buf);
    if (want_len < 0) {
        QV_CHECK(len == -1 && errno == EINVAL, "%s: returned %d, errno %d", what, len, errno);
        for (char c : buf)
            QV_CHECK(c == '#', "%s: wrote on failure", what);
        return;
    }
    QV_CHECK_ERRNO_UNTOUCHED("%s: errno %d", what, errno);
    QV_CHECK(len == want_len && buf == want, "%s: \"%.*s\" (%d), want \"%s\"", what,
             static_cast<int>(size), buf, len, want.c_str());
    QV_CHECK(static_cast<std::size_t>(len) + 1 <= size, "%s: %d characters exceed the size %zu",
             what, len, size);
    for (std::size_t i = static_cast<std::size_t>(len) + 1; i < sizeof buf; ++i)
        QV_CHECK(buf[i] == '#', "%s: byte %zu behind the NUL written", what, i);

    char *heap = static_cast<char *>(std::malloc(want.size() + 1));
    QV_CHECK(heap != nullptr, "out of memory");
    QV_CHECK(fn(heap) == want_len && want == heap, "%s: differs in an exact-size buffer", what);
    std::free(heap);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    const int which = in.ConsumeIntegralInRange<int>(0, 2);
    const std::int32_t x = value(in);
    const std::uint32_t f = frac(in);
    char what[96];
    if (which == 0) {
        char want[16];
        std::snprintf(want, sizeof want, "%d", static_cast<int>(x));
        std::snprintf(what, sizeof what, "qv_itoa(%d)", x);
        check_text(what, [&](char *b) { return qv_itoa(b, x); }, QV_ITOA_BUFSIZE, want,
                   static_cast<int>(std::strlen(want)));
        return 0;
    }
    if (which == 1) { /* a missing buffer */
        errno = kSentinel;
        const int a = qv_itoa(nullptr, x);
        QV_CHECK(a == -1 && errno == EINVAL, "qv_itoa(NULL): %d, errno %d", a, errno);
        errno = kSentinel;
        const int b = qv_xtoa(nullptr, x, f, in.ConsumeIntegralInRange<int>(-2, 40));
        QV_CHECK(b == -1 && errno == EINVAL, "qv_xtoa(NULL): %d, errno %d", b, errno);
        return 0;
    }
    const int nd = in.ConsumeBool() ? in.ConsumeIntegralInRange<int>(0, 12)
                                    : in.ConsumeIntegralInRange<int>(-3, 120);
    std::snprintf(what, sizeof what, "qv_xtoa(%d, %u, %d)", x, f, nd);
    const bool bad = f > 31 || nd < 0;
    const std::string want = bad ? std::string() : xtoa_rule(x, f, nd);
    check_text(what, [&](char *b) { return qv_xtoa(b, x, f, nd); },
               bad ? 0 : static_cast<std::size_t>(QV_XTOA_BUFSIZE(nd)), want,
               bad ? -1 : static_cast<int>(want.size()));
    return 0;
}
