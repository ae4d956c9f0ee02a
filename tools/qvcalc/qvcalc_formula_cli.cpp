/* qvcalc's formula modes: a formula's result and steps, the line mode, sweeps and heat maps of
 * formulas and two-argument functions, and what a format holds.
 * SPDX-License-Identifier: MIT
 *
 * Exact values are computed in long double (64-bit mantissa on x86, the references of
 * qvcalc_functions.cpp): errors below about 2^-60 of the value are not resolved. */
#include "files.h"
#include "formula.h"
#include "heatmap.h"
#include "qvcalc.h"
#include "qvcalc_parse.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace qvcalc {
namespace {

using formula::Formula;
using formula::Kind;
using formula::Node;
using formula::Result;
using formula::Status;
using formula::Value;

// Asks for four significant digits more than the caller's count and at least nine, so digits = 5
// gives 9 and digits = 20 gives 24. The `%Lg` form drops trailing zeros.
std::string exact_text(ld v, int digits) { return format("%.*Lg", std::max(9, digits + 4), v); }

// Accepts a letter or underscore followed by letters, digits or underscores. The empty string is
// rejected first, which keeps `s[0]` valid. The casts matter because the `<cctype>` functions are
// undefined for negative `char` values.
bool is_name(const std::string &s)
{
    if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_'))
        return false;
    for (char c : s)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_'))
            return false;
    return true;
}

/* "x=3": true with the name and the value text. */
bool split_assignment(const std::string &a, std::string *name, std::string *value)
{
    // The split is at the first '=', so the value may be empty or hold further '=' signs; judging
    // it is left to `read_value`. A leading '=' leaves an empty name, which `is_name` refuses. On
    // false neither output is written.
    const std::size_t eq = a.find('=');
    if (eq == std::string::npos || !is_name(a.substr(0, eq)))
        return false;
    *name = a.substr(0, eq);
    *value = a.substr(eq + 1);
    return true;
}

/* A variable's value: a number, a raw word, or a formula of constants (x=pi/4). */
bool read_value(const std::string &text, unsigned frac, Value *v, std::string *error)
{
    // A plain number or raw word is tried first, and its message stays in `*error` if the text
    // turns out not to be a constant formula either. The parse error of the second attempt is
    // dropped, so a mistyped number is reported as a number.
    if (formula::parse_value(text, frac, v, error))
        return true;
    Formula f;
    formula::ParseError pe;
    if (!formula::parse(text, frac, frac, &f, &pe) || !f.vars.empty())
        return false; /* the number's own message */
    // No variables remain at this point, hence the empty value list. Float evaluation is requested
    // whatever the user's options are, because `v->fv` is filled from this result.
    const Result r = formula::evaluate(f, {}, true);
    if (r.status != Status::Ok) {
        *error = "'" + shown(text) + "' has no value in " + std::to_string(frac) + " fraction bits";
        return false;
    }
    // The word and the exact value are carried separately: for x=pi/4 `raw` is the fixed-point
    // result while `exact` is the long double one, so the rounding of the constant still counts in
    // later errors.
    v->raw = r.raw;
    v->exact = r.exact;
    v->fv = r.fv;
    return true;
}

// Parallel lists: `names[i]` belongs to `texts[i]`, so both must be appended to together.
// Duplicates are kept in the order given, and the lookups let the last one win. The texts stay
// unparsed until a formula's fraction count is known.
struct Assignments {
    std::vector<std::string> names, texts;
};

/* The values of f's variables from the assignments; false with a message naming what lacks. */
bool bind(const Formula &f, const Assignments &as, std::vector<Value> *values, std::string *error)
{
    // `values[k]` belongs to `f.vars[k]`; `evaluate` is handed the list in that order, whatever
    // order the assignments came in.
    values->assign(f.vars.size(), Value());
    for (std::size_t k = 0; k < f.vars.size(); ++k) {
        // An index equal to the list's size means "not found". The scan below runs to the end
        // instead of stopping at a match, which is what makes x=1 x=2 bind x to 2.
        std::size_t at = as.names.size();
        for (std::size_t i = 0; i < as.names.size(); ++i)
            if (as.names[i] == f.vars[k])
                at = i; /* the last assignment of a name counts */
        if (at == as.names.size()) {
            *error = "'" + f.vars[k] + "' has no value: give " + f.vars[k] + "=VALUE";
            return false;
        }
        if (!read_value(as.texts[at], f.frac, &(*values)[k], error))
            return false;
    }
    // The reverse check: a name the formula does not use is an error here, so y=4 given with a
    // formula in x alone is refused. `run_lines` does its own lookup because it must tolerate such
    // names.
    for (const std::string &n : as.names)
        if (std::find(f.vars.begin(), f.vars.end(), n) == f.vars.end()) {
            *error = "'" + n + "' is not in the formula";
            return false;
        }
    return true;
}

// Builds the start of a result line, such as "x*y with x=3, y=4 @16". The second fraction count is
// added as " y@8" only when it differs from the first. Value texts pass through `shown` because
// they are the user's raw input.
std::string head_of(const Formula &f, const Assignments &as)
{
    std::string h = f.text;
    for (std::size_t i = 0; i < as.names.size(); ++i)
        h += (i == 0 ? " with " : ", ") + as.names[i] + "=" + shown(as.texts[i]);
    return h + format(" @%u", f.frac) + (f.yfrac != f.frac ? format(" y@%u", f.yfrac) : "");
}

// Expects an error already scaled to units of the last place, that is multiplied by 2^frac. Two
// decimals are printed, so an error under 0.005 units shows as 0.00.
std::string units_text(ld u) { return format("%.2Lf", u); }

/* The operation of a node as the library call it is: "mul(3, 3)". */
std::string call_text(const Formula &f, const Node &n, const formula::Step &s)
{
    // The operands come from the recorded step, not from the tree, so they are the words the
    // operation actually received. A negation keeps its operand in `s.b`; for other nodes a
    // negative `n.b` means there is no second operand to print.
    const std::string a = value_text(value_of(s.a, f.frac)), b = value_text(value_of(s.b, f.frac));
    if (n.kind == Kind::Neg)
        return "neg(" + b + ")";
    return n.name + "(" + a + (n.b >= 0 ? ", " + b : "") + ")";
}

/* Why evaluation stopped, in words; the node's text is named. */
std::string failure_text(const Formula &f, const Result &r)
{
    // Call this only for a status other than Ok: `r.failed` is used as an index and the last step
    // is read before the status is looked at. Evaluation stops at the failing node, so its
    // operands are in the last recorded step.
    const Node &n = f.nodes[static_cast<std::size_t>(r.failed)];
    const formula::Step &s = r.steps.back();
    const std::string at = formula::node_text(f, r.failed);
    switch (r.status) {
    case Status::Wrapped:
        return at + " wraps: " + call_text(f, n, s) + " is " + exact_text(s.own, 5) + ", outside " +
               detail::range_text(f.frac);
    case Status::Domain:
        // A Domain status with `err` 0 stands for division by zero; any other value is the errno
        // to be named.
        if (r.err == 0)
            return at + " divides by zero";
        return at + " is a domain error: " + call_text(f, n, s) + " sets errno " + errno_text(r.err);
    case Status::Undefined: return at + " has no exact value: " + call_text(f, n, s) + " is undefined";
    case Status::Ok: break;
    }
    return "";
}

/* The result line, and the trace before it. `lines` false: no trace and no caret (line mode). */
void print_formula(const Formula &f, const Assignments &as, const Result &r, const Options &opt, bool lines)
{
    // `std::ldexp` takes a signed exponent. Multiplying by 2^fr turns a real value into units of
    // the last place, the scale of all errors printed below.
    const int fr = static_cast<int>(f.frac);
    const Ctx &c = opt.ctx;
    if (opt.trace && lines)
        for (std::size_t k = 0; k < r.steps.size(); ++k) {
            const formula::Step &s = r.steps[k];
            const Node &n = f.nodes[static_cast<std::size_t>(s.node)];
            // When evaluation failed, the last step has operands but no usable result, so its line
            // ends in "stops here" and skips the error figures.
            const bool last_failed = r.status != Status::Ok && k + 1 == r.steps.size();
            std::string line = format("  [%zu] %s = %s", k + 1, formula::node_text(f, s.node).c_str(),
                                      call_text(f, n, s).c_str());
            if (last_failed) {
                std::printf("%s: stops here\n", line.c_str());
                continue;
            }
            line += " = " + std::to_string(s.raw) + " raw = " + xtoa_text(s.raw, f.frac, c.digits, c.plain);
            // The own error compares the step with `s.own`, the running error with `s.whole`. With
            // 16 fraction bits, an own value of 0.1 is 6553.6 units, so a raw result of 6554 gives
            // an own error of 0.40 units.
            line += ", own error " + units_text(s.raw - std::ldexp(s.own, fr)) + " units";
            // NaN in `s.whole` marks a step without an exact running value. It must be tested
            // before the subtraction, or "nan units" would be printed; the float figures below
            // depend on the same value and are left out too.
            line += std::isnan(s.whole) ? ", running: no exact value"
                                        : ", running " + units_text(s.raw - std::ldexp(s.whole, fr)) + " units";
            if (opt.use_float && !std::isnan(s.whole))
                line += format("; float %.9g, running %s", static_cast<double>(s.fv),
                               units_text(std::ldexp(static_cast<ld>(s.fv) - s.whole, fr)).c_str());
            std::printf("%s\n", line.c_str());
        }
    const std::string head = head_of(f, as);
    if (r.status != Status::Ok) {
        const Node &n = f.nodes[static_cast<std::size_t>(r.failed)];
        // The caret lines point into the formula text and need lines of their own, so line mode
        // names the column instead and keeps to one output line per formula. `n.pos` counts from
        // 0, the printed column from 1.
        if (lines) {
            std::printf("%s: %s\n%s", head.c_str(), failure_text(f, r).c_str(),
                        formula::caret_lines(f.text, n.pos, n.len).c_str());
        } else {
            std::printf("%s: %s (column %zu)\n", head.c_str(), failure_text(f, r).c_str(), n.pos + 1);
        }
        return;
    }
    std::string line = head + " = " + std::to_string(r.raw) + " raw = " + xtoa_text(r.raw, f.frac, c.digits, c.plain);
    // The exact value in units, unrounded: 0.3 here means three tenths of the last place.
    const ld eu = std::ldexp(r.exact, fr);
    line += " (exact " + exact_text(r.exact, c.digits) + " in long double, error " + units_text(r.raw - eu) + " units";
    // Tells a vanished result from a true zero. With raw 0 and `eu` 0.3 the note appears; with
    // `eu` exactly 0 the result is right and nothing is added.
    if (r.raw == 0 && eu != 0 && std::fabs(eu) < 1)
        line += ", below one unit";
    if (r.saturated)
        line += ", a step saturated";
    if (opt.use_float)
        line += format("; float %.9g, error %s units", static_cast<double>(r.fv),
                       units_text(std::ldexp(static_cast<ld>(r.fv) - r.exact, fr)).c_str());
    std::printf("%s)\n", line.c_str());
}

// Parses at the fraction counts of `opt.ctx` and, with --float, also refuses a formula holding a
// function without a float counterpart. On false `*error` holds the message, with caret lines or a
// column depending on `caret`. Callers test for a final newline because the caret form may bring
// its own.
bool parse_formula(const std::string &text, const Options &opt, Formula *f, std::string *error, bool caret)
{
    formula::ParseError pe;
    if (formula::parse(text, opt.ctx.f, opt.ctx.yf, f, &pe)) {
        if (opt.use_float) {
            if (const Node *n = formula::float_missing(*f)) {
                *error = n->name + " has no float counterpart: --float does not apply";
                return false;
            }
        }
        return true;
    }
    *error = pe.message;
    // A message about printable ASCII goes out without any position; the others get either the
    // caret lines or a column counted from 1.
    if (caret && pe.message.find("printable ASCII") == std::string::npos)
        *error += "\n" + formula::caret_lines(text, pe.pos, 1);
    else if (pe.message.find("printable ASCII") == std::string::npos)
        *error += format(" (column %zu)", pe.pos + 1);
    return false;
}

/* The formula options a mode has no use for are refused. */
void check_calc_options(const Options &opt)
{
    // The limit is checked only if `digits_opt` holds something, so a digit count that was not
    // given as an option is not refused.
    if (!opt.digits_opt.empty() && opt.ctx.digits > 20)
        fail("-d for formulas is at most 20");
}

} // namespace

