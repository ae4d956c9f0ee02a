/* SPDX-License-Identifier: MIT */
/* qvcalc's argument parser: exact rounding at ties and range edges, malformed input, raw words. */
#include "qvcalc_parse.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using qvcalc::parse_decimal;
using qvcalc::parse_fixed;

constexpr int32_t kMin = INT32_MIN;
constexpr int32_t kMax = INT32_MAX;
constexpr int32_t kRangeError = 0x7eadbeef; /* marks a case that must be rejected as out of range */

struct Case {
    const char *text;
    unsigned frac;
    int32_t raw; /* or kRangeError */
};

TEST(ParseDecimal, ExactTable)
{
    const Case cases[] = {
        /* plain values and notations */
        {"1", 16, 65536},
        {"-1.25", 16, -81920},
        {"+1.25", 16, 81920},
        {"3e-2", 16, 1966},  /* 1966.08 units */
        {"0.03", 16, 1966},
        {"30E-3", 16, 1966},
        {".5", 16, 32768},
        {"5.", 16, 327680},
        {"0.015e2", 16, 98304},
        {"-0", 16, 0},
        {"0e999999999999", 16, 0},
        {"000001.000", 0, 1},
        {"1" "0000000000000000000000000000000000000000" "e-40", 20, 1 << 20},
        /* ties go away from zero, and a trailing digit far out decides */
        {"0.5", 0, 1},
        {"-0.5", 0, -1},
        {"1.5", 0, 2},
        {"-1.5", 0, -2},
        {"2.5", 0, 3},
        {"-2.5", 0, -3},
        {"0.49999999999999999999999999999999999", 0, 0},
        {"-0.4999999999999999999999999999999", 0, 0},
        {"0.50000000000000000000000000000001", 0, 1},
        {"0.00000762939453125", 16, 1},  /* exactly half a unit at 16 bits */
        {"-0.00000762939453125", 16, -1},
        {"0.00000762939453124999", 16, 0},
        {"7.62939453125e-6", 16, 1},
        {"1e-11", 31, 0},  /* far below half a unit at any count */
        {"1e-999999999999", 31, 0},
        /* range edges at 16 bits: max is 32767.9999847412109375 */
        {"32767.9999847412109375", 16, kMax},
        {"32767.99999237060546874", 16, kMax},
        {"32767.99999237060546875", 16, kRangeError}, /* the tie rounds up to 2^31 units */
        {"32768", 16, kRangeError},
        {"-32768", 16, kMin},
        {"-32768.00000762939453124", 16, kMin},
        {"-32768.00000762939453125", 16, kRangeError},
        /* at 0 and 31 bits */
        {"2147483647", 0, kMax},
        {"2147483647.4999", 0, kMax},
        {"2147483647.5", 0, kRangeError},
        {"-2147483648.4999999", 0, kMin},
        {"-2147483648.5", 0, kRangeError},
        {"2.147483647e9", 0, kMax},
        {"1e10", 0, kRangeError},
        {"1e999999999999", 0, kRangeError},
        {"0.99999999953433871269226074218750", 31, kMax},
        {"0.999999999767169356346130371093749", 31, kMax},
        {"0.99999999976716935634613037109375", 31, kRangeError},
        {"1", 31, kRangeError},
        {"-1", 31, kMin},
        {"-1.000000000232830643653869628906249", 31, kMin},
        {"-1.00000000023283064365386962890625", 31, kRangeError},
        {"0.5", 31, 1 << 30},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " @" + std::to_string(c.frac));
        const qvcalc::Parsed p = parse_decimal(c.text, c.frac);
        if (c.raw == kRangeError) {
            EXPECT_FALSE(p.ok);
            EXPECT_NE(p.error.find("out of range for " + std::to_string(c.frac) + " fraction bits"),
                      std::string::npos)
                << p.error;
        } else {
            ASSERT_TRUE(p.ok) << p.error;
            EXPECT_EQ(p.raw, c.raw);
        }
    }
}

TEST(ParseDecimal, ExactFlag)
{
    EXPECT_TRUE(parse_decimal("1.25", 2).exact);
    EXPECT_FALSE(parse_decimal("1.25", 1).exact);
    EXPECT_FALSE(parse_decimal("1e-30", 31).exact);
    EXPECT_TRUE(parse_decimal("-0.0", 0).exact);
}

TEST(ParseDecimal, RangeMessageShowsTheBounds)
{
    EXPECT_EQ(parse_decimal("40000", 16).error,
              "'40000' is out of range for 16 fraction bits (-32768 to 32767.99998)");
    EXPECT_EQ(parse_decimal("3", 30).error,
              "'3' is out of range for 30 fraction bits (-2 to 1.99999)");
    EXPECT_EQ(parse_decimal("-3e9", 0).error,
              "'-3e9' is out of range for 0 fraction bits (-2147483648 to 2147483647)");
}

