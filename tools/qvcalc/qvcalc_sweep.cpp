/* qvcalc's sweep and report modes: sampling a function's domain, error statistics against the
 * long double reference, the accuracy table.
 * SPDX-License-Identifier: MIT
 *
 * Which functions are sampled, and over what, follows from their catalogue rows: the shape says
 * which arguments vary, the domain where they lie (natural_range, draw_pair), the reference
 * (qvcalc_functions.cpp) what the result should be. */
#include "files.h"
#include "qvcalc.h"
#include "qvcalc_parse.h"
#include "splitmix64.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace qvcalc {
namespace {

constexpr ld kPi = 3.141592653589793238462643383279502884L;
// These turn a power of two into the other bases: 2^v is e^(v ln 2) and 10^(v log10 2).
// natural_range uses them for the limits of exp and exp10.
constexpr ld kLn2 = 0.693147180559945309417232121458176568L;
constexpr ld kLog10of2 = 0.301029995663981195213738894724493027L;

/* A fixed, seeded sequence, so the report is the same on every run. */
struct Rng : qvtool::SplitMix64 {
    using SplitMix64::SplitMix64;
    // next and unit advance the same sequence, so adding or reordering a draw changes the samples
    // that follow it.
    uint64_t next() { return next64(); }
    /* Uniform in [0, 1). */
    ld unit() { return static_cast<ld>(next() >> 11) / 9007199254740992.0L; }
};

/* ---- Domains ---------------------------------------------------------------------------------- */

/* The one-argument range of a domain at frac f, in values, and whether it is spread in log. */
struct Range {
    // Both bounds are values, not raw words, and may lie outside what f bits can hold until
    // natural_raw clips them.
    ld lo, hi;
    bool geometric;
};

Range natural_range(Domain d, unsigned f)
{
    // Values at f fraction bits lie below 2^top, and one unit is 2^-f. The exponential domains are
    // the arguments whose results fall between those two: at f = 16, 2^x is sampled for x from -16
    // to 15, and exp and exp10 cover the same results in their own base.
    const ld fl = static_cast<ld>(f), top = static_cast<ld>(31 - static_cast<int>(f));
    switch (d) {
    case Domain::positive:
    // The range starts at one unit rather than 0, because geometric spacing needs a positive
    // start.
    case Domain::power: return {value_of(1, f), value_of(INT32_MAX, f), true};
    case Domain::angle: return {-kPi, kPi, false};
    case Domain::unit: return {-1, 1, false};
    case Domain::exp2_arg: return {-fl, top, false};
    case Domain::exp_arg: return {-fl * kLn2, top * kLn2, false};
    case Domain::exp10_arg: return {-fl * kLog10of2, top * kLog10of2, false};
    // The upper bound is the last whole number that fits: at f = 16 the range is -32768 to 32767.
    case Domain::integer: return {-std::ldexp(1.0L, 31 - static_cast<int>(f)), std::ldexp(1.0L, 31 - static_cast<int>(f)) - 1, false};
    case Domain::any:
    case Domain::factors:
    case Domain::divisor:
    case Domain::quotient: break;
    }
    // The whole word range. For factors, divisor and quotient the narrower rules are applied in
    // draw_pair, not here.
    return {value_of(INT32_MIN, f), value_of(INT32_MAX, f), false};
}

// Saturates to the 32-bit range, since casting an out-of-range floating value to int32_t is
// undefined. The negated comparisons send NaN to INT32_MIN. The final cast truncates toward zero,
// so callers apply floor, ceil or round first.
int32_t clip_raw(ld v)
{
    if (!(v > -2147483648.0L))
        return INT32_MIN;
    if (!(v < 2147483647.0L))
        return INT32_MAX;
    return static_cast<int32_t>(v);
}

/* The natural range as raw bounds, clipped to the words that exist. */
void natural_raw(Domain d, unsigned f, int32_t *lo, int32_t *hi)
{
    // Rounding the low bound up and the high bound down keeps both inside the range. The angle
    // domain at f = 16 becomes ±205887, since pi is about 205887.4 units; at f = 30 pi no longer
    // fits and the bounds become the ends of the word range.
    const Range r = natural_range(d, f);
    *lo = clip_raw(std::ceil(std::ldexp(r.lo, static_cast<int>(f))));
    *hi = clip_raw(std::floor(std::ldexp(r.hi, static_cast<int>(f))));
}

/* The shapes whose calls take two varying words. */
bool takes_pairs(Shape s)
{
    // X_FRAC_Y_FRAC counts as a pair here although sweepable accepts it too, so run_sweep has to
    // single it out.
    return s == Shape::X_X || s == Shape::X_X_FRAC || s == Shape::X_Y_SCALE || s == Shape::X_REC ||
           s == Shape::X_FRAC_Y_FRAC;
}

/* The fraction count of the second word of a pair: pow's exponent is sampled at 16 bits
 * whatever the base's count; the others share the count. */
constexpr unsigned kPowYFrac = 16;
unsigned pair_yfrac(const Func &fn, unsigned f) { return fn.shape == Shape::X_FRAC_Y_FRAC ? kPowYFrac : f; }

// Two raw words. In a sweep over x alone, b holds the fixed second word, or 0 for functions of one
// argument.
struct Sample {
    int32_t a, b;
};

/* One pair of a two-argument domain at frac f. */
Sample draw_pair(Domain d, unsigned f, Rng &rng)
{
    // An exponent of 0 gives 1 and one of 0.5 gives 46341, so about half of the draws fall below
    // that. The result is at least 1, so it can serve as a divisor and can be negated without
    // overflow.
    const auto geometric_raw = [&]() { /* magnitude spread evenly over 1..2^31-1 in log */
        return clip_raw(std::round(std::pow(2147483647.0L, rng.unit())));
    };
    // The draw is half-open: lo can come up, while hi is excluded apart from rounding at the very
    // end.
    const auto uniform_raw = [&](ld lo, ld hi) { return clip_raw(std::floor(lo + (hi - lo) * rng.unit())); };
    Sample s{0, 0};
    switch (d) {
    case Domain::factors: { /* both factors below the square root of the range, so the product fits */
        // r is the square root of the value range, expressed in raw units. At f = 16 that is
        // sqrt(32768), about 181.02, or raw 11863283.
        const ld r = std::ldexp(std::sqrt(std::ldexp(1.0L, 31 - static_cast<int>(f))), static_cast<int>(f));
        s = {uniform_raw(-r, r), uniform_raw(-r, r)};
        break;
    }
    case Domain::divisor:
        s.a = uniform_raw(-2147483648.0L, 2147483647.0L);
        s.b = geometric_raw();
        if (rng.next() & 1)
            s.b = -s.b;
        break;
    case Domain::quotient: { /* a = b q, |q| < 2^(30 - f): the quotient fits */
        s.b = geometric_raw();
        if (rng.next() & 1)
            s.b = -s.b;
        // The limit is half of the representable range, 16384 at f = 16, which leaves room for the
        // floor below. If b is large, b q may exceed a word; clipping it then only brings the
        // quotient closer to zero.
        const ld q = std::ldexp(1.0L, 30 - static_cast<int>(f)) * (2 * rng.unit() - 1);
        s.a = clip_raw(std::floor(static_cast<ld>(s.b) * q));
        break;
    }
    case Domain::power:
        s.a = geometric_raw();
        // The exponent is drawn from -4 up to 4 in units of 2^-16. The factor 65536 is
        // 2^kPowYFrac, so the two must change together.
        s.b = uniform_raw(-4.0L * 65536, 4.0L * 65536);
        break;
    default: { /* both words from the one-argument range */
        int32_t lo, hi;
        natural_raw(d, f, &lo, &hi);
        // The added 1 lets hi itself be drawn: for -3 to 3 the floor of -3 + 7u gives each of the
        // seven words an equal share. Initialisers in braces are evaluated left to right, so a
        // always takes its draw before b.
        s = {uniform_raw(lo, static_cast<ld>(hi) + 1), uniform_raw(lo, static_cast<ld>(hi) + 1)};
        break;
    }
    }
    return s;
}

/* ---- Statistics -------------------------------------------------------------------------------- */

struct Stats {
    // Each point raises points and exactly one of the other four counters, so those four add up to
    // points.
    long points = 0, ok = 0, wrapped = 0, underflow = 0, domain = 0;
    // max_abs starts below zero so that the first judged point is recorded as the worst one even
    // if its error is 0.
    ld sum = 0, sum_abs = 0, max_abs = -1;
    ld min_err = INFINITY, max_err = -INFINITY; /* over the judged points only */
    // These three describe the point that set max_abs and mean nothing while ok is 0.
    Sample at{0, 0};
    int32_t at_result = 0;
    ld at_exact = 0;
    std::vector<std::pair<double, double>> plot; /* (x, error) of the judged points */
};

/* n raw words evenly spaced from lo to hi (inclusive), or geometrically when both are
 * positive and geometric spacing is asked for; no duplicates. */
std::vector<int32_t> spread(int32_t lo, int32_t hi, long n, bool geometric)
{
    std::vector<int32_t> out;
    // The distance between two words can reach 2^32 - 1, so it is computed in 64 bits.
    const int64_t span = static_cast<int64_t>(hi) - lo;
    // Returning lo alone also keeps n - 1 from being zero in the divisions below.
    if (n <= 1 || span == 0) {
        out.push_back(lo);
        return out;
    }
    // There is no use in asking for more points than there are words; with this cap a short linear
    // range is covered completely.
    if (span + 1 < n)
        n = static_cast<long>(span + 1);
    for (long i = 0; i < n; ++i) {
        int32_t r;
        // A lo of zero or less falls back to linear spacing without notice, so a caller that
        // promises logarithmic spacing must check lo itself.
        if (geometric && lo > 0) {
            const ld t = static_cast<ld>(i) / static_cast<ld>(n - 1);
            // Equal steps of t multiply r by equal factors: from 1 to 10000 with n = 5 this gives
            // 1, 10, 100, 1000 and 10000. The clamp below absorbs rounding in pow at the ends.
            r = clip_raw(std::round(lo * std::pow(static_cast<ld>(hi) / lo, t)));
            r = std::min(std::max(r, lo), hi);
        } else {
            // Multiplying before dividing keeps rounding from building up and makes the last point
            // exactly hi: 0 to 10 with n = 5 gives 0, 2, 5, 7, 10.
            r = static_cast<int32_t>(lo + span * i / (n - 1));
        }
        // Geometric points near a small lo can round to the same word: from 1 to 100 with n = 20
        // the second is about 1.27 and becomes 1 again. The words never decrease, so comparing
        // with the last one is enough. The result may hold fewer than n points.
        if (out.empty() || out.back() != r)
            out.push_back(r);
    }
    return out;
}

// Only points judged Ok reach the sums, the extremes and the plot; the other verdicts are counted
// and leave early. rf is the fraction count of the result, xf that of x, and the two can differ.
void accumulate(Stats &s, const Sample &x, const Outcome &o, unsigned rf, unsigned xf)
{
    ++s.points;
    ld err = 0, eu = 0;
    switch (judge(o, rf, &err, &eu)) {
    case Verdict::Domain:
    case Verdict::Undefined: ++s.domain; return;
    case Verdict::Wrapped: ++s.wrapped; return;
    case Verdict::Underflow: ++s.underflow; return;
    case Verdict::Ok: break;
    }
    ++s.ok;
    s.sum += err;
    s.sum_abs += std::fabs(err);
    s.min_err = std::min(s.min_err, err);
    s.max_err = std::max(s.max_err, err);
    // The strict comparison keeps the first of several points with equally large errors.
    if (std::fabs(err) > s.max_abs) {
        s.max_abs = std::fabs(err);
        s.at = x;
        s.at_result = o.raw;
        s.at_exact = eu;
    }
    s.plot.emplace_back(static_cast<double>(value_of(x.a, xf)), static_cast<double>(err));
}

// Runs one function over the words in xs with the second word held at y. Callers pass 0 for y when
// the function takes a single argument.
Stats sweep_stats(const Func &fn, const Ctx &c, const std::vector<int32_t> &xs, int32_t y)
{
    Stats s;
    for (int32_t x : xs) {
        Input in[2];
        in[0].raw = x;
        in[1].raw = y;
        accumulate(s, Sample{x, y}, fn.eval(fn, in, c), result_frac(fn, c), c.f);
    }
    return s;
}

// Always returns true, so that callers can chain it after a failed write_svg with && and take the
// error exit in the same condition.
bool cannot_write(const std::string &path, const std::string &why)
{
    std::fprintf(stderr, "qvcalc: cannot write '%s': %s\n", shown(path, 1024).c_str(), why.c_str());
    return true;
}

} // namespace

