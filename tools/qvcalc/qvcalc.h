/* qvcalc's parts: the function table, the calculator, sweeps and reports, every input, the plot.
 * SPDX-License-Identifier: MIT
 *
 *   qvcalc_functions.cpp   the table of functions, built from catalogue.def (calls through the
 *                          shape, references of catalogue_ref.h), their summaries, judging
 *   qvcalc_main.cpp        command line, help, the calculator's result lines, exit status
 *   qvcalc_parse.h         reading arguments: decimals exactly (qv_atox), raw words, counts
 *   qvcalc_sweep.cpp       sampling, error statistics, the sweep and the sampled report
 *   qvcalc_every.cpp       every input: sweep --all, sweep --pairs, report --exhaustive
 *   qvcalc_exhaustive.cpp  the every-input engine behind them (qvcalc_exhaustive.h; the accuracy
 *                          test shares it)
 *   qvcalc_svg.cpp         the error plot
 *
 * The tool itself may use floating point freely; the library it links does not. */
#ifndef QVCALC_H
#define QVCALC_H

#include <quorvel.h>

#include "format.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qvcalc {

using ld = long double;

constexpr int kExitBadInput = 2; /* malformed command line or argument */
constexpr int kExitIo = 1;       /* could not write an output file or the standard output */

/* ---- Small helpers (qvcalc_main.cpp) ---------------------------------------------------------- */

/* One line "qvcalc: message" on stderr, exit status 2. */
[[noreturn]] void fail(const std::string &message);
using qvtool::format; /* printf into a string */
inline ld value_of(int32_t raw, unsigned frac)
{
    return std::ldexp(static_cast<ld>(raw), -static_cast<int>(frac));
}
std::string errno_text(int e);
/* qv_xtoa's text of raw / 2^frac with `digits` digits after the point, errno kept; with `plain`
 * qv_xtoa_fixed's (exact, `digits` places, no exponent). */
std::string xtoa_text(int32_t raw, unsigned frac, int digits, bool plain = false);
/* The release the program is built with and the core interface level, "1.5.0, core interface
 * level 1.4": QUORVEL_VERSION_* of quorvel_version.h and the words qv_version, qv_minor. */
std::string version_text();
/* %.6Lg, for bounds and positions in sweeps and the report. */
std::string value_text(ld v);

/* ---- The functions (qvcalc_functions.cpp) ------------------------------------------------------ */

/* The shapes and domains of catalogue.def, where each is described. */
enum class Shape {
    X_FRAC, X_FRAC_TO_INT, INT_FRAC, X_FRAC_FRAC, X_X, X_X_FRAC, X_Y_SCALE, X_FRAC_REC, X_REC,
    FLOAT_FRAC, DOUBLE_FRAC, X_FRAC_TO_FLOAT, X_FRAC_TO_DOUBLE, X_FRAC_Y_FRAC, INT_TO_TEXT,
    X_FRAC_N_TO_TEXT, X_FRAC_TO_TEXT, TEXT_FRAC, X_X_OVF, X_Y_SCALE_OVF, X_FRAC_FRAC_OVF,
};
enum class Domain { any, integer, positive, angle, unit, exp2_arg, exp_arg, exp10_arg, factors, divisor, quotient, power };

/* How the calculator reads an argument: a fixed value with -f bits, with --yfrac bits, a plain
 * integer, a float, a double, or text passed as it is. */
enum class Arg { Fixed, FixedY, Int, Float, Double, Text };
/* What a call gives back: a fixed value with -f or --yfrac bits, an integer, a float, a double,
 * decimal text. */
enum class Res { Fixed, FixedY, Int, Float, Double, Text };

/* The options of the calculator that a shape uses. */
enum Uses : unsigned { kUsesFrac = 1, kUsesYfrac = 2, kUsesDigits = 4 };

struct ShapeInfo {
    std::vector<Arg> args;
    Res res;
    const char *usage;   /* argument names for the help, "X" or "A B" */
    unsigned uses;       /* Uses bits */
};
const ShapeInfo &shape_info(Shape s);

struct Ctx {
    unsigned f = 16;  /* fraction bits of the arguments and results */
    unsigned yf = 16; /* fraction bits of the second operand (mul, div, pow) or xtox's target */
    int digits = 5;   /* digits after the point in the decimal text */
    bool plain = false; /* results in plain notation (qv_xtoa_fixed): -d ending in "f" */
    bool shortest = true; /* no -d given: results as the shortest text that reads back */
};

struct Input {
    int32_t raw = 0;
    float fv = 0;
    double dv = 0;
    std::string text;
};

struct Outcome {
    int32_t raw = 0;
    float fv = 0;
    double dv = 0;
    std::string text;
    int err = 0;            /* errno after the call, 0 when it was left alone */
    bool has_record = false;
    qv_rdiv_t rec{0, 0};
    ld exact = 0;           /* the true value, NaN where it is undefined */
    bool judged = true;     /* false: qvcalc has no reference for this function */
    bool divided_by_zero = false;
    int flag = -1;          /* the _ovf functions: what they returned (1: wrapped) */
};

/* What qvcalc judges a function by, from its catalogue row (reference and accuracy columns), with
 * its summary for the help. */
