/* SPDX-License-Identifier: MIT */
/* Decimal text in the C++ interface: qv::from_string and qv::to_fixed_string against the C
 * functions, and the stream operators of quorvel_io.hpp (std::fixed, std::scientific and the
 * default on output; failbit, eofbit and the stored value on input). */
#include "quorvel.hpp"
#include "quorvel_io.hpp"
#include "test_util.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <iomanip>
#include <limits>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>

using qvtest::kErrnoSentinel;
using qvtest::Rng;

namespace {

using X16 = qv::fixed<16>;

/* The places that resolve f fraction bits, ceil(f log10 2): the smallest d with 10^d >= 2^f. */
constexpr int places(unsigned f)
{
    int d = 0;
    for (unsigned long long p = 1; p < (1ull << f); p *= 10)
        ++d;
    return d;
}

TEST(CppDecimalText, FromStringTable)
{
    const std::string long_zero = "0." + std::string(100, '0') + "1"; /* beyond the stack copy */
    const char with_nul[] = {'1', '\0', '5'};
    const char *const wider = "12345";
    const struct {
        std::string_view text;
        std::int32_t raw;
        std::size_t length;
        std::errc ec;
    } cases[] = {
        {"1.5", 98304, 3, std::errc{}},
        {" \t-2.25e1", -1474560, 9, std::errc{}},
        {"0.0000076293946", 1, 15, std::errc{}}, /* just above 2^-17: up to 2^-16 */
        {"0.0000076293945", 0, 15, std::errc{}}, /* just below: 0 */
        {long_zero, 0, long_zero.size(), std::errc{}},
        {std::string_view(wider, 2), 12 << 16, 2, std::errc{}}, /* read no further than 2 */
        {"32767.99999", INT32_MAX, 11, std::errc{}},
        {"32768", INT32_MAX, 5, std::errc::result_out_of_range},
        {"-1e400", INT32_MIN, 6, std::errc::result_out_of_range},
        {"1.5x", 98304, 3, std::errc::invalid_argument},
        {"1.5 ", 98304, 3, std::errc::invalid_argument},
        {"1e400 ", INT32_MAX, 5, std::errc::invalid_argument},
        {std::string_view(with_nul, 3), 1 << 16, 1, std::errc::invalid_argument},
        {"", 0, 0, std::errc::invalid_argument},
        {"  ", 0, 0, std::errc::invalid_argument},
        {"-", 0, 0, std::errc::invalid_argument},
        {"nan", 0, 0, std::errc::invalid_argument},
    };
    for (const auto &c : cases) {
        errno = kErrnoSentinel;
        const qv::from_string_result<16> r = qv::from_string<16>(c.text);
        const std::string shown(c.text);
        EXPECT_EQ(r.value.raw(), c.raw) << shown;
        EXPECT_EQ(r.length, c.length) << shown;
        EXPECT_EQ(r.ec, c.ec) << shown;
        EXPECT_EQ(static_cast<bool>(r), c.ec == std::errc{}) << shown;
        EXPECT_EQ(errno, kErrnoSentinel) << shown;
    }
}

/* For every format: from_string equals qv_atox, and to_fixed_string equals qv_xtoa_fixed, and
 * the text of ceil(F log10 2) places reads back. */
TEST(CppDecimalText, EveryFormatMatchesTheCFunctions)
{
    [&]<unsigned... F>(std::integer_sequence<unsigned, F...>) {
        (
            [&] {
                Rng rng(70 + F);
                for (int i = 0; i < 300; ++i) {
                    const auto x = qv::fixed<F>::from_raw(i % 2 ? rng.nexti32() : rng.spread32());
                    const int d = static_cast<int>(rng.next32() % 14);
                    char buf[QV_XTOA_FIXED_BUFSIZE(13)];
                    const int n = qv_xtoa_fixed(buf, x.raw(), F, d);
                    const std::string text = qv::to_fixed_string(x, d);
                    ASSERT_EQ(text, std::string(buf, static_cast<std::size_t>(n)));
                    const qv::from_string_result<F> r = qv::from_string<F>(text);
                    ASSERT_EQ(r.value.raw(), qv_atox(buf, nullptr, F)) << text;
                    ASSERT_EQ(r.length, text.size());
                    const std::string exact = qv::to_fixed_string(x, places(F));
                    ASSERT_EQ(qv::from_string<F>(exact).value, x) << exact << " F=" << F;
                }
            }(),
            ...);
    }(std::make_integer_sequence<unsigned, 32>{});
    errno = kErrnoSentinel;
    EXPECT_EQ(qv::to_fixed_string(X16::from_raw(1), -1), "");
    EXPECT_EQ(errno, EINVAL);
    errno = kErrnoSentinel;
    EXPECT_EQ(qv::to_fixed_string(X16::from_raw(1), INT_MAX), "");
    EXPECT_EQ(errno, EINVAL);
}

/* std::fixed: the stream precision as places; std::scientific: the normalised form; the
 * default: the shortest text that reads back, whatever the precision; width and fill apply to
 * the whole text. */
TEST(CppDecimalText, StreamOutputFollowsTheFloatField)
{
    const X16 pi = X16::from_raw(205887);
    const X16 m = X16::from_raw(-1);
    const qv::fixed<3> eighth = qv::fixed<3>::from_raw(1);
    std::ostringstream os;
    os << std::fixed << pi << '|' << std::setprecision(2) << m << '|' << eighth << '|'
       << std::setprecision(0) << pi << '|' << std::setw(8) << std::setfill('_')
       << std::setprecision(3) << pi << '|' << std::scientific << pi << '|'
       << std::defaultfloat << std::setprecision(4) << pi << '|' << std::setprecision(-1)
       << std::fixed << pi << '|';
    os.setf(std::ios_base::fixed | std::ios_base::scientific, std::ios_base::floatfield);
    os << std::setprecision(2) << pi; /* hexfloat: the normalised form too */
    EXPECT_EQ(os.str(), "3.141586|-0.00|0.13|3|___3.142|3.142|3.14159|3|3.14");
    /* The default text of values whose normalised text looks wrong (7.000000e-01 for 0.75 at
     * F = 3, 1.000000e-05 for one unit of fixed<16>, 8.00000e-01 for 0.875). */
    std::ostringstream d;
    d << qv::fixed<3>(0.75) << ' ' << std::numeric_limits<X16>::epsilon() << ' '
      << qv::fixed<3>::from_raw(7) << ' ' << qv::fixed<20>::from_raw(-1) << ' ' << X16(-2);
    EXPECT_EQ(d.str(), "0.8 0.00002 0.9 -0.000001 -2");
}

/* A precision that the text functions reject sets failbit and writes nothing, before anything
 * is allocated (2 GiB for INT_MAX otherwise); to_string gives "" with EINVAL. */
TEST(CppDecimalText, HugePrecisionFails)
{
    for (const auto field : {std::ios_base::fixed, std::ios_base::scientific}) {
        std::ostringstream os;
        os.setf(field, std::ios_base::floatfield);
        os << std::setprecision(INT_MAX) << X16(1.5);
        EXPECT_TRUE(os.fail());
        EXPECT_EQ(os.str(), "");
    }
    std::ostringstream ok;
    ok << std::setprecision(INT_MAX) << X16(1.5); /* the default text has no precision */
    EXPECT_TRUE(ok.good());
    EXPECT_EQ(ok.str(), "1.5");
    for (const int n : {INT_MAX, INT_MAX - 7, -1}) {
        errno = kErrnoSentinel;
        EXPECT_EQ(qv::to_string(X16(1.5), n), "");
        EXPECT_EQ(errno, EINVAL);
    }
}

TEST(CppDecimalText, StreamInput)
{
    {
        std::istringstream is("  1.5 -2.25e1\n.5e+1 7");
        X16 a, b, c, d;
        is >> a >> b >> c >> d;
        EXPECT_FALSE(is.fail());
        EXPECT_TRUE(is.eof());
        EXPECT_EQ(a.raw(), 98304);
        EXPECT_EQ(b.raw(), -1474560);
        EXPECT_EQ(c.raw(), 5 << 16);
        EXPECT_EQ(d.raw(), 7 << 16);
    }
    {
        /* The number ends where the grammar does; the rest stays in the stream. */
        std::istringstream is("12.5abc 3e2.5");
        X16 a, b, c;
        is >> a;
        EXPECT_EQ(a.raw(), 819200);
        EXPECT_EQ(is.get(), 'a');
        is.ignore(2);
        is >> b >> c;
        EXPECT_FALSE(is.fail());
        EXPECT_EQ(b.raw(), 300 << 16);
        EXPECT_EQ(c.raw(), 32768);
    }
    const struct {
        const char *text;
        std::int32_t raw;
        bool eof;
    } failures[] = {
        {"abc", 0, false},  {"-", 0, true},     {"1e+x", 0, false}, {"1e", 0, true},
        {".e1", 0, false},  {"", 12345, true}, /* nothing at all: x untouched */
        {"1e400", INT32_MAX, true},
        {"-32768.5", INT32_MIN, true},
    };
    for (const auto &c : failures) {
        std::istringstream is(c.text);
        X16 x = X16::from_raw(12345);
        errno = kErrnoSentinel;
        is >> x;
        EXPECT_TRUE(is.fail()) << c.text;
        EXPECT_EQ(x.raw(), c.raw) << c.text;
        EXPECT_EQ(is.eof(), c.eof) << c.text;
        EXPECT_EQ(errno, kErrnoSentinel) << c.text;
    }
}

} // namespace