/* A sweep varies x alone (pow: with y fixed by --y). */
bool sweepable(const Func &fn)
{
    return fn.sampled() && (fn.shape == Shape::X_FRAC || fn.shape == Shape::X_FRAC_REC ||
                            fn.shape == Shape::X_FRAC_Y_FRAC);
}

/* ---- Sweep mode ------------------------------------------------------------------------------- */

int run_sweep_unary(const Options &opt, const Func *fn);

int run_sweep(const Options &opt)
{
    // The lines below index positional[0], so they rely on fail not returning.
    if (opt.positional.size() != 1)
        fail("sweep takes one function: qvcalc sweep FUNC [options] (try --help)");
    if (opt.pairs_given)
        return run_sweep_pairs(opt);
    if (opt.all)
        return run_sweep_all(opt);
    // An unknown name is not an error yet, since it may be a formula for run_sweep_formula. A
    // function of x and y also goes there, except an X_FRAC_Y_FRAC one without a grid or float,
    // which is swept over x with y fixed.
    const Func *fn = find_function(opt.positional[0]);
    /* Formulas, two-argument functions (a heat map) and the float side: qvcalc_formula_cli.cpp. */
    if (fn == nullptr || opt.use_float || opt.grid_given || takes_pairs(fn->shape))
        return fn != nullptr && fn->shape == Shape::X_FRAC_Y_FRAC && !opt.grid_given && !opt.use_float
                   ? run_sweep_unary(opt, fn)
                   : run_sweep_formula(opt);
    return run_sweep_unary(opt, fn);
}

