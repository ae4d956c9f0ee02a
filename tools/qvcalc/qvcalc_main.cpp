/* qvcalc: calculator and accuracy explorer for the quorvel fixed-point library.
 * SPDX-License-Identifier: MIT
 *
 *   qvcalc FUNC ARG... [-f N] [--yfrac N] [-d N[e|f]]   one result line per call
 *   qvcalc sweep FUNC [-f N] [--from A --to B] [--points P] [--log] [--y Y] [--svg FILE]
 *   qvcalc report [--svg-dir DIR]                  Markdown accuracy table of every function
 *
 * This file: the command line, the calculator's result lines and the help. Arguments are read
 * exactly (qvcalc_parse.h); results are compared with long double references. */
#include "files.h"
#include "qvcalc.h"
#include "qvcalc_parse.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <csignal>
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
    // Goes to stderr, so that standard output carries results and nothing else for a program
    // reading it.
    std::fprintf(stderr, "qvcalc: %s\n", message.c_str());
    // Callers rely on this never returning: read_arg, for one, goes on to use a parsed value
    // directly after the check that calls it.
    std::exit(kExitBadInput);
}

std::string version_text()
{
    // The casts give the variadic format the int that %d expects, whatever type the two library
    // constants have.
    return format("%d.%d.%d, core interface level %d.%d", QUORVEL_VERSION_MAJOR, QUORVEL_VERSION_MINOR,
                  QUORVEL_VERSION_PATCH, static_cast<int>(qv_version), static_cast<int>(qv_minor));
}

std::string errno_text(int e)
{
    // Names the codes a user is likely to meet; any other comes out as its number, so nothing is
    // lost.
    switch (e) {
    case EDOM: return "EDOM";
    case EINVAL: return "EINVAL";
    case ERANGE: return "ERANGE";
    default: return std::to_string(e);
    }
}

// Text of raw / 2^frac with the requested digits, either plain or in xtoa's normalised form. The
// caller's errno is the same afterwards, so a result can be formatted before its own errno is
// reported.
std::string xtoa_text(int32_t raw, unsigned frac, int digits, bool plain)
{
    // One buffer serves both writers, sized by the macro of the plain form plus a spare byte.
    std::vector<char> buf(static_cast<std::size_t>(QV_XTOA_FIXED_BUFSIZE(digits)) + 1, '\0');
    const int saved = errno;
    const int n = plain ? qv_xtoa_fixed(buf.data(), raw, frac, digits)
                        : qv_xtoa(buf.data(), raw, frac, digits);
    errno = saved;
    // A failed conversion, or a length that could not have fitted, becomes a question mark instead
    // of a read past the buffer.
    if (n < 0 || static_cast<std::size_t>(n) >= buf.size())
        return "?";
    return std::string(buf.data(), static_cast<std::size_t>(n));
}

/* qv_xtoa_short's text of raw / 2^frac: the calculator's result without -d. */
std::string short_text(int32_t raw, unsigned frac)
{
    char buf[QV_XTOA_SHORT_BUFSIZE];
    // Saved and restored as in xtoa_text, so that showing a value never disturbs an errno somebody
    // still wants to read.
    const int saved = errno;
    const int n = qv_xtoa_short(buf, raw, frac);
    errno = saved;
    // The length is passed on explicitly, so the string does not depend on a terminating NUL.
    return n < 0 ? "?" : std::string(buf, static_cast<std::size_t>(n));
}

std::string value_text(ld v) { return format("%.6Lg", v); }