// Evaluates a formula without variables to its word, for places that expect a plain number, such
// as the sweep bounds in `word_of`. It reports nothing and leaves `*raw` untouched on failure, so
// the caller supplies the message.
bool constant_formula(const std::string &text, unsigned frac, int32_t *raw)
{
    Formula f;
    formula::ParseError pe;
    if (!formula::parse(text, frac, frac, &f, &pe) || !f.vars.empty())
        return false;
    const Result r = formula::evaluate(f, {}, false);
    if (r.status != Status::Ok)
        return false;
    *raw = r.raw;
    return true;
}

// Evaluates the formula in `positional[0]` with the assignments after it. A formula that does not
// parse returns `kExitBadInput`; a bad or missing assignment goes to `fail`, which does not
// return. A formula that wraps or leaves its domain is still an answer: `print_formula` says where
// it stopped, and the return value is 0.
int run_formula(const Options &opt)
{
    check_calc_options(opt);
    /* "frobnicate 1": a word that names nothing, followed by arguments, was meant as a function. */
    const std::string &first = opt.positional[0];
    std::string n0, v0;
    // A lone name is taken for a mistyped function unless it is one of the five constants. With an
    // assignment after it, as in "x x=3", it is a formula consisting of one variable and passes.
    if (is_name(first) && first != "pi" && first != "e" && first != "ln2" && first != "ln10" && first != "sqrt2" &&
        (opt.positional.size() == 1 || !split_assignment(opt.positional[1], &n0, &v0)))
        fail("unknown function '" + shown(first) + "' (try --help)");
    Formula f;
    std::string error;
    if (!parse_formula(opt.positional[0], opt, &f, &error, false)) {
        std::fprintf(stderr, "qvcalc: %s%s", error.c_str(), error.back() == '\n' ? "" : "\n");
        return kExitBadInput;
    }
    Assignments as;
    // Starts at 1 because `positional[0]` is the formula itself.
    for (std::size_t i = 1; i < opt.positional.size(); ++i) {
        std::string name, value;
        if (!split_assignment(opt.positional[i], &name, &value))
            fail("after the formula come only NAME=VALUE assignments, not '" + shown(opt.positional[i]) + "'");
        as.names.push_back(name);
        as.texts.push_back(value);
    }
    std::vector<Value> values;
    if (!bind(f, as, &values, &error))
        fail(error);
    print_formula(f, as, formula::evaluate(f, values, opt.use_float), opt, true);
    return 0;
}

