/* qvcalc: calculator and accuracy explorer for the quorvel fixed-point library.
 * SPDX-License-Identifier: MIT
 *
 *   qvcalc FUNC ARG... [-f N] [--yfrac N] [-d N]   one result line per call
 *   qvcalc sweep FUNC [-f N] [--from A --to B] [--points P] [--log] [--y Y] [--svg FILE]
 *   qvcalc report [--svg-dir DIR]                  Markdown accuracy table of every function
 *
 * This file: the command line, the calculator's result lines and the help. Arguments are read
 * exactly (qvcalc_parse.h); results are compared with long double references. */
#include "qvcalc.h"
#include "qvcalc_parse.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace qvcalc {

/* ---- Small helpers ---------------------------------------------------------------------- */

void fail(const std::string &message)
{
    // Callers carry on as if this never returns: after a failed parse they use the result without
    // another check. std::exit ends the process from here, so destructors of the callers' local
    // objects do not run.
    std::fprintf(stderr, "qvcalc: %s\n", message.c_str());
    std::exit(kExitBadInput);
}

std::string format(const char *fmt, ...)
{
    // Longer output is cut at 511 characters, since vsnprintf stops at the buffer size and still
    // terminates the string. Text taken from the command line goes through shown() first, which
    // yields at most 163 characters; result lines, whose arguments may be far longer, are joined
    // as std::string instead.
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return buf;
}

std::string errno_text(int e)
{
    switch (e) {
    case EDOM: return "EDOM";
    case EINVAL: return "EINVAL";
    case ERANGE: return "ERANGE";
    default: return std::to_string(e);
    }
}

std::string xtoa_text(int32_t raw, unsigned frac, int digits)
{
    std::vector<char> buf(static_cast<std::size_t>(QV_XTOA_BUFSIZE(digits)) + 1, '\0');
    // The conversion may set errno, so the caller's value is put back afterwards and producing
    // display text leaves no trace in it.
    const int saved = errno;
    const int n = qv_xtoa(buf.data(), raw, frac, digits);
    errno = saved;
    // A negative count, or one that would not fit in the buffer, shows as "?" so that the string
    // below is never built from characters outside buf.
    if (n < 0 || static_cast<std::size_t>(n) >= buf.size())
        return "?";
    return std::string(buf.data(), static_cast<std::size_t>(n));
}

std::string value_text(ld v) { return format("%.6Lg", v); }

