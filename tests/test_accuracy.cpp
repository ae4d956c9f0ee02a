/* Every accuracy bound the header states, checked on a strided sample of every fraction count and
 * on the worst inputs the exhaustive run found; and the exhaustive engine itself on a planted
 * fault.
 * SPDX-License-Identifier: MIT
 *
 * The bounds live once, in tests/accuracy_bounds.txt; the worst inputs in
 * tests/accuracy_worst.txt ("function frac x result", from the run over every input that
 * docs/accuracy.md describes). A claim in the header that the library breaks fails here.
 */
#include "qvcalc_exhaustive.h"

#include <quorvel.h>

#include <gtest/gtest.h>

#include "splitmix64.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using qvexh::Bound;
using qvexh::Stats;
using qvexh::Unary;

/* The recheck in long double needs its 64-bit mantissa; where long double is double (ARM, MIPS)
 * the references cannot tell a near-integer from an integer, and the library's results are the
 * same bit for bit there anyway (the digest shows it). */
constexpr bool kExtended = std::numeric_limits<long double>::digits >= 64;

struct Worst {
    std::string fn;
    unsigned frac;
    std::int32_t x, result;
};

std::vector<Bound> bounds()
{
    std::vector<Bound> b;
    std::string error;
    EXPECT_TRUE(qvexh::read_bounds(QV_BOUNDS_FILE, &b, &error)) << error;
    return b;
}

std::vector<Worst> worst_cases()
{
    std::vector<Worst> out;
    std::ifstream in(QV_WORST_FILE);
    EXPECT_TRUE(in.good()) << QV_WORST_FILE;
    std::string line;
    while (std::getline(in, line)) {
        line = line.substr(0, line.find('#'));
        std::istringstream w(line);
        Worst c;
        if (w >> c.fn >> c.frac >> c.x >> c.result)
            out.push_back(c);
    }
    return out;
}

TEST(AccuracyBounds, EveryFunctionAndFracHasItsBounds)
{
    std::set<std::pair<std::string, unsigned>> covered;
    for (const Bound &b : bounds()) {
        ASSERT_NE(qvexh::find_unary(b.fn), nullptr) << "bound for unknown function " << b.fn;
        for (unsigned f = b.frac_lo; f <= b.frac_hi; ++f)
            covered.insert({b.fn, f});
    }
    for (const Unary &u : qvexh::unary_functions())
        for (unsigned f = 0; f < 32; ++f)
            EXPECT_TRUE(covered.count({u.name, f})) << u.name << " @" << f << " has no stated bound";
}

/* The worst inputs keep their results: a change of a kernel that moves a record shows here,
 * with the input that moved. */
TEST(AccuracyBounds, WorstInputsKeepTheirResults)
{
    const std::vector<Worst> cases = worst_cases();
    ASSERT_FALSE(cases.empty());
    for (const Worst &c : cases) {
        const Unary *u = qvexh::find_unary(c.fn);
        ASSERT_NE(u, nullptr) << c.fn;
        EXPECT_EQ(u->call(c.x, c.frac), c.result) << c.fn << "(" << c.x << ") @" << c.frac;
    }
}

/* Each stated bound over 2^17 sampled inputs of every fraction count it covers (pairs x, x + 1
 * at an odd stride), plus the worst inputs. */