namespace {

std::string exact_text(ld v, int digits)
{
    // Shows a few digits more than the result beside it, so that the difference can be seen, and
    // never fewer than 9: with 5 digits it prints 9 significant ones, with 10 it prints 14.
    return format("%.*Lg", std::max(9, digits + 4), v);
}

/* ---- Command line ------------------------------------------------------------------------- */

enum OptMode : unsigned { kCalc = 1, kSweep = 2, kReport = 4, kFormula = 8, kFormat = 16 };

// Separates negative numbers from options, for parse_options and command_index alike: -1, -.5 and
// -Inf are arguments, -f and --log are not. A lone minus sign is not a number, and both callers
// test for it themselves.
bool looks_like_number(const std::string &a)
{
    if (a.size() < 2 || a[0] != '-')
        return false;
    const char c = a[1];
    if ((c >= '0' && c <= '9') || c == '.')
        return true;
    std::string rest = a.substr(1);
    // Lower-cased so that -INF and -NaN are recognised. The cast matters because tolower is
    // undefined for negative char values.
    for (char &ch : rest)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return rest == "inf" || rest == "infinity" || rest == "nan";
}

/* "0,8,16" or "0-31" or a mix: fraction counts in the order given, each once. */
std::vector<unsigned> parse_fracs(const std::string &v)
{
    std::vector<unsigned> out;
    const auto bad = [&]() { fail("--fracs takes counts 0 to 31 such as 0,8,16 or 0-31, not '" + shown(v) + "'"); };
    // The comparison is <= so that an empty string, or the empty piece after a trailing comma,
    // still reaches the check instead of being dropped. After the last item, at becomes size + 1
    // and the loop ends.
    for (std::size_t at = 0; at <= v.size();) {
        const std::size_t comma = std::min(v.find(',', at), v.size());
        const std::string item = v.substr(at, comma - at);
        const std::size_t dash = item.find('-');
        long lo = 0, hi = 0;
        // Without a dash both calls read the whole item, since substr with npos takes everything,
        // and so lo equals hi. For "0-31" they read "0" and "31". A descending range such as 8-4
        // is refused.
        if (!parse_count(item.substr(0, dash), 0, 31, &lo) ||
            !parse_count(dash == std::string::npos ? item : item.substr(dash + 1), 0, 31, &hi) || lo > hi)
            bad();
        // Counts seen before are skipped, so "0,8,0-9" gives 0, 8, 1 to 7, then 9: the first
        // mention decides the place.
        for (long f = lo; f <= hi; ++f)
            if (std::find(out.begin(), out.end(), static_cast<unsigned>(f)) == out.end())
                out.push_back(static_cast<unsigned>(f));
        at = comma + 1;
    }
    return out;
}

/* Options are "-f N", "-fN", "--frac N" or "--frac=N"; "--" ends them, so that every later word
 * is an argument. Each is checked against the mode here and against the function in run_calc. */
Options parse_options(int argc, char **argv, int first, unsigned mode, int skip = -1)
{
    // Collects the options and positional words from index first onward. Anything malformed ends
    // the program through fail, so the caller gets a complete set or none. The word at skip is
    // passed over: it is the command, which may stand between options.
    Options o;
    // Reads a bounded whole number or ends the program, naming the option as the user typed it.
    const auto count = [](const std::string &opt, const std::string &v, long lo, long hi) {
        long n = 0;
        if (!parse_count(v, lo, hi, &n))
            fail(format("%s must be a whole number from %ld to %ld, not '%s'", opt.c_str(), lo, hi,
                        shown(v).c_str()));
        return n;
    };
    // The modes field is a mask of OptMode bits: the commands that accept the option.
    struct OptionName {
        const char *shortname, *longname;
        unsigned modes;
    };
    // An option is added in three places: here, in the branches below and, if it takes no value,
    // in the flags of command_index, which otherwise would swallow the word after it.
    const OptionName known[] = {
        {"-f", "--frac", kCalc | kSweep | kFormula}, {nullptr, "--yfrac", kCalc | kSweep | kFormula},
        {"-d", "--digits", kCalc | kFormula}, {nullptr, "--from", kSweep},
        {nullptr, "--trace", kCalc | kFormula}, {nullptr, "--float", kCalc | kSweep | kFormula},
        {nullptr, "--grid", kSweep},      {nullptr, "--yfrom", kSweep},
        {nullptr, "--yto", kSweep},
        {nullptr, "--to", kSweep},        {nullptr, "--points", kSweep},
        {nullptr, "--svg", kSweep},       {nullptr, "--y", kSweep},
        {nullptr, "--log", kSweep},       {nullptr, "--svg-dir", kReport},
        {nullptr, "--all", kSweep},       {nullptr, "--exhaustive", kReport},
        {nullptr, "--fracs", kReport},    {nullptr, "--functions", kReport},
        {nullptr, "--samples", kReport},  {nullptr, "--bounds", kReport},
        {nullptr, "--threads", kSweep | kReport}, {nullptr, "--cache", kReport},
        {nullptr, "--cached-only", kReport}, {nullptr, "--pairs", kSweep},
    };
    bool options_end = false;
    for (int i = first; i < argc; ++i) {
        if (i == skip)
            continue;
        std::string a = argv[i];
        // The positional words: everything after "--", empty strings, a lone "-" (formulas from
        // standard input) and negative numbers. This must agree with the test in command_index, or
        // the two would disagree about which word is the command.
        if (options_end || a.empty() || a[0] != '-' || a == "-" || looks_like_number(a)) {
            o.positional.push_back(a);
            continue;
        }
        if (a == "--") {
            options_end = true;
            continue;
        }
        if (a == "--help" || a == "-h") {
            // Just noted: parsing goes on, so a bad option later on the line is still reported
            // before any help is printed.
            o.help = true;
            continue;
        }
        // Kept for the error message, as the lines below cut the value off a.
        const std::string typed = a;
        std::string value;
        bool attached = false;
        // "--frac=16" is split into "--frac" and "16". Being attached is recorded separately from
        // the value, so that "--svg=" means an empty value and does not take the next word
        // instead.
        if (a.compare(0, 2, "--") == 0) {
            const std::size_t eq = a.find('=');
            if (eq != std::string::npos) {
                value = a.substr(eq + 1);
                a.resize(eq);
                attached = true;
            }
        } else if (a.size() > 2) {
            // The short form has its value directly after the letter: "-f16" becomes "-f" and
            // "16".
            value = a.substr(2);
            a.resize(2);
            attached = true;
        }
        // Names have to match in full; abbreviations of long options are unknown options.
        const OptionName *option = nullptr;
        for (const OptionName &s : known)
            if ((s.shortname != nullptr && a == s.shortname) || a == s.longname)
                option = &s;
        if (option == nullptr)
            fail("unknown option '" + shown(typed) + "' (try --help)");
        // A known option in the wrong mode gets its own message instead of being ignored, so that
        // nobody takes a result for one it did not influence.
        if ((option->modes & mode) == 0)
            fail(std::string("option ") + option->longname + " does not apply here (try --help)");
        // From here on the long name stands for both spellings, while a keeps the typed one for
        // messages.
        const std::string name = option->longname;
        if (name == "--log" || name == "--all" || name == "--exhaustive" || name == "--cached-only" ||
            name == "--trace" || name == "--float") {
            // Something like --log=5 is refused, because its value would have no effect.
            if (attached)
                fail("option " + name + " takes no value");
            (name == "--log" ? o.log_spacing : name == "--all" ? o.all : name == "--exhaustive" ? o.exhaustive
             : name == "--trace" ? o.trace : name == "--float" ? o.use_float : o.cached_only) = true;
            continue;
        }
        if (!attached) {
            if (i + 1 >= argc)
                fail("option " + a + " needs a value");
            // The next word is taken whatever it looks like, which is how "--from -2" works, and
            // the index moves on so that it is not read again as an argument.
            value = argv[++i];
        }
        const std::string &v = value;
        if (name == "--frac") {
            o.ctx.f = static_cast<unsigned>(count(a, v, 0, 31));
            // The spelling is kept both for error messages and as the sign that the option was
            // given: run_calc tests whether it is empty.
            o.frac_opt = a;
        } else if (name == "--yfrac") {
            o.ctx.yf = static_cast<unsigned>(count(a, v, 0, 31));
            o.yfrac_opt = a;
        } else if (name == "--digits") {
            /* "5" or "5e": the normalised form; "5f": plain notation, as printf reads them. */
            const char form = v.empty() ? '\0' : v.back();
            // The suffix is cut before the number is read: "4f" is 4 digits in plain notation,
            // "4e" and "4" are 4 digits in the normalised form. A bare "f" leaves an empty number
            // for parse_count.
            const bool suffix = form == 'e' || form == 'f';
            long n = 0;
            if (!parse_count(suffix ? v.substr(0, v.size() - 1) : v, 0, 40, &n))
                fail(format("%s must be a whole number from 0 to 40, optionally followed by e or f, "
                            "not '%s'", a.c_str(), shown(v).c_str()));
            o.ctx.digits = static_cast<int>(n);
            o.ctx.plain = form == 'f';
            // Giving -d at all switches the result text from the shortest form that reads back to
            // a fixed number of digits.
            o.ctx.shortest = false;
            o.digits_opt = a;
        } else if (name == "--from") {
            o.from = v;
            o.from_given = true;
        } else if (name == "--to") {
            o.to = v;
            o.to_given = true;
        } else if (name == "--points") {
            o.points = count(a, v, 1, 1000000);
            o.points_given = true;
        } else if (name == "--svg" || name == "--svg-dir") {
            // An empty file or directory name is refused here, before any computing is done for
            // it.
            if (v.empty())
                fail("option " + name + " needs a " + (name == "--svg" ? "file" : "directory") + " name, not ''");
            (name == "--svg" ? o.svg : o.svg_dir) = v;
            // Set for the single plot file but not for --svg-dir, which shares this branch. The
            // value from an earlier option must survive, hence the or.
            o.svg_given = o.svg_given || name == "--svg";
        } else if (name == "--grid") {
            o.grid = count(a, v, 2, 1024);
            o.grid_given = true;
        } else if (name == "--yfrom" || name == "--yto") {
            (name == "--yfrom" ? o.yfrom : o.yto) = v;
            (name == "--yfrom" ? o.yfrom_given : o.yto_given) = true;
        } else if (name == "--y") {
            o.y = v;
            o.y_given = true;
        } else if (name == "--fracs") {
            o.fracs = parse_fracs(v);
            o.fracs_given = true;
        } else if (name == "--functions") {
            // Split like the list of --fracs, empty pieces included, but the names are stored
            // without a check. Repeating the option adds to the list, whereas a second --fracs
            // replaces the first.
            for (std::size_t at = 0; at <= v.size();) {
                const std::size_t comma = std::min(v.find(',', at), v.size());
                o.only.push_back(v.substr(at, comma - at));
                at = comma + 1;
            }
        } else if (name == "--pairs") {
            o.pairs = count(a, v, 1, 2000000000L);
            o.pairs_given = true;
        } else if (name == "--samples") {
            o.samples = count(a, v, 0, 2000000000L);
            o.samples_given = true;
        } else if (name == "--bounds" || name == "--cache")
            (name == "--bounds" ? o.bounds : o.cache) = v;
        else if (name == "--threads")
            o.threads = static_cast<unsigned>(count(a, v, 0, 1024));
    }
    // Done after the loop, so the order of options does not matter: "-f 8" alone gives yf = 8, and
    // an explicit --yfrac stands whether it comes before or after -f.
    if (o.yfrac_opt.empty())
        o.ctx.yf = o.ctx.f;
    return o;
}

/* The value a typed decimal became, for showing beside it: 9 significant digits, more where
 * 9 would read as the typed value itself, up to the digits that give v back exactly. */
std::string used_text(ld v, const std::string &typed)
{
    // For a typed formula such as pi/2, strtold reads nothing and gives 0, so in that case 9
    // digits are normally enough at once.
    const ld t = std::strtold(typed.c_str(), nullptr);
    std::string out;
    // With 16 fraction bits 1e-5 becomes the word 1, shown at 9 digits as 1.52587891e-05, which
    // already differs from the typed value. A double made from 0.1 prints as 0.1 until 17 digits
    // reveal 0.10000000000000001.
    for (int p = 9; p <= 21; ++p) {
        out = format("%.*Lg", p, v);
        const ld back = std::strtold(out.c_str(), nullptr);
        // Stops when the text gives v back exactly or no longer reads as what was typed. Otherwise
        // the result line would show an arrow between two equal numbers.
        if (back == v || back != t)
            break;
    }
    return out;
}

/* Reads one argument; *used is the value actually used where the text was not exactly
 * representable (a decimal between two words, or between two floats), else empty. */
Input read_arg(Arg kind, const std::string &text, const Ctx &c, std::string *used)
{
    Input in;
    // Cleared first, so that an empty string reliably means the argument was used exactly as
    // typed.
    used->clear();
    switch (kind) {
    case Arg::Fixed:
    case Arg::FixedY: {
        // The two kinds differ in nothing but the fraction count that their text is converted
        // with.
        const unsigned frac = kind == Arg::Fixed ? c.f : c.yf;
        const Parsed p = parse_fixed(text, frac);
        // A formula is tried after the plain reading has failed. If that fails too, the message
        // shown is the number parser's.
        if (!p.ok) {
            /* A formula of constants (pi, pi/2, sqrt(2)) is an argument too. */
            if (constant_formula(text, frac, &in.raw)) {
                *used = used_text(value_of(in.raw, frac), text);
                break;
            }
            fail(p.error);
        }
        in.raw = p.raw;
        if (!p.exact)
            *used = used_text(value_of(p.raw, frac), text);
        break;
    }
    case Arg::Int: {
        // Read with 0 fraction bits, so the raw word is the integer itself. A text such as 2.5
        // parses but is not exact and is refused below, rather than rounded.
        const Parsed p = parse_fixed(text, 0);
        if (!p.ok)
            fail(p.error);
        if (!p.exact)
            fail("'" + shown(text) + "' is not a whole number");
        in.raw = p.raw;
        break;
    }
    case Arg::Float:
    case Arg::Double: {
        // strtof and strtod skip leading white space on their own, so it has to be rejected
        // beforehand to keep the argument strict.
        if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])) ||
            text.size() > kMaxNumberLength)
            fail("malformed number '" + shown(text) + "'");
        char *end = nullptr;
        errno = 0;
        if (kind == Arg::Float)
            in.fv = std::strtof(text.c_str(), &end);
        else
            in.dv = std::strtod(text.c_str(), &end);
        // Catches both a text in which no number was found and one with something after it, such
        // as 1.5x.
        if (end == text.c_str() || *end != '\0')
            fail("malformed number '" + shown(text) + "'");
        // ERANGE is also set for results too small to represent, so infinity is required as well.
        // A typed "inf" is infinite without ERANGE and is accepted, while 1e-60 as a float becomes
        // 0 and is shown as the value used.
        const bool inf = kind == Arg::Float ? std::isinf(in.fv) : std::isinf(in.dv);
        if (errno == ERANGE && inf)
            fail("'" + shown(text) + "' is out of range for a " +
                 (kind == Arg::Float ? "float" : "double"));
        /* Exactness as far as long double tells: where it has no more bits than double
         * (32-bit ARM), an inexact double is not noticed. */
        const ld v = kind == Arg::Float ? static_cast<ld>(in.fv) : static_cast<ld>(in.dv);
        // Infinities and NaN are left out: a NaN differs from everything, itself included, and
        // would always be shown as changed.
        if (std::isfinite(v) && v != std::strtold(text.c_str(), nullptr))
            *used = used_text(v, text);
        break;
    }
    // Passed on unread: checking it is the job of the function being called.
    case Arg::Text: in.text = text; break;
    }
    return in;
}

