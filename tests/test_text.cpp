/* SPDX-License-Identifier: MIT */
/* Decimal text: qv_utoa32, qv_itoa, qv_xtoa and their tables. */
#include "quorvel_internal.h"
#include "test_util.h"
#include "bigint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

using qvtest::kErrnoSentinel;
using qvtest::Rng;

namespace {

constexpr int32_t kMin = INT32_MIN;
constexpr int32_t kMax = INT32_MAX;

/* An output buffer of exactly `size` bytes with guard bytes on both sides, all holding a fill
 * pattern. After a call, everything but the text and its NUL must still hold the pattern. */
class Guarded {
public:
    static constexpr size_t kGuard = 16;
    static constexpr char kFill = '\x5A';

    explicit Guarded(size_t size) : size_(size), mem_(size + 2 * kGuard, kFill) {}
    char *data() { return mem_.data() + kGuard; }

    /* Empty string when the buffer holds `text` and one NUL and nothing else was touched. */
    std::string check(const std::string &text) const
    {
        const size_t n = text.size();
        if (n + 1 > size_)
            return "text does not fit the buffer";
        if (std::memcmp(mem_.data() + kGuard, text.data(), n) != 0 || mem_[kGuard + n] != '\0')
            return "wrong text: \"" + std::string(mem_.data() + kGuard, n) + "\"";
        return untouched(0, kGuard) + untouched(kGuard + n + 1, mem_.size());
    }

    /* Empty string when no byte at all was written. */
    std::string check_nothing() const { return untouched(0, mem_.size()); }

private:
    std::string untouched(size_t from, size_t to) const
    {
        for (size_t i = from; i < to; ++i)
            if (mem_[i] != kFill)
                return "byte " + std::to_string(static_cast<long>(i) - static_cast<long>(kGuard)) +
                       " touched";
        return "";
    }

