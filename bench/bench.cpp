/* SPDX-License-Identifier: MIT */
/* Host benchmark: every exported function over 4096 pre-generated arguments in its natural
 * domain, beside the float libm equivalent in the same run.
 *
 *   quorvel_bench [--markdown FILE] [benchmark options]
 *
 * Each benchmark is "NAME/FRAC/quorvel" or "NAME/FRAC/float"; one iteration walks all 4096
 * arguments and folds every result into a sink, so no call can be dropped. With --markdown
 * the medians (or single runs) are written as a table of nanoseconds per call and the ratio
 * quorvel / float.
 */
#include <quorvel.h>

#include "splitmix64.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kArgs = 4096;
constexpr double kPi = 3.14159265358979323846;

struct Rng : qvtool::SplitMix64 {
    using SplitMix64::SplitMix64;
    uint64_t next() { return next64(); }
    double uniform(double lo, double hi) { return lo + (hi - lo) * unit(); }
    /* Spread evenly in log between lo and hi (both positive). */
    double logspread(double lo, double hi) { return lo * std::pow(hi / lo, unit()); }
};

/* One argument set: the raw words with frac bits, and the same values as floats. */
struct Args {
    unsigned frac;
    std::vector<int32_t> a, b;
    std::vector<float> fa, fb;
};

using Gen = double (*)(Rng &, unsigned frac);

int32_t to_raw(double v, unsigned frac)
{
    const double r = std::floor(std::ldexp(v, static_cast<int>(frac)));
    return r >= 2147483647.0 ? INT32_MAX : r <= -2147483648.0 ? INT32_MIN : static_cast<int32_t>(r);
}

Args make_args(unsigned frac, Gen ga, Gen gb, uint64_t seed)
{
    Rng rng(seed);
    Args s{frac, {}, {}, {}, {}};
    for (std::size_t i = 0; i < kArgs; ++i) {
        s.a.push_back(to_raw(ga(rng, frac), frac));
        s.b.push_back(gb != nullptr ? to_raw(gb(rng, frac), frac) : 0);
        s.fa.push_back(static_cast<float>(std::ldexp(static_cast<double>(s.a.back()), -static_cast<int>(frac))));
        s.fb.push_back(static_cast<float>(std::ldexp(static_cast<double>(s.b.back()), -static_cast<int>(frac))));
    }
    return s;
}

/* Natural domains, in values. */
double any_value(Rng &r, unsigned f) { return r.uniform(-std::ldexp(1.0, 31 - static_cast<int>(f)), std::ldexp(1.0, 31 - static_cast<int>(f))); }
double positive(Rng &r, unsigned f) { return r.logspread(std::ldexp(1.0, -static_cast<int>(f)), std::ldexp(1.0, 31 - static_cast<int>(f))); }
double factor(Rng &r, unsigned f) { return r.uniform(-std::ldexp(1.0, (31 - static_cast<int>(f)) / 2), std::ldexp(1.0, (31 - static_cast<int>(f)) / 2)); }
double divisor(Rng &r, unsigned f) { return (r.next() & 1 ? -1 : 1) * positive(r, f); }
double angle(Rng &r, unsigned f) { return f >= 30 ? r.uniform(-2, 2) : r.uniform(-kPi, kPi); }
double exp2_arg(Rng &r, unsigned f) { return r.uniform(-static_cast<double>(f), 31.0 - f); }
double exp_arg(Rng &r, unsigned f) { return exp2_arg(r, f) * 0.6931471805599453; }
double exp10_arg(Rng &r, unsigned f) { return exp2_arg(r, f) * 0.3010299956639812; }
double pow_base(Rng &r, unsigned) { return r.logspread(0.25, 16); }
double pow_exp(Rng &r, unsigned) { return r.uniform(-2, 2); }
double small_int(Rng &r, unsigned f) { return std::floor(r.uniform(-std::ldexp(1.0, 30 - static_cast<int>(f)), std::ldexp(1.0, 30 - static_cast<int>(f)))); }