int run_sweep_unary(const Options &opt, const Func *fn)
{
    if (!sweepable(*fn)) {
        // The list of accepted names is built from the catalogue, so the message follows when a
        // function is added.
        std::string names;
        for (const Func &g : functions())
            if (sweepable(g))
                names += (names.empty() ? "" : ", ") + g.shortname;
        fail("sweep does not take " + fn->shortname + "; it takes " + names);
    }
    const Ctx &c = opt.ctx;
    const bool with_y = fn->shape == Shape::X_FRAC_Y_FRAC;
    if (opt.y_given && !with_y)
        fail("option --y applies to pow only");
    if (!opt.yfrac_opt.empty() && !with_y)
        fail("option --yfrac does not apply to a sweep of " + fn->shortname + " (only to pow's exponent)");
    int32_t y = 0;
    if (with_y) {
        // y is read at its own fraction count, c.yf, while the bounds of x below use c.f.
        const Parsed p = parse_fixed(opt.y, c.yf);
        if (!p.ok)
            fail(p.error);
        y = p.raw;
    }
    int32_t lo, hi;
    // The natural domain supplies both bounds, and --from and --to each replace one. Giving only
    // one of them keeps the natural limit at the other end.
    natural_raw(fn->domain, c.f, &lo, &hi);
    if (opt.from_given) {
        const Parsed p = parse_fixed(opt.from, c.f);
        if (!p.ok)
            fail(p.error);
        lo = p.raw;
    }
    if (opt.to_given) {
        const Parsed p = parse_fixed(opt.to, c.f);
        if (!p.ok)
            fail(p.error);
        hi = p.raw;
    }
    // This can only be checked once both bounds are settled, because one given bound may lie
    // beyond the natural other one. spread expects lo not to exceed hi.
    if (lo > hi)
        fail("--from must not exceed --to");
    // Giving either bound switches a logarithmic domain to linear spacing unless logarithmic
    // spacing is requested as well.
    const bool geometric =
        opt.log_spacing || (!opt.from_given && !opt.to_given && natural_range(fn->domain, c.f).geometric);
    // Without this check spread would quietly use linear spacing while the heading said
    // logarithmic, and the plot would take the logarithm of a bound that has none.
    if (geometric && lo <= 0)
        fail("logarithmic spacing needs a positive range");
    if (!opt.svg.empty() && !writable_place(opt.svg)) /* before any output */
        return kExitIo;
    const std::vector<int32_t> xs = spread(lo, hi, opt.points, geometric);
    const Stats s = sweep_stats(*fn, c, xs, y);

    std::printf("sweep %s @%u%s: %ld points from %s to %s (%s)\n", fn->shortname.c_str(), c.f,
                with_y ? format(" with y = %s @%u", value_text(value_of(y, c.yf)).c_str(), c.yf).c_str() : "",
                s.points, value_text(value_of(lo, c.f)).c_str(), value_text(value_of(hi, c.f)).c_str(),
                geometric ? "logarithmic spacing" : "linear spacing");
    // With no judged point the means would divide by zero and the error range would still be
    // infinite.
    if (s.ok > 0) {
        std::printf("max |error| %.2Lf units at x = %s (raw %d): result %d, exact %.2Lf\n", s.max_abs,
                    value_text(value_of(s.at.a, c.f)).c_str(), static_cast<int>(s.at.a),
                    static_cast<int>(s.at_result), s.at_exact);
        std::printf("mean error %.3Lf units, mean |error| %.3Lf units, error range %.2Lf to %.2Lf\n",
                    s.sum / s.ok, s.sum_abs / s.ok, s.min_err, s.max_err);
    } else {
        std::printf("no point had a representable result\n");
    }
    std::printf("judged %ld, wrapped %ld, underflowed %ld, domain errors %ld\n", s.ok, s.wrapped,
                s.underflow, s.domain);
    if (!opt.svg.empty()) {
        const std::string title = format("%s @%u: error against long double", fn->shortname.c_str(), c.f);
        std::string why;
        // The bounds are passed as plain values even for geometric spacing, since write_svg takes
        // their logarithms itself.
        if (!write_svg(opt.svg, title, "x", s.plot, static_cast<double>(value_of(lo, c.f)),
                       static_cast<double>(value_of(hi, c.f)), geometric, &why) &&
            cannot_write(opt.svg, why))
            return kExitIo;
    }
    return 0;
}

