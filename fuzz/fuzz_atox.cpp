/* Fuzz target: the decimal parser qv_atox, the fixed-notation writer qv_xtoa_fixed and the
 * shortest writer qv_xtoa_short.
 * SPDX-License-Identifier: MIT
 *
 * qv_atox reads arbitrary text (a heap block of exactly the text plus its NUL, so a read past
 * the NUL is an AddressSanitizer report) and is compared with a reference that parses the same
 * grammar and rounds D * 10^E * 2^frac exactly with a small big-integer: floor(v + 1/2) =
 * floor((floor(2v) + 1) / 2), and floor(2v) comes from repeated floor division by 10. The
 * writer is compared with printf's exact expansion of the double holding x / 2^frac, rounded
 * half away from zero, into exactly sized heap blocks; its exact texts (decimals >= frac) and
 * the shortest texts the header names must read back to x. */
#include "bigint.h"
#include "fuzz_common.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace qvfuzz;

namespace {

using qvtool::Big;

bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

struct Parsed {
    std::int32_t value;
    int err;          /* 0, EINVAL or ERANGE */
    std::size_t used; /* characters read; 0 without a number */
};

Parsed atox_rule(const char *s, std::uint32_t frac)
{
    std::size_t i = 0;
    while (is_space(s[i]))
        ++i;
    bool neg = false;
    if (s[i] == '+' || s[i] == '-')
        neg = s[i++] == '-';
    Big d;
    long digits = 0, exp10 = 0;
    bool seen = false;
    for (; is_digit(s[i]); ++i, seen = true)
        if (digits > 0 || s[i] != '0') { /* leading zeros carry no value */
            d.mul_add(10, static_cast<std::uint32_t>(s[i] - '0'));
            ++digits;
        }
    if (s[i] == '.') {
        std::size_t j = i + 1;
        for (; is_digit(s[j]); ++j, seen = true) {
            if (digits > 0 || s[j] != '0') {
                d.mul_add(10, static_cast<std::uint32_t>(s[j] - '0'));
                ++digits;
            }
            --exp10;
        }
        if (seen)
            i = j;
    }
    if (!seen)
        return {0, EINVAL, 0};
    if (s[i] == 'e' || s[i] == 'E') {
        std::size_t j = i + 1;
        bool eneg = false;
        if (s[j] == '+' || s[j] == '-')
            eneg = s[j++] == '-';
        if (is_digit(s[j])) {
            long e = 0;
            for (; is_digit(s[j]); ++j)
                e = e > 100000000 ? e : e * 10 + (s[j] - '0');
            exp10 += eneg ? -e : e;
            i = j;
        }
    }
    /* d * 10^exp10 with `digits` significant digits: below 10^(digits + exp10). */
    const std::uint64_t limit = neg ? 0x80000000u : 0x7fffffffu;
    std::uint64_t mag;
    if (d.w.empty() || digits + exp10 < -12) {
        mag = 0; /* below 10^-12: under half a unit at any frac */
    } else if (digits + exp10 > 11) {
        mag = limit + 1; /* at least 10^11 */
    } else {
        /* floor(2 d 10^exp10 2^frac), then (t + 1) / 2 */
        for (std::uint32_t k = 0; k <= frac; ++k)
            d.mul_add(2, 0);
        for (long k = 0; k < exp10; ++k)
            d.mul_add(10, 0);
        for (long k = 0; k < -exp10; ++k)
            d.divmod(10);
        mag = cmp(d, Big(std::uint64_t{1} << 40)) > 0 ? limit + 1 : (d.low64() + 1) / 2;
    }
    if (mag > limit)
        return {neg ? INT32_MIN : INT32_MAX, ERANGE, i};
    const std::int64_t v = neg ? -static_cast<std::int64_t>(mag) : static_cast<std::int64_t>(mag);
    return {static_cast<std::int32_t>(v), 0, i};
}

/* qv_xtoa_fixed's text: the exact expansion rounded half away from zero to `dec` places. */
std::string fixed_rule(std::int32_t x, std::uint32_t frac, int dec)
{
    const double mag = std::fabs(std::ldexp(static_cast<double>(x), -static_cast<int>(frac)));
    char exact[80];
    std::snprintf(exact, sizeof exact, "%.*f", static_cast<int>(frac) + 1, mag); /* exact */
    std::string s(exact);
    const std::size_t dot = s.find('.');
    std::string ip = s.substr(0, dot), fp = s.substr(dot + 1);
    fp.resize(static_cast<std::size_t>(dec) + 1, '0');
    const bool up = fp.back() >= '5';
    fp.pop_back();
    std::string digits = ip + fp;
    if (up) {
        std::size_t k = digits.size();
        while (k > 0 && digits[k - 1] == '9')
            digits[--k] = '0';
        if (k == 0)
            digits.insert(digits.begin(), '1');
        else
            ++digits[k - 1];
    }
    const std::size_t nint = digits.size() - static_cast<std::size_t>(dec);
    std::string t = x < 0 ? "-" : "";
    t += digits.substr(0, nint);
    if (dec > 0)
        t += "." + digits.substr(nint);
    return t;
}

/* The fewest decimals that read back, as the header tabulates them: ceil(frac log10 2). */
int shortest_decimals(std::uint32_t frac)
{
    return static_cast<int>(std::ceil(static_cast<double>(frac) * std::log10(2.0)));
}

void check_atox(const std::string &text, std::uint32_t frac)
{
    char *heap = static_cast<char *>(std::malloc(text.size() + 1));
    QV_CHECK(heap != nullptr, "out of memory");
    std::memcpy(heap, text.c_str(), text.size() + 1);
    char *end = reinterpret_cast<char *>(1);
    errno = kSentinel;
    const std::int32_t got = qv_atox(heap, &end, frac);
    const int err = errno;
    if (frac > 31) {
        QV_CHECK(got == 0 && err == EDOM && end == heap, "qv_atox(\"%s\", %u) = %d, errno %d",
                 text.c_str(), frac, got, err);
    } else {
        const Parsed want = atox_rule(heap, frac);
        QV_CHECK(got == want.value && end == heap + want.used &&
                     err == (want.err ? want.err : kSentinel),
                 "qv_atox(\"%s\", %u) = %d, %td read, errno %d; want %d, %zu read, errno %d",
                 text.c_str(), frac, got, end - heap, err, want.value, want.used, want.err);
        errno = kSentinel;
        QV_CHECK(qv_atox(heap, nullptr, frac) == got && errno == err,
                 "qv_atox(\"%s\", NULL end) differs", text.c_str());
    }
    std::free(heap);
}

void check_fixed(std::int32_t x, std::uint32_t frac, int dec)
{
    char buf[160];
    std::memset(buf, '#', sizeof buf);
    errno = kSentinel;
    const int len = qv_xtoa_fixed(buf, x, frac, dec);
    if (frac > 31 || dec < 0) {
        QV_CHECK(len == -1 && errno == EINVAL, "qv_xtoa_fixed(%d, %u, %d) = %d, errno %d", x, frac,
                 dec, len, errno);
        for (char c : buf)
            QV_CHECK(c == '#', "qv_xtoa_fixed(%d, %u, %d) wrote on failure", x, frac, dec);
        return;
    }
    QV_CHECK_ERRNO_UNTOUCHED("qv_xtoa_fixed(%d, %u, %d): errno %d", x, frac, dec, errno);
    const std::string want = fixed_rule(x, frac, dec);
    QV_CHECK(len == static_cast<int>(want.size()) && want == buf,
             "qv_xtoa_fixed(%d, %u, %d) = \"%s\" (%d), want \"%s\"", x, frac, dec, buf, len,
             want.c_str());
    QV_CHECK(len + 1 <= QV_XTOA_FIXED_BUFSIZE(dec), "qv_xtoa_fixed(%d, %u, %d): %d characters", x,
             frac, dec, len);
    for (std::size_t i = static_cast<std::size_t>(len) + 1; i < sizeof buf; ++i)
        QV_CHECK(buf[i] == '#', "qv_xtoa_fixed(%d, %u, %d): byte %zu behind the NUL", x, frac, dec, i);

    char *heap = static_cast<char *>(std::malloc(want.size() + 1));
    QV_CHECK(heap != nullptr, "out of memory");
    QV_CHECK(qv_xtoa_fixed(heap, x, frac, dec) == len && want == heap,
             "qv_xtoa_fixed(%d, %u, %d) differs in an exact-size buffer", x, frac, dec);
    std::free(heap);

    if (dec >= static_cast<int>(frac) || dec == shortest_decimals(frac)) {
        errno = kSentinel;
        const std::int32_t back = qv_atox(buf, nullptr, frac);
        QV_CHECK(back == x && errno == kSentinel, "qv_atox(\"%s\", %u) = %d, errno %d: not %d", buf,
                 frac, back, errno, x);
    }
}

/* qv_xtoa_short: the text of fixed_rule with the fewest places whose qv_atox reading is x
 * (the nearest text of that length, ties away from zero), guard bytes intact. */
void check_short(std::int32_t x, std::uint32_t frac)
{
    char buf[QV_XTOA_SHORT_BUFSIZE + 16];
    std::memset(buf, '#', sizeof buf);
    errno = kSentinel;
    const int len = qv_xtoa_short(buf, x, frac);
    if (frac > 31) {
        QV_CHECK(len == -1 && errno == EINVAL && buf[0] == '#', "qv_xtoa_short(%d, %u) = %d, errno %d",
                 x, frac, len, errno);
        return;
    }
    QV_CHECK_ERRNO_UNTOUCHED("qv_xtoa_short(%d, %u): errno %d", x, frac, errno);
    std::string want;
    for (int d = 0; d <= 10; ++d) {
        want = fixed_rule(x, frac, d);
        if (atox_rule(want.c_str(), frac).value == x && atox_rule(want.c_str(), frac).err == 0)
            break;
    }
    QV_CHECK(len == static_cast<int>(want.size()) && want == buf, "qv_xtoa_short(%d, %u) = \"%s\" (%d), want \"%s\"",
             x, frac, buf, len, want.c_str());
    QV_CHECK(len < QV_XTOA_SHORT_BUFSIZE, "qv_xtoa_short(%d, %u): %d characters", x, frac, len);
    for (std::size_t i = static_cast<std::size_t>(len) + 1; i < sizeof buf; ++i)
        QV_CHECK(buf[i] == '#', "qv_xtoa_short(%d, %u): byte %zu behind the NUL", x, frac, i);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    const int which = in.ConsumeIntegralInRange<int>(0, 4);
    if (which == 4) { /* the shortest text */
        const std::int32_t x = value(in);
        check_short(x, frac(in));
        return 0;
    }
    if (which == 0) { /* the writer and its round trip */
        const std::int32_t x = value(in);
        const std::uint32_t f = frac(in);
        const int dec = in.ConsumeBool() ? in.ConsumeIntegralInRange<int>(0, 12)
                                         : in.ConsumeIntegralInRange<int>(-3, 60);
        check_fixed(x, f, dec);
        return 0;
    }
    if (which == 1) { /* missing buffers */
        char *end = reinterpret_cast<char *>(1);
        errno = kSentinel;
        const std::int32_t v = qv_atox(nullptr, &end, in.ConsumeIntegralInRange<std::uint32_t>(0, 31));
        QV_CHECK(v == 0 && errno == EINVAL && end == nullptr, "qv_atox(NULL) = %d, errno %d", v,
                 errno);
        errno = kSentinel;
        const int n = qv_xtoa_fixed(nullptr, value(in), frac(in), in.ConsumeIntegralInRange<int>(0, 9));
        QV_CHECK(n == -1 && errno == EINVAL, "qv_xtoa_fixed(NULL) = %d, errno %d", n, errno);
        return 0;
    }
    /* arbitrary text; frac mostly in range */
    const std::uint32_t f = which == 2 ? in.ConsumeIntegralInRange<std::uint32_t>(0, 31) : frac(in);
    check_atox(in.ConsumeRemainingBytesAsString(), f);
    return 0;
}