/* The loops: fold results into an unsigned (or float) sum that the optimiser must keep. */
template <class Op> void run_fixed(benchmark::State &st, const Args &s, Op op)
{
    for (auto _ : st) {
        uint32_t sink = 0;
        for (std::size_t i = 0; i < kArgs; ++i)
            sink += static_cast<uint32_t>(op(s.a[i], s.b[i], s.frac));
        benchmark::DoNotOptimize(sink);
    }
    st.SetItemsProcessed(static_cast<int64_t>(st.iterations() * kArgs));
}

template <class Op> void run_float(benchmark::State &st, const Args &s, Op op)
{
    for (auto _ : st) {
        float sink = 0;
        for (std::size_t i = 0; i < kArgs; ++i)
            sink += op(s.fa[i], s.fb[i]);
        benchmark::DoNotOptimize(sink);
    }
    st.SetItemsProcessed(static_cast<int64_t>(st.iterations() * kArgs));
}

/* Table rows in registration order, for the Markdown output. */
struct Row {
    std::string name, equivalent;
    unsigned frac;
};
std::vector<Row> &rows()
{
    static std::vector<Row> r;
    return r;
}

template <class Fixed, class Float>
void add(const char *name, unsigned frac, Gen ga, Gen gb, const char *equivalent, Fixed fx, Float fl)
{
    static std::deque<Args> keep; /* argument sets live for the whole run; deque keeps them put */
    keep.push_back(make_args(frac, ga, gb, 0xbe9c0000u + rows().size()));
    const Args *s = &keep.back();
    const std::string base = std::string(name) + "/" + std::to_string(frac);
    benchmark::RegisterBenchmark((base + "/quorvel").c_str(),
                                 [s, fx](benchmark::State &st) { run_fixed(st, *s, fx); });
    if (equivalent != nullptr)
        benchmark::RegisterBenchmark((base + "/float").c_str(),
                                     [s, fl](benchmark::State &st) { run_float(st, *s, fl); });
    rows().push_back({name, equivalent != nullptr ? equivalent : "", frac});
}

constexpr auto kNoFloat = [](float, float) { return 0.0f; };