/* ---- Report mode -------------------------------------------------------------------------------- */

namespace {

/* 0 is there for the integer uses: square roots and logarithms of plain integers. */
constexpr unsigned kReportFracs[] = {0, 8, 16, 24, 30, 31};
// The odd count gives 20000 equal intervals, so a linear spread over a range symmetric about zero
// includes 0 itself.
constexpr long kReportPoints = 20001;

// fn points at the caller's Func instead of copying it, so that object must outlive the row.
struct ReportRow {
    const Func *fn;
    unsigned f;
    std::string domain;
    Stats s;
};

std::string domain_text(const Func &fn, unsigned f)
{
    if (takes_pairs(fn.shape)) {
        switch (fn.domain) {
        // This is the bound r of draw_pair as a power of two, 2^7.5 at 16 bits. The floating
        // constant keeps the half.
        case Domain::factors: return format("a, b in ±2^%g", (31.0 - f) / 2);
        // The bars are escaped because the text goes into a cell of a Markdown table, where a
        // plain bar would start a new column.
        case Domain::divisor: return "a any, \\|b\\| log-uniform";
        case Domain::quotient: return format("\\|b\\| log-uniform, \\|a / b\\| < 2^%d", 30 - static_cast<int>(f));
        case Domain::power: return format("x > 0 log-uniform, y in [-4, 4] @%u", kPowYFrac);
        default: break;
        }
    }
    const Range r = natural_range(fn.domain, f);
    if (r.geometric)
        return f == 0 ? std::string("[1, 2^31) log") : format("[2^-%u, 2^%u) log", f, 31 - f);
    // The bounds shown are the clipped ones that are really sampled, so the angle domain at 31
    // bits reads as the word range and not as ±pi.
    int32_t lo, hi;
    natural_raw(fn.domain, f, &lo, &hi);
    const std::string range =
        format("[%s, %s]", value_text(value_of(lo, f)).c_str(), value_text(value_of(hi, f)).c_str());
    return takes_pairs(fn.shape) ? format("a, b in %s", range.c_str()) : range;
}

// Measures one function at one fraction count: seeded random pairs for two-argument shapes, an
// even or geometric spread of x for the rest. The generator is local to the call, so a row does
// not depend on which rows came before it.
ReportRow report_row(const Func &fn, unsigned f)
{
    ReportRow row{&fn, f, domain_text(fn, f), {}};
    Ctx c;
    c.f = f;
    c.yf = pair_yfrac(fn, f);
    c.digits = 5;
    if (takes_pairs(fn.shape)) {
        /* Seeded per function and count; the first letter keeps the sequences of the pairs
         * apart without depending on the catalogue's order. */
        Rng rng(0x5eed0000u + f * 131u + static_cast<unsigned>(fn.name[0]));
        for (long i = 0; i < kReportPoints; ++i) {
            const Sample p = draw_pair(fn.domain, f, rng);
            Input in[2];
            in[0].raw = p.a;
            in[1].raw = p.b;
            accumulate(row.s, p, fn.eval(fn, in, c), result_frac(fn, c), c.f);
        }
    } else {
        int32_t lo, hi;
        natural_raw(fn.domain, f, &lo, &hi);
        row.s = sweep_stats(fn, c, spread(lo, hi, kReportPoints, natural_range(fn.domain, f).geometric), 0);
    }
    return row;
}

struct Plot {
    const char *func;
    unsigned f;
};
// Each name must be known to find_function and belong to a function of one argument, because
// report_plots uses the returned pointer directly and sweeps x alone.
constexpr Plot kReportPlots[] = {{"sin", 30}, {"exp", 16}, {"log2", 16}};

} // namespace