// Reads one formula per line from the standard input until it ends. The assignments on the command
// line serve as defaults for all lines. A line that cannot be parsed or bound is reported with its
// number and skipped; the run goes on and the exit code remembers it. A formula that wraps or has
// no value is printed as a result and does not count as bad.
int run_lines(const Options &opt)
{
    check_calc_options(opt);
    Assignments defaults;
    for (std::size_t i = 1; i < opt.positional.size(); ++i) {
        std::string name, value;
        if (!split_assignment(opt.positional[i], &name, &value))
            fail("qvcalc - takes only NAME=VALUE assignments after it, not '" + shown(opt.positional[i]) + "'");
        defaults.names.push_back(name);
        defaults.texts.push_back(value);
    }
    // Bounds the memory one line can take. A longer line is still read to its end, without being
    // stored, so that the next read starts at a line boundary and the numbering stays right.
    constexpr std::size_t kMaxLine = 65536;
    bool failed = false;
    std::string line;
    long number = 0;
    // An `int`, not a `char`, so that EOF stays distinct from every byte value.
    int ch = 0;
    while (ch != EOF) {
        line.clear();
        bool too_long = false;
        while ((ch = std::getchar()) != EOF && ch != '\n') {
            if (line.size() < kMaxLine)
                line += static_cast<char>(ch);
            else
                too_long = true;
        }
        // Input ending in a newline must not produce one more, empty line. A last line without a
        // newline has content and is still handled; the outer loop then ends because `ch` is EOF.
        if (ch == EOF && line.empty() && !too_long)
            break;
        // Counted before blank, comment and overlong lines are skipped, so the number agrees with
        // the position in the input.
        ++number;
        const auto bad = [&](const std::string &message) {
            std::fprintf(stderr, "qvcalc: line %ld: %s\n", number, message.c_str());
            failed = true;
        };
        if (too_long) {
            bad(format("longer than %zu characters", kMaxLine));
            continue;
        }
        // Input with CRLF line ends leaves a carriage return, which would otherwise become part of
        // the last word.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#')
            continue;
        /* Trailing NAME=VALUE words are assignments; the rest is the formula. */
        Assignments as = defaults;
        std::string text = line;
        std::vector<std::pair<std::string, std::string>> own;
        // Takes words off the end while they are assignments. "x*y x=3 y=4" gives up y=4, then
        // x=3, and stops at "x*y". The first word of the line is never taken, since no blank
        // precedes it, so a line holding just "x=3" goes to the formula parser whole.
        for (;;) {
            const std::size_t end = text.find_last_not_of(" \t");
            if (end == std::string::npos)
                break;
            // Finds the blank in front of the last word. In "x+1 x=3" `end` is 6 and `start` is 3,
            // so the word begins at 4 and has 6 - 4 + 1 = 3 characters.
            const std::size_t start = text.find_last_of(" \t", end);
            const std::string word = text.substr(start == std::string::npos ? 0 : start + 1,
                                                 end - (start == std::string::npos ? 0 : start + 1) + 1);
            std::string name, value;
            if (start == std::string::npos || !split_assignment(word, &name, &value))
                break;
            own.emplace_back(name, value);
            // Cuts the word, the blank before it and any blanks after it, so each pass shortens
            // the text and the loop must end.
            text.resize(start);
        }
        // The words were collected from right to left. Reversing them restores the written order,
        // and appending them after the defaults lets the line override the command line, since the
        // last assignment of a name counts.
        for (auto it = own.rbegin(); it != own.rend(); ++it) {
            as.names.push_back(it->first);
            as.texts.push_back(it->second);
        }
        // Columns in parse errors refer to this trimmed text, so they count from the formula's
        // first character and not from the start of an indented line.
        const std::size_t lead = text.find_first_not_of(" \t");
        text = text.substr(lead == std::string::npos ? 0 : lead);
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
            text.pop_back();
        Formula f;
        std::string error;
        if (!parse_formula(text, opt, &f, &error, false)) {
            bad(error);
            continue;
        }
        /* Assignments of names the formula lacks are fine here: the command line's apply to
         * every line. */
        std::vector<Value> values(f.vars.size());
        bool ok = true;
        // The same last-one-wins lookup as in `bind`, but each failure is reported through `bad`
        // so that only this line is lost. The loop stops at the first variable that fails, giving
        // one message per line.
        for (std::size_t k = 0; k < f.vars.size() && ok; ++k) {
            std::size_t at = as.names.size();
            for (std::size_t i = 0; i < as.names.size(); ++i)
                if (as.names[i] == f.vars[k])
                    at = i;
            if (at == as.names.size()) {
                bad("'" + f.vars[k] + "' has no value: give " + f.vars[k] + "=VALUE");
                ok = false;
            } else if (!read_value(as.texts[at], f.frac, &values[k], &error)) {
                bad(error);
                ok = false;
            }
        }
        if (!ok)
            continue;
        // Only what the formula used is shown: each variable once, in the formula's order, with
        // the assignment that took effect. Searching backwards finds the last one first; `i-- > 0`
        // lets the unsigned index reach 0 without wrapping.
        Assignments shown_as;
        for (const std::string &v : f.vars)
            for (std::size_t i = as.names.size(); i-- > 0;)
                if (as.names[i] == v) {
                    shown_as.names.push_back(v);
                    shown_as.texts.push_back(as.texts[i]);
                    break;
                }
        print_formula(f, shown_as, formula::evaluate(f, values, opt.use_float), opt, false);
    }
    // `getchar` returns EOF for a read error as well as for the end of input. An error takes
    // precedence over bad lines, as the input was not read completely.
    if (std::ferror(stdin)) {
        std::fprintf(stderr, "qvcalc: cannot read the standard input: %s\n", std::strerror(errno));
        return kExitIo;
    }
    return failed ? kExitBadInput : 0;
}