namespace {

std::string exact_text(ld v, int digits)
{
    // The precision counts significant digits, not decimals: the default 5 digits give 9, and -d
    // 10 gives 14. The g conversion drops trailing zeros, so an exact 0.5 prints as just that.
    return format("%.*Lg", std::max(9, digits + 4), v);
}

/* ---- Command line ------------------------------------------------------------------------- */

enum OptMode : unsigned { kCalc = 1, kSweep = 2, kReport = 4 };

bool looks_like_number(const std::string &a)
{
    // Tells a negative operand from an option: "-1.25", "-.5" and "-INF" are numbers, while "-f"
    // is not. The length test comes first because a lone "-" has no second character to inspect.
    if (a.size() < 2 || a[0] != '-')
        return false;
    const char c = a[1];
    if ((c >= '0' && c <= '9') || c == '.')
        return true;
    // Lowercased to accept any capitalisation, as strtod does. The cast to unsigned char is needed
    // because std::tolower is undefined for negative char values.
    std::string rest = a.substr(1);
    for (char &ch : rest)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return rest == "inf" || rest == "infinity" || rest == "nan";
}

Options parse_options(int argc, char **argv, int first, unsigned mode)
{
    Options o;
    const auto count = [](const std::string &opt, const std::string &v, long lo, long hi) {
        long n = 0;
        // parse_count takes digits only, so "-1" and "+5" are refused here as well as values
        // outside the range. The message names the option as the user spelled it.
        if (!parse_count(v, lo, hi, &n))
            fail(format("%s must be a whole number from %ld to %ld, not '%s'", opt.c_str(), lo, hi,
                        shown(v).c_str()));
        return n;
    };
    struct OptionName {
        const char *shortname, *longname;
        unsigned modes;
    };
    // Each entry carries a mask of the modes that accept it, checked against the current mode
    // below. A new option needs both a row here and a branch in the chain further down; with a row
    // alone, its value would be consumed and silently dropped.
    const OptionName known[] = {
        {"-f", "--frac", kCalc | kSweep}, {nullptr, "--yfrac", kCalc | kSweep},
        {"-d", "--digits", kCalc},        {nullptr, "--from", kSweep},
        {nullptr, "--to", kSweep},        {nullptr, "--points", kSweep},
        {nullptr, "--svg", kSweep},       {nullptr, "--y", kSweep},
        {nullptr, "--log", kSweep},       {nullptr, "--svg-dir", kReport},
    };
    for (int i = first; i < argc; ++i) {
        const std::string a = argv[i];
        // Operands and options may be mixed freely; whatever is not an option keeps its relative
        // order in positional, which run_calc later splits into calls.
        if (a.empty() || a[0] != '-' || a == "-" || looks_like_number(a)) {
            o.positional.push_back(a);
            continue;
        }
        const OptionName *option = nullptr;
        for (const OptionName &s : known)
            if ((s.shortname != nullptr && a == s.shortname) || a == s.longname)
                option = &s;
        if (option == nullptr)
            fail("unknown option '" + shown(a) + "' (try --help)");
        if ((option->modes & mode) == 0)
            fail(std::string("option ") + option->longname + " does not apply here (try --help)");
        // From here on only the long name is compared, so "-f" and "--frac" share one branch.
        const std::string name = option->longname;
        // The one option without a value, so it must be handled before the next argument is
        // demanded and consumed.
        if (name == "--log") {
            o.log_spacing = true;
            continue;
        }
        if (i + 1 >= argc)
            fail("option " + a + " needs a value");
        // Taken as it stands, even with a leading dash, so "--from -3" works. The increment keeps
        // the loop from reading the value again as an operand.
        const std::string v = argv[++i];
        if (name == "--frac")
            o.ctx.f = static_cast<unsigned>(count(a, v, 0, 31));
        else if (name == "--yfrac") {
            o.ctx.yf = static_cast<unsigned>(count(a, v, 0, 31));
            o.yf_given = true;
        } else if (name == "--digits")
            o.ctx.digits = static_cast<int>(count(a, v, 0, 40));
        else if (name == "--from") {
            // The bound stays text at this point, because a later -f can still change the fraction
            // count it would be converted with.
            o.from = v;
            o.from_given = true;
        } else if (name == "--to") {
            o.to = v;
            o.to_given = true;
        } else if (name == "--points")
            o.points = count(a, v, 1, 1000000);
        else if (name == "--svg")
            o.svg = v;
        else if (name == "--y") {
            o.y = v;
            o.y_given = true;
        } else if (name == "--svg-dir")
            o.svg_dir = v;
    }
    // Done after the loop so that option order does not matter: "-f 24" alone gives 24 for both
    // counts, while "--yfrac 8 -f 24" keeps 8 for the second.
    if (!o.yf_given)
        o.ctx.yf = o.ctx.f;
    return o;
}

Input read_arg(Arg kind, const std::string &text, const Ctx &c)
{
    Input in;
    switch (kind) {
    case Arg::Fixed:
    case Arg::FixedY: {
        const unsigned frac = kind == Arg::Fixed ? c.f : c.yf;
        // The fraction count scales decimal text only: "1.5" with 16 bits becomes raw 98304,
        // whereas a "raw:" word is taken unchanged.
        const Parsed p = parse_fixed(text, frac);
        if (!p.ok)
            fail(p.error);
        in.raw = p.raw;
        break;
    }
    case Arg::Int: {
        const Parsed p = parse_fixed(text, 0);
        if (!p.ok)
            fail(p.error);
        // Parsing with zero fraction bits rounds, so "2.5" comes back as 3 with exact unset; this
        // test turns that into an error. "1e3" is exact and accepted as 1000.
        if (!p.exact)
            fail("'" + shown(text) + "' is not a whole number");
        in.raw = p.raw;
        break;
    }
    case Arg::Float:
    case Arg::Double: {
        // strtof and strtod skip leading white space, so it has to be refused here before they see
        // the text.
        if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])) ||
            text.size() > kMaxNumberLength)
            fail("malformed number '" + shown(text) + "'");
        char *end = nullptr;
        // The conversion functions set errno on a range error but do not clear it on success, so a
        // stale ERANGE would otherwise be mistaken for one from this call.
        errno = 0;
        if (kind == Arg::Float)
            in.fv = std::strtof(text.c_str(), &end);
        else
            in.dv = std::strtod(text.c_str(), &end);
        // Both tests are needed: the first catches text with no number at all, the second catches
        // trailing characters as in "1.5x".
        if (end == text.c_str() || *end != '\0')
            fail("malformed number '" + shown(text) + "'");
        const bool inf = kind == Arg::Float ? std::isinf(in.fv) : std::isinf(in.dv);
        // Only overflow is an error. A typed "inf" is infinite without ERANGE, and a tiny value
        // that underflows may set ERANGE but is not infinite; both go on to the function.
        if (errno == ERANGE && inf)
            fail("'" + shown(text) + "' is out of range for a " +
                 (kind == Arg::Float ? "float" : "double"));
        break;
    }
    }
    return in;
}