/* ---- Calculator mode ---------------------------------------------------------------------- */

/* args: the typed texts; used: the values actually used where they differ (else empty). */
void print_result(const Func &fn, const std::string *args, const std::string *used, const Outcome &o,
                  const Ctx &c)
{
    // Builds the whole line in memory and prints it once. args and used point at the first of
    // info.args.size() consecutive strings, one group of run_calc's arrays.
    const ShapeInfo &info = fn.info();
    std::string head = fn.shortname + "(";
    // An argument that was not representable is shown with what replaced it, as in 1e-5 ->
    // 1.52587891e-05.
    for (std::size_t i = 0; i < info.args.size(); ++i)
        head += (i ? ", " : "") + shown(args[i]) + (used[i].empty() ? "" : " -> " + used[i]);
    head += ")";
    bool uses_y = info.res == Res::FixedY;
    for (Arg a : info.args)
        uses_y = uses_y || a == Arg::FixedY;
    // An integer turned into text involves no fixed-point format, so its line carries no @ mark.
    const bool int_only = info.args[0] == Arg::Int && info.res != Res::Fixed;
    // A change of format shows both counts, as in @16->8. Otherwise the second operand's count is
    // added where it differs from the first, as in @16 y@8.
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
        // An integer result is its raw word, so it is printed once. Fixed results show the word
        // and its decimal text.
        if (info.res == Res::Int)
            line += std::to_string(o.raw);
        else
            line += std::to_string(o.raw) + " raw = " +
                    (c.shortest ? short_text(o.raw, rf) : xtoa_text(o.raw, rf, c.digits, c.plain));
        // Set to 0 because judge leaves them alone for some verdicts.
        ld err = 0, eu = 0;
        const Verdict v = judge(o, rf, &err, &eu);
        switch (v) {
        case Verdict::Domain: line += ", errno " + errno_text(o.err); break;
        case Verdict::Undefined:
            // The reasons are tested from the most specific down. What is left at the end is a
            // function whose reference has no value at this point.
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
            // The error is the result minus the exact value in units of the last place: raw 2
            // where 2.4 would be exact prints as -0.40 units.
            line += " (exact " + exact_text(o.exact, c.digits) +
                    format(", error %.2Lf units%s)", err, v == Verdict::Underflow ? ", below one unit" : "");
            break;
        }
        if (o.err != 0 && v != Verdict::Domain)
            line += ", errno " + errno_text(o.err);
        // For these result kinds the text is what TEXT_FRAC left unread, not a result.
        if (!o.text.empty())
            line += ", unread \"" + shown(o.text) + "\"";
        // Zero is shown as well, since for the _ovf forms it says that nothing wrapped.
        if (o.flag >= 0)
            line += format(", returned %d", o.flag);
        break;
    }
    case Res::Float:
    case Res::Double: {
        // Both kinds are widened to long double, which loses nothing, so that one format and one
        // subtraction serve them.
        const ld r = info.res == Res::Float ? static_cast<ld>(o.fv) : static_cast<ld>(o.dv);
        // 9 significant digits are enough to identify any float and 17 any double, so the printed
        // value reads back as the same one.
        line += format(info.res == Res::Float ? "%.9Lg" : "%.17Lg", r);
        line += " (exact " + format("%.21Lg", o.exact) + format(", error %.3Lg)", r - o.exact);
        if (o.err != 0)
            line += ", errno " + errno_text(o.err);
        break;
    }
    case Res::Text:
        // A negative length means the writer refused. There is no text then, and its errno gives
        // the reason.
        if (o.raw < 0)
            line += format("%d, errno %s", o.raw, errno_text(o.err).c_str());
        else {
            line += "\"" + o.text + "\"" + format(" (length %d", o.raw);
            if (!std::isnan(o.exact))
                line += ", exact " + exact_text(o.exact, c.digits);
            line += ")";
        }
        break;
    }
    std::printf("%s\n", line.c_str());
    // A second line with the same head, for calls that made or used a reciprocal record. The
    // multiplier is mant * 2^-shift: mant = 3 with shift = 2 would show 0.75.
    if (o.has_record)
        std::printf("%s record: mant = %d, shift = %d (multiplier %s)\n", head.c_str(),
                    static_cast<int>(o.rec.mant), static_cast<int>(o.rec.shift),
                    exact_text(std::ldexp(static_cast<ld>(o.rec.mant), -static_cast<int>(o.rec.shift)),
                               c.digits)
                        .c_str());
}