// Nothing in the report measures these statements, so the text has to be kept in step with the
// functions by hand. It is printed as an argument of %s, so a percent sign in it would need no
// doubling.
const char *const kExactFunctions =
    "Not sampled here are the functions whose every result is defined exactly by a rule; the\n"
        "unit tests check them bit for bit:\n\n"
        "- the value model (itox, xtoi, floor, round, ceil, xtox, add, sub): the exact result,\n"
        "  rounded only where the header says so (round, and xtox to fewer bits: to nearest, ties\n"
        "  toward +inf), wrapping where it does not fit;\n"
        "- xtod and itoa are exact; xtof rounds x once to 24 bits (ties to even) and scales exactly,\n"
        "  so it is correctly rounded;\n"
        "- ftox and dtox form 2^frac · v exactly, add 1/2 (−1/2 for v ≤ 0 and NaN), round that sum\n"
        "  once to single (dtox: double) precision and truncate. That is rounding half away from\n"
        "  zero except where the sum needs more bits than the format has: in single precision the\n"
        "  largest float below 0.5 gives 1 and odd integers of magnitude between 2^23 and 2^24 move\n"
        "  one away from zero (8388609 gives 8388610); in double precision, within the 32-bit range,\n"
        "  only the largest double below 0.5 differs (it gives 1). Out of range saturates, NaN gives 0;\n"
        "- xtoa is not correctly rounded: it truncates |x| / 2^frac to ceil(frac · log10 2) decimal\n"
        "  places (the places frac bits resolve; further digits are 0), then rounds that half up to\n"
        "  1 + ndigits significant digits. Raw 1 at frac 16 (1.52587890625e-05) gives \"1e-05\"\n"
        "  with no digits after the point and \"1.00000e-05\" with five.\n\n";

