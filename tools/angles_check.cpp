/* angles_check: offline accuracy check of the inverse-trigonometric, tangent and hypotenuse
 * functions against double-precision references, over every input or many random pairs.
 * SPDX-License-Identifier: MIT
 *
 *   angles_check exhaustive FUNC FRAC [-j THREADS]   every 2^32 x of atan, asin, acos or tan
 *   angles_check pairs N [-j THREADS]                N seeded pairs of atan2 (every frac in turn)
 *                                                    and of hypot, random and edge ones
 *
 * The error of a result is result - exact in units of the last place (2^-frac), taken modulo
 * 2^32 so that angles which wrap (frac 30 and 31) are judged against the low 32 bits of their
 * rounded value. tan is judged against max(2 units, 2^-29 |exact|) and only where the exact
 * value fits; hypot must equal the correctly rounded root. The double reference is within
 * 2^-52 relative of the true value, below 2^-20 units at every frac: it does not move a bound.
 * Prints the worst error, the inputs where it occurs (the five worst, for the directed cases of
 * tests/test_angles.cpp), the count of inputs over the bound (must be 0) and the time taken.
 * Run it niced: `nice -n 10 build/tools/angles_check exhaustive atan 16`. */
#include "quorvel.h"
#include "splitmix64.h"

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Worst {
    double err = 0;
    std::int64_t a = 0, b = 0;
    unsigned frac = 0;
    std::int32_t got = 0;
    double exact = 0;
};

struct Tally {
    std::vector<Worst> top; /* the five largest, largest first */
    std::uint64_t over = 0, judged = 0, skipped = 0, domain = 0;
    void add(const Worst &w)
    {
        if (top.size() == 5 && w.err <= top.back().err)
            return;
        top.push_back(w);
        std::sort(top.begin(), top.end(),
                  [](const Worst &p, const Worst &q) { return p.err > q.err; });
        if (top.size() > 5)
            top.pop_back();
    }
    void merge(const Tally &o)
    {
        for (const Worst &w : o.top)
            add(w);
        over += o.over;
        judged += o.judged;
        skipped += o.skipped;
        domain += o.domain;
    }
};

/* |result - exact| in units, modulo 2^32: exact is in units; the nearest representative of the
 * exact value's class modulo 2^32 to the result. */
double wrapped_error(std::int32_t got, double exact)
{
    const double m = 4294967296.0;
    double d = static_cast<double>(got) - std::fmod(exact, m);
    d = std::fmod(d, m);
    if (d > m / 2)
        d -= m;
    if (d < -m / 2)
        d += m;
    return std::fabs(d);
}

using Unary = qv_fixed_t (*)(qv_fixed_t, std::uint32_t);

struct UnaryFn {
    const char *name;
    Unary fn;
    double (*ref)(double);
    bool unit_domain; /* |x| <= 1 */
    bool tangent;
};

const UnaryFn kUnary[] = {
    {"atan", qv_atanx, [](double x) { return std::atan(x); }, false, false},
    {"asin", qv_asinx, [](double x) { return std::asin(x); }, true, false},
    {"acos", qv_acosx, [](double x) { return std::acos(x); }, true, false},
    {"tan", qv_tanx, [](double x) { return std::tan(x); }, false, true},
};

void judge_unary(const UnaryFn &f, std::int32_t x, unsigned frac, Tally &t)
{
    const double unit = std::ldexp(1.0, static_cast<int>(frac));
    const double xv = x / unit;
    errno = 0;
    const std::int32_t got = f.fn(x, frac);
    if (f.unit_domain && std::fabs(xv) > 1.0) {
        if (got != 0 || errno != EDOM)
            ++t.over;
        ++t.domain;
        return;
    }
    if (errno != 0)
        ++t.over;
    const double exact = f.ref(xv) * unit;
    double err, bound = 2.0;
    if (f.tangent) {
        if (!(std::fabs(exact) < 2147483647.5)) {
            ++t.skipped;
            return;
        }
        err = std::fabs(got - exact);
        bound = std::max(2.0, std::ldexp(std::fabs(exact), -29));
        err = err / bound * 2.0; /* reported in units of the bound's 2 */
        bound = 2.0;
    } else {
        err = wrapped_error(got, exact);
    }
    ++t.judged;
    if (err > bound)
        ++t.over;
    if (t.top.size() < 5 || err > t.top.back().err)
        t.add({err, x, 0, frac, got, exact});
}

