/* SPDX-License-Identifier: MIT */
/* Decimal text: qv_utoa32, qv_itoa, qv_xtoa and their tables. */
#include "quorvel_internal.h"
#include "test_util.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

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