/* ---- Formats ----------------------------------------------------------------------------------- */

namespace {

/* The words x at frac f where g(x) * 2^f lies in [1, 2^31): results that neither vanish (below
 * one unit) nor wrap. g is increasing; the bounds are found by bisection on the words. */
std::pair<int32_t, int32_t> fitting_args(ld (*g)(ld), unsigned f)
{
    const auto units = [&](int32_t x) { return std::ldexp(g(value_of(x, f)), static_cast<int>(f)); };
    /* Smallest word with at least one unit, largest with fewer than 2^31. */
    int64_t lo = INT32_MIN, hi = INT32_MAX;
    // If even the smallest word gives one unit, there is no lower crossing to search for. That is
    // so at f = 31: x = -1 gives exp2 = 0.5, or 2^30 units. Otherwise the bisection keeps `lo`
    // below one unit and `hi` at or above it, until they are neighbours and `hi` is the first
    // fitting word.
    if (units(INT32_MIN) >= 1)
        hi = INT32_MIN;
    else
        while (hi - lo > 1) {
            const int64_t mid = lo + (hi - lo) / 2;
            (units(static_cast<int32_t>(mid)) >= 1 ? hi : lo) = mid;
        }
    const int32_t first = static_cast<int32_t>(hi);
    // The second search starts from the first fitting word and keeps `lo` below 2^31 units and
    // `hi` at or above, so this time `lo` is the answer.
    lo = first;
    hi = INT32_MAX;
    if (units(INT32_MAX) < 2147483648.0L)
        lo = INT32_MAX;
    else
        while (hi - lo > 1) {
            const int64_t mid = lo + (hi - lo) / 2;
            (units(static_cast<int32_t>(mid)) < 2147483648.0L ? lo : hi) = mid;
        }
    // Both ends are inclusive. For exp2 at f = 0 the pair is {0, 30}: 2^0 is one unit, 2^30 still
    // fits and 2^31 does not.
    return {first, static_cast<int32_t>(lo)};
}

// Plain functions with one fixed signature, since `fitting_args` takes a function pointer and the
// standard names are overloaded.
ld exp2_ld(ld x) { return std::exp2(x); }
ld exp_ld(ld x) { return std::exp(x); }
// Standard C++ has no exp10, hence the power.
ld exp10_ld(ld x) { return std::pow(10.0L, x); }

/* Decimal places that always give a word back: 10^-d < 2^-f, d = floor(f log10 2) + 1. */
int readback_places(unsigned f) { return f == 0 ? 0 : static_cast<int>(std::floor(f * 0.30102999566398119521L)) + 1; }

/* The word's exact decimal, trailing zeros of the fraction dropped. */
std::string exact_decimal(int32_t raw, unsigned f)
{
    // Asking for f places loses nothing: r / 2^f equals r * 5^f / 10^f, so f decimals always
    // suffice. The test for a point protects whole numbers, where stripping would turn 10 into 1;
    // after the point, the loop stops at the point at the latest.
    std::string t = xtoa_text(raw, f, static_cast<int>(f), true);
    if (t.find('.') != std::string::npos) {
        while (t.back() == '0')
            t.pop_back();
        if (t.back() == '.')
            t.pop_back();
    }
    return t;
}

// Prints the facts of one format, f from 0 to 31; larger counts would make the integer bits
// negative and must be refused by the caller. The limits of the exponentials are searched for,
// those of the other functions follow from powers of two.
void print_format(unsigned f)
{
    // Integer bits beside the sign: f = 16 leaves 15, and the words reach from -2^15 to just below
    // 2^15.
    const int top = 31 - static_cast<int>(f);
    std::printf("Q%d.%u (frac %u): a signed 32-bit word r standing for r / 2^%u\n", top, f, f, f);
    std::printf("  range        %s to %s\n", exact_decimal(INT32_MIN, f).c_str(), exact_decimal(INT32_MAX, f).c_str());
    std::printf("  resolution   2^-%u = %s\n", f, exact_decimal(1, f).c_str());
    // The two counts differ: at f = 16 the exact decimal can need 16 places, while floor(16 *
    // 0.30103) + 1 = 5 places are enough to find the same word again.
    std::printf("  decimals     every word is exactly a decimal of %u place%s; %d place%s always read back to the\n"
                "               same word (qv_atox, nearest); a decimal is exact only as a multiple of 2^-%u\n",
                f, f == 1 ? "" : "s", readback_places(f), readback_places(f) == 1 ? "" : "s", f);
    const struct {
        const char *name;
        ld (*g)(ld);
    } exps[] = {{"exp2", exp2_ld}, {"exp", exp_ld}, {"exp10", exp10_ld}};
    for (const auto &e : exps) {
        const auto [a, b] = fitting_args(e.g, f);
        std::printf("  %-12s results of one unit up to the largest word for x from %s to %s\n", e.name,
                    value_text(value_of(a, f)).c_str(), value_text(value_of(b, f)).c_str());
    }
    // The condition is 2^-f <= x^y < 2^(31 - f) with logarithms taken, the same window of one unit
    // to the largest word as for the exponentials.
    std::printf("  pow(x, y)    fits where -%u <= y log2 x < %d (x > 0)\n", f, top);
    /* The ranges of quorvel.h: 1/x fits for raw |x| > 2^(2f - 31), 1/sqrt(x) for raw
     * x > 2^(3f - 62), tan where |tan x| < 2^(31 - f); the float conversions saturate beyond
     * the range less half a unit. */
    if (2 * f < 31)
        std::printf("  inv          fits for every x != 0\n");
    else if (f < 31)
        std::printf("  inv          fits for |x| > 2^%d (raw %s)\n", static_cast<int>(f) - 31,
                    std::to_string(1LL << (2 * f - 31)).c_str());
    else
        std::printf("  inv          fits for no x (1/x >= 1 does not fit)\n");
    // From 1/sqrt(x) < 2^(31 - f) follows x > 2^(2f - 62), or raw x > 2^(3f - 62). Up to f = 20
    // that bound is below 1, so every positive word passes. At f = 21 it is raw 2; at f = 31 it is
    // 2^31, beyond the largest word. The order of the tests also keeps the shift count between 1
    // and 28.
    if (3 * f < 62)
        std::printf("  isqrt        fits for every x > 0\n");
    else if (3 * f - 62 >= 31)
        std::printf("  isqrt        fits for no x (1/sqrt x >= 1 does not fit)\n");
    else
        std::printf("  isqrt        fits for x > 2^%d (raw %s)\n", 2 * static_cast<int>(f) - 62,
                    std::to_string(1LL << (3 * f - 62)).c_str());
    std::printf("  tan          fits where |tan x| < 2^%d\n", top);
    // Both limits lie half a unit outside the extreme words: the largest is 2^top - 2^-f, and half
    // a unit more gives 2^top - 2^-(f + 1).
    std::printf("  ftox, dtox   saturate outside -2^%d - 2^-%u to 2^%d - 2^-%u\n", top, f + 1, top, f + 1);
}

} // namespace