    size_t size_;
    std::vector<char> mem_;
};

TEST(TextTables, Literal)
{
    const uint32_t pow10[11] = {1,      10,      100,      1000,      10000,     100000,
                                1000000, 10000000, 100000000, 1000000000, 1410065408};
    const uint8_t fracdig[32] = {0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 4, 5, 5,
                                 5, 6, 6, 6, 7, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10};
    for (size_t k = 0; k < 11; ++k)
        EXPECT_EQ(qv_pow10_tab[k], pow10[k]) << k;
    for (size_t f = 0; f < 32; ++f)
        EXPECT_EQ(qv_fracdig_tab[f], fracdig[f]) << f;
}

TEST(IntegerText, Table)
{
    const struct {
        uint32_t value;
        const char *text;
    } ucases[] = {{0, "0"}, {9, "9"}, {10, "10"}, {1000000000, "1000000000"},
                  {4294967295u, "4294967295"}, {429496729, "429496729"}, {99, "99"}};
    for (const auto &c : ucases) {
        Guarded buf(11);
        errno = kErrnoSentinel;
        EXPECT_EQ(qv_utoa32(buf.data(), c.value), static_cast<int>(std::strlen(c.text)));
        EXPECT_EQ(buf.check(c.text), "") << c.value;
        EXPECT_EQ(errno, kErrnoSentinel);
    }
    const struct {
        int32_t value;
        const char *text;
    } icases[] = {{0, "0"},           {-1, "-1"},          {-12345, "-12345"},
                  {kMax, "2147483647"}, {-2147483647, "-2147483647"}, {kMin, "-2147483648"},
                  {7, "7"},           {-10, "-10"}};
    for (const auto &c : icases) {
        Guarded buf(QV_ITOA_BUFSIZE);
        errno = kErrnoSentinel;
        EXPECT_EQ(qv_itoa(buf.data(), c.value), static_cast<int>(std::strlen(c.text)));
        EXPECT_EQ(buf.check(c.text), "") << c.value;
        EXPECT_EQ(errno, kErrnoSentinel);
    }
    for (int32_t v : {0, -5, kMin}) {
        errno = kErrnoSentinel;
        EXPECT_EQ(qv_itoa(nullptr, v), -1);
        EXPECT_EQ(errno, EINVAL);
    }
}

/* Every digit boundary (10^k - 1, 10^k) and random values against the standard library. */
TEST(IntegerText, SweepAgainstToString)
{
    std::vector<int64_t> values = {kMin, kMax, kMin + 1, kMax - 1};
    for (int64_t p = 1; p <= 1000000000; p *= 10)
        for (int64_t v : {p - 1, p, p + 1})
            values.insert(values.end(), {v, -v});
    Rng rng(61);
    for (int i = 0; i < 100000; ++i)
        values.push_back(i & 1 ? rng.spread32() : rng.nexti32());
    for (int64_t v64 : values) {
        const int32_t v = static_cast<int32_t>(v64);
        const std::string want = std::to_string(v);
        Guarded buf(QV_ITOA_BUFSIZE);
        ASSERT_EQ(qv_itoa(buf.data(), v), static_cast<int>(want.size()));
        ASSERT_EQ(buf.check(want), "") << v;
        const uint32_t u = static_cast<uint32_t>(v);
        const std::string uwant = std::to_string(u);
        Guarded ubuf(11);
        ASSERT_EQ(qv_utoa32(ubuf.data(), u), static_cast<int>(uwant.size()));
        ASSERT_EQ(ubuf.check(uwant), "") << u;
    }
}

struct XtoaCase {
    int32_t x;
    uint32_t frac;
    int ndigits;
    const char *text;
};

/* Each text in an exactly sized buffer: QV_XTOA_BUFSIZE(ndigits) bytes. */
void expect_xtoa(const XtoaCase &c)
{
    Guarded buf(QV_XTOA_BUFSIZE(c.ndigits));
    errno = kErrnoSentinel;
    EXPECT_EQ(qv_xtoa(buf.data(), c.x, c.frac, c.ndigits), static_cast<int>(std::strlen(c.text)))
        << c.x << " @" << c.frac << " nd " << c.ndigits;
    EXPECT_EQ(buf.check(c.text), "") << c.x << " @" << c.frac << " nd " << c.ndigits;
    EXPECT_EQ(errno, kErrnoSentinel);
}

TEST(FixedText, Table)
{
    const XtoaCase cases[] = {
        {205887, 16, 0, "3"},
        {205887, 16, 4, "3.1416"},
        {205887, 16, 5, "3.14158"},
        {205887, 16, 8, "3.14158000"},
        {-205887, 16, 2, "-3.14"},
        {65536, 16, 3, "1.000"},
        {655360, 16, 0, "1e+01"},
        {655360, 16, 2, "1.00e+01"},
        {8090812, 16, 3, "1.235e+02"},
        {66, 16, 3, "1.000e-03"},
        {1, 16, 2, "1.00e-05"},
        {-32768, 16, 2, "-5.00e-01"},
        /* a rounding carry into a new leading digit changes the exponent */
        {65535, 16, 3, "1.000"},
        {65535, 16, 4, "9.9998e-01"},
        {655359, 16, 3, "1.000e+01"},
        {99, 0, 0, "1e+02"},
        {999, 0, 1, "1.0e+03"},
        {1999999999, 1, 0, "1e+09"},
        {1999999999, 1, 9, "9.999999995e+08"},
        {-1999999999, 1, 8, "-1.00000000e+09"},
        /* V = 9999999995 has 33 bits: its last digit decides alone, or behind a dropped 9 */
        {kMax, 31, 8, "1.00000000"},
        {kMax, 31, 7, "1.0000000"},
        {-kMax, 31, 8, "-1.00000000"},
        /* zero: no sign, no exponent, whatever frac is */
        {0, 16, 0, "0"},
        {0, 16, 3, "0.000"},
        {0, 31, 0, "0"},
        {0, 0, 1, "0.0"},
        /* whole numbers get an exponent too */
        {42, 0, 0, "4e+01"},
        {45, 0, 0, "5e+01"},
        {-45, 0, 0, "-5e+01"},
        {44, 0, 0, "4e+01"},
        /* the extremes, 11-digit V (64-bit path), exponents -10 and +9 */
        {kMax, 0, 12, "2.147483647000e+09"},
        {kMin, 0, 9, "-2.147483648e+09"},
        {kMin, 31, 3, "-1.000"},
        {kMin, 31, 0, "-1"},
        {kMax, 31, 9, "9.999999995e-01"},
        {kMax, 31, 10, "9.9999999950e-01"},
        {kMax, 30, 10, "1.9999999990"},
        {kMin, 30, 2, "-2.00"},
        {1, 31, 0, "4e-10"},
        {1, 31, 4, "4.0000e-10"},
        {1, 30, 1, "9.0e-10"},
        {-1, 30, 0, "-9e-10"},
        {3, 31, 0, "1e-09"},
        {1, 29, 3, "1.000e-09"},
        {1, 0, 0, "1"},
        {-1, 0, 3, "-1.000"},
        /* digits past the resolved places are zeros */
        {7, 3, 3, "8.000e-01"},
        {5, 2, 1, "1.2"},
        {3, 1, 0, "2"},
        {-3, 1, 0, "-2"},
        {1, 1, 3, "5.000e-01"},
        {kMax, 16, 4, "3.2768e+04"},
        {kMax, 16, 10, "3.2767999980e+04"},
        {kMin, 16, 0, "-3e+04"},
    };
    for (const auto &c : cases)
        expect_xtoa(c);
}

TEST(FixedText, ErrorsWriteNothing)
{
    const struct {
        bool null_str;
        int32_t x;
        uint32_t frac;
        int ndigits;
    } cases[] = {
        {true, 1, 16, 2},        {true, 0, 16, 0},         {true, 1, 40, -1},
        {false, 1, 32, 2},       {false, 0, 32, 0},        {false, 5, UINT32_MAX, 3},
        {false, kMin, 0x80000000u, 0},
        {false, 1, 16, -1},      {false, 0, 0, -1},        {false, kMin, 31, INT_MIN},
        /* counts whose QV_XTOA_BUFSIZE (ndigits + 8) is not an int */
        {false, 0, 5, INT_MAX - 7}, {false, 0, 5, 2147483646}, {false, 1, 16, INT_MAX},
        {false, kMin, 31, INT_MAX - 7},
    };
    for (const auto &c : cases) {
        Guarded buf(64);
        errno = kErrnoSentinel;
        EXPECT_EQ(qv_xtoa(c.null_str ? nullptr : buf.data(), c.x, c.frac, c.ndigits), -1)
            << c.x << " @" << c.frac << " nd " << c.ndigits;
        EXPECT_EQ(errno, EINVAL);
        EXPECT_EQ(buf.check_nothing(), "") << c.x << " @" << c.frac << " nd " << c.ndigits;
    }
}

/* An independent reading of the text rules in exact integer arithmetic: k is the smallest
 * count of places with 10^k >= 2^f; T = floor(|x| 10^k / 2^f) = floor(|x| 5^k / 2^(f-k))
 * (k <= f, and |x| 5^k < 2^55); T rounded half up to s = 1 + nd significant digits is
 * (T + 10^(n-s) / 2) / 10^(n-s); a result of s + 1 digits (10^s) moves the exponent by one. */
std::string reference_text(int32_t x, uint32_t f, int nd)
{
    if (x == 0)
        return nd == 0 ? "0" : "0." + std::string(static_cast<size_t>(nd), '0');
    const uint64_t a = x < 0 ? uint64_t{0} - static_cast<uint64_t>(static_cast<int64_t>(x))
                             : static_cast<uint64_t>(x);
    uint32_t k = 0;
    while ((uint64_t{1} << f) > [k] {
        uint64_t p = 1;
        for (uint32_t i = 0; i < k; ++i)
            p *= 10;
        return p;
    }())
        ++k;
    uint64_t p5 = 1;
    for (uint32_t i = 0; i < k; ++i)
        p5 *= 5;
    const uint64_t t = (a * p5) >> (f - k);

    const std::string digits = std::to_string(t);
    const size_t n = digits.size();
    const size_t s = 1 + static_cast<size_t>(nd);
    int e = static_cast<int>(n) - 1 - static_cast<int>(k);
    std::string mant;
    if (n > s) {
        uint64_t div = 1;
        for (size_t i = s; i < n; ++i)
            div *= 10;
        mant = std::to_string((t + div / 2) / div);
        if (mant.size() > s) {
            mant.pop_back();
            ++e;
        }
    } else {
        mant = digits + std::string(s - n, '0');
    }

    std::string text = x < 0 ? "-" : "";
    text += mant[0];
    if (nd > 0) {
        text += '.';
        text.append(mant, 1, std::string::npos);
    }
    if (e != 0) {
        const int ae = e < 0 ? -e : e;
        text += e < 0 ? "e-" : "e+";
        text += static_cast<char>('0' + ae / 10);
        text += static_cast<char>('0' + ae % 10);
    }
    return text;
}

TEST(FixedText, SweepAgainstExactReading)
{
    Rng rng(62);
    for (int iter = 0; iter < 200000; ++iter) {
        const uint32_t f = static_cast<uint32_t>(iter) % 32;
        const int nd = static_cast<int>(rng.next32() % 16);
        int32_t x;
        switch (iter % 4) {
        case 0: x = rng.nexti32(); break;
        case 1: x = rng.spread32(); break;
        case 2: x = static_cast<int32_t>(0u - static_cast<uint32_t>(rng.spread32())); break;
        default: /* just below a power of two, so at some frac just below 1 or 2: carries */
            x = static_cast<int32_t>((static_cast<uint32_t>(rng.next32() % 2 ? kMax : kMin) >>
                                      (rng.next32() % 31)) -
                                     rng.next32() % 4);
            break;
        }
        const std::string want = reference_text(x, f, nd);
        Guarded buf(QV_XTOA_BUFSIZE(nd));
        ASSERT_EQ(qv_xtoa(buf.data(), x, f, nd), static_cast<int>(want.size()))
            << x << " @" << f << " nd " << nd << " want " << want;
        ASSERT_EQ(buf.check(want), "") << x << " @" << f << " nd " << nd;
    }
}

/* Texts near 10^j: 10^j - 1, 10^j, 10^j + 1 as whole numbers and as values with the fraction
 * bits that make the carry reach the guard digit. */
TEST(FixedText, PowerOfTenNeighbours)
{
    for (int64_t p = 1; p <= 1000000000; p *= 10)
        for (int64_t d = -1; d <= 1; ++d)
            for (uint32_t f = 0; f < 32; ++f)
                for (int nd = 0; nd < 12; nd += 3)
                    for (int32_t sign : {1, -1}) {
                        const int32_t x = static_cast<int32_t>(sign * (p + d));
                        expect_xtoa({x, f, nd, reference_text(x, f, nd).c_str()});
                    }
}

} // namespace

