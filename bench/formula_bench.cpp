/* Benchmark: a formula sweep's fixed-point pass against the same library calls written out.
 * SPDX-License-Identifier: MIT
 *
 * x*x - 2*x + sqrt(x) at 16 fraction bits (five calls: two qv_mulx, qv_subx, qv_sqrtx, qv_addx)
 * over 10^6 points of (0, 100]; the two loops run in turn, 31 times each, and the best of each
 * counts, in the thread's own CPU time (so that a loaded machine's preemptions do not count).
 * Also timed: the whole evaluation a sweep makes per point (the steps with their long double
 * references), for comparison. Prints the Markdown row of docs/performance.md. */
#include "formula.h"

#include <quorvel.h>

#include <algorithm>
#include <ctime>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int kPoints = 1000000;
constexpr int kRuns = 31;

double cpu_ns()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e9 + t.tv_nsec;
}

template <class F> double ns_per_point(F f)
{
    const double t0 = cpu_ns();
    f();
    return (cpu_ns() - t0) / kPoints;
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

    std::vector<int32_t> slots(f.nodes.size());
    init_slots(f, slots.data());
    std::vector<int32_t> out(kPoints);
    std::vector<unsigned char> ok(kPoints);
    double direct = 1e300, swept = 1e300;
    for (int r = 0; r < kRuns; ++r) {
        direct = std::min(direct, ns_per_point([&] {
            int32_t acc = 0;
            for (std::size_t i = 0; i < xs.size(); ++i) {
                const int32_t x = xs[i];
                out[i] = qv_addx(qv_subx(qv_mulx(x, x, 16), qv_mulx(two, x, 16)), qv_sqrtx(x, 16));
                acc ^= out[i];
            }
            g_sink = acc;
        }));
        swept = std::min(swept, ns_per_point([&] {
            run_fixed_batch(f, xs.data(), xs.size(), slots.data(), out.data(), ok.data());
            g_sink = out[kPoints / 2];
        }));
    }
    /* One run of the full per-point evaluation: it is slower by the references. */
    const double full = ns_per_point([&] {
        int32_t acc = 0;
        for (int32_t x : xs) {
            const std::vector<Value> v{{x, qvcalc::value_of(x, 16), 0}};
            acc ^= evaluate(f, v, false).raw;
        }
        g_sink = acc;
    });
    std::printf("| formula | points | direct calls, ns/point | sweep's fixed-point pass, ns/point | ratio | "
                "sweep evaluation with exact values, ns/point |\n|---|---:|---:|---:|---:|---:|\n");
    std::printf("| `x*x - 2*x + sqrt(x)` @16 (5 calls) | %d | %.1f | %.1f | %.2f | %.0f |\n", kPoints, direct, swept,
                swept / direct, full);
    return 0;
}