void register_all()
{
    using F = float;
    /* Value model. */
    add("itox", 16, small_int, nullptr, "(float)i", [](int32_t a, int32_t, unsigned f) { return qv_itox(a >> 16, f); },
        [](F a, F) { return static_cast<F>(static_cast<int32_t>(a)); });
    add("xtoi", 16, any_value, nullptr, "(int)floorf", [](int32_t a, int32_t, unsigned f) { return qv_xtoi(a, f); },
        [](F a, F) { return static_cast<F>(static_cast<int32_t>(std::floor(a))); });
    add("floorx", 16, any_value, nullptr, "floorf", [](int32_t a, int32_t, unsigned f) { return qv_floorx(a, f); },
        [](F a, F) { return std::floor(a); });
    add("roundx", 16, any_value, nullptr, "roundf", [](int32_t a, int32_t, unsigned f) { return qv_roundx(a, f); },
        [](F a, F) { return std::round(a); });
    add("ceilx", 16, any_value, nullptr, "ceilf", [](int32_t a, int32_t, unsigned f) { return qv_ceilx(a, f); },
        [](F a, F) { return std::ceil(a); });
    add("xtox", 16, any_value, nullptr, nullptr, [](int32_t a, int32_t, unsigned f) { return qv_xtox(a, f, 8); }, kNoFloat);
    add("addx", 16, any_value, any_value, "a + b", [](int32_t a, int32_t b, unsigned) { return qv_addx(a, b); },
        [](F a, F b) { return a + b; });
    add("subx", 16, any_value, any_value, "a - b", [](int32_t a, int32_t b, unsigned) { return qv_subx(a, b); },
        [](F a, F b) { return a - b; });
    /* Products and quotients. */
    add("mulx", 16, factor, factor, "a * b", [](int32_t a, int32_t b, unsigned f) { return qv_mulx(a, b, f); },
        [](F a, F b) { return a * b; });
    add("divx", 16, any_value, divisor, "a / b", [](int32_t a, int32_t b, unsigned f) { return qv_divx(a, b, f); },
        [](F a, F b) { return a / b; });
    add("invx", 16, positive, nullptr, "1 / x", [](int32_t a, int32_t, unsigned f) { return qv_invx(a, f, nullptr); },
        [](F a, F) { return 1.0f / a; });
    {
        /* One prepared divisor applied to every argument, as rdivx is meant to be used. */
        static qv_rdiv_t by7;
        qv_invx(7 << 16, 16, &by7);
        add("rdivx", 16, any_value, nullptr, "a * (1/7.0f)",
            [](int32_t a, int32_t, unsigned) { return qv_rdivx(a, &by7); },
            [](F a, F) { return a * (1.0f / 7.0f); });
    }
    /* Float conversions (ftox and dtox read float arguments: register_float_inputs). */
    add("xtof", 16, any_value, nullptr, "(float)i * 2^-16", [](int32_t a, int32_t, unsigned f) {
            const float v = qv_xtof(a, f);
            int32_t bits;
            std::memcpy(&bits, &v, sizeof bits);
            return bits; },
        [](F a, F) { return a; });
    add("xtod", 16, any_value, nullptr, nullptr, [](int32_t a, int32_t, unsigned f) {
            const double v = qv_xtod(a, f);
            return static_cast<int32_t>(v); },
        kNoFloat);
    /* Roots, exponentials, logarithms, power, trigonometry. */
    add("sqrtx", 16, positive, nullptr, "sqrtf", [](int32_t a, int32_t, unsigned f) { return qv_sqrtx(a, f); },
        [](F a, F) { return std::sqrt(a); });
    add("isqrtx", 16, positive, nullptr, "1 / sqrtf", [](int32_t a, int32_t, unsigned f) { return qv_isqrtx(a, f, nullptr); },
        [](F a, F) { return 1.0f / std::sqrt(a); });
    add("exp2x", 16, exp2_arg, nullptr, "exp2f", [](int32_t a, int32_t, unsigned f) { return qv_exp2x(a, f); },
        [](F a, F) { return std::exp2(a); });
    add("expx", 16, exp_arg, nullptr, "expf", [](int32_t a, int32_t, unsigned f) { return qv_expx(a, f); },
        [](F a, F) { return std::exp(a); });
    add("exp10x", 16, exp10_arg, nullptr, "powf(10, x)", [](int32_t a, int32_t, unsigned f) { return qv_exp10x(a, f); },
        [](F a, F) { return std::pow(10.0f, a); });
    add("log2x", 16, positive, nullptr, "log2f", [](int32_t a, int32_t, unsigned f) { return qv_log2x(a, f); },
        [](F a, F) { return std::log2(a); });
    add("logx", 16, positive, nullptr, "logf", [](int32_t a, int32_t, unsigned f) { return qv_logx(a, f); },
        [](F a, F) { return std::log(a); });
    add("log10x", 16, positive, nullptr, "log10f", [](int32_t a, int32_t, unsigned f) { return qv_log10x(a, f); },
        [](F a, F) { return std::log10(a); });
    add("powx", 16, pow_base, pow_exp, "powf", [](int32_t a, int32_t b, unsigned f) { return qv_powx(a, f, b, f); },
        [](F a, F b) { return std::pow(a, b); });
    for (unsigned f : {16u, 30u}) {
        add("sinx", f, angle, nullptr, "sinf", [](int32_t a, int32_t, unsigned fr) { return qv_sinx(a, fr); },
            [](F a, F) { return std::sin(a); });
        add("cosx", f, angle, nullptr, "cosf", [](int32_t a, int32_t, unsigned fr) { return qv_cosx(a, fr); },
            [](F a, F) { return std::cos(a); });
    }
    /* Text. */
    add("itoa", 16, any_value, nullptr, "snprintf %d", [](int32_t a, int32_t, unsigned) {
            char buf[QV_ITOA_BUFSIZE];
            return qv_itoa(buf, a) + buf[0]; },
        [](F a, F) {
            char buf[16];
            return static_cast<F>(std::snprintf(buf, sizeof buf, "%d", static_cast<int>(a)) + buf[0]); });
    add("xtoa", 16, any_value, nullptr, "snprintf %.5e", [](int32_t a, int32_t, unsigned f) {
            char buf[QV_XTOA_BUFSIZE(5)];
            return qv_xtoa(buf, a, f, 5) + buf[1]; },
        [](F a, F) {
            char buf[32];
            return static_cast<F>(std::snprintf(buf, sizeof buf, "%.5e", static_cast<double>(a)) + buf[1]); });
}