/* ---- Exact decimal text: qv_xtoa_fixed and qv_atox against big-integer arithmetic ---------- */

namespace {

using qvtool::Big;

Big pow10_big(size_t k)
{
    Big p(1);
    for (size_t i = 0; i < k; ++i)
        p.mul_add(10, 0);
    return p;
}

uint32_t magnitude(int32_t x)
{
    return x < 0 ? 0u - static_cast<uint32_t>(x) : static_cast<uint32_t>(x);
}

/* N = floor(|x| 10^d / 2^f + 1/2) = floor((2 |x| 10^d + 2^f) / 2^(f+1)), written with d
 * decimals after the point, the sign of x in front (also when N is 0). */
std::string ref_fixed(int32_t x, uint32_t f, int d)
{
    Big n(magnitude(x));
    for (int i = 0; i < d; ++i)
        n.mul_add(10, 0);
    n.shl(1);
    Big half(1);
    half.shl(f);
    Big sum = n;
    {
        /* sum = n + 2^f */
        Big t = half;
        uint64_t carry = 0;
        sum.w.resize(std::max(sum.w.size(), t.w.size()) + 1, 0);
        for (size_t i = 0; i < sum.w.size(); ++i) {
            const uint64_t s = uint64_t{sum.w[i]} + (i < t.w.size() ? t.w[i] : 0) + carry;
            sum.w[i] = static_cast<uint32_t>(s);
            carry = s >> 32;
        }
        sum.trim();
    }
    Big div(1);
    div.shl(f + 1);
    std::string digits = quotient(sum, div).decimal();
    if (digits.size() < static_cast<size_t>(d) + 1)
        digits.insert(0, static_cast<size_t>(d) + 1 - digits.size(), '0');
    std::string text = x < 0 ? "-" : "";
    text += digits.substr(0, digits.size() - static_cast<size_t>(d));
    if (d > 0)
    {
        text += '.';
        text.append(digits, digits.size() - static_cast<size_t>(d), std::string::npos);
    }
    return text;
}

/* The exact decimal expansion of n / 2^k (n >= 0): n 5^k / 10^k. */
std::string exact_decimal(uint64_t n, uint32_t k)
{
    Big t(n);
    for (uint32_t i = 0; i < k; ++i)
        t.mul_add(5, 0);
    std::string digits = t.decimal();
    if (digits.size() < k + 1)
        digits.insert(0, k + 1 - digits.size(), '0');
    const size_t ip = digits.size() - k;
    if (k != 0)
        digits.insert(ip, 1, '.');
    return digits;
}

struct Parsed {
    int32_t value;
    int err; /* 0: errno untouched */
    size_t used;
};

/* An independent reading of a text: the grammar spelled out on a std::string, the value
 * rounded by exact big-integer division, G = floor(D 10^E 2^(frac+1)), M = floor((G + 1) / 2). */
Parsed ref_atox(const std::string &s, uint32_t frac)
{
    size_t i = 0;
    while (i < s.size() && std::strchr(" \t\n\v\f\r", s[i]) && s[i] != '\0')
        ++i;
    bool neg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        neg = s[i++] == '-';
    std::string digits;
    long long e10 = 0;
    size_t ndig = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
        digits += s[i++];
        ++ndig;
    }
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
            digits += s[i++];
            ++ndig;
            --e10;
        }
    }
    if (ndig == 0)
        return {0, EINVAL, 0};
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        size_t j = i + 1;
        bool eneg = false;
        if (j < s.size() && (s[j] == '+' || s[j] == '-'))
            eneg = s[j++] == '-';
        if (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) {
            long long e = 0;
            for (; j < s.size() && std::isdigit(static_cast<unsigned char>(s[j])); ++j)
                e = std::min(e * 10 + (s[j] - '0'), 1000000000000LL);
            e10 += eneg ? -e : e;
            i = j;
        }
    }
    const size_t used = i;
    const Parsed over{neg ? kMin : kMax, ERANGE, used};
    Big d;
    for (char c : digits)
        d.mul_add(10, static_cast<uint32_t>(c - '0'));
    if (d.zero())
        return {0, 0, used};
    /* Obvious cases the big numbers need not reach: D < 10^ndig. */
    if (e10 > 40)
        return over;
    if (e10 + static_cast<long long>(ndig) < -40)
        return {0, 0, used};
    Big g = d;
    g.shl(frac + 1);
    if (e10 >= 0)
        for (long long k = 0; k < e10; ++k)
            g.mul_add(10, 0);
    else
        g = quotient(g, pow10_big(static_cast<size_t>(-e10)));
    if (g.bits() > 40)
        return over;
    const uint64_t m = (g.low64() + 1) >> 1;
    if (m > (neg ? 0x80000000ull : 0x7FFFFFFFull))
        return over;
    return {static_cast<int32_t>(neg ? 0u - static_cast<uint32_t>(m) : static_cast<uint32_t>(m)),
            0, used};
}