// Does nothing and succeeds when no plot directory was given, leaving links as it was. On failure
// the reason has already been printed when it returns false.
bool report_plots(const Options &opt, std::string *links)
{
    std::string &plot_links = *links;
    if (!opt.svg_dir.empty()) {
        std::string why;
        if (!make_directories(opt.svg_dir, &why)) {
            std::fprintf(stderr, "qvcalc: cannot create the directory '%s': %s\n", shown(opt.svg_dir, 1024).c_str(),
                         why.c_str());
            return false;
        }
        for (const Plot &p : kReportPlots) {
            const Func *fn = find_function(p.func);
            Ctx c;
            c.f = p.f;
            c.yf = p.f;
            int32_t lo, hi;
            natural_raw(fn->domain, p.f, &lo, &hi);
            const bool geometric = natural_range(fn->domain, p.f).geometric;
            // 4001 points over the 664 columns of the plot make about six per column.
            const Stats s = sweep_stats(*fn, c, spread(lo, hi, 4001, geometric), 0);
            const std::string file = format("accuracy-%s-%u.svg", p.func, p.f);
            const std::string title = format("%s @%u: error against long double", p.func, p.f);
            if (!write_svg(opt.svg_dir + "/" + file, title, geometric ? "x (logarithmic)" : "x", s.plot,
                           static_cast<double>(value_of(lo, p.f)), static_cast<double>(value_of(hi, p.f)),
                           geometric, &why) &&
                cannot_write(opt.svg_dir + "/" + file, why))
                return false;
            // The link holds the bare file name, so it resolves only if the report is saved in the
            // same directory as the plots.
            plot_links += format("![%s](%s)\n\n", title.c_str(), file.c_str());
        }
    }
    return true;
}