void judge_atan2(std::int32_t y, std::int32_t x, unsigned frac, Tally &t)
{
    const double unit = std::ldexp(1.0, static_cast<int>(frac));
    errno = 0;
    const std::int32_t got = qv_atan2x(y, x, frac);
    const double exact = std::atan2(static_cast<double>(y), static_cast<double>(x)) * unit;
    const double err = wrapped_error(got, exact);
    ++t.judged;
    if (err > 2.0 || errno != 0)
        ++t.over;
    if (t.top.size() < 5 || err > t.top.back().err)
        t.add({err, y, x, frac, got, exact});
}

/* Correctly rounded root of a 64-bit sum, by integer arithmetic only. */
std::uint64_t rounded_root(std::uint64_t s)
{
    std::uint64_t q = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(s)));
    while (q * q > s)
        --q;
    while ((q + 1) * (q + 1) <= s)
        ++q;
    /* floor root q: round up when s - q^2 > q (s > q^2 + q, i.e. s >= (q + 1/2)^2 + 3/4) */
    return s - q * q > q ? q + 1 : q;
}

void judge_hypot(std::int32_t a, std::int32_t b, Tally &t)
{
    const std::uint64_t ua = static_cast<std::uint64_t>(std::llabs(a));
    const std::uint64_t ub = static_cast<std::uint64_t>(std::llabs(b));
    const std::uint64_t s = ua * ua + ub * ub;
    const std::uint32_t want = static_cast<std::uint32_t>(rounded_root(s));
    errno = 0;
    const std::uint32_t got = static_cast<std::uint32_t>(qv_hypotx(a, b));
    ++t.judged;
    const double err = got == want ? 0.0 : 1.0;
    if (got != want || errno != 0)
        ++t.over;
    if (err > 0 && (t.top.size() < 5 || err > t.top.back().err))
        t.add({err, a, b, 0, static_cast<std::int32_t>(got), static_cast<double>(want)});
}

void print(const char *what, const Tally &t, double seconds)
{
    std::printf("%s: judged %llu, over the bound %llu, skipped (no 32-bit form) %llu, domain "
                "errors %llu, %.1f s\n",
                what, static_cast<unsigned long long>(t.judged),
                static_cast<unsigned long long>(t.over), static_cast<unsigned long long>(t.skipped),
                static_cast<unsigned long long>(t.domain), seconds);
    for (const Worst &w : t.top)
        std::printf("  error %.4f units at (%lld, %lld) frac %u: result %d, exact %.4f\n", w.err,
                    static_cast<long long>(w.a), static_cast<long long>(w.b), w.frac, w.got,
                    w.exact);
}

/* Split [0, count) over the threads in chunks; body(begin, end, tally). */
template <class Body> Tally run(unsigned threads, std::uint64_t count, Body body)
{
    std::vector<Tally> tallies(threads);
    std::vector<std::thread> pool;
    const std::uint64_t chunk = 1u << 20;
    std::uint64_t next = 0;
    std::mutex mu;
    for (unsigned k = 0; k < threads; ++k)
        pool.emplace_back([&, k] {
            for (;;) {
                std::uint64_t b;
                {
                    std::lock_guard<std::mutex> lock(mu);
                    b = next;
                    next += chunk;
                }
                if (b >= count)
                    return;
                body(b, std::min(count, b + chunk), tallies[k]);
            }
        });
    for (auto &th : pool)
        th.join();
    Tally all;
    for (const Tally &t : tallies)
        all.merge(t);
    return all;
}