int run_format(const Options &opt)
{
    // `positional[0]` is the mode word itself, so two entries mean that a fraction count was
    // given.
    if (opt.positional.size() > 2)
        fail("format takes at most one fraction count: qvcalc format [N]");
    if (opt.positional.size() == 2) {
        unsigned long long n = 0;
        if (!parse_count_u64(opt.positional[1], &n) || n > 31)
            fail("format takes a fraction count from 0 to 31, not '" + shown(opt.positional[1]) + "'");
        print_format(static_cast<unsigned>(n));
        return 0;
    }
    // Without a count the output is a Markdown table with one row for each fraction count from 0
    // to 31.
    std::printf("| frac | range | resolution | places read back | exp2 fits for x in | exp fits for x in |\n"
                "| ---: | --- | --- | ---: | --- | --- |\n");
    for (unsigned f = 0; f <= 31; ++f) {
        const auto [a2, b2] = fitting_args(exp2_ld, f);
        const auto [ae, be] = fitting_args(exp_ld, f);
        std::printf("| %u | %s to %s | %s | %d | %s to %s | %s to %s |\n", f, value_text(value_of(INT32_MIN, f)).c_str(),
                    value_text(value_of(INT32_MAX, f)).c_str(), value_text(value_of(1, f)).c_str(), readback_places(f),
                    value_text(value_of(a2, f)).c_str(), value_text(value_of(b2, f)).c_str(),
                    value_text(value_of(ae, f)).c_str(), value_text(value_of(be, f)).c_str());
    }
    return 0;
}

