/* SPDX-License-Identifier: MIT */
/* Host benchmark: every function of tools/common/catalogue.def beside its float counterpart, over 4096
 * arguments drawn beforehand from the row's domain at 16 fraction bits, in two measures:
 *
 *   throughput  independent calls, one per argument: how many calls per unit of time;
 *   latency     each argument depends on the previous result (its bits ANDed with a zero the
 *               optimiser cannot see, XORed into the argument): the time of one call in a chain.
 *
 * Every result, float ones as their integer bits, is folded into a checksum the optimiser must
 * keep, so no float result stays in a register chain of its own.
 *
 *   quorvel_bench [--markdown FILE] [--tsv FILE] [--plt-reference STATIC_TSV] [benchmark options]
 *
 * --tsv writes "name<TAB>measure<TAB>side<TAB>ns" per benchmark; --plt-reference reads the TSV of
 * the statically linked build (quorvel_bench_static) and adds the measured PLT cost (this run
 * minus that one) to the Markdown table. A new function needs only its catalogue row.
 */
#define _GNU_SOURCE 1
#include <quorvel.h>
#include <quorvel_inline.h>

#include "catalogue_float.h"
#include "splitmix64.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

namespace {

constexpr std::size_t kArgs = 4096;
constexpr unsigned kFrac = 16;

/* One argument set: raw words with kFrac bits, the same values as floats and doubles, the
 * reciprocal of b as a float and a prepared record per b (for the record shapes). */
struct Args {
    int32_t a[kArgs], b[kArgs];
    float fa[kArgs], fb[kArgs], finv[kArgs];
    double da[kArgs];
    qv_rdiv_t rec[kArgs];
    char txt[kArgs][24]; /* the value of a as decimal text, for the parsing shapes */
};

enum class Domain { any, integer, positive, angle, unit, exp2_arg, exp_arg, exp10_arg, factors, divisor,
                    quotient, power };

struct Rng : qvtool::SplitMix64 {
    using SplitMix64::SplitMix64;
    double uniform(double lo, double hi) { return lo + (hi - lo) * unit(); }
    /* A raw magnitude spread evenly in log over 1 .. 2^31 - 1. */
    int32_t log_raw() { return static_cast<int32_t>(std::max(1.0, std::floor(std::pow(2147483647.0, unit())))); }
};

int32_t raw(double v)
{
    const double r = std::floor(std::ldexp(v, kFrac));
    return r >= 2147483647.0 ? INT32_MAX : r <= -2147483648.0 ? INT32_MIN : static_cast<int32_t>(r);
}

/* The domains of tools/common/catalogue.def at kFrac bits. */
void draw(Domain d, Rng &r, int32_t &a, int32_t &b)
{
    const double top = 31.0 - kFrac, fmax = std::ldexp(1.0, (31 - kFrac) / 2);
    b = 0;
    switch (d) {
    case Domain::any: a = static_cast<int32_t>(r.next32()); b = static_cast<int32_t>(r.next32()); break;
    case Domain::integer: a = static_cast<int32_t>(r.next32() >> (kFrac + 1)) - (1 << (30 - kFrac)); break;
    case Domain::positive: a = r.log_raw(); break;
    case Domain::angle: a = raw(r.uniform(-M_PI, M_PI)); break;
    case Domain::unit: a = raw(r.uniform(-1, 1)); break;
    case Domain::exp2_arg: a = raw(r.uniform(-1.0 * kFrac, top)); break;
    case Domain::exp_arg: a = raw(r.uniform(-1.0 * kFrac, top) * M_LN2); break;
    case Domain::exp10_arg: a = raw(r.uniform(-1.0 * kFrac, top) * std::log10(2.0)); break;
    case Domain::factors: a = raw(r.uniform(-fmax, fmax)); b = raw(r.uniform(-fmax, fmax)); break;
    case Domain::divisor:
        a = static_cast<int32_t>(r.next32());
        b = r.next32() & 1 ? -r.log_raw() : r.log_raw();
        break;
    case Domain::quotient: /* quotients that fit: |a / b| below 2^(30 - kFrac) */
        b = r.next32() & 1 ? -r.log_raw() : r.log_raw();
        a = raw(std::ldexp(static_cast<double>(b), -static_cast<int>(kFrac)) *
                r.uniform(-std::ldexp(1.0, 30 - kFrac), std::ldexp(1.0, 30 - kFrac)));
        break;
    case Domain::power: a = r.log_raw(); b = raw(r.uniform(-4, 4)); break;
    }
}

const Args *make_args(Domain d, uint64_t seed)
{
    auto *s = new Args; /* kept for the whole run */
    Rng r(seed);
    for (std::size_t i = 0; i < kArgs; ++i) {
        draw(d, r, s->a[i], s->b[i]);
        s->fa[i] = static_cast<float>(std::ldexp(static_cast<double>(s->a[i]), -static_cast<int>(kFrac)));
        s->fb[i] = static_cast<float>(std::ldexp(static_cast<double>(s->b[i]), -static_cast<int>(kFrac)));
        s->da[i] = std::ldexp(static_cast<double>(s->a[i]), -static_cast<int>(kFrac));
        std::snprintf(s->txt[i], sizeof s->txt[i], "%.6f", s->da[i]);
        s->finv[i] = s->b[i] != 0 ? 1.0f / s->fb[i] : 0.0f;
        s->rec[i] = {0, 0};
        if (s->b[i] != 0)
            qv_invx(s->b[i], kFrac, &s->rec[i]);
    }
    return s;
}

uint32_t bits(float v)
{
    uint32_t u;
    std::memcpy(&u, &v, sizeof u);
    return u;
}
uint32_t bits(double v)
{
    uint64_t u;
    std::memcpy(&u, &v, sizeof u);
    return static_cast<uint32_t>(u ^ (u >> 32));
}
/* v with d XORed into its bits (d is 0: only the dependency matters). */
float dep(float v, uint32_t d)
{
    uint32_t u = bits(v) ^ d;
    std::memcpy(&v, &u, sizeof v);
    return v;
}
double dep(double v, uint32_t d)
{
    uint64_t u;
    std::memcpy(&u, &v, sizeof u);
    u ^= d;
    std::memcpy(&v, &u, sizeof v);
    return v;
}

/* One call of argument i with the dependency d, its result as bits: per shape, for the
 * function (F) and for the float counterpart (C, nullptr for none). */
using Call = uint32_t (*)(const Args &, std::size_t, uint32_t);

template <auto F> uint32_t X_FRAC(const Args &s, std::size_t i, uint32_t d) { return static_cast<uint32_t>(F(s.a[i] ^ static_cast<int32_t>(d), kFrac)); }
template <auto F> uint32_t X_FRAC_FRAC(const Args &s, std::size_t i, uint32_t d) { return static_cast<uint32_t>(F(s.a[i] ^ static_cast<int32_t>(d), kFrac, 8)); }
template <auto F> uint32_t X_X(const Args &s, std::size_t i, uint32_t d) { return static_cast<uint32_t>(F(s.a[i] ^ static_cast<int32_t>(d), s.b[i])); }
template <auto F> uint32_t X_Y_SCALE(const Args &s, std::size_t i, uint32_t d) { return static_cast<uint32_t>(F(s.a[i] ^ static_cast<int32_t>(d), s.b[i], kFrac)); }
/* The _ovf forms: the flag and the stored word both feed the result. */
template <auto F> uint32_t X_X_OVF(const Args &s, std::size_t i, uint32_t d)
{
    int32_t r;
    const int f = F(s.a[i] ^ static_cast<int32_t>(d), s.b[i], &r);
    return static_cast<uint32_t>(r) + static_cast<uint32_t>(f);
}
template <auto F> uint32_t X_Y_SCALE_OVF(const Args &s, std::size_t i, uint32_t d)
{
    int32_t r;
    const int f = F(s.a[i] ^ static_cast<int32_t>(d), s.b[i], kFrac, &r);
    return static_cast<uint32_t>(r) + static_cast<uint32_t>(f);
}
template <auto F> uint32_t X_FRAC_FRAC_OVF(const Args &s, std::size_t i, uint32_t d)
{
    int32_t r;
    const int f = F(s.a[i] ^ static_cast<int32_t>(d), kFrac, 8, &r);
    return static_cast<uint32_t>(r) + static_cast<uint32_t>(f);
}
template <auto F> uint32_t X_FRAC_REC(const Args &s, std::size_t i, uint32_t d)
{
    qv_rdiv_t r;
    return static_cast<uint32_t>(F(s.a[i] ^ static_cast<int32_t>(d), kFrac, &r)) ^ static_cast<uint32_t>(r.mant);
}
template <auto F> uint32_t X_REC(const Args &s, std::size_t i, uint32_t d) { return static_cast<uint32_t>(F(s.a[i] ^ static_cast<int32_t>(d), &s.rec[i])); }
template <auto F> uint32_t FLOAT_FRAC(const Args &s, std::size_t i, uint32_t d) { return static_cast<uint32_t>(F(dep(s.fa[i], d), kFrac)); }
template <auto F> uint32_t DOUBLE_FRAC(const Args &s, std::size_t i, uint32_t d) { return static_cast<uint32_t>(F(dep(s.da[i], d), kFrac)); }
template <auto F> uint32_t X_FRAC_TO_FLOAT(const Args &s, std::size_t i, uint32_t d) { return bits(F(s.a[i] ^ static_cast<int32_t>(d), kFrac)); }
template <auto F> uint32_t X_FRAC_Y_FRAC(const Args &s, std::size_t i, uint32_t d) { return static_cast<uint32_t>(F(s.a[i] ^ static_cast<int32_t>(d), kFrac, s.b[i], kFrac)); }
template <auto F> uint32_t INT_TO_TEXT(const Args &s, std::size_t i, uint32_t d)
{
    char buf[QV_ITOA_BUFSIZE];
    return static_cast<uint32_t>(F(buf, s.a[i] ^ static_cast<int32_t>(d)) + buf[0]);
}
template <auto F> uint32_t X_FRAC_N_TO_TEXT(const Args &s, std::size_t i, uint32_t d)
{
    char buf[QV_XTOA_BUFSIZE(6)];
    return static_cast<uint32_t>(F(buf, s.a[i] ^ static_cast<int32_t>(d), kFrac, 6) + buf[1]);
}
template <auto F> uint32_t X_FRAC_TO_TEXT(const Args &s, std::size_t i, uint32_t d)
{
    char buf[QV_XTOA_SHORT_BUFSIZE];
    return static_cast<uint32_t>(F(buf, s.a[i] ^ static_cast<int32_t>(d), kFrac) + buf[1]);
}
/* The text's index carries the dependency (d is 0). */
template <auto F> uint32_t TEXT_FRAC(const Args &s, std::size_t i, uint32_t d) { return static_cast<uint32_t>(F(s.txt[i + d], nullptr, kFrac)); }
template <auto F> uint32_t X_FRAC_TO_INT(const Args &s, std::size_t i, uint32_t d) { return X_FRAC<F>(s, i, d); }
template <auto F> uint32_t INT_FRAC(const Args &s, std::size_t i, uint32_t d) { return X_FRAC<F>(s, i, d); }
template <auto F> uint32_t X_X_FRAC(const Args &s, std::size_t i, uint32_t d) { return X_Y_SCALE<F>(s, i, d); }
template <auto F> uint32_t X_FRAC_TO_DOUBLE(const Args &s, std::size_t i, uint32_t d) { return bits(F(s.a[i] ^ static_cast<int32_t>(d), kFrac)); }

/* The counterparts on the same values as floats, by the function's shape; "none" (nullptr)
 * has no call. */
template <auto C> constexpr bool is_none = std::is_same_v<decltype(C), std::nullptr_t>;
template <auto C> constexpr Call pick(Call f) { if constexpr (is_none<C>) return nullptr; else return f; }
template <auto C> uint32_t cp_X_FRAC(const Args &s, std::size_t i, uint32_t d) { if constexpr (is_none<C>) return 0; else return bits(C(dep(s.fa[i], d))); }
template <auto C> uint32_t cp_X_FRAC_TO_INT(const Args &s, std::size_t i, uint32_t d) { if constexpr (is_none<C>) return 0; else return bits(C(dep(s.fa[i], d))); }
template <auto C> uint32_t cp_X_X(const Args &s, std::size_t i, uint32_t d) { if constexpr (is_none<C>) return 0; else return bits(C(dep(s.fa[i], d), s.fb[i])); }
template <auto C> uint32_t cp_X_Y_SCALE(const Args &s, std::size_t i, uint32_t d) { if constexpr (is_none<C>) return 0; else return cp_X_X<C>(s, i, d); }
template <auto C> uint32_t cp_X_X_FRAC(const Args &s, std::size_t i, uint32_t d) { if constexpr (is_none<C>) return 0; else return cp_X_X<C>(s, i, d); }
template <auto C> uint32_t cp_X_FRAC_Y_FRAC(const Args &s, std::size_t i, uint32_t d) { if constexpr (is_none<C>) return 0; else return cp_X_X<C>(s, i, d); }
template <auto C> uint32_t cp_X_FRAC_REC(const Args &s, std::size_t i, uint32_t d) { if constexpr (is_none<C>) return 0; else return cp_X_FRAC<C>(s, i, d); }
template <auto C> uint32_t cp_X_REC(const Args &s, std::size_t i, uint32_t d) { if constexpr (is_none<C>) return 0; else return bits(C(dep(s.fa[i], d), s.finv[i])); }
template <auto C> uint32_t cp_FLOAT_FRAC(const Args &s, std::size_t i, uint32_t d) { if constexpr (is_none<C>) return 0; else return static_cast<uint32_t>(C(dep(s.fa[i], d), kFrac)); }
template <auto C> uint32_t cp_X_FRAC_TO_FLOAT(const Args &s, std::size_t i, uint32_t d) { if constexpr (is_none<C>) return 0; else return bits(C(s.a[i] ^ static_cast<int32_t>(d), kFrac)); }
template <auto C> uint32_t cp_INT_TO_TEXT(const Args &s, std::size_t i, uint32_t d)
{
    if constexpr (is_none<C>) {
        return 0;
    } else {
        char buf[16];
        return static_cast<uint32_t>(C(buf, sizeof buf, s.a[i] ^ static_cast<int32_t>(d)) + buf[0]);
    }
}
template <auto C> uint32_t cp_X_FRAC_N_TO_TEXT(const Args &s, std::size_t i, uint32_t d)
{
    if constexpr (is_none<C>) {
        return 0;
    } else {
        char buf[32];
        return static_cast<uint32_t>(C(buf, sizeof buf, dep(s.fa[i], d), 6) + buf[1]);
    }
}
template <auto C> uint32_t cp_X_FRAC_TO_TEXT(const Args &s, std::size_t i, uint32_t d)
{
    if constexpr (is_none<C>) {
        return 0;
    } else {
        char buf[32];
        return static_cast<uint32_t>(C(buf, sizeof buf, dep(s.fa[i], d)) + buf[1]);
    }
}
template <auto C> uint32_t cp_TEXT_FRAC(const Args &s, std::size_t i, uint32_t d) { if constexpr (is_none<C>) return 0; else return bits(C(s.txt[i + d], nullptr)); }
/* The shapes whose functions have no float counterpart in the catalogue. */
template <auto C> uint32_t cp_INT_FRAC(const Args &, std::size_t, uint32_t) { return 0; }
template <auto C> uint32_t cp_X_FRAC_FRAC(const Args &, std::size_t, uint32_t) { return 0; }
template <auto C> uint32_t cp_X_X_OVF(const Args &s, std::size_t i, uint32_t d) { return cp_X_X<C>(s, i, d); }
template <auto C> uint32_t cp_X_Y_SCALE_OVF(const Args &s, std::size_t i, uint32_t d) { return cp_X_Y_SCALE<C>(s, i, d); }
template <auto C> uint32_t cp_X_FRAC_FRAC_OVF(const Args &s, std::size_t i, uint32_t d) { return cp_X_FRAC_FRAC<C>(s, i, d); }
template <auto C> uint32_t cp_DOUBLE_FRAC(const Args &, std::size_t, uint32_t) { return 0; }
template <auto C> uint32_t cp_X_FRAC_TO_DOUBLE(const Args &, std::size_t, uint32_t) { return 0; }

/* The zero the latency chains AND the previous result with: read from a volatile, so the
 * optimiser cannot drop the dependency. */
volatile uint32_t g_zero = 0;

/* The loops are instantiated per call shape and function, so the shape's few argument loads
 * are inlined and the measured function is called directly (through the PLT in the shared
 * build), as a program would call it. */
template <Call F> void throughput(benchmark::State &st, const Args *s)
{
    for (auto _ : st) {
        uint32_t sum = 0;
        for (std::size_t i = 0; i < kArgs; ++i)
            sum += F(*s, i, 0);
        benchmark::DoNotOptimize(sum);
    }
}

template <Call F> void latency(benchmark::State &st, const Args *s)
{
    const uint32_t zero = g_zero;
    for (auto _ : st) {
        uint32_t sum = 0, prev = 0;
        for (std::size_t i = 0; i < kArgs; ++i) {
            prev = F(*s, i, prev & zero);
            sum += prev;
        }
        benchmark::DoNotOptimize(sum);
    }
}

struct Row {
    std::string name, counterpart, domain;
    bool reference; /* not a library function: named as it is, without qv_ */
};
std::vector<Row> g_rows;

template <Call F, Call C>
void add(const char *name, const char *counterpart, const char *domain_name, Domain d, bool reference = false)
{
    const Args *s = make_args(d, 0xbe9c0000u + g_rows.size());
    const std::string base = name;
    benchmark::RegisterBenchmark((base + "/throughput/quorvel").c_str(), throughput<F>, s);
    benchmark::RegisterBenchmark((base + "/latency/quorvel").c_str(), latency<F>, s);
    if constexpr (C != nullptr) {
        benchmark::RegisterBenchmark((base + "/throughput/float").c_str(), throughput<C>, s);
        benchmark::RegisterBenchmark((base + "/latency/float").c_str(), latency<C>, s);
    }
    g_rows.push_back({name, C != nullptr ? counterpart : "", domain_name, reference});
}

/* The references a hardware divider sets for qv_divx: the plain inline rounded division on
 * the same quotients (no b = 0, no wrap), and quorvel_inline.h's multiply beside qv_mulx. */
int32_t inline_divide(int32_t a, int32_t b, uint32_t frac)
{
    return static_cast<int32_t>(((static_cast<int64_t>(a) << frac) + b / 2) / b);
}

void register_all()
{
/* A row without a counterpart names none: no float benchmark. */
#define none nullptr
#define QV_CATALOGUE_ROW(name, shape, domain, counterpart, goal, ...)                             \
    add<shape<qv_##name>, pick<counterpart>(cp_##shape<counterpart>)>(#name, #counterpart,       \
                                                                      #domain, Domain::domain);
#include "catalogue.def"
#undef none
    add<X_Y_SCALE<inline_divide>, nullptr>("(((int64_t)a << 16) + b/2) / b, inline", "", "quotient",
                                           Domain::quotient, true);
    add<X_Y_SCALE<qvi_mulx>, nullptr>("qvi_mulx, inline", "", "factors", Domain::factors, true);
}

/* Keeps the console output and collects the time per call of every benchmark. */
class Collector : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> ns;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs) {
            if (r.error_occurred)
                continue;
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            const bool single = r.run_type == Run::RT_Iteration && r.repetitions <= 1;
            if (median || single)
                ns[r.run_name.function_name] = r.GetAdjustedRealTime() * to_ns(r.time_unit) / kArgs;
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

std::string cell(const std::map<std::string, double> &m, const std::string &key)
{
    const auto it = m.find(key);
    if (it == m.end())
        return "–";
    char b[32];
    std::snprintf(b, sizeof b, "%.2f", it->second);
    return b;
}

bool write_markdown(const char *path, const std::map<std::string, double> &ns,
                    const std::map<std::string, double> &stat)
{
    std::FILE *out = std::fopen(path, "w");
    if (out == nullptr)
        return false;
    const bool plt = !stat.empty();
    std::fprintf(out, "| function | arguments | quorvel throughput | quorvel latency | float counterpart "
                      "| float throughput | float latency | ratio (throughput) |%s\n",
                 plt ? " static throughput | PLT cost |" : "");
    std::fprintf(out, "|---|---|---:|---:|---|---:|---:|---:|%s\n", plt ? "---:|---:|" : "");
    for (const Row &r : g_rows) {
        const std::string q = r.name + "/throughput/quorvel", f = r.name + "/throughput/float";
        if (ns.find(q) == ns.end())
            continue; /* filtered out of this run */
        std::string ratio = "–";
        if (ns.count(f) && ns.at(f) > 0) {
            char b[32];
            std::snprintf(b, sizeof b, "%.2f", ns.at(q) / ns.at(f));
            ratio = b;
        }
        std::fprintf(out, "| %s%s | %s | %s | %s | %s | %s | %s | %s |", r.reference ? "" : "qv_",
                     r.name.c_str(), r.domain.c_str(),
                     cell(ns, q).c_str(), cell(ns, r.name + "/latency/quorvel").c_str(),
                     r.counterpart.empty() ? "–" : ("`" + r.counterpart + "`").c_str(), cell(ns, f).c_str(),
                     cell(ns, r.name + "/latency/float").c_str(), ratio.c_str());
        if (plt) {
            std::string cost = "–";
            if (stat.count(q)) {
                char b[32];
                std::snprintf(b, sizeof b, "%.2f", ns.at(q) - stat.at(q));
                cost = b;
            }
            std::fprintf(out, " %s | %s |", cell(stat, q).c_str(), cost.c_str());
        }
        std::fprintf(out, "\n");
    }
    if (plt) { /* one figure for the call: the median over the rows of shared minus static */
        std::vector<double> d;
        for (const Row &r : g_rows) {
            const std::string q = r.name + "/throughput/quorvel";
            if (ns.count(q) && stat.count(q))
                d.push_back(ns.at(q) - stat.at(q));
        }
        std::sort(d.begin(), d.end());
        if (!d.empty())
            std::fprintf(out, "\nPLT cost, the median over the %zu rows of shared minus static throughput: "
                              "%.2f ns per call.\n", d.size(), d[d.size() / 2]);
    }
    return std::fclose(out) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    const char *markdown = nullptr, *tsv = nullptr, *plt_ref = nullptr;
    std::vector<char *> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--markdown") == 0 && i + 1 < argc)
            markdown = argv[++i];
        else if (std::strcmp(argv[i], "--tsv") == 0 && i + 1 < argc)
            tsv = argv[++i];
        else if (std::strcmp(argv[i], "--plt-reference") == 0 && i + 1 < argc)
            plt_ref = argv[++i];
        else
            rest.push_back(argv[i]);
    }
    int n = static_cast<int>(rest.size());
    register_all();
    benchmark::Initialize(&n, rest.data());
    if (benchmark::ReportUnrecognizedArguments(n, rest.data()))
        return 2;
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();
    if (tsv != nullptr) {
        std::ofstream out(tsv);
        for (const auto &[key, v] : collector.ns)
            out << key << '\t' << v << '\n';
    }
    std::map<std::string, double> stat;
    if (plt_ref != nullptr) {
        std::ifstream in(plt_ref);
        std::string line; /* "name<TAB>ns": a name may hold spaces */
        while (std::getline(in, line)) {
            const std::size_t tab = line.rfind('\t');
            if (tab != std::string::npos)
                stat[line.substr(0, tab)] = std::strtod(line.c_str() + tab + 1, nullptr);
        }
    }
    if (markdown != nullptr && !write_markdown(markdown, collector.ns, stat)) {
        std::fprintf(stderr, "quorvel_bench: cannot write %s\n", markdown);
        return 1;
    }
    return 0;
}