/* qv_atox on s, against the expectation; s is copied so that nothing behind it is readable. */
::testing::AssertionResult atox_is(const std::string &s, uint32_t frac, const Parsed &want)
{
    const std::vector<char> buf(s.c_str(), s.c_str() + s.size() + 1);
    char *end = reinterpret_cast<char *>(1);
    errno = kErrnoSentinel;
    const int32_t got = qv_atox(buf.data(), &end, frac);
    const int err = errno;
    const size_t used = static_cast<size_t>(end - buf.data());
    const int want_err = want.err ? want.err : kErrnoSentinel;
    if (got == want.value && err == want_err && used == want.used)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "qv_atox(\"" << (s.size() > 80 ? s.substr(0, 80) + "..." : s) << "\", " << frac
           << ") = " << got << " errno " << err << " used " << used << "; want " << want.value
           << " errno " << want_err << " used " << want.used;
}

/* Each text in a buffer of exactly QV_XTOA_FIXED_BUFSIZE(d) bytes, guard bytes around it. */
::testing::AssertionResult xtoa_fixed_is(int32_t x, uint32_t f, int d, const std::string &want)
{
    Guarded buf(static_cast<size_t>(QV_XTOA_FIXED_BUFSIZE(d)));
    errno = kErrnoSentinel;
    const int n = qv_xtoa_fixed(buf.data(), x, f, d);
    const std::string fault = buf.check(want);
    if (n == static_cast<int>(want.size()) && fault.empty() && errno == kErrnoSentinel)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "qv_xtoa_fixed(" << x << ", " << f << ", " << d
                                         << ") returned " << n << ", errno " << errno << ", "
                                         << fault << "; want \"" << want << "\"";
}

TEST(FixedNotation, Table)
{
    const XtoaCase cases[] = {
        /* the header's examples */
        {205887, 16, 4, "3.1416"},
        {1, 3, 2, "0.13"},
        {-1, 3, 2, "-0.13"},
        {-1, 16, 2, "-0.00"},
        {42, 0, 0, "42"},
        {7, 3, 0, "1"},
        {kMin, 31, 3, "-1.000"},
        /* ties away from zero, at no decimals and at some */
        {3, 1, 0, "2"},
        {-3, 1, 0, "-2"},
        {1, 1, 0, "1"},
        {-1, 1, 0, "-1"},
        {5, 3, 2, "0.63"},
        {-5, 3, 2, "-0.63"},
        /* carries through every decimal into the integer part, which gains a digit */
        {655359, 16, 4, "10.0000"},
        {-655359, 16, 4, "-10.0000"},
        {kMax, 16, 4, "32768.0000"},
        {kMax, 31, 9, "1.000000000"},
        {kMax, 31, 10, "0.9999999995"},
        {kMax, 1, 0, "1073741824"},
        /* exact from frac decimals on, then zeros */
        {1, 31, 31, "0.0000000004656612873077392578125"},
        {1, 31, 33, "0.000000000465661287307739257812500"},
        {kMin, 0, 0, "-2147483648"},
        {kMin, 0, 12, "-2147483648.000000000000"},
        {kMax, 0, 1, "2147483647.0"},
        {0, 0, 0, "0"},
        {0, 31, 3, "0.000"},
        {1, 31, 9, "0.000000000"},
        {-1, 31, 9, "-0.000000000"},
        {1, 31, 10, "0.0000000005"},
        /* the longer path (10 or more decimals) with a carry over several nines */
        {kMax, 31, 11, "0.99999999953"},
        {2147483645, 31, 10, "0.9999999986"},
        {65535, 16, 12, "0.999984741211"},
    };
    for (const auto &c : cases)
        EXPECT_TRUE(xtoa_fixed_is(c.x, c.frac, c.ndigits, c.text));
}

TEST(FixedNotation, ErrorsWriteNothing)
{
    const struct {
        bool null_str;
        int32_t x;
        uint32_t frac;
        int decimals;
    } cases[] = {
        {true, 1, 16, 2},          {true, 0, 0, 0},          {false, 1, 32, 2},
        {false, 0, UINT32_MAX, 0}, {false, kMin, 0x80000000u, 3}, {false, 1, 16, -1},
        {false, 0, 0, INT_MIN},    {false, 0, 5, INT_MAX - 12}, {false, 1, 16, INT_MAX},
    };
    for (const auto &c : cases) {
        Guarded buf(64);
        errno = kErrnoSentinel;
        EXPECT_EQ(qv_xtoa_fixed(c.null_str ? nullptr : buf.data(), c.x, c.frac, c.decimals), -1)
            << c.x << " @" << c.frac << " d " << c.decimals;
        EXPECT_EQ(errno, EINVAL);
        EXPECT_EQ(buf.check_nothing(), "") << c.x << " @" << c.frac << " d " << c.decimals;
    }
}