/* ---- Sweeps of formulas ------------------------------------------------------------------------- */

namespace {

// Both bounds are words and inclusive. `geometric` asks for logarithmic spacing, which needs `lo`
// above 0; `run_sweep_formula` checks that after all options have been applied.
struct Axis {
    int32_t lo, hi;
    bool geometric = false;
};

int32_t word_of(const std::string &text, unsigned f)
{
    // Reads a sweep bound as a number first and as a constant formula second, so --to pi/2 works.
    // If both fail, the number's message is reported. `fail` does not return, which is why no
    // value follows it.
    const Parsed p = parse_fixed(text, f);
    if (p.ok)
        return p.raw;
    int32_t raw = 0;
    if (constant_formula(text, f, &raw))
        return raw;
    fail(p.error);
}

// Errors are in units of the last place. Each point lands in exactly one of `ok`, `wrapped`,
// `underflow` and `domain`, so these add up to `points`. The maxima start at -1 so that the first
// judged point is recorded even with an error of 0; the infinities do the same for the range.
struct Tally {
    long points = 0, ok = 0, wrapped = 0, underflow = 0, domain = 0;
    ld sum = 0, sum_abs = 0, max_abs = -1, min_err = INFINITY, max_err = -INFINITY;
    int32_t at_x = 0, at_y = 0, at_result = 0;
    ld at_exact = 0;
    ld f_sum_abs = 0, f_max_abs = -1;
    int32_t f_at_x = 0, f_at_y = 0;
};

} // namespace