struct Reference {
    const char *name;    /* the catalogue name */
    const char *summary;
    ld (*one)(ld);       /* reference of a one-argument function */
    ld (*two)(ld, ld);   /* reference of a two-argument function */
    bool exact;          /* exact or correctly rounded by construction: not sampled */
};

struct Func;
using Eval = Outcome (*)(const Func &fn, const Input *in, const Ctx &c);

struct Func {
    const char *name;      /* catalogue name, as in qv_<name>: "sinx" */
    std::string shortname; /* the calculator's name: "sin" */
    Shape shape;
    Domain domain;
    const char *counterpart; /* "none" where there is none */
    int goal;                /* ARM instructions per call, 0 where none is set */
    Eval eval;
    const Reference *ref;    /* null where qvcalc has none */
    const ShapeInfo &info() const { return shape_info(shape); }
    /* Sampled by sweeps and the report: approximate and with a reference. */
    bool sampled() const;
};

/* The shapes whose exact value depends on the function (the row's reference); the others
 * re-express their argument, whose own value is the exact one. */
bool needs_reference(Shape s);

const std::vector<Func> &functions();
/* By the calculator's name, the catalogue name or the library's ("sin", "sinx", "qv_sinx"). */
const Func *find_function(std::string name);
const char *domain_name(Domain d);
/* The domain in words, as catalogue.def describes it. */
const char *domain_summary(Domain d);

/* ---- Judging a result (qvcalc_functions.cpp) ------------------------------------------------- */

enum class Verdict { Ok, Wrapped, Underflow, Domain, Undefined };

unsigned result_frac(const Func &fn, const Ctx &c);
/* Classifies a fixed or integer result and gives its error in units of the last place. */
Verdict judge(const Outcome &o, unsigned rf, ld *err_units, ld *exact_units);

/* ---- Sweep and report (qvcalc_sweep.cpp) ------------------------------------------------------ */

struct Options {
    Ctx ctx;
    /* The options as typed ("-f" or "--frac"), empty where not given. */
    std::string frac_opt, yfrac_opt, digits_opt;
    std::vector<std::string> positional;
    std::string from, to, svg, svg_dir, y = "0.5";
    bool from_given = false, to_given = false, log_spacing = false, y_given = false;
    bool help = false;
    long points = 1000;
    /* Every input (qvcalc_every.cpp): sweep --all, report --exhaustive and their options. */
    bool all = false, exhaustive = false, fracs_given = false, samples_given = false;
    bool points_given = false, svg_given = false, cached_only = false;
    std::vector<unsigned> fracs;
    std::vector<std::string> only; /* --functions */
    std::string bounds, cache;
    long long samples = 100000000;
    long long pairs = 0; /* sweep atan2|hypot --pairs N */
    bool pairs_given = false;
    unsigned threads = 0;
    /* Formulas (qvcalc_formula_cli.cpp): steps, the float side, heat maps. */
    bool trace = false, use_float = false, grid_given = false;
    long grid = 128;
    std::string yfrom, yto;
    bool yfrom_given = false, yto_given = false;
};

/* Takes a sweep: one varying fixed argument, a reference, not exact by construction. */
bool sweepable(const Func &fn);
int run_sweep(const Options &opt);
int run_report(const Options &opt);
/* The report's paragraph on the functions that are exact by rule and not measured. */
extern const char *const kExactFunctions;
/* The plots the report links, written into opt.svg_dir; false (after the message) when one
 * cannot be written. */
bool report_plots(const Options &opt, std::string *links);
int run_sweep_all(const Options &opt);
/* A domain's raw range at frac f, whether it is spread in log, and n points over [lo, hi]. */
void domain_raw(Domain d, unsigned f, int32_t *lo, int32_t *hi);
bool domain_geometric(Domain d, unsigned f);
std::vector<int32_t> spread_points(int32_t lo, int32_t hi, long n, bool geometric);

/* ---- Formulas (qvcalc_formula_cli.cpp) ---------------------------------------------------------- */

/* qvcalc 'FORMULA' [NAME=VALUE...]: the result, its exact value and error, --trace, --float. */
int run_formula(const Options &opt);
/* qvcalc -: one formula per line of standard input, one result line each. */
int run_lines(const Options &opt);
/* qvcalc format [N]: what a format holds. */
int run_format(const Options &opt);
/* qvcalc sweep FORMULA, or a two-argument function with --grid: statistics, curve or heat map. */
int run_sweep_formula(const Options &opt);
/* A constant formula ("pi/2") as a word with frac bits; false where it is none. */
bool constant_formula(const std::string &text, unsigned frac, int32_t *raw);
int run_sweep_pairs(const Options &opt);
int run_report_exhaustive(const Options &opt);

/* ---- The plot (qvcalc_svg.cpp) ---------------------------------------------------------------- */

/* Error against x, one column per pixel spanning the smallest to the largest error in it;
 * logx plots x in log; `second` (the float errors) is drawn as a second curve with a legend.
 * The file is replaced as a whole (files.h). False with *error set when it cannot be written. */
bool write_svg(const std::string &path, const std::string &title, const std::string &xlabel,
               const std::vector<std::pair<double, double>> &pts, double xlo, double xhi, bool logx,
               std::string *error, const std::vector<std::pair<double, double>> *second = nullptr);

} // namespace qvcalc

#endif /* QVCALC_H */