// Calls one function for each group of arguments: first the checks on the command line, then the
// reading of all arguments, then one result line per group. Returns 0, or the formula runner's
// status when steps or the float side were asked for.
int run_calc(const Func &fn, const Options &opt)
{
    const ShapeInfo &info = fn.info();
    const std::size_t k = info.args.size();
    const std::string usage = fn.shortname + " " + info.usage;
    if (opt.positional.empty())
        fail(fn.shortname + " needs " + (k == 1 ? "an argument" : "arguments") + ": " + usage);
    // With two arguments per call, four words make two calls and three words are an error. For
    // one-argument functions any number of words passes.
    if (opt.positional.size() % k != 0)
        fail(fn.shortname + " takes its arguments in " + (k == 2 ? "pairs" : "groups") + ": " + usage);
    /* Options the function has no use for are refused, not ignored. */
    const std::pair<const std::string *, unsigned> options[] = {
        {&opt.frac_opt, kUsesFrac}, {&opt.yfrac_opt, kUsesYfrac}, {&opt.digits_opt, kUsesDigits}};
    // An empty string means the option was not given. The bits come from shape_info, so the
    // refusal and the usage line in the function's help agree.
    for (const auto &[typed, bit] : options)
        if (!typed->empty() && (info.uses & bit) == 0)
            fail("option " + *typed + " does not apply to " + fn.shortname + " (try qvcalc " + fn.shortname +
                 " --help)");
    /* Steps and the float side come from the formula FUNC(ARG, ...), one per group. */
    if (opt.trace || opt.use_float) {
        // Shapes without a reference function have no formula form here, and neither has the one
        // whose second argument is turned into a record.
        if (!needs_reference(fn.shape) || fn.shape == Shape::X_REC)
            fail("--trace and --float apply to functions of fixed values (try a formula)");
        int rc = 0;
        // "sin 1 2 --trace" runs the formulas sin(1) and sin(2) in turn and stops at the first
        // that returns a nonzero status.
        for (std::size_t i = 0; i < opt.positional.size() && rc == 0; i += k) {
            // A copy, so that fraction counts, digits and flags carry over while the positional
            // words are replaced by the one formula.
            Options one = opt;
            std::string text = fn.shortname + "(";
            for (std::size_t j = 0; j < k; ++j)
                text += (j ? ", " : "") + opt.positional[i + j];
            one.positional = {text + ")"};
            rc = run_formula(one);
        }
        return rc;
    }
    /* Read every argument before printing anything, so a bad one leaves no partial output. */
    std::vector<Input> inputs;
    // Given its full size before the loop, because read_arg receives the address of an element and
    // print_result later reads several in a row.
    std::vector<std::string> used(opt.positional.size());
    // i % k gives the position within the group, so the third and fourth words of a two-argument
    // function are read like the first and second.
    for (std::size_t i = 0; i < opt.positional.size(); ++i)
        inputs.push_back(read_arg(info.args[i % k], opt.positional[i], opt.ctx, &used[i]));
    // eval and print_result each receive a pointer to the first of k neighbours, which is why the
    // three arrays must have the same length and order.
    for (std::size_t i = 0; i < inputs.size(); i += k)
        print_result(fn, &opt.positional[i], &used[i], fn.eval(fn, &inputs[i], opt.ctx), opt.ctx);
    return 0;
}