/* ---- Calculator mode ---------------------------------------------------------------------- */

void print_result(const Func &fn, const std::vector<std::string> &args, const Outcome &o, const Ctx &c)
{
    const ShapeInfo &info = fn.info();
    // The head repeats the arguments as the user typed them, before rounding, and is used again
    // for the record line at the end.
    std::string head = fn.shortname + "(";
    for (std::size_t i = 0; i < args.size(); ++i)
        head += (i ? ", " : "") + args[i];
    head += ")";
    bool uses_y = info.res == Res::FixedY;
    for (Arg a : info.args)
        uses_y = uses_y || a == Arg::FixedY;
    // Fraction bits mean nothing when the first argument is an integer and the result is not
    // fixed-point, so the "@" suffix is left out for those functions.
    const bool int_only = info.args[0] == Arg::Int && info.res != Res::Fixed;
    // Conversions between counts show as "@16->8". Otherwise the second count appears only when it
    // is used and differs, as in "@16 y@8".
    if (info.res == Res::FixedY)
        head += format(" @%u->%u", c.f, c.yf);
    else if (!int_only)
        head += format(" @%u", c.f) + (uses_y && c.yf != c.f ? format(" y@%u", c.yf) : "");

    std::string line = head + " = ";
    const unsigned rf = result_frac(fn, c);
    switch (info.res) {
    case Res::Fixed:
    case Res::FixedY:
    case Res::Int: {
        if (info.res == Res::Int)
            line += std::to_string(o.raw);
        else
            line += std::to_string(o.raw) + " raw = " + xtoa_text(o.raw, rf, c.digits);
        ld err = 0, eu = 0;
        const Verdict v = judge(o, rf, &err, &eu);
        switch (v) {
        case Verdict::Domain: line += ", errno " + errno_text(o.err); break;
        case Verdict::Undefined:
            // The first matching reason wins, so a division by zero is reported as such even when
            // there is also no reference value.
            if (o.divided_by_zero)
                line += " (division by zero: outside the contract, no trap)";
            else if (!o.judged)
                line += " (qvcalc has no reference for it)";
            else if (info.args[0] == Arg::Float || info.args[0] == Arg::Double)
                line += " (NaN gives 0)";
            else
                line += " (no true value)";
            break;
        case Verdict::Wrapped: {
            /* Saturated where the result is the range's end on the side of the exact value. */
            const bool saturated = (o.exact > 0 && o.raw == INT32_MAX) || (o.exact < 0 && o.raw == INT32_MIN);
            line += " (exact " + exact_text(o.exact, c.digits) +
                    (saturated ? ", outside the range: saturated)" : ", outside the range: wrapped)");
            break;
        }
        case Verdict::Ok:
        case Verdict::Underflow:
            line += " (exact " + exact_text(o.exact, c.digits) +
                    format(", error %.2Lf units%s)", err, v == Verdict::Underflow ? ", below one unit" : "");
            break;
        }
        // The domain case has already printed its errno, so it is excluded to avoid naming it
        // twice.
        if (o.err != 0 && v != Verdict::Domain)
            line += ", errno " + errno_text(o.err);
        break;
    }
    case Res::Float:
    case Res::Double: {
        const ld r = info.res == Res::Float ? static_cast<ld>(o.fv) : static_cast<ld>(o.dv);
        // 9 and 17 significant digits are enough to identify any float or double uniquely, so the
        // printed text reads back as the same value.
        line += format(info.res == Res::Float ? "%.9Lg" : "%.17Lg", r);
        // The error here is the signed difference from the reference, not a count of units as in
        // the fixed-point cases.
        line += " (exact " + format("%.21Lg", o.exact) + format(", error %.3Lg)", r - o.exact);
        if (o.err != 0)
            line += ", errno " + errno_text(o.err);
        break;
    }
    case Res::Text:
        // For text results raw holds the returned length, or a negative value on failure, in which
        // case there is no text to quote.
        if (o.raw < 0)
            line += format("%d, errno %s", o.raw, errno_text(o.err).c_str());
        else {
            line += "\"" + o.text + "\"" + format(" (length %d", o.raw);
            // NaN marks the absence of a reference value, so the comparison is left out.
            if (!std::isnan(o.exact))
                line += ", exact " + exact_text(o.exact, c.digits);
            line += ")";
        }
        break;
    }
    std::printf("%s\n", line.c_str());
    // The record stands for mant * 2^-shift: mant 3 with shift 1 would show a multiplier of 1.5.
    if (o.has_record)
        std::printf("%s record: mant = %d, shift = %d (multiplier %s)\n", head.c_str(),
                    static_cast<int>(o.rec.mant), static_cast<int>(o.rec.shift),
                    exact_text(std::ldexp(static_cast<ld>(o.rec.mant), -static_cast<int>(o.rec.shift)),
                               c.digits)
                        .c_str());
}