/* ftox and dtox take float and double arguments: their loops read the float column. */
void register_float_inputs()
{
    static const Args args = make_args(16, any_value, nullptr, 0xf10a7u);
    static const Args *s = &args;
    static const std::vector<double> d(s->fa.begin(), s->fa.end());
    benchmark::RegisterBenchmark("ftox/16/quorvel", [](benchmark::State &st) {
        for (auto _ : st) {
            uint32_t sink = 0;
            for (std::size_t i = 0; i < kArgs; ++i)
                sink += static_cast<uint32_t>(qv_ftox(s->fa[i], 16));
            benchmark::DoNotOptimize(sink);
        }
    });
    benchmark::RegisterBenchmark("ftox/16/float", [](benchmark::State &st) {
        for (auto _ : st) {
            uint32_t sink = 0;
            for (std::size_t i = 0; i < kArgs; ++i)
                sink += static_cast<uint32_t>(static_cast<int64_t>(s->fa[i] * 65536.0f));
            benchmark::DoNotOptimize(sink);
        }
    });
    rows().push_back({"ftox", "(int)(v * 65536.0f)", 16});
    benchmark::RegisterBenchmark("dtox/16/quorvel", [](benchmark::State &st) {
        for (auto _ : st) {
            uint32_t sink = 0;
            for (std::size_t i = 0; i < kArgs; ++i)
                sink += static_cast<uint32_t>(qv_dtox(d[i], 16));
            benchmark::DoNotOptimize(sink);
        }
    });
    rows().push_back({"dtox", "", 16});
}

/* Keeps the console output and collects the time per call of every benchmark. */
class Collector : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> ns_per_call;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs) {
            if (r.error_occurred)
                continue;
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            const bool single = r.run_type == Run::RT_Iteration && r.repetitions <= 1;
            if (!median && !single)
                continue;
            const double ns = r.GetAdjustedRealTime() * to_ns(r.time_unit) / static_cast<double>(kArgs);
            ns_per_call[r.run_name.function_name] = ns;
        }
    }

private:
    static double to_ns(benchmark::TimeUnit u)
    {
        switch (u) {
        case benchmark::kSecond: return 1e9;
        case benchmark::kMillisecond: return 1e6;
        case benchmark::kMicrosecond: return 1e3;
        default: return 1;
        }
    }
};

bool write_markdown(const char *path, const Collector &c)
{
    std::FILE *out = std::fopen(path, "w");
    if (out == nullptr)
        return false;
    std::fprintf(out, "| function | frac | quorvel ns/call | float equivalent | float ns/call | ratio |\n");
    std::fprintf(out, "|---|---:|---:|---|---:|---:|\n");
    for (const Row &r : rows()) {
        const std::string base = r.name + "/" + std::to_string(r.frac);
        const auto q = c.ns_per_call.find(base + "/quorvel");
        if (q == c.ns_per_call.end())
            continue; /* filtered out of this run */
        const auto f = c.ns_per_call.find(base + "/float");
        std::fprintf(out, "| qv_%s | %u | %.2f | %s | ", r.name.c_str(), r.frac, q->second,
                     r.equivalent.empty() ? "–" : ("`" + r.equivalent + "`").c_str());
        if (f != c.ns_per_call.end() && f->second > 0)
            std::fprintf(out, "%.2f | %.2f |\n", f->second, q->second / f->second);
        else
            std::fprintf(out, "– | – |\n");
    }
    return std::fclose(out) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    const char *markdown = nullptr;
    std::vector<char *> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--markdown") == 0 && i + 1 < argc)
            markdown = argv[++i];
        else
            rest.push_back(argv[i]);
    }
    int n = static_cast<int>(rest.size());
    register_all();
    register_float_inputs();
    benchmark::Initialize(&n, rest.data());
    if (benchmark::ReportUnrecognizedArguments(n, rest.data()))
        return 2;
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();
    if (markdown != nullptr && !write_markdown(markdown, collector)) {
        std::fprintf(stderr, "quorvel_bench: cannot write %s\n", markdown);
        return 1;
    }
    return 0;
}