TEST(AccuracyBounds, StatedBoundsHoldOnSampleAndWorstInputs)
{
    if (!kExtended)
        GTEST_SKIP() << "long double is not wider than double here";
    std::map<std::pair<std::string, unsigned>, std::vector<std::int32_t>> directed;
    for (const Worst &c : worst_cases())
        directed[{c.fn, c.frac}].push_back(c.x);
    std::map<std::pair<std::string, unsigned>, Stats> seen;
    for (const Bound &b : bounds()) {
        const Unary *u = qvexh::find_unary(b.fn);
        ASSERT_NE(u, nullptr);
        for (unsigned f = b.frac_lo; f <= b.frac_hi; ++f) {
            auto it = seen.find({b.fn, f});
            if (it == seen.end()) {
                qvexh::Sampling smp;
                smp.stride = (std::uint64_t{1} << 16) + 2 * f + 1;
                smp.offset = 7919u * f;
                Stats s = qvexh::measure(*u, f, smp, 0, "");
                EXPECT_GT(s.inputs, 100000u);
                qvexh::merge(s, qvexh::measure_inputs(*u, f, directed[{b.fn, f}]));
                it = seen.emplace(std::make_pair(b.fn, f), s).first;
            }
            double lo = 0, hi = 0;
            EXPECT_TRUE(qvexh::within(b, it->second, &lo, &hi))
                << b.fn << " @" << f << ": " << b.measure << " measured " << lo << " .. " << hi << ", stated "
                << b.min << " .. " << b.max;
        }
    }
}

/* qv_invx's record: mant within -1/4 .. +2 of 2^61 / c for the normalised divisor c (every
 * reachable c is x << 1 for some x in [2^30, 2^31), sampled here at a stride), so qv_rdivx is the
 * quotient times 1 + r, -2^-31 <= r <= 2^-28, rounded; x = +-1 at frac 31 records shift -1,
 * read as 63, and every a gives 0. */
TEST(AccuracyBounds, ReciprocalRecord)
{
    for (std::uint32_t x = 1u << 30; x < 0x80000000u && x >= (1u << 30); x += 4093) {
        qv_rdiv_t r{0, 0};
        qv_invx(static_cast<std::int32_t>(x), 0, &r);
        const long double d = r.mant - std::ldexp(1.0L, 61) / (2.0L * x);
        ASSERT_GE(d, -0.25L) << x;
        ASSERT_LE(d, 2.0L) << x;
    }
    qvtool::SplitMix64 rng{16};
    for (int i = 0; i < 200000; ++i) {
        const std::int32_t a = static_cast<std::int32_t>(rng.next32());
        std::int32_t x = static_cast<std::int32_t>(rng.next32() >> (rng.next32() % 31));
        const unsigned f = rng.next32() % 32;
        if (x == 0 || (f == 31 && (x == 1 || x == -1)))
            continue;
        qv_rdiv_t r{0, 0};
        qv_invx(x, f, &r);
        const long double q = std::ldexp(static_cast<long double>(a), static_cast<int>(f)) / x;
        if (std::fabs(q) >= 2147483648.0L)
            continue;
        ASSERT_LE(std::fabs(qv_rdivx(a, &r) - q), std::fabs(q) * std::ldexp(1.0L, -28) + 0.5L)
            << a << " / " << x << " @" << f;
    }
    for (const std::int32_t x : {1, -1}) {
        qv_rdiv_t r{0, 0};
        qv_invx(x, 31, &r);
        EXPECT_EQ(r.shift, -1);
        for (const std::int32_t a : {1, -1, 12345, INT32_MAX, INT32_MIN})
            EXPECT_EQ(qv_rdivx(a, &r), 0) << a << " / " << x;
    }
}

/* ---- The engine on a function with planted faults -------------------------------------- */

/* floor(sqrt(x 2^frac)) exactly, except: 7 units high at kHigh, and one unit low at kDip (a
 * wrong-way step from kDip - 1 and back up to kDip + 1). */
constexpr std::int32_t kHigh = 999997444, kDip = 122880004;

std::int32_t planted(std::int32_t x, std::uint32_t f)
{
    if (x < 0) {
        errno = EDOM;
        return -1;
    }
    const long double e = std::sqrt(std::ldexp(static_cast<long double>(x), static_cast<int>(f)));
    std::int64_t r = static_cast<std::int64_t>(std::floor(e));
    if (x == kHigh)
        r += 7;
    if (x == kDip)
        r -= 1;
    return static_cast<std::int32_t>(r);
}