/* ---- Help ----------------------------------------------------------------------------------- */

void print_help()
{
    // One format string with a single %s for the version; a literal percent sign added to this
    // text would have to be doubled.
    std::printf(
        "qvcalc: calculator and accuracy explorer for quorvel fixed-point arithmetic (%s)\n"
        "\n"
        "  qvcalc 'FORMULA' [NAME=VALUE...] [-f N] [--yfrac N] [-d N[e|f]] [--trace] [--float]\n"
        "      Computes FORMULA in fixed point, every operation one library call in the format\n"
        "      (+ - as add and sub, * / as mul and div keeping the format, unary minus as 0 - x,\n"
        "      functions by name: sqrt(x*x + y*y), atan2(y, x) + pi). Prints the raw result, its\n"
        "      decimal text, the exact value (computed in long double from the exact inputs) and\n"
        "      the error in units of 2^-N. --trace: one line per step with its inputs, its own\n"
        "      rounding error and the running error of the whole; --float: the same formula in\n"
        "      IEEE single precision with each function's float counterpart, its error in the\n"
        "      same units. A wrap or a domain error is shown at its step, with a caret.\n"
        "      Constants: pi e ln2 ln10 sqrt2 (correctly rounded in the format).\n"
        "  qvcalc - [NAME=VALUE...]\n"
        "      One formula per line of standard input (trailing NAME=VALUE words assign), one\n"
        "      result line each; a bad line gives one stderr line with its number, exit status 2.\n"
        "  qvcalc format [N]\n"
        "      What N fraction bits hold: range, resolution, decimals that read back, where the\n"
        "      exponentials and pow still fit; without N a table of 0 to 31.\n"
        "  qvcalc FUNC ARG... [-f|--frac N] [--yfrac N] [-d|--digits N[e|f]]\n"
        "      Calls FUNC once per argument (or pair of arguments) and prints the raw result, its\n"
        "      decimal text and its error against the exact value in units of the last place.\n"
        "      An argument may be a formula of constants (sin pi/2).\n"
        "  qvcalc sweep 'FORMULA' [--from A --to B] [--points P] [--float] [--svg FILE]\n"
        "      Error statistics of a one-variable formula over a range, with its plot (two curves\n"
        "      with --float).\n"
        "  qvcalc sweep FUNC2|'FORMULA2' [--grid N] [--from A --to B] [--yfrom C --yto D]\n"
        "               [--float] [--svg FILE]\n"
        "      A two-argument function (atan2, hypot, mul, div, pow...) or a two-variable formula\n"
        "      over an N x N grid (default 128), with an SVG heat map of the error (a second\n"
        "      panel for float); wrapped and domain-error cells are marked apart.\n"
        "  qvcalc sweep FUNC [-f N] [--from A --to B] [--points P] [--log] [--y Y] [--svg FILE]\n"
        "      Error statistics over a range (default: the function's natural domain), with an\n"
        "      SVG plot of the error across it.\n"
        "  qvcalc report [--svg-dir DIR]\n"
        "      Markdown accuracy table of every function at 0, 8, 16, 24, 30 and 31 fraction bits;\n"
        "      with --svg-dir, also writes the plots it links into DIR.\n"
        "  qvcalc sweep FUNC -f N --all [--threads T]\n"
        "      Every 2^32 input of a one-argument function, on all cores.\n"
        "  qvcalc sweep atan2|hypot --pairs N [--threads T]\n"
        "      N seeded pairs (random, edge, |a| = |b|, every length): atan2 at every count in turn\n"
        "      within 2 units, hypot against the correctly rounded root (exit status 3 if one is not).\n"
        "  qvcalc report --exhaustive [--fracs LIST] [--functions LIST] [--samples N]\n"
        "                [--bounds FILE] [--cache FILE] [--threads T] [--svg-dir DIR]\n"
        "      The accuracy document: every input of each one-argument function at each count of\n"
        "      LIST (default 0,8,16,24,30,31; ranges such as 0-31 too), N seeded samples of each\n"
        "      two-argument function (default 10^8, 0 for none), each bound of FILE checked\n"
        "      (exit status 3 if one is broken), T threads (default: every core); rows found in\n"
        "      the cache FILE are reused, rows measured are added to it (--cached-only: rows\n"
        "      missing from it are left out instead of measured).\n"
        "  qvcalc FUNC --help   how to call FUNC;   qvcalc --version\n"
        "\n"
        "Arguments:\n"
        "  decimal numbers such as 1, -1.25, 3e-2: converted exactly to the nearest value with N\n"
        "  fraction bits, ties away from zero; a value that does not fit is an error. Where the\n"
        "  number falls between two values, the result line shows the one used: 1e-5 -> 1.52587891e-05.\n"
        "  raw:55146, raw:-7, raw:0xd76a: the raw 32-bit word itself (hex is the bit pattern).\n"
        "  ftox and dtox read their argument as a float or double (also inf and nan).\n"
        "\n"
        "Options (also written -f16, --frac=16; \"--\" ends them; an option that does not\n"
        "apply to the function or mode is an error):\n"
        "  -f, --frac N     fraction bits of arguments and results, 0 to 31 (default 16)\n"
        "  --yfrac N        fraction bits of the second operand of mul, div and pow, and the\n"
        "                   target count of xtox (default: the same as -f)\n"
        "  -d, --digits N   digits after the point in the decimal text, 0 to 40 (default 5):\n"
        "                   results in the normalised form of xtoa (-d 4: 8.4146e-01); with an\n"
        "                   \"f\", in plain notation, exact (xtoa_fixed; -d 4f: 0.8415)\n"
        "  --from A --to B  sweep range (default: the natural domain)\n"
        "  --points P       sweep points, 1 to 1000000 (default 1000)\n"
        "  --log            logarithmic spacing of the sweep points (positive ranges)\n"
        "  --y Y            the fixed exponent of a pow sweep, with --yfrac bits (default 0.5)\n"
        "  --svg FILE       write the sweep's error plot to FILE (replaced whole, never left cut)\n"
        "  --grid N         cells per side of a heat map, 2 to 1024 (default 128)\n"
        "  --yfrom C --yto D  the second variable's range (default: as --from/--to, or the domain)\n"
        "  --trace          one line per step of a formula\n"
        "  --float          the same in IEEE single precision beside the fixed-point result\n"
        "\n"
        "Functions (library names such as qv_sinx are accepted too):\n",
        version_text().c_str());
    // Drawn from the catalogue table, so a new row appears in the list without a change here.
    for (const Func &fn : functions())
        std::printf("  %-10s %-4s %s\n", fn.shortname.c_str(), fn.info().usage,
                    fn.ref != nullptr ? fn.ref->summary : "");
    std::printf("\n"
                "errno is named (EDOM, EINVAL) when a call sets it; inv, isqrt and rdiv also print\n"
                "their qv_rdiv_t record. Exit status: 0 on success, 2 for bad input, 1 when an\n"
                "output file or the standard output cannot be written.\n");
}