/* An edge-heavy 32-bit value: zero, extremes, powers of two and neighbours, small ones. */
std::int32_t edge_value(qvtool::SplitMix64 &rng)
{
    const std::uint32_t kind = rng.next32() % 8;
    std::uint32_t v;
    switch (kind) {
    case 0: v = 0; break;
    case 1: v = 0x80000000u - (rng.next32() % 3); break;
    case 2: v = (1u << (rng.next32() % 31)) + (rng.next32() % 3) - 1; break;
    case 3: v = rng.next32() % 16; break;
    default: {
        const std::uint32_t len = rng.next32() % 32;
        v = rng.next32() & ((2u << len) - 1u);
    }
    }
    return static_cast<std::int32_t>(rng.next32() & 1 ? 0u - v : v);
}

} // namespace

int main(int argc, char **argv)
{
    unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "-j") && i + 1 < argc)
            threads = static_cast<unsigned>(std::atoi(argv[++i]));
        else
            args.emplace_back(argv[i]);
    }
    const auto t0 = std::chrono::steady_clock::now();
    auto seconds = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    };
    if (args.size() == 3 && args[0] == "exhaustive") {
        const UnaryFn *f = nullptr;
        for (const UnaryFn &u : kUnary)
            if (args[1] == u.name)
                f = &u;
        const unsigned frac = static_cast<unsigned>(std::atoi(args[2].c_str()));
        if (!f || frac > 31) {
            std::fprintf(stderr, "angles_check: unknown function or frac\n");
            return 2;
        }
        const Tally t = run(threads, std::uint64_t{1} << 32,
                            [&](std::uint64_t b, std::uint64_t e, Tally &tl) {
                                for (std::uint64_t i = b; i < e; ++i)
                                    judge_unary(*f, static_cast<std::int32_t>(
                                                        static_cast<std::uint32_t>(i)), frac, tl);
                            });
        const std::string what = std::string(f->name) + " @" + args[2] + " every x";
        print(what.c_str(), t, seconds());
        return t.over ? 1 : 0;
    }
    if (args.size() == 2 && args[0] == "pairs") {
        const std::uint64_t n = std::strtoull(args[1].c_str(), nullptr, 10);
        auto pairs = [&](bool hypot) {
            return run(threads, n, [&](std::uint64_t b, std::uint64_t e, Tally &tl) {
                qvtool::SplitMix64 rng(b * 2 + (hypot ? 1 : 0));
                for (std::uint64_t i = b; i < e; ++i) {
                    std::int32_t y, x;
                    switch (i % 4) {
                    case 0: /* uniform */
                        y = static_cast<std::int32_t>(rng.next32());
                        x = static_cast<std::int32_t>(rng.next32());
                        break;
                    case 1: /* edges, axes, tiny and huge */
                        y = edge_value(rng);
                        x = edge_value(rng);
                        break;
                    case 2: { /* y = +-x and near it */
                        const std::uint32_t len = rng.next32() % 32;
                        x = edge_value(rng) | static_cast<std::int32_t>(rng.next32() >> len);
                        const std::uint32_t d = rng.next32() % 5 - 2; /* -2..2 */
                        const std::uint32_t ux = static_cast<std::uint32_t>(x);
                        y = static_cast<std::int32_t>((rng.next32() & 1 ? 0u - ux : ux) + d);
                        break;
                    }
                    default: /* magnitudes of every length */
                        y = static_cast<std::int32_t>(rng.next32() >> (rng.next32() % 32));
                        x = static_cast<std::int32_t>(rng.next32() >> (rng.next32() % 32));
                        if (rng.next32() & 1)
                            y = -y;
                        if (rng.next32() & 1)
                            x = -x;
                    }
                    if (hypot)
                        judge_hypot(y, x, tl);
                    else
                        judge_atan2(y, x, static_cast<unsigned>(i % 32), tl);
                }
            });
        };
        const Tally ta = pairs(false);
        print("atan2 random and edge pairs, frac 0..31", ta, seconds());
        const Tally th = pairs(true);
        print("hypot random and edge pairs (exact)", th, seconds());
        return ta.over || th.over ? 1 : 0;
    }
    std::fprintf(stderr, "usage: angles_check exhaustive FUNC FRAC [-j N] | pairs N [-j N]\n");
    return 2;
}