TEST(ParseDecimal, MalformedInputIsRejected)
{
    const char *bad[] = {"",     "+",    "-",     ".",    "-.",   "1.2.3", "1e",    "1e+",
                         "e5",   "1x",   " 1",    "1 ",   "0x10", "1,5",   "--1",   "+-1",
                         "inf",  "nan",  "1e5.5", "1e-",  "1..2", "١",     "1e--2", "raw",
                         "1\n"};
    for (const char *t : bad) {
        SCOPED_TRACE(t);
        const qvcalc::Parsed p = parse_decimal(t, 16);
        EXPECT_FALSE(p.ok);
        EXPECT_EQ(p.error.rfind("malformed number", 0), 0u) << p.error;
        EXPECT_EQ(p.error.find('\n'), std::string::npos);
    }
    /* Too long to bother with, but still a clean error. */
    const std::string huge = "0." + std::string(5000, '0') + "1";
    EXPECT_FALSE(parse_decimal(huge, 16).ok);
    /* Long but acceptable: 4000 zeros after the point still read as zero. */
    EXPECT_EQ(parse_decimal("0." + std::string(4000, '0') + "1", 31).raw, 0);
    EXPECT_TRUE(parse_decimal("0." + std::string(4000, '0') + "1", 31).ok);
}

/* Exact decimal text of m / 2^g: m * 5^g with the point g places from the right. Written with
 * plain digit-string arithmetic, independent of the library's parser. */
std::string exact_decimal(int64_t m, unsigned g)
{
    const bool negative = m < 0;
    uint64_t mag = negative ? static_cast<uint64_t>(-m) : static_cast<uint64_t>(m);
    std::string digits = std::to_string(mag); /* most significant first */
    for (unsigned k = 0; k < g; ++k) {
        int carry = 0;
        for (std::size_t i = digits.size(); i-- > 0;) {
            const int d = (digits[i] - '0') * 5 + carry;
            digits[i] = static_cast<char>('0' + d % 10);
            carry = d / 10;
        }
        if (carry != 0)
            digits.insert(digits.begin(), static_cast<char>('0' + carry));
    }
    while (digits.size() <= g)
        digits = "0" + digits;
    std::string text;
    if (negative)
        text.push_back('-');
    const std::size_t point = digits.size() - g;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i == point)
            text.push_back('.');
        text.push_back(digits[i]);
    }
    return text;
}

/* Every representable value round-trips exactly, and the midpoints between neighbours go away
 * from zero, while the smallest nudge toward zero turns them back. */
TEST(ParseDecimal, RoundTripAndMidpointSweep)
{
    uint64_t s = 0x51ed2701;
    const auto next = [&]() {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(s >> 32);
    };
    for (int i = 0; i < 3000; ++i) {
        const unsigned f = next() % 32;
        int32_t r = static_cast<int32_t>(next());
        if (i % 3 == 0)
            r >>= next() % 31; /* small magnitudes too */
        if (r == kMax)
            --r;
        SCOPED_TRACE("raw " + std::to_string(r) + " @" + std::to_string(f));
        const std::string exact = exact_decimal(r, f);
        const qvcalc::Parsed p = parse_decimal(exact, f);
        ASSERT_TRUE(p.ok) << exact << ": " << p.error;
        EXPECT_EQ(p.raw, r) << exact;
        EXPECT_TRUE(p.exact);

        /* (2r + 1) / 2^(f+1) lies halfway between r and r + 1; its text ends in "5". */
        const std::string mid = exact_decimal(2 * static_cast<int64_t>(r) + 1, f + 1);
        const bool positive = 2 * static_cast<int64_t>(r) + 1 > 0;
        const int32_t away = positive ? r + 1 : r, toward = positive ? r : r + 1;
        EXPECT_EQ(parse_decimal(mid, f).raw, away) << mid;
        EXPECT_EQ(parse_decimal(mid + "000000000000000000001", f).raw, away) << mid;
        std::string below = mid;
        below.back() = '4';
        below += "99999999999999999999";
        EXPECT_EQ(parse_decimal(below, f).raw, toward) << below;
    }
}

TEST(ParseRaw, Forms)
{
    const struct {
        const char *text;
        bool ok;
        int32_t raw;
    } cases[] = {
        {"raw:55146", true, 55146},          {"raw:0xd76a", true, 55146},
        {"raw:0XD76A", true, 55146},         {"raw:-7", true, -7},
        {"raw:+7", true, 7},                 {"raw:0xffffffff", true, -1},
        {"raw:0x80000000", true, kMin},      {"raw:2147483647", true, kMax},
        {"raw:-2147483648", true, kMin},     {"raw:2147483648", false, 0},
        {"raw:-2147483649", false, 0},       {"raw:99999999999999999999", false, 0},
        {"raw:0x100000000", false, 0},       {"raw:0x", false, 0},
        {"raw:0xg", false, 0},               {"raw:", false, 0},
        {"raw:-", false, 0},                 {"raw:1.5", false, 0},
        {"raw:1e3", false, 0},               {"raw: 1", false, 0},
        {"raw:00000000000000000000001", true, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const qvcalc::Parsed p = parse_fixed(c.text, 16);
        EXPECT_EQ(p.ok, c.ok) << p.error;
        if (c.ok)
            EXPECT_EQ(p.raw, c.raw);
        else
            EXPECT_FALSE(p.error.empty());
    }
    /* A raw word ignores the fraction count. */
    EXPECT_EQ(parse_fixed("raw:0x7fffffff", 31).raw, kMax);
}

TEST(ParseCount, Bounds)
{
    long v = -1;
    EXPECT_TRUE(qvcalc::parse_count("31", 0, 31, &v));
    EXPECT_EQ(v, 31);
    EXPECT_TRUE(qvcalc::parse_count("0", 0, 31, &v));
    EXPECT_EQ(v, 0);
    for (const char *t : {"32", "-1", "", "1.0", "x", "999999999999999999999", " 1"})
        EXPECT_FALSE(qvcalc::parse_count(t, 0, 31, &v)) << t;
}

} // namespace