int run_calc(const Func &fn, const Options &opt)
{
    const ShapeInfo &info = fn.info();
    const std::size_t k = info.args.size();
    const std::string usage = fn.shortname + " " + info.usage;
    // Needs its own test, because zero operands would pass the divisibility check below and the
    // command would succeed with no output.
    if (opt.positional.empty())
        fail(fn.shortname + " needs " + (k == 1 ? "an argument" : "arguments") + ": " + usage);
    if (opt.positional.size() % k != 0)
        fail(fn.shortname + " takes its arguments in " + (k == 2 ? "pairs" : "groups") + ": " + usage);
    /* Read every argument before printing anything, so a bad one leaves no partial output. */
    std::vector<Input> inputs;
    // The position within a group picks the argument kind: with two arguments per call, operand
    // index 3 is the second argument of the second call.
    for (std::size_t i = 0; i < opt.positional.size(); ++i)
        inputs.push_back(read_arg(info.args[i % k], opt.positional[i], opt.ctx));
    for (std::size_t i = 0; i < inputs.size(); i += k) {
        // The function receives a pointer to the first of its k consecutive inputs, which the
        // divisibility check guarantees are all present.
        const Outcome o = fn.eval(fn, &inputs[i], opt.ctx);
        print_result(fn, std::vector<std::string>(opt.positional.begin() + static_cast<long>(i),
                                                  opt.positional.begin() + static_cast<long>(i + k)),
                     o, opt.ctx);
    }
    // A domain error or an out-of-range result is still an answer, so it does not affect the exit
    // status.
    return 0;
}

