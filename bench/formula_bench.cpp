/* Benchmark: a formula sweep's fixed-point pass against the same library calls written out.
 * SPDX-License-Identifier: MIT
 *
 * x*x - 2*x + sqrt(x) at 16 fraction bits (five calls: two qv_mulx, qv_subx, qv_sqrtx, qv_addx)
 * over 10^6 points of (0, 100]; best of 15 runs each. Also timed: the whole evaluation a sweep
 * makes per point (the steps with their long double references), for comparison. Prints one
 * Markdown row per measure (docs/performance.md). */
#include "formula.h"

#include <quorvel.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int kPoints = 1000000;
constexpr int kRuns = 15;

template <class F> double best_ns_per_point(F f)
{
    double best = 1e300;
    for (int r = 0; r < kRuns; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
        best = std::min(best, ns / kPoints);
    }
    return best;
}

volatile int32_t g_sink;

} // namespace

int main()
{
    using namespace qvcalc::formula;
    Formula f;
    ParseError e;
    if (!parse("x*x - 2*x + sqrt(x)", 16, 16, &f, &e)) {
        std::fprintf(stderr, "formula_bench: %s\n", e.message.c_str());
        return 1;
    }
    std::vector<int32_t> xs(kPoints);
    for (int i = 0; i < kPoints; ++i)
        xs[static_cast<std::size_t>(i)] = static_cast<int32_t>(1 + static_cast<int64_t>(i) * (100 << 16) / kPoints);
    const int32_t two = 2 << 16;

    const double direct = best_ns_per_point([&] {
        int32_t acc = 0;
        for (int32_t x : xs)
            acc ^= qv_addx(qv_subx(qv_mulx(x, x, 16), qv_mulx(two, x, 16)), qv_sqrtx(x, 16));
        g_sink = acc;
    });
    std::vector<int32_t> slots(f.nodes.size());
    init_slots(f, slots.data());
    const double swept = best_ns_per_point([&] {
        int32_t acc = 0, out = 0;
        for (int32_t x : xs) {
            run_fixed(f, &x, slots.data(), &out);
            acc ^= out;
        }
        g_sink = acc;
    });
    /* One run of the full per-point evaluation: it is slower by the references. */
    double full = 1e300;
    {
        const auto t0 = std::chrono::steady_clock::now();
        int32_t acc = 0;
        for (int32_t x : xs) {
            const std::vector<Value> v{{x, qvcalc::value_of(x, 16), 0}};
            acc ^= evaluate(f, v, false).raw;
        }
        g_sink = acc;
        full = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count() / kPoints;
    }
    std::printf("| formula | points | direct calls, ns/point | sweep's fixed-point pass, ns/point | ratio | "
                "sweep evaluation with exact values, ns/point |\n|---|---:|---:|---:|---:|---:|\n");
    std::printf("| `x*x - 2*x + sqrt(x)` @16 (5 calls) | %d | %.1f | %.1f | %.2f | %.0f |\n", kPoints, direct, swept,
                swept / direct, full);
    return 0;
}