/* The catalogue's counterpart as a float user writes it: sinf stays, flt_mul is "a * b". */
std::string counterpart_text(const char *name)
{
    // Pairs of the catalogue's helper name and the expression to show for it. A name not listed is
    // returned as it stands.
    static const char *const kHelpers[][2] = {
        {"flt_add", "a + b"}, {"flt_sub", "a - b"}, {"flt_mul", "a * b"}, {"flt_div", "a / b"},
        {"flt_recip", "1 / x"}, {"flt_rsqrt", "1 / sqrtf(x)"}, {"flt_to_fixed", "(int32_t)(v * 2^frac)"},
        {"flt_from_fixed", "x * 2^-frac as a float"}, {"flt_snprintf_d", "snprintf \"%d\""},
        {"flt_snprintf_e", "snprintf \"%.*e\""}, {"flt_snprintf_f", "snprintf \"%.*f\""},
        {"flt_strtof", "strtof"}};
    for (const auto &h : kHelpers)
        if (std::strcmp(h[0], name) == 0)
            return h[1];
    return name;
}

/* qvcalc FUNC --help: how to call it, what it computes, where it is at home. */
void print_function_help(const Func &fn)
{
    // Everything shown comes from the shape, the catalogue row and its reference, so no function
    // needs help text of its own beyond its summary.
    const ShapeInfo &info = fn.info();
    std::string options;
    // Offers the same bits that run_calc checks, so an option shown here is one it will accept.
    if (info.uses & kUsesFrac)
        options += " [-f N]";
    if (info.uses & kUsesYfrac)
        options += " [--yfrac N]";
    if (info.uses & kUsesDigits)
        options += " [-d N]";
    std::printf("qvcalc %s %s...%s\n", fn.shortname.c_str(), info.usage, options.c_str());
    std::printf("  %s (qv_%s)\n", fn.ref != nullptr ? fn.ref->summary : "no summary", fn.name);
    const char *names[] = {"X", "Y", "Z"};
    std::string usage = info.usage;
    // Walks the words of the usage text and the argument kinds side by side: for "A B" the first
    // round takes "A" and leaves "B". The two must therefore list the arguments in the same order.
    for (std::size_t i = 0; i < info.args.size(); ++i) {
        // On the last word find gives npos; substr then takes the whole rest, and the line after
        // next empties usage.
        const std::size_t at = usage.find(' ');
        const std::string arg = usage.substr(0, at);
        usage = at == std::string::npos ? "" : usage.substr(at + 1);
        const char *what = "";
        switch (info.args[i]) {
        case Arg::Fixed: what = "a value with -f fraction bits (default 16), decimal or raw:WORD"; break;
        case Arg::FixedY: what = "a value with --yfrac fraction bits (default: those of -f)"; break;
        case Arg::Int: what = "a whole number"; break;
        case Arg::Float: what = "read as a float (inf and nan too)"; break;
        case Arg::Double: what = "read as a double (inf and nan too)"; break;
        case Arg::Text: what = "text, passed as it is"; break;
        }
        // The stand-by names X, Y and Z are used if the usage text has fewer words than there are
        // arguments.
        std::printf("  %s: %s\n", arg.empty() ? names[i] : arg.c_str(), what);
    }
    std::printf("  natural domain: %s\n", domain_summary(fn.domain));
    // The catalogue writes "none" where a function has no float counterpart, and the line is then
    // left out.
    if (std::strcmp(fn.counterpart, "none") != 0)
        std::printf("  float counterpart: %s\n", counterpart_text(fn.counterpart).c_str());
    // The note about a missing reference is limited to shapes that need one: conversions are
    // judged against their own input and would be described wrongly.
    if (sweepable(fn))
        std::printf("  error over a range: qvcalc sweep %s [options] (see qvcalc --help)\n", fn.shortname.c_str());
    else if (needs_reference(fn.shape) && (fn.ref == nullptr || (fn.ref->one == nullptr && fn.ref->two == nullptr)))
        std::printf("  qvcalc has no reference for it: results are shown, not judged\n");
}

