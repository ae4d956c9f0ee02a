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

/* ---- References exact enough without an extended long double ----------------------------
 *
 * The engine decides the near cases (a value next to an integer, a record) with the long double
 * reference; where long double is double (ARM, MIPS) those are the ones a double cannot tell
 * apart. The floor and truncation bounds (inv, sqrt, isqrt, the exponentials and logarithms)
 * need the side of every integer the true value lies on: the references below find it in
 * integers (inv, sqrt, isqrt) or in double-double arithmetic, about 2^-104 relative (the
 * others), and return a double on the same side of every integer as the true value (the
 * integer itself where the true value is one). The error bounds of the others are continuous,
 * and a double off by 2^-22 units at most decides them. */

struct DD {
    double hi, lo;
};

DD quick_two_sum(double a, double b)
{
    const double s = a + b;
    return {s, b - (s - a)};
}

DD two_sum(double a, double b)
{
    const double s = a + b, bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

DD operator+(DD a, DD b)
{
    DD s = two_sum(a.hi, b.hi);
    const DD t = two_sum(a.lo, b.lo);
    s = quick_two_sum(s.hi, s.lo + t.hi);
    return quick_two_sum(s.hi, s.lo + t.lo);
}

DD operator-(DD a) { return {-a.hi, -a.lo}; }
DD operator-(DD a, DD b) { return a + -b; }

DD operator*(DD a, DD b)
{
    const double p = a.hi * b.hi;
    return quick_two_sum(p, std::fma(a.hi, b.hi, -p) + (a.hi * b.lo + a.lo * b.hi));
}

DD operator/(DD a, DD b)
{
    const double q1 = a.hi / b.hi;
    DD r = a - b * DD{q1, 0};
    const double q2 = r.hi / b.hi;
    r = r - b * DD{q2, 0};
    return quick_two_sum(q1, q2) + DD{r.hi / b.hi, 0};
}

DD ldexp_dd(DD a, int e) { return {std::ldexp(a.hi, e), std::ldexp(a.lo, e)}; }

/* atanh z = z + z^3/3 + z^5/5 + ..., |z| <= 1/3. */
DD atanh_dd(DD z)
{
    const DD z2 = z * z;
    DD term = z, sum = z;
    for (int k = 1; k < 80 && std::fabs(term.hi) > 1e-36 * std::fabs(sum.hi); ++k) {
        term = term * z2;
        sum = sum + term / DD{2.0 * k + 1, 0};
    }
    return sum;
}

const DD kLn2 = DD{2, 0} * atanh_dd(DD{1, 0} / DD{3, 0});
/* 10 = 2^3 (1 + 1/9) / (1 - 1/9) */
const DD kLn10 = DD{3, 0} * kLn2 + DD{2, 0} * atanh_dd(DD{1, 0} / DD{9, 0});

/* e^v = 2^k e^w, w = v - k ln 2 within +-0.35, by its series. */
DD exp_dd(DD v)
{
    const double k = std::nearbyint(v.hi / kLn2.hi);
    if (k > 1100)
        return {HUGE_VAL, 0};
    if (k < -1100)
        return {0, 0};
    const DD w = v - kLn2 * DD{k, 0};
    DD term{1, 0}, sum{1, 0};
    for (int n = 1; n < 60 && std::fabs(term.hi) > 1e-36; ++n) {
        term = term * w / DD{static_cast<double>(n), 0};
        sum = sum + term;
    }
    return ldexp_dd(sum, static_cast<int>(k));
}

/* v = m 2^e with sqrt(1/2) <= m < sqrt(2): ln v = e ln 2 + 2 atanh((m - 1) / (m + 1)); *e and
 * the second part returned apart, so that a power of two gives exactly e and 0. */
DD log_parts(double v, int *e)
{
    double m = std::frexp(v, e);
    if (m < 0.70710678118654752) {
        m *= 2;
        --*e;
    }
    return DD{2, 0} * atanh_dd(DD{m - 1, 0} / two_sum(m, 1));
}

/* A double on the same side of every integer as t (t itself when t is an integer). */
double lattice(DD t)
{
    const double r = t.hi + t.lo, n = std::nearbyint(r);
    const double side = (t - DD{n, 0}).hi;
    if (side == 0)
        return n;
    if (side > 0 && r <= n)
        return std::nextafter(n, HUGE_VAL);
    if (side < 0 && r >= n)
        return std::nextafter(n, -HUGE_VAL);
    return r;
}

/* q + a fraction strictly between 0 and 1 known to be there: a double strictly between q and
 * q + 1 near approx. */
double between(double q, double approx)
{
    return std::min(std::max(approx, std::nextafter(q, HUGE_VAL)), std::nextafter(q + 1, -HUGE_VAL));
}

double vx(std::int32_t x, unsigned f) { return std::ldexp(static_cast<double>(x), -static_cast<int>(f)); }
constexpr double kNaNd = std::numeric_limits<double>::quiet_NaN();

long double exact_inv(std::int32_t x, unsigned f)
{
    if (x == 0)
        return kNaNd;
    const std::uint64_t n = std::uint64_t{1} << (2 * f), d = x < 0 ? 0u - static_cast<std::uint64_t>(static_cast<std::int64_t>(x)) : static_cast<std::uint64_t>(x);
    const double q = static_cast<double>(n / d);
    const double v = n % d == 0 ? q : between(q, std::ldexp(1.0 / static_cast<double>(d), 2 * static_cast<int>(f)));
    return x < 0 ? -v : v;
}

long double exact_sqrt(std::int32_t x, unsigned f)
{
    if (x < 0)
        return kNaNd;
    const std::uint64_t n = static_cast<std::uint64_t>(x) << f;
    const double approx = std::sqrt(static_cast<double>(n));
    std::uint64_t r = static_cast<std::uint64_t>(approx);
    while (r * r > n)
        --r;
    while ((r + 1) * (r + 1) <= n)
        ++r;
    return r * r == n ? static_cast<double>(r) : between(static_cast<double>(r), approx);
}

/* 2^f / sqrt(x / 2^f) = sqrt(2^(3f) / x): floor s is the largest s with s^2 x <= 2^(3f), decided
 * on 128-bit values held as two 64-bit words. */
long double exact_isqrt(std::int32_t x, unsigned f)
{
    if (x <= 0)
        return kNaNd;
    const double approx = std::ldexp(1.0 / std::sqrt(static_cast<double>(x)), static_cast<int>(3 * f) / 2) *
                          (f % 2 ? std::sqrt(2.0) : 1.0);
    if (approx >= 0x1p32)
        return approx; /* wrapped, whatever the side */
    /* -1: s^2 x < 2^(3f), 0 equal, 1 above */
    const auto cmp = [x, f](std::uint64_t s) {
        const std::uint64_t s2 = s * s, ux = static_cast<std::uint64_t>(x);
        const std::uint64_t plo = (s2 & 0xFFFFFFFFu) * ux, phi = (s2 >> 32) * ux;
        const std::uint64_t lo = plo + (phi << 32);
        const std::uint64_t hi = (phi >> 32) + (lo < plo ? 1u : 0u);
        const unsigned e = 3 * f;
        const std::uint64_t thi = e >= 64 ? std::uint64_t{1} << (e - 64) : 0;
        const std::uint64_t tlo = e >= 64 ? 0 : std::uint64_t{1} << e;
        if (hi != thi)
            return hi < thi ? -1 : 1;
        return lo == tlo ? 0 : (lo < tlo ? -1 : 1);
    };
    std::uint64_t s = static_cast<std::uint64_t>(approx);
    while (s > 0 && cmp(s) > 0)
        --s;
    while (cmp(s + 1) <= 0)
        ++s;
    return cmp(s) == 0 ? static_cast<double>(s) : between(static_cast<double>(s), approx);
}

double positive_d(double v) { return v > 0 ? v : std::numeric_limits<double>::denorm_min(); }

long double exact_exp2(std::int32_t x, unsigned f)
{
    const double t = vx(x, f) + f, n = std::floor(t); /* exact: at most 37 significant bits */
    if (t == n)
        return positive_d(std::ldexp(1.0, static_cast<int>(std::max(n, -2000.0))));
    return positive_d(lattice(ldexp_dd(exp_dd(kLn2 * DD{t - n, 0}), static_cast<int>(std::max(n, -2000.0)))));
}

long double exact_exp(std::int32_t x, unsigned f)
{
    return positive_d(lattice(ldexp_dd(exp_dd(DD{vx(x, f), 0}), static_cast<int>(f))));
}

long double exact_exp10(std::int32_t x, unsigned f)
{
    const double v = vx(x, f);
    if (v == std::floor(v) && v >= 0 && v <= 15)
        return std::ldexp(std::pow(10.0, v), static_cast<int>(f)); /* 10^v exact below 2^53 */
    return positive_d(lattice(ldexp_dd(exp_dd(kLn10 * DD{v, 0}), static_cast<int>(f))));
}

long double exact_log2(std::int32_t x, unsigned f)
{
    if (x <= 0)
        return kNaNd;
    int e = 0;
    const DD r = log_parts(vx(x, f), &e);
    return lattice(ldexp_dd(DD{static_cast<double>(e), 0} + r / kLn2, static_cast<int>(f)));
}

long double exact_log(std::int32_t x, unsigned f)
{
    if (x <= 0)
        return kNaNd;
    int e = 0;
    const DD r = log_parts(vx(x, f), &e);
    return lattice(ldexp_dd(DD{static_cast<double>(e), 0} * kLn2 + r, static_cast<int>(f)));
}

long double exact_log10(std::int32_t x, unsigned f)
{
    if (x <= 0)
        return kNaNd;
    const double v = vx(x, f);
    for (int k = 0; k <= 9; ++k) /* a power of ten: its logarithm is k exactly */
        if (v == std::pow(10.0, k))
            return std::ldexp(static_cast<double>(k), static_cast<int>(f));
    int e = 0;
    const DD r = log_parts(v, &e);
    return lattice(ldexp_dd((DD{static_cast<double>(e), 0} * kLn2 + r) / kLn10, static_cast<int>(f)));
}

/* The engine's function with the exact-enough reference for its near cases. */
Unary exact_enough(const Unary &u)
{
    static const std::map<std::string, qvexh::RefL> refs = {
        {"inv", exact_inv},   {"sqrt", exact_sqrt}, {"isqrt", exact_isqrt}, {"exp2", exact_exp2},
        {"exp", exact_exp},   {"exp10", exact_exp10}, {"log2", exact_log2},  {"log", exact_log},
        {"log10", exact_log10}};
    Unary out = u;
    const auto it = refs.find(u.name);
    if (it != refs.end())
        out.ref_ld = it->second;
    return out;
}

/* The references themselves: exact integers where the value is one, the right side of the
 * integer next to it otherwise, and agreement with long double where that is extended. */
TEST(ExactEnoughReferences, IntegersAndTheirNeighbours)
{
    EXPECT_EQ(exact_inv(1, 16), 4294967296.0L);
    EXPECT_EQ(exact_inv(-4, 1), -1.0L);
    EXPECT_GT(exact_inv(3, 1), 1.0L);
    EXPECT_LT(exact_inv(3, 1), 2.0L);
    EXPECT_EQ(exact_sqrt(9, 0), 3.0L);
    /* 2^62 - 1 is one below the square of 2^31: its root lies just below 2^31 */
    EXPECT_LT(exact_sqrt(0x7FFFFFFF, 31), 2147483648.0L);
    EXPECT_GT(exact_sqrt(0x7FFFFFFF, 31), 2147483647.0L);
    EXPECT_EQ(exact_isqrt(4, 2), 4.0L);            /* 1 / sqrt(1) at frac 2 */
    EXPECT_EQ(exact_isqrt(1, 0), 1.0L);
    EXPECT_EQ(exact_isqrt(16, 4), 16.0L);
    EXPECT_GT(exact_isqrt(3, 0), 0.0L);
    EXPECT_LT(exact_isqrt(3, 0), 1.0L);
    EXPECT_EQ(exact_exp2(3 << 16, 16), 8.0L * 65536);
    EXPECT_EQ(exact_exp(0, 20), 1048576.0L);
    EXPECT_EQ(exact_exp10(2 << 4, 4), 1600.0L);
    EXPECT_EQ(exact_log2(1 << 20, 16), 4.0L * 65536);
    EXPECT_EQ(exact_log(65536, 16), 0.0L);
    EXPECT_EQ(exact_log10(1000 << 8, 8), 768.0L);
    EXPECT_GT(exact_log2(65537, 16), 1.0L); /* log2(1 + 2^-16) 2^16 = 1.4427 */
    EXPECT_LT(exact_log2(65537, 16), 2.0L);
    EXPECT_GT(exact_exp2(1, 31), 2147483648.0L); /* 2^(31 + 2^-31) */
    qvtool::SplitMix64 rng{33};
    for (int i = 0; i < 4000; ++i) {
        const unsigned f = rng.next32() % 32;
        const std::int32_t x = static_cast<std::int32_t>(rng.next32()) >> (rng.next32() % 32);
        for (const Unary &u : qvexh::unary_functions()) {
            const Unary e = exact_enough(u);
            if (e.ref_ld == u.ref_ld)
                continue;
            const long double a = e.ref_ld(x, f), b = u.ref(x, f);
            if (std::isnan(b) || std::fabs(b) > 0x1p40) {
                EXPECT_EQ(std::isnan(a), std::isnan(b)) << u.name << "(" << x << ") @" << f;
                continue;
            }
            EXPECT_NEAR(static_cast<double>(a), static_cast<double>(b), 1e-6 * std::max(1.0, std::fabs(static_cast<double>(b))))
                << u.name << "(" << x << ") @" << f;
            if (kExtended && std::fabs(b) < 0x1p31) {
                const long double l = u.ref_ld(x, f);
                EXPECT_EQ(std::floor(a), std::floor(l)) << u.name << "(" << x << ") @" << f;
            }
        }
    }
}

/* Each stated bound over 2^12 sampled inputs of every fraction count it covers (pairs at a
 * stride near 2^21) and the worst inputs, judged with the references above: the bounds checked
 * on every target, long double extended or not. */
TEST(AccuracyBounds, StatedBoundsHoldOnEveryTarget)
{
    std::map<std::pair<std::string, unsigned>, std::vector<std::int32_t>> directed;
    for (const Worst &c : worst_cases())
        directed[{c.fn, c.frac}].push_back(c.x);
    std::map<std::pair<std::string, unsigned>, Stats> seen;
    for (const Bound &b : bounds()) {
        const Unary *u = qvexh::find_unary(b.fn);
        ASSERT_NE(u, nullptr);
        const Unary e = exact_enough(*u);
        for (unsigned f = b.frac_lo; f <= b.frac_hi; ++f) {
            auto it = seen.find({b.fn, f});
            if (it == seen.end()) {
                qvexh::Sampling smp;
                smp.stride = (std::uint64_t{1} << 21) + 2 * f + 1;
                smp.offset = 7907u * f + 5;
                Stats s = qvexh::measure(e, f, smp, 0, "");
                qvexh::merge(s, qvexh::measure_inputs(e, f, directed[{b.fn, f}]));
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