const Unary kPlanted = {
    "planted", planted,
    [](std::int32_t x, unsigned f) { return x < 0 ? NAN : std::sqrt(std::ldexp(static_cast<double>(x), static_cast<int>(f))); },
    [](std::int32_t x, unsigned f) {
        return x < 0 ? static_cast<long double>(NAN) : std::sqrt(std::ldexp(static_cast<long double>(x), static_cast<int>(f)));
    },
    [](std::int32_t x, unsigned) { return x >= 0 ? 1 : 0; }};

TEST(ExhaustiveEngine, FindsPlantedRecordAndWrongWayStep)
{
    /* pairs x, x + 1 at stride 2^12 from INT32_MIN + 3: x = 3 mod 4096 covers the pairs
     * kDip - 1, kDip and kHigh - 1, kHigh */
    qvexh::Sampling smp;
    smp.stride = 4096;
    smp.offset = 3;
    ASSERT_EQ((std::uint64_t(kDip - 1) + 0x80000000u - 3) % 4096, 0u);
    ASSERT_EQ((std::uint64_t(kHigh - 1) + 0x80000000u - 3) % 4096, 0u);
    const Stats s = qvexh::measure(kPlanted, 0, smp, 3, "");
    EXPECT_EQ(s.inputs, 1u << 21);
    EXPECT_EQ(s.domain, 1u << 20); /* every negative sample */
    EXPECT_EQ(s.ok, 1u << 20);
    EXPECT_EQ(s.wrapped + s.underflow, 0u);
    EXPECT_EQ(s.at, kHigh);
    EXPECT_NEAR(static_cast<double>(s.max_abs), 7 + std::floor(std::sqrt(999997444.0)) - std::sqrt(999997444.0), 1e-9);
    EXPECT_EQ(s.max_floor, 7);
    EXPECT_EQ(s.max_floor_at, kHigh);
    EXPECT_EQ(s.min_floor, -1);
    EXPECT_EQ(s.min_floor_at, kDip);
    EXPECT_EQ(s.wrong_way, 1u); /* kDip - 1 -> kDip; the step out of kHigh is not sampled */
    EXPECT_EQ(s.wrong_at, kDip - 1);
    EXPECT_EQ(s.steps, 1u << 19); /* the pairs of positive samples */
    /* the split into threads does not change the figures */
    const Stats one = qvexh::measure(kPlanted, 0, smp, 1, "");
    EXPECT_EQ(one.sum, s.sum);
    EXPECT_EQ(one.max_abs, s.max_abs);
    EXPECT_EQ(one.wrong_way, s.wrong_way);
}

/* The classes of qvcalc's report, on single inputs of the real functions. */
TEST(ExhaustiveEngine, ClassifiesAsTheReport)
{
    struct Case {
        const char *fn;
        unsigned frac;
        std::int32_t x;
        std::uint64_t Stats::*counter;
    };
    const Case cases[] = {
        {"sqrt", 16, -1, &Stats::domain},       {"log2", 8, 0, &Stats::domain},
        {"inv", 0, 0, &Stats::domain},          {"exp2", 31, 0, &Stats::wrapped},   /* 1.0 */
        {"cos", 31, 0, &Stats::wrapped},        {"inv", 31, 1, &Stats::wrapped},
        {"sin", 8, 1, &Stats::underflow},       {"exp", 0, -30, &Stats::underflow},
        {"exp2", 0, INT32_MIN, &Stats::underflow}, /* 2^-2^31: far below a double */
        {"sin", 31, 0, &Stats::ok},             {"log2", 16, 65536, &Stats::ok},
    };
    for (const Case &c : cases) {
        const Stats s = qvexh::measure_inputs(*qvexh::find_unary(c.fn), c.frac, {c.x});
        EXPECT_EQ(s.inputs, 1u);
        EXPECT_EQ(s.*c.counter, 1u) << c.fn << "(" << c.x << ") @" << c.frac;
    }
}

} // namespace