void print_version() { std::printf("qvcalc for quorvel %s\n", version_text().c_str()); }

/* The command: the first word that is not an option or an option's value, so that options
 * come anywhere ("qvcalc -f 8 sin 1"). getopt_long would read "-1" and "-0.5" as options and
 * stop at the first argument; this scan takes negative numbers as the arguments they are. */
int command_index(int argc, char **argv)
{
    // Every option that takes no value has to be listed. One left out would make the scan skip the
    // word after it and take a later word, or none, as the command.
    static const char *const flags[] = {"--help", "-h", "--log", "--all", "--exhaustive", "--cached-only",
                                        "--trace", "--float", "--version"};
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // The word after "--" is the command even if it begins with a minus sign; with nothing
        // after it there is none.
        if (a == "--")
            return i + 1 < argc ? i + 1 : -1;
        if (a.empty() || a[0] != '-' || a == "-" || looks_like_number(a))
            return i;
        // A value attached to its option, as in --frac=8 or -f8, means that the next word is not
        // consumed.
        bool flag = a.find('=') != std::string::npos || (a.size() > 2 && a[1] != '-');
        for (const char *fl : flags)
            flag = flag || a == fl;
        // For "-f 8 sin 1" this steps over the 8, and the next round returns the index of sin.
        if (!flag)
            ++i; /* its value */
    }
    return -1;
}