/* A buffer of `size` bytes whose end is where an inaccessible page begins, so that a byte
 * written behind it stops the test; mapped lazily (pages cost memory once written). data() is
 * null where the host cannot map it. */
class EdgeBuffer {
public:
    explicit EdgeBuffer(size_t size)
    {
        const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        span_ = (size + page - 1) / page * page + page;
        void *map = mmap(nullptr, span_, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (map == MAP_FAILED)
            return;
        map_ = static_cast<char *>(map);
        if (mprotect(map_ + span_ - page, page, PROT_NONE) == 0)
            str_ = map_ + span_ - page - size;
    }
    ~EdgeBuffer()
    {
        if (map_)
            munmap(map_, span_);
    }
    EdgeBuffer(const EdgeBuffer &) = delete;
    EdgeBuffer &operator=(const EdgeBuffer &) = delete;
    char *data() const { return str_; }

private:
    char *map_ = nullptr, *str_ = nullptr;
    size_t span_ = 0;
};

/* The index of the first byte of str[from, to) that is not '0', or SIZE_MAX. */
size_t first_not_zero(const char *str, size_t from, size_t to)
{
    const std::string zeros(1 << 20, '0');
    for (size_t at = from; at < to; at += zeros.size()) {
        const size_t len = std::min(zeros.size(), to - at);
        if (std::memcmp(str + at, zeros.data(), len) != 0)
            for (size_t i = at;; ++i)
                if (str[i] != '0')
                    return i;
    }
    return SIZE_MAX;
}

/* The largest accepted counts, INT_MAX - 13 here and INT_MAX - 8 for qv_xtoa: texts of
 * 2^31 - 2 bytes and their NUL, filling the QV_..._BUFSIZE = INT_MAX bytes exactly for
 * INT32_MIN at frac 0; one count more is refused before anything is written. 64-bit hosts
 * only; about 2 GB are written for each (about half a second). */
TEST(FixedNotation, LargestCount)
{
    if (sizeof(void *) < 8)
        GTEST_SKIP() << "a 2 GB buffer needs a 64-bit address space";
    constexpr int kDecimals = INT_MAX - 13;
    static_assert(QV_XTOA_FIXED_BUFSIZE(kDecimals) == INT_MAX);
    const EdgeBuffer buf(static_cast<size_t>(INT_MAX) + 1);
    char *const str = buf.data() ? buf.data() + 1 : nullptr;
    if (!str)
        GTEST_SKIP() << "no 2 GB mapping here";
    str[-1] = 'g';
    errno = kErrnoSentinel;
    const int n = qv_xtoa_fixed(str, kMin, 0, kDecimals);
    EXPECT_EQ(errno, kErrnoSentinel);
    ASSERT_EQ(n, INT_MAX - 1);
    EXPECT_EQ(std::string(str, 12), "-2147483648.");
    EXPECT_EQ(str[-1], 'g');
    EXPECT_EQ(str[n], '\0');
    EXPECT_EQ(first_not_zero(str, 12, static_cast<size_t>(n)), SIZE_MAX);
    str[0] = 'g';
    errno = kErrnoSentinel;
    EXPECT_EQ(qv_xtoa_fixed(str, kMin, 0, kDecimals + 1), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(str[0], 'g');
}

TEST(ScientificText, LargestCount)
{
    if (sizeof(void *) < 8)
        GTEST_SKIP() << "a 2 GB buffer needs a 64-bit address space";
    constexpr int kDigits = INT_MAX - 8;
    static_assert(QV_XTOA_BUFSIZE(kDigits) == INT_MAX);
    const EdgeBuffer buf(static_cast<size_t>(INT_MAX) + 1);
    char *const str = buf.data() ? buf.data() + 1 : nullptr;
    if (!str)
        GTEST_SKIP() << "no 2 GB mapping here";
    str[-1] = 'g';
    errno = kErrnoSentinel;
    const int n = qv_xtoa(str, kMin, 0, kDigits);
    EXPECT_EQ(errno, kErrnoSentinel);
    ASSERT_EQ(n, INT_MAX - 1);
    EXPECT_EQ(std::string(str, 12), "-2.147483648");
    EXPECT_EQ(std::string(str + n - 4, 4), "e+09");
    EXPECT_EQ(str[-1], 'g');
    EXPECT_EQ(str[n], '\0');
    EXPECT_EQ(first_not_zero(str, 12, static_cast<size_t>(n) - 4), SIZE_MAX);
    str[0] = 'g';
    errno = kErrnoSentinel;
    EXPECT_EQ(qv_xtoa(str, kMin, 0, kDigits + 1), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(str[0], 'g');
}

/* Random values at every frac and 0..40 decimals, and the ties: an odd x at frac f has exactly
 * f decimals, the last one a 5, so f - 1 decimals is a tie. */
TEST(FixedNotation, SweepAgainstBigIntegers)
{
    Rng rng(63);
    for (int iter = 0; iter < 40000; ++iter) {
        const uint32_t f = static_cast<uint32_t>(iter) % 32;
        int32_t x = iter % 3 == 0 ? rng.nexti32() : rng.spread32();
        if (rng.next32() & 1u)
            x = static_cast<int32_t>(0u - static_cast<uint32_t>(x));
        int d = static_cast<int>(rng.next32() % 41);
        if (iter % 4 == 0 && f > 0) {
            x |= 1;
            d = static_cast<int>(f) - 1;
        }
        ASSERT_TRUE(xtoa_fixed_is(x, f, d, ref_fixed(x, f, d)));
    }
    for (uint32_t f = 0; f < 32; ++f)
        for (int32_t x : {kMin, kMax, kMin + 1, kMax - 1, 0, 1, -1})
            for (int d = 0; d <= 34; ++d)
                ASSERT_TRUE(xtoa_fixed_is(x, f, d, ref_fixed(x, f, d)));
}

TEST(DecimalParse, Table)
{
    const struct {
        const char *text;
        uint32_t frac;
        Parsed want;
    } cases[] = {
        /* the header's examples */
        {"1234.5678", 16, {80908635, 0, 9}},
        {"-0.5", 0, {-1, 0, 4}},
        {"2.5e-1", 2, {1, 0, 6}},
        {"  7x", 0, {7, 0, 3}},
        {"0.8", 3, {6, 0, 3}},
        {"1e400", 16, {kMax, ERANGE, 5}},
        {"-32768.00001", 16, {kMin, ERANGE, 12}},
        /* forms of the mantissa and exponent */
        {".5", 1, {1, 0, 2}},
        {"5.", 0, {5, 0, 2}},
        {"+5", 0, {5, 0, 2}},
        {"-.25", 2, {-1, 0, 4}},
        {"1.e1", 0, {10, 0, 4}},
        {"1E+1", 0, {10, 0, 4}},
        {"250e-3", 2, {1, 0, 6}},
        {"1e", 0, {1, 0, 1}},
        {"1e+", 0, {1, 0, 1}},
        {"1e-x", 0, {1, 0, 1}},
        {"1e:", 0, {1, 0, 1}},  /* ':' follows '9': not a digit */
        {"1e+:", 0, {1, 0, 1}},
        {"1.5e", 1, {3, 0, 3}},
        {"1..2", 0, {1, 0, 2}},
        {"1.2.3", 4, {19, 0, 3}},
        {"0x10", 0, {0, 0, 1}},
        {"1 000", 0, {1, 0, 1}},
        {"12e1e2", 0, {120, 0, 4}},
        {" \t\n\v\f\r-3", 0, {-3, 0, 8}},
        {"007", 0, {7, 0, 3}},
        {"-0", 0, {0, 0, 2}},
        {"-0.0000001", 0, {0, 0, 10}},
        {"0e99999", 16, {0, 0, 7}},
        {"0.000e-99999999999999999999", 31, {0, 0, 27}},
        {"1e-400", 16, {0, 0, 6}},
        {"-1e-400", 31, {0, 0, 7}},
        {"-1e400", 0, {kMin, ERANGE, 6}},
        {"1e99999999999999999999999", 0, {kMax, ERANGE, 25}},
        {"1e-99999999999999999999999", 0, {0, 0, 26}},
        {"2147483647", 0, {kMax, 0, 10}},
        {"214748364e1", 0, {2147483640, 0, 11}},  /* the largest word times ten that fits */
        {"-214748364e1", 0, {-2147483640, 0, 12}},
        {"214748365e1", 0, {kMax, ERANGE, 11}},
        {"2147483647.5", 0, {kMax, ERANGE, 12}},
        {"2147483647.49999", 0, {kMax, 0, 16}},
        {"-2147483648.5", 0, {kMin, ERANGE, 13}},
        {"-2147483648.49", 0, {kMin, 0, 14}},
        {"99999999999", 0, {kMax, ERANGE, 11}},
        {"-1", 31, {kMin, 0, 2}},
        {"1", 31, {kMax, ERANGE, 1}},
        {"0.99999999976716935634613037109374", 31, {kMax, 0, 34}}, /* 1 - 2^-32, less */
        {"0.99999999976716935634613037109375", 31, {kMax, ERANGE, 34}}, /* the tie */
        /* no number: 0, EINVAL, end at the start */
        {"", 0, {0, EINVAL, 0}},
        {"   ", 0, {0, EINVAL, 0}},
        {"+", 0, {0, EINVAL, 0}},
        {"-", 16, {0, EINVAL, 0}},
        {".", 0, {0, EINVAL, 0}},
        {"-.e1", 0, {0, EINVAL, 0}},
        {" .e1", 0, {0, EINVAL, 0}},
        {"e5", 0, {0, EINVAL, 0}},
        {"+-1", 0, {0, EINVAL, 0}},
        {"--1", 0, {0, EINVAL, 0}},
        {"- 1", 0, {0, EINVAL, 0}},
        {"inf", 0, {0, EINVAL, 0}},
        {"nan", 0, {0, EINVAL, 0}},
        {"\xa0" "5", 0, {0, EINVAL, 0}},
        {"\x1c" "5", 0, {0, EINVAL, 0}},
    };
    for (const auto &c : cases) {
        EXPECT_TRUE(atox_is(c.text, c.frac, c.want));
        EXPECT_TRUE(atox_is(c.text, c.frac, ref_atox(c.text, c.frac))) << "the reference";
    }
}

/* Every byte in front of "1": the six white-space characters of the C locale (space, \t, \n,
 * \v, \f, \r) are skipped, a sign, a digit or a point starts the number, and any other byte
 * (0x0E and 0x1F next to the spaces, 0x85 and 0xA0, the spaces of other locales) means no
 * number. Spelled out here rather than taken from isspace, whose answer depends on the locale. */
TEST(DecimalParse, EveryLeadingByte)
{
    for (int c = 1; c < 256; ++c) {
        const char text[3] = {static_cast<char>(c), '1', '\0'};
        Parsed want = {0, EINVAL, 0};
        if (c == ' ' || (c >= '\t' && c <= '\r') || c == '+')
            want = {1, 0, 2};
        else if (c == '-')
            want = {-1, 0, 2};
        else if (c >= '0' && c <= '9')
            want = {10 * (c - '0') + 1, 0, 2};
        else if (c == '.')
            want = {0, 0, 2}; /* 0.1 at frac 0 */
        EXPECT_TRUE(atox_is(std::string(text, 2), 0, want)) << "byte " << c;
    }
}

TEST(DecimalParse, ArgumentErrors)
{
    const char *text = "1.5";
    char *end = reinterpret_cast<char *>(1);
    errno = kErrnoSentinel;
    EXPECT_EQ(qv_atox(nullptr, &end, 16), 0);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(end, nullptr);
    errno = kErrnoSentinel;
    EXPECT_EQ(qv_atox(nullptr, nullptr, 16), 0);
    EXPECT_EQ(errno, EINVAL);
    for (uint32_t f : {32u, 33u, 0x80000000u, UINT32_MAX}) {
        end = nullptr;
        errno = kErrnoSentinel;
        EXPECT_EQ(qv_atox(text, &end, f), 0);
        EXPECT_EQ(errno, EDOM);
        EXPECT_EQ(end, text);
        errno = kErrnoSentinel;
        EXPECT_EQ(qv_atox(text, nullptr, f), 0);
        EXPECT_EQ(errno, EDOM);
    }
    /* No end pointer: the same value and errno. */
    errno = kErrnoSentinel;
    EXPECT_EQ(qv_atox("1e400", nullptr, 0), kMax);
    EXPECT_EQ(errno, ERANGE);
    errno = kErrnoSentinel;
    EXPECT_EQ(qv_atox("x", nullptr, 0), 0);
    EXPECT_EQ(errno, EINVAL);
    errno = kErrnoSentinel;
    EXPECT_EQ(qv_atox("-2.5", nullptr, 1), -5);
    EXPECT_EQ(errno, kErrnoSentinel);
}

/* At every frac: each midpoint (2m + 1) 2^-(frac+1) written exactly, a tie that goes away from
 * zero, and beside it texts just below and just above, hundreds of digits long; the range
 * edges and one unit (or half a unit) past them. */
TEST(DecimalParse, TiesAndRangeEdges)
{
    Rng rng(64);
    for (uint32_t f = 0; f < 32; ++f) {
        const uint32_t k = f + 1;
        std::vector<uint64_t> mids; /* 2m + 1, m < 2^31 */
        for (uint64_t m : {uint64_t{0}, uint64_t{1}, uint64_t{0x7FFFFFFE}, uint64_t{0x7FFFFFFF},
                           uint64_t{0x80000000}})
            mids.push_back(2 * m + 1);
        for (int i = 0; i < 30; ++i)
            mids.push_back(2 * uint64_t{static_cast<uint32_t>(rng.spread32())} + 1);
        for (uint64_t n : mids) {
            const std::string tie = exact_decimal(n, k);
            const std::string below = exact_decimal(n - 1, k) + std::string(300, '9');
            const std::string above = (tie.find('.') == std::string::npos ? tie + "." : tie) +
                                      std::string(300, '0') + "1";
            for (const char *sign : {"", "-"})
                for (const std::string &t : {tie, below, above}) {
                    const std::string s = sign + t;
                    ASSERT_TRUE(atox_is(s, f, ref_atox(s, f)));
                }
            /* The tie itself: m + 1 units away from zero, or out of range. */
            const uint64_t m1 = (n + 1) / 2;
            if (m1 <= 0x7FFFFFFF)
                ASSERT_TRUE(atox_is(tie, f, {static_cast<int32_t>(m1), 0, tie.size()}));
            else
                ASSERT_TRUE(atox_is(tie, f, {kMax, ERANGE, tie.size()}));
        }
        /* The extremes exactly, and one unit beyond. */
        for (uint64_t n : {uint64_t{0x7FFFFFFF}, uint64_t{0x80000000}, uint64_t{0x80000001}}) {
            const std::string t = exact_decimal(n, f);
            ASSERT_TRUE(atox_is(t, f, ref_atox(t, f)));
            ASSERT_TRUE(atox_is("-" + t, f, ref_atox("-" + t, f)));
        }
    }
}

/* Long texts: hundreds of digits, leading zeros on both sides of the point moved back by the
 * exponent, ties decided by their last digit. */
TEST(DecimalParse, LongTexts)
{
    const std::string z300(300, '0'), n300(300, '9');
    const struct {
        std::string text;
        uint32_t frac;
        int32_t value;
    } cases[] = {
        {"0." + z300 + "125e+300", 2, 1},         /* 0.125: a tie, away from zero */
        {"0." + z300 + "124e+300", 2, 0},
        {"-0." + z300 + "125e300", 2, -1},
        {z300 + "0.125", 2, 1},
        {z300 + "2.5", 0, 3},
        {z300 + "2.4" + n300, 0, 2},
        {"125" + z300 + "e-303", 2, 1},
        {"124" + n300 + "e-303", 2, 0},
        {"0.5" + z300, 0, 1},
        {"0.4" + n300, 0, 0},
        {"0.4" + n300 + "e0", 0, 0},
        {"0.5" + z300 + "1", 0, 1},
        {"-0.4" + n300, 0, 0},
        {"3.14159265358979323846264338327950288419716939937510582097494459230781640628620899",
         16, 205887},
        {"3.14159265358979323846264338327950288419716939937510582097494459230781640628620899",
         29, 1686629713},
        {"1" + z300 + "e-300", 31, kMax},                 /* 1.0: out of range at frac 31 */
        {"-1" + z300 + "e-300", 31, kMin},
        {"0.00000000023283064365386962890625", 31, 1},    /* 2^-32: a tie, rounds up */
        {"0.00000000023283064365386962890624" + n300, 31, 0},
        {"4656612873077392578125e-31", 31, 1},            /* 2^-31 */
    };
    for (const auto &c : cases) {
        const Parsed want = ref_atox(c.text, c.frac);
        EXPECT_EQ(want.value, c.value) << "reference on " << c.text.substr(0, 40);
        EXPECT_TRUE(atox_is(c.text, c.frac, want));
    }
}

/* Random texts of every shape against the reference: digit strings of 1..45 digits with the
 * point anywhere, exponents, signs, white space, and a stray character behind. */
TEST(DecimalParse, SweepAgainstBigIntegers)
{
    Rng rng(65);
    for (int iter = 0; iter < 30000; ++iter) {
        const uint32_t f = static_cast<uint32_t>(iter) % 32;
        std::string s;
        if (rng.next32() % 8 == 0)
            s += " ";
        const uint32_t sg = rng.next32() % 3;
        if (sg)
            s += sg == 1 ? "-" : "+";
        const uint32_t nd = 1 + rng.next32() % 45;
        const uint32_t pt = rng.next32() % (nd + 2); /* nd + 1: no point */
        for (uint32_t i = 0; i <= nd; ++i) {
            if (i == pt)
                s += '.';
            if (i < nd)
                s += static_cast<char>('0' + (rng.next32() % 4 == 0 ? 9 * (rng.next32() & 1)
                                                                    : rng.next32() % 10));
        }
        const uint32_t ek = rng.next32() % 4;
        if (ek == 1)
            s.append("e").append(std::to_string(static_cast<int>(rng.next32() % 41) - 20));
        else if (ek == 2)
            s.append("E+").append(std::to_string(rng.next32() % 12));
        const char tails[] = {'\0', 'x', '.', 'e', '5', ' '};
        const char tail = tails[rng.next32() % sizeof tails];
        if (tail)
            s += tail;
        ASSERT_TRUE(atox_is(s, f, ref_atox(s, f)));
    }
}

/* Values written by qv_xtoa_fixed read back: exactly from frac decimals on, and from
 * ceil(frac log10 2) decimals (the header's counts) on; one decimal fewer loses values. */
TEST(DecimalParse, RoundTrip)
{
    const int least[32] = {0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 4, 5, 5,
                           5, 6, 6, 6, 7, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10};
    Rng rng(66);
    for (uint32_t f = 0; f < 32; ++f) {
        EXPECT_EQ(least[f], qv_fracdig_tab[f]);
        std::vector<int32_t> xs = {0, 1, -1, kMax, kMin, kMax - 1, kMin + 1};
        for (int i = 0; i < 3000; ++i)
            xs.push_back(i % 2 ? rng.nexti32() : rng.spread32());
        for (int d : {least[f], least[f] + 1, static_cast<int>(f), static_cast<int>(f) + 2})
            for (int32_t x : xs) {
                char text[QV_XTOA_FIXED_BUFSIZE(40)];
                ASSERT_GT(qv_xtoa_fixed(text, x, f, d), 0);
                errno = kErrnoSentinel;
                ASSERT_EQ(qv_atox(text, nullptr, f), x) << text << " @" << f << " d " << d;
                ASSERT_EQ(errno, kErrnoSentinel);
            }
        if (f == 0)
            continue;
        /* One place fewer is coarser than 2^-f: some x of [0, 1) does not come back. */
        bool lost = false;
        for (uint32_t x = 0; x < (1u << (f < 16 ? f : 16)) && !lost; ++x) {
            char text[QV_XTOA_FIXED_BUFSIZE(40)];
            qv_xtoa_fixed(text, static_cast<int32_t>(x), f, least[f] - 1);
            lost = qv_atox(text, nullptr, f) != static_cast<int32_t>(x);
        }
        EXPECT_TRUE(lost) << "frac " << f;
    }
}

/* ---- qv_xtoa_short ---------------------------------------------------------------------------
 * Exact cases (checked by hand: the interval qv_atox reads back is [v - 2^-(f+1), v + 2^-(f+1))),
 * the length and the guard bytes behind the NUL; every word at every count is checked offline
 * and on a stride by tools/check/xtoa_short_check (test xtoa_short_sample). */
TEST(ShortText, Table)
{
    const struct {
        int32_t x;
        uint32_t frac;
        const char *text;
    } cases[] = {
        {49152, 16, "0.75"},          {6, 3, "0.8"},   /* 0.75 at frac 3: a tie, away from zero */
        {1, 16, "0.00002"},           {-1, 16, "-0.00002"},
        {7, 3, "0.9"},                {1, 2, "0.3"},   {-1, 2, "-0.3"},
        {1, 1, "0.5"},                {3, 1, "1.5"},   {0, 0, "0"},      {0, 31, "0"},
        {42, 0, "42"},                {INT32_MIN, 0, "-2147483648"},     {INT32_MAX, 0, "2147483647"},
        {INT32_MIN, 31, "-1"},        {INT32_MAX, 31, "0.9999999995"},   {-1, 31, "-0.0000000005"},
        {1, 31, "0.0000000005"},      {INT32_MAX, 1, "1073741823.5"},    {INT32_MIN, 16, "-32768"},
        {205887, 16, "3.14159"},      {-629146, 16, "-9.6"},             {65535, 16, "0.99998"},
        {131071, 17, "0.99999"},      {6554, 16, "0.1"},                  {-1, 20, "-0.000001"},
        {15, 4, "0.94"},              {31, 5, "0.97"},                    {1023, 10, "0.999"},
        {1, 10, "0.001"},             {3, 10, "0.003"},                   {5, 10, "0.005"},
        {1073741824, 30, "1"},        {INT32_MAX, 30, "1.999999999"},         {536870913, 29, "1.000000002"},
    };
    for (const auto &c : cases) {
        char buf[QV_XTOA_SHORT_BUFSIZE + 4];
        std::memset(buf, '#', sizeof buf);
        errno = kErrnoSentinel;
        const int n = qv_xtoa_short(buf, c.x, c.frac);
        EXPECT_STREQ(buf, c.text) << c.x << " @" << c.frac;
        EXPECT_EQ(n, static_cast<int>(std::strlen(c.text))) << c.x << " @" << c.frac;
        EXPECT_EQ(errno, kErrnoSentinel);
        for (std::size_t i = std::strlen(c.text) + 1; i < sizeof buf; ++i)
            EXPECT_EQ(buf[i], '#') << c.x << " @" << c.frac << " byte " << i;
        EXPECT_EQ(qv_atox(buf, nullptr, c.frac), c.x) << buf;
    }
}

TEST(ShortText, ErrorsWriteNothing)
{
    char buf[QV_XTOA_SHORT_BUFSIZE];
    for (const uint32_t f : {32u, 33u, 0x80000000u, 0xFFFFFFFFu}) {
        std::memset(buf, '#', sizeof buf);
        errno = kErrnoSentinel;
        EXPECT_EQ(qv_xtoa_short(buf, 0, f), -1);
        EXPECT_EQ(errno, EINVAL);
        EXPECT_EQ(buf[0], '#');
    }
    errno = kErrnoSentinel;
    EXPECT_EQ(qv_xtoa_short(nullptr, 5, 16), -1);
    EXPECT_EQ(errno, EINVAL);
}

} // namespace