/* ---- Help ----------------------------------------------------------------------------------- */

void print_help()
{
    // The whole text is one format string, so a literal percent sign added to it must be doubled.
    // The two version numbers at the end fill the %d fields in the first line.
    std::printf(
        "qvcalc: calculator and accuracy explorer for quorvel %d.%d fixed-point arithmetic\n"
        "\n"
        "  qvcalc FUNC ARG... [-f|--frac N] [--yfrac N] [-d|--digits N]\n"
        "      Calls FUNC once per argument (or pair of arguments) and prints the raw result, its\n"
        "      decimal text and its error against the exact value in units of the last place.\n"
        "  qvcalc sweep FUNC [-f N] [--from A --to B] [--points P] [--log] [--y Y] [--svg FILE]\n"
        "      Error statistics over a range (default: the function's natural domain), with an\n"
        "      SVG plot of the error across it.\n"
        "  qvcalc report [--svg-dir DIR]\n"
        "      Markdown accuracy table of every function at 8, 16, 24, 30 and 31 fraction bits;\n"
        "      with --svg-dir, also writes the plots it links into DIR.\n"
        "\n"
        "Arguments:\n"
        "  decimal numbers such as 1, -1.25, 3e-2: converted exactly to the nearest value with N\n"
        "  fraction bits, ties away from zero; a value that does not fit is an error.\n"
        "  raw:55146, raw:-7, raw:0xd76a: the raw 32-bit word itself (hex is the bit pattern).\n"
        "  ftox and dtox read their argument as a float or double (also inf and nan).\n"
        "\n"
        "Options:\n"
        "  -f, --frac N     fraction bits of arguments and results, 0 to 31 (default 16)\n"
        "  --yfrac N        fraction bits of the second operand of mul, div and pow, and the\n"
        "                   target count of xtox (default: the same as -f)\n"
        "  -d, --digits N   digits after the point in the decimal text, 0 to 40 (default 5)\n"
        "  --from A --to B  sweep range (default: the natural domain)\n"
        "  --points P       sweep points, 1 to 1000000 (default 1000)\n"
        "  --log            logarithmic spacing of the sweep points (positive ranges)\n"
        "  --y Y            the fixed exponent of a pow sweep, with --yfrac bits (default 0.5)\n"
        "  --svg FILE       write the sweep's error plot to FILE\n"
        "\n"
        "Functions (library names such as qv_sinx are accepted too):\n",
        static_cast<int>(qv_version), static_cast<int>(qv_minor));
    // The function list comes from the table itself, so new entries appear without editing the
    // help; one without a reference gets an empty summary.
    for (const Func &fn : functions())
        std::printf("  %-6s %-4s %s\n", fn.shortname.c_str(), fn.info().usage,
                    fn.ref != nullptr ? fn.ref->summary : "");
    std::printf("\n"
                "errno is named (EDOM, EINVAL) when a call sets it; inv, isqrt and rdiv also print\n"
                "their qv_rdiv_t record. Exit status: 0 on success, 2 for bad input, 1 when an\n"
                "output file cannot be written.\n");
}

} // namespace
} // namespace qvcalc

int main(int argc, char **argv)
{
    using namespace qvcalc;
    if (argc < 2)
        fail("no function given (try --help)");
    const std::string cmd = argv[1];
    // Help and the two mode words are matched before the function lookup, so a function bearing
    // one of these names could not be reached.
    if (cmd == "--help" || cmd == "-h" || cmd == "help") {
        print_help();
        return 0;
    }
    if (cmd == "sweep")
        return run_sweep(parse_options(argc, argv, 2, kSweep));
    if (cmd == "report")
        return run_report(parse_options(argc, argv, 2, kReport));
    // Looked up before the options are parsed, so a mistyped function name is reported ahead of
    // any option error.
    const Func *fn = find_function(cmd);
    if (fn == nullptr)
        fail("unknown function '" + shown(cmd) + "' (try --help)");
    return run_calc(*fn, parse_options(argc, argv, 2, kCalc));
}