// Looks for an exact word and stops at "--", after which a word that looks like an option is an
// argument.
bool has_flag(int argc, char **argv, const char *name)
{
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return true;
    return false;
}

// Decides in a fixed order: no command at all, help, the three named modes, a catalogue function,
// and finally a formula. A mode's name therefore wins over a function or a formula of the same
// spelling.
int dispatch(int argc, char **argv)
{
    const int at = command_index(argc, argv);
    // Without a command the options are not parsed yet, so --help and --version are looked for
    // directly.
    if (at < 0) {
        if (has_flag(argc, argv, "--help") || has_flag(argc, argv, "-h")) {
            print_help();
            return 0;
        }
        if (has_flag(argc, argv, "--version")) {
            print_version();
            return 0;
        }
        // If there are words but no command, execution goes on: parse_options then reports a bad
        // option by name before the general message is given.
        if (argc < 2)
            fail("no function or formula given (try --help)");
    }
    const std::string cmd = at < 0 ? "" : argv[at];
    if (cmd == "help") {
        print_help();
        return 0;
    }
    if (cmd == "sweep" || cmd == "report" || cmd == "format") {
        // Parsing starts at the first word, not after the command, so options in front of it count
        // too; passing at keeps the command out of the positional words.
        const Options opt = parse_options(argc, argv, 1, cmd == "sweep" ? kSweep : cmd == "report" ? kReport : kFormat, at);
        if (opt.help) {
            print_help();
            return 0;
        }
        // The command word is put back as the first positional one, ahead of the count if there is
        // one. No entry of the option table carries the kFormat bit, so apart from help every
        // option is refused in this mode.
        if (cmd == "format") {
            Options o = opt;
            o.positional.insert(o.positional.begin(), cmd);
            return run_format(o);
        }
        return cmd == "sweep" ? run_sweep(opt) : run_report(opt);
    }
    const Func *fn = at < 0 ? nullptr : find_function(cmd);
    if (fn == nullptr) {
        /* A formula, or "-": formulas from the standard input. */
        Options opt = parse_options(argc, argv, 1, kFormula, at);
        if (opt.help) {
            print_help();
            return 0;
        }
        // Checked after parsing and help. From here on cmd is a word the user really typed.
        if (at < 0)
            fail("no function or formula given (try --help)");
        // The formula was skipped while parsing and returns to the front, so what follows it are
        // the remaining words, such as NAME=VALUE.
        opt.positional.insert(opt.positional.begin(), cmd);
        if (cmd == "-")
            return run_lines(opt);
        return run_formula(opt);
    }
    const Options opt = parse_options(argc, argv, 1, kCalc, at);
    // With a function named, --help describes that function instead of the whole program.
    if (opt.help) {
        print_function_help(*fn);
        return 0;
    }
    return run_calc(*fn, opt);
}

} // namespace
} // namespace qvcalc

// Runs the command and then checks that its output was really delivered; the exit status reflects
// both.
int main(int argc, char **argv)
{
    /* A closed pipe is a write error to report (exit status 1), not a signal to die of. */
    std::signal(SIGPIPE, SIG_IGN);
    /* Likewise a file size limit: the write fails (EFBIG), the partial file is removed. */
    std::signal(SIGXFSZ, SIG_IGN);
    int rc = qvcalc::dispatch(argc, argv);
    /* Output that never arrived is a failure, not a success: a full disk, a closed pipe. */
    errno = 0;
    // Standard output is buffered, so a write error may not appear before this flush, while ferror
    // remembers one from an earlier write. If the failure has already been reported elsewhere, it
    // is not reported twice.
    if ((std::fflush(stdout) != 0 || std::ferror(stdout)) && !qvcalc::stdout_failure_reported) {
        // An error remembered from an earlier write has no errno left to explain it, and the
        // reason is then omitted.
        std::fprintf(stderr, "qvcalc: cannot write the standard output%s%s\n", errno != 0 ? ": " : "",
                     errno != 0 ? std::strerror(errno) : "");
        // Replaces whatever status the command returned, a success above all.
        rc = qvcalc::kExitIo;
    }
    return rc;
}