// Sweeps a named function or a formula over one variable, giving a curve, or over two, giving a
// heat map. The ranges are settled in order: the function's domain, the options over it, then the
// checks. One loop evaluates and tallies the points; the report is printed next, and the SVG is
// written last.
int run_sweep_formula(const Options &opt)
{
    const Ctx &c = opt.ctx;
    std::string text = opt.positional[0];
    // A bare function name is rewritten below as a call on x, or on x and y, and brings its own
    // domain. Any other text is swept as a formula, over the widest domain unless options narrow
    // it.
    const Func *fn = find_function(text);
    Domain dx = Domain::any, dy = Domain::any;
    if (fn != nullptr) {
        const Shape s = fn->shape;
        const bool two = s == Shape::X_X || s == Shape::X_X_FRAC || s == Shape::X_Y_SCALE || s == Shape::X_REC ||
                         s == Shape::X_FRAC_Y_FRAC;
        const bool one = s == Shape::X_FRAC || s == Shape::X_FRAC_REC;
        if (!two && !one)
            fail("sweep does not take " + fn->shortname + " (its arguments or result are not fixed values)");
        /* atan2 takes y first, like the library; the map has x across and y up. */
        text = fn->shortname + (one ? "(x)" : fn->shape == Shape::X_X_FRAC ? "(y, x)" : "(x, y)");
        dx = dy = fn->domain;
    }
    Formula f;
    std::string error;
    if (!parse_formula(text, opt, &f, &error, false)) {
        std::fprintf(stderr, "qvcalc: %s%s", error.c_str(), error.back() == '\n' ? "" : "\n");
        return kExitBadInput;
    }
    if (f.vars.empty() || f.vars.size() > 2)
        fail("a swept formula has one variable (a curve) or two (a heat map), not " + std::to_string(f.vars.size()));
    const bool heat = f.vars.size() == 2;
    if (!heat && (opt.grid_given || opt.yfrom_given || opt.yto_given))
        fail("--grid, --yfrom and --yto apply to two-variable sweeps");
    if (heat && (opt.points_given || opt.log_spacing))
        fail("a heat map takes --grid N, not --points or --log");
    /* Axis order: x across and y up when those are the names, else in order of first use. */
    int ix = 0, iy = 1;
    // `values` must follow the order of `f.vars`, while the map wants x across. For "y*x" or
    // atan2(y, x) the variables are {y, x}, so the swap makes `ix` 1 and `iy` 0.
    if (heat && f.vars[0] == "y" && f.vars[1] == "x")
        std::swap(ix, iy);
    Axis ax, ay;
    domain_raw(dx, c.f, &ax.lo, &ax.hi);
    // The domain's own choice of logarithmic spacing is taken up only for one-variable functions;
    // a heat map stays linear on both axes.
    ax.geometric = !heat && fn != nullptr && domain_geometric(dx, c.f);
    if (dx == Domain::power) { /* the base positive; the exponent in [-4, 4] */
        domain_raw(Domain::positive, c.f, &ax.lo, &ax.hi);
        domain_raw(Domain::any, c.f, &ay.lo, &ay.hi);
        // Four in units, computed in 64 bits because it exceeds a 32-bit word from f = 29 on. At f
        // = 16 it is 262144 and narrows the exponent's range; at f = 31 it is 2^33, and the
        // clamping leaves the full range of words.
        const int64_t four = int64_t{4} << c.f;
        ay.lo = static_cast<int32_t>(std::max<int64_t>(ay.lo, -four));
        ay.hi = static_cast<int32_t>(std::min<int64_t>(ay.hi, four));
    } else {
        domain_raw(dy, c.f, &ay.lo, &ay.hi);
    }
    if (opt.from_given)
        ax.lo = word_of(opt.from, c.f);
    if (opt.to_given)
        ax.hi = word_of(opt.to, c.f);
    if (opt.log_spacing)
        ax.geometric = true;
    // For a two-variable formula, --from and --to set both axes unless a y option is given. This
    // has to come after the x bounds are final and before the y options are applied.
    if (heat && !opt.yfrom_given && !opt.yto_given && dx == Domain::any && fn == nullptr)
        ay = Axis{ax.lo, ax.hi, false};
    if (opt.yfrom_given)
        ay.lo = word_of(opt.yfrom, c.f);
    if (opt.yto_given)
        ay.hi = word_of(opt.yto, c.f);
    // Checked on the final bounds, since an option may replace just one end and cross the other
    // end's default.
    if (ax.lo > ax.hi || ay.lo > ay.hi)
        fail("--from must not exceed --to");
    if (ax.geometric && ax.lo <= 0)
        fail("logarithmic spacing needs a positive range");
    // Tested before the sweep so that an unusable output place is found before the points are
    // computed.
    if (!opt.svg.empty() && !writable_place(opt.svg))
        return kExitIo;

    const std::vector<int32_t> xs = spread_points(ax.lo, ax.hi, heat ? opt.grid : opt.points, ax.geometric);
    // A curve gets a single dummy row, y = 0, so the same double loop serves both cases; the value
    // is not handed to the formula.
    const std::vector<int32_t> ys = heat ? spread_points(ay.lo, ay.hi, opt.grid, false) : std::vector<int32_t>{0};
    // The sizes come from the lists themselves, not from the requested counts, so the panels and
    // the loops agree with what `spread_points` returned.
    const int nx = static_cast<int>(xs.size()), ny = static_cast<int>(ys.size());
    Tally t;
    std::vector<std::pair<double, double>> plot, fplot;
    HeatPanel fixed_panel, float_panel;
    if (heat) {
        // One entry per grid point. The float panel starts as a copy, so both have the same shape
        // and start with all cells marked as judged.
        fixed_panel.err.assign(static_cast<std::size_t>(nx) * ny, 0);
        fixed_panel.cell.assign(fixed_panel.err.size(), Cell::Judged);
        float_panel = fixed_panel;
    }
    const int fr = static_cast<int>(c.f);
    std::vector<Value> values(f.vars.size());
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            // Row by row: at nx = 10 the point i = 3, j = 2 is cell 23. `write_heatmap` receives
            // the panels in this layout.
            const std::size_t cell = static_cast<std::size_t>(j) * static_cast<std::size_t>(nx) + static_cast<std::size_t>(i);
            const int32_t xr = xs[static_cast<std::size_t>(i)], yr = ys[static_cast<std::size_t>(j)];
            // The swept inputs are exact words: the exact value is that of the word itself, so the
            // errors measured come from the formula and not from rounding its input.
            values[static_cast<std::size_t>(ix)] = Value{xr, value_of(xr, c.f), static_cast<float>(value_of(xr, c.f))};
            if (heat)
                values[static_cast<std::size_t>(iy)] = Value{yr, value_of(yr, c.f), static_cast<float>(value_of(yr, c.f))};
            const Result r = formula::evaluate(f, values, opt.use_float);
            ++t.points;
            // Wrapped points have no result to judge; they are counted and marked, and stay out of
            // the error figures and the curve.
            if (r.status == Status::Wrapped) {
                ++t.wrapped;
                if (heat)
                    fixed_panel.cell[cell] = float_panel.cell[cell] = Cell::Wrapped;
                continue;
            }
            if (r.status != Status::Ok) {
                ++t.domain;
                if (heat)
                    fixed_panel.cell[cell] = float_panel.cell[cell] = Cell::Domain;
                continue;
            }
            const ld eu = std::ldexp(r.exact, fr);
            // A nonzero value below one unit that came out as 0 is counted apart from the judged
            // points, so it does not pull the means towards zero. On the map its cell stays
            // judged, with error 0.
            if (r.raw == 0 && eu != 0 && std::fabs(eu) < 1) {
                ++t.underflow;
                if (heat)
                    fixed_panel.err[cell] = float_panel.err[cell] = 0;
                continue;
            }
            const ld err = r.raw - eu;
            ++t.ok;
            t.sum += err;
            t.sum_abs += std::fabs(err);
            t.min_err = std::min(t.min_err, err);
            t.max_err = std::max(t.max_err, err);
            // The strict comparison keeps the first of several equally bad points.
            if (std::fabs(err) > t.max_abs) {
                t.max_abs = std::fabs(err);
                t.at_x = xr;
                t.at_y = yr;
                t.at_result = r.raw;
                t.at_exact = eu;
            }
            ld ferr = 0;
            if (opt.use_float) {
                ferr = std::ldexp(static_cast<ld>(r.fv) - r.exact, fr);
                // An infinite or NaN float error would spoil the sum and the plot, so it is
                // entered as 2^31 units.
                if (!std::isfinite(ferr))
                    ferr = 2147483648.0L;
                t.f_sum_abs += std::fabs(ferr);
                if (std::fabs(ferr) > t.f_max_abs) {
                    t.f_max_abs = std::fabs(ferr);
                    t.f_at_x = xr;
                    t.f_at_y = yr;
                }
            }
            if (heat) {
                fixed_panel.err[cell] = static_cast<double>(err);
                float_panel.err[cell] = static_cast<double>(ferr);
            } else {
                // Only judged points reach this line, so the curve simply lacks the wrapped,
                // underflowed and domain-error points.
                plot.emplace_back(static_cast<double>(value_of(xr, c.f)), static_cast<double>(err));
                if (opt.use_float)
                    fplot.emplace_back(static_cast<double>(value_of(xr, c.f)), static_cast<double>(ferr));
            }
        }
    const auto v = [&](int32_t raw) { return value_text(value_of(raw, c.f)); };
    const std::string name_x = f.vars[static_cast<std::size_t>(ix)];
    const std::string name_y = heat ? f.vars[static_cast<std::size_t>(iy)] : "";
    const auto where = [&](int32_t x, int32_t y) {
        return name_x + " = " + v(x) + (heat ? ", " + name_y + " = " + v(y) : "");
    };
    if (heat)
        std::printf("sweep %s @%u: %d x %d grid, %s from %s to %s, %s from %s to %s\n", f.text.c_str(), c.f, nx, ny,
                    name_x.c_str(), v(ax.lo).c_str(), v(ax.hi).c_str(), name_y.c_str(), v(ay.lo).c_str(),
                    v(ay.hi).c_str());
    else
        std::printf("sweep %s @%u: %ld points from %s to %s (%s)\n", f.text.c_str(), c.f, t.points, v(ax.lo).c_str(),
                    v(ax.hi).c_str(), ax.geometric ? "logarithmic spacing" : "linear spacing");
    // Guards the divisions by `t.ok` and keeps the starting values of the tally, -1 and the
    // infinities, from being printed.
    if (t.ok > 0) {
        std::printf("max |error| %.2Lf units at %s: result %d, exact %.2Lf (long double)\n", t.max_abs,
                    where(t.at_x, t.at_y).c_str(), static_cast<int>(t.at_result), t.at_exact);
        // The signed mean shows a bias that the mean of absolute values hides: errors of +0.5 and
        // -0.5 give 0 for the first and 0.5 for the second.
        std::printf("mean error %.3Lf units, mean |error| %.3Lf units, error range %.2Lf to %.2Lf\n",
                    t.sum / t.ok, t.sum_abs / t.ok, t.min_err, t.max_err);
        if (opt.use_float)
            std::printf("float: max |error| %.2Lf units at %s, mean |error| %.3Lf units\n", t.f_max_abs,
                        where(t.f_at_x, t.f_at_y).c_str(), t.f_sum_abs / t.ok);
    } else {
        std::printf("no point had a representable result\n");
    }
    std::printf("judged %ld, wrapped %ld, underflowed %ld, domain errors %ld\n", t.ok, t.wrapped, t.underflow,
                t.domain);
    // The figures are already on the standard output by now, so a failed write costs only the
    // picture and changes the exit code to `kExitIo`.
    if (!opt.svg.empty()) {
        const std::string title = format("%s @%u: error against long double", f.text.c_str(), c.f);
        std::string why;
        bool ok;
        if (heat) {
            fixed_panel.title = "fixed point";
            float_panel.title = "float";
            // The float panel is filled during the sweep in any case, with zeros if --float is
            // off, so it is added only when the option asked for it.
            std::vector<HeatPanel> panels{fixed_panel};
            if (opt.use_float)
                panels.push_back(float_panel);
            ok = write_heatmap(opt.svg, title, name_x, name_y, nx, ny, static_cast<double>(value_of(ax.lo, c.f)),
                               static_cast<double>(value_of(ax.hi, c.f)), static_cast<double>(value_of(ay.lo, c.f)),
                               static_cast<double>(value_of(ay.hi, c.f)), panels, &why);
        } else {
            // A null pointer in place of the second curve tells `write_svg` that there are no
            // float errors to draw.
            ok = write_svg(opt.svg, title, name_x, plot, static_cast<double>(value_of(ax.lo, c.f)),
                           static_cast<double>(value_of(ax.hi, c.f)), ax.geometric, &why,
                           opt.use_float ? &fplot : nullptr);
        }
        if (!ok) {
            std::fprintf(stderr, "qvcalc: cannot write '%s': %s\n", shown(opt.svg, 1024).c_str(), why.c_str());
            return kExitIo;
        }
    }
    return 0;
}

} // namespace qvcalc