int run_report(const Options &opt)
{
    if (!opt.positional.empty())
        fail("report takes no arguments (try --help)");
    if (opt.exhaustive)
        return run_report_exhaustive(opt);
    /* The plots first, so that an unwritable directory fails before any output. */
    std::string plot_links;
    if (!report_plots(opt, &plot_links))
        return kExitIo;
    // Rows are stored function by function, each with its counts in the order of kReportFracs. The
    // first table depends on that layout.
    std::vector<ReportRow> rows;
    for (const Func &fn : functions())
        if (fn.sampled())
            for (unsigned f : kReportFracs)
                rows.push_back(report_row(fn, f));

    std::printf("# Accuracy\n\n");
    std::printf("Generated by `qvcalc report` (quorvel %s), a quick sample; `qvcalc report --exhaustive`\n"
                "measures every input and writes docs/accuracy.md. Each\n"
                "result is compared with the true value computed in `long double`; the error is\n"
                "result − exact in units of the last place (2^−frac) of the result. The sample is\n"
                "up to %ld points per function and fraction count, spread evenly over the natural domain\n"
                "(logarithmically where the domain spans many octaves; seeded pseudo-random pairs for\n"
                "the two-argument functions). Results whose exact value does not fit in 32 bits\n"
                "(they wrap) and results below one unit (they come back as 0) are counted apart and\n"
                "left out of the error columns.\n\n",
                version_text().c_str(), kReportPoints);
    std::printf("%s", kExactFunctions);

    std::printf("## Largest error, units of the last place\n\n| function |");
    for (unsigned f : kReportFracs)
        std::printf(" frac %u |", f);
    std::printf("\n|---|");
    for (std::size_t k = 0; k < std::size(kReportFracs); ++k)
        std::printf("---:|");
    std::printf("\n");
    // Each step covers the rows of one function, so rows[i + k] is that function at
    // kReportFracs[k].
    for (std::size_t i = 0; i < rows.size(); i += std::size(kReportFracs)) {
        std::printf("| %s |", rows[i].fn->shortname.c_str());
        for (std::size_t k = 0; k < std::size(kReportFracs); ++k) {
            const Stats &s = rows[i + k].s;
            // Without a judged point max_abs is still -1, so a dash is printed instead.
            if (s.ok > 0)
                std::printf(" %.2Lf |", s.max_abs);
            else
                std::printf(" – |");
        }
        std::printf("\n");
    }

    if (!plot_links.empty())
        std::printf("\n## Plots\n\n%s", plot_links.c_str());

    std::printf("\n## Details\n\n");
    std::printf("| function | frac | domain | points | max \\|error\\| | at x | mean error | mean \\|error\\| "
                "| wrapped | below one unit | domain errors |\n");
    std::printf("|---|---:|---|---:|---:|---|---:|---:|---:|---:|---:|\n");
    for (const ReportRow &r : rows) {
        const Stats &s = r.s;
        std::string at = "–";
        if (s.ok > 0) {
            at = value_text(value_of(s.at.a, r.f));
            // The second word is shown at its own scale, which for pow is 16 bits whatever the
            // count of the row.
            if (takes_pairs(r.fn->shape))
                at += ", " + value_text(value_of(s.at.b, pair_yfrac(*r.fn, r.f)));
        }
        // The conditions also guard the divisions, since the means are only computed when ok is
        // not zero. The strings from format live until the call ends, so their c_str pointers stay
        // valid.
        std::printf("| %s | %u | %s | %ld | %s | %s | %s | %s | %ld | %ld | %ld |\n", r.fn->shortname.c_str(), r.f,
                    r.domain.c_str(), s.points, s.ok ? format("%.2Lf", s.max_abs).c_str() : "–", at.c_str(),
                    s.ok ? format("%.3Lf", s.sum / s.ok).c_str() : "–",
                    s.ok ? format("%.3Lf", s.sum_abs / s.ok).c_str() : "–", s.wrapped, s.underflow, s.domain);
    }
    return 0;
}

} // namespace qvcalc

namespace qvcalc {

// These wrappers give code outside this unit access to the helpers in the unnamed namespace, so
// that it can use the same domains and spacing as the sweep and the report.
void domain_raw(Domain d, unsigned f, int32_t *lo, int32_t *hi) { natural_raw(d, f, lo, hi); }
bool domain_geometric(Domain d, unsigned f) { return natural_range(d, f).geometric; }
std::vector<int32_t> spread_points(int32_t lo, int32_t hi, long n, bool geometric)
{
    return spread(lo, hi, n, geometric);
}

} // namespace qvcalc
