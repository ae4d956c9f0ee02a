/* SPDX-License-Identifier: MIT */
/* qvcalc: calculator and accuracy explorer for the quorvel fixed-point library.
 *
 *   qvcalc FUNC ARG... [-f N] [--yfrac N] [-d N]   one result line per call
 *   qvcalc sweep FUNC [-f N] [--from A --to B] [--points P] [--log] [--y Y] [--svg FILE]
 *   qvcalc report [--svg-dir DIR]                  Markdown accuracy table of every function
 *
 * Arguments are read exactly (qvcalc_parse.h); results are compared with long double
 * references. The tool itself may use floating point freely; the library it links does not.
 */
#include <quorvel.h>

#include "qvcalc_parse.h"
#include "splitmix64.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

using ld = long double;
using qvcalc::Parsed;

constexpr int kExitBadInput = 2; /* malformed command line or argument */
constexpr int kExitIo = 1;       /* could not write an output file */
constexpr ld kPi = 3.141592653589793238462643383279502884L;
// The exp and exp10 rows use these to turn the exponent range of exp2, from -f to 31 - f, into
// their own units, because e^x = 2^(x / ln 2) and 10^x = 2^(x / log10 2). At 16 fraction bits exp2
// spans -16 to 15, so exp spans about -11.09 to 10.40.
constexpr ld kLn2 = 0.693147180559945309417232121458176568L;
constexpr ld kLog10of2 = 0.301029995663981195213738894724493027L;

/* ---- Small helpers ---------------------------------------------------------------------- */

[[noreturn]] void fail(const std::string &message)
{
    // Callers use the value they have just checked straight after this call, such as p.raw after
    // testing p.ok, so it has to end the process. The message is an argument of %s and not the
    // format itself, so a percent sign in the user's text prints as it is.
    std::fprintf(stderr, "qvcalc: %s\n", message.c_str());
    std::exit(kExitBadInput);
}

// The attribute sits on a separate declaration because GCC does not take it after the declarator
// of a definition. It makes the compiler check the arguments against fmt.
std::string format(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char *fmt, ...)
{
    // The result is cut to 511 characters plus the terminator. Longer texts are therefore joined
    // from std::string pieces, and this formats the short parts.
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return buf;
}

// Scaling by a power of two changes the exponent alone and a 32-bit word fits the mantissa, so the
// value is exact. Raw 98304 at 16 fraction bits is 1.5. Measured errors thus come from the library
// result and the reference, not from this conversion.
ld value_of(int32_t raw, unsigned frac) { return std::ldexp(static_cast<ld>(raw), -static_cast<int>(frac)); }

// Null stands for a number without a name here, and errno_text then prints the number itself.
const char *errno_name(int e)
{
    switch (e) {
    case EDOM: return "EDOM";
    case EINVAL: return "EINVAL";
    case ERANGE: return "ERANGE";
    default: return nullptr;
    }
}

std::string errno_text(int e)
{
    const char *n = errno_name(e);
    return n != nullptr ? std::string(n) : std::to_string(e);
}

std::string xtoa_text(int32_t raw, unsigned frac, int digits)
{
    // The size depends on digits, known only at run time, so the buffer is a vector. It has one
    // zero-filled byte beyond what the macro asks for.
    std::vector<char> buf(static_cast<std::size_t>(QV_XTOA_BUFSIZE(digits)) + 1, '\0');
    // errno is put back after the call, so turning a word into text for display leaves the
    // caller's errno as it was. A negative or too large length gives "?" instead of a read past
    // the buffer.
    const int saved = errno;
    const int n = qv_xtoa(buf.data(), raw, frac, digits);
    errno = saved;
    if (n < 0 || static_cast<std::size_t>(n) >= buf.size())
        return "?";
    return std::string(buf.data(), static_cast<std::size_t>(n));
}

/* A fixed, seeded sequence, so the report is the same on every run. */
struct Rng : qvtool::SplitMix64 {
    using SplitMix64::SplitMix64;
    // One draw of 64 bits that advances the state, so the number and order of calls decide what
    // later draws give. unit() below takes the top 53 bits and hides the double version of the
    // base class; report_pairs uses the lowest bit as a sign.
    uint64_t next() { return next64(); }
    /* Uniform in [0, 1). */
    ld unit() { return static_cast<ld>(next() >> 11) / 9007199254740992.0L; }
};

/* ---- The functions ------------------------------------------------------------------------ */

enum class Arg { Fixed, FixedY, Int, Float, Double };
// The kind says which member of Outcome holds the result: raw for Fixed, FixedY and Int, fv for
// Float, dv for Double. Text uses text, with the returned length in raw. FixedY, as an argument or
// a result, means the word counts yf fraction bits instead of f.
enum class Res { Fixed, FixedY, Int, Float, Double, Text };

// Handed as it is to the evaluators. parse_options copies f into yf when --yfrac is not given, and
// the report fills in its own counts, so the default of yf matters only where neither happens.
struct Ctx {
    unsigned f = 16;  /* fraction bits of the arguments and results */
    unsigned yf = 16; /* fraction bits of the second operand (mul, div, pow) or xtox's target */
    int digits = 5;   /* digits after the point in the decimal text */
};

// One argument of a call. read_arg fills the member that belongs to the Arg kind and leaves the
// others at 0, so the args list of a table row must agree with the member its eval reads.
struct Input {
    int32_t raw = 0;
    float fv = 0;
    double dv = 0;
};

// What one call gave, next to the true value. exact is a plain value, not a count of units; judge
// scales it to the fraction count of the result.
struct Outcome {
    int32_t raw = 0;
    float fv = 0;
    double dv = 0;
    std::string text;
    int err = 0;            /* errno after the call, 0 when it was left alone */
    bool has_record = false;
    qv_rdiv_t rec{0, 0};
    ld exact = NAN;         /* the true value, NaN where it is undefined */
    bool saturates = false; /* ftox/dtox: out-of-range results saturate rather than wrap */
};

/* How a sweep or the report samples a function's natural domain. */
enum class Spacing { None, Linear, Geometric, Pairs };

// One row of the function table, which drives the calculator, sweep, report and help.
// Spacing::None keeps a row out of sweep and report, and Pairs keeps it out of sweep alone. lo and
// hi are read by natural_raw, which is not reached for rows of either kind, so those hold
// no_bound.
struct Func {
    const char *name;
    const char *usage;
    const char *summary;
    std::vector<Arg> args;
    Res res;
    // Expects as many consecutive inputs as args has entries and does not check that. It is a
    // plain function pointer, so the lambdas in the table cannot capture and must get everything
    // through in and c.
    Outcome (*eval)(const Input *in, const Ctx &c);
    Spacing spacing;
    ld (*lo)(unsigned f); /* natural domain in values; clipped to what the count can hold */
    ld (*hi)(unsigned f);
};

/* Calls op with errno cleared and records what it left there. */
template <class Op> auto traced(int &err, Op op)
{
    // errno is cleared just before the call and read just after it, with nothing in between. The
    // evaluators compute the long double reference afterwards, so an errno set by the math library
    // is not taken for one of the fixed-point call.
    errno = 0;
    auto r = op();
    err = errno;
    return r;
}

// The smallest positive value, one raw unit. These domains start here and not at 0 because
// geometric spacing needs a positive start. At 16 fraction bits the range is 2^-16 to just below
// 32768.
ld full_lo(unsigned f) { return value_of(1, f); }
ld full_hi(unsigned f) { return value_of(INT32_MAX, f); }
// Placeholder for rows whose lo and hi are not read.
ld no_bound(unsigned) { return 0; }

// Runs a one-argument library function and its reference on the same word. The reference sees the
// value of the word, not the text the user typed, so rounding the typed number to f fraction bits
// is not charged to the function as error.
Outcome unary(const Input *in, const Ctx &c, qv_fixed_t (*op)(qv_fixed_t, uint32_t), ld (*ref)(ld))
{
    Outcome o;
    o.raw = traced(o.err, [&] { return op(in[0].raw, c.f); });
    o.exact = ref(value_of(in[0].raw, c.f));
    return o;
}

// NaN from a reference means there is no true value. judge looks at errno first, so such a point
// counts as Domain when the call set errno and as Undefined when it did not.
ld ref_sqrt(ld x) { return x < 0 ? NAN : std::sqrt(x); }
ld ref_isqrt(ld x) { return x <= 0 ? NAN : 1 / std::sqrt(x); }
ld ref_exp2(ld x) { return std::exp2(x); }
ld ref_exp(ld x) { return std::exp(x); }
// Standard C++ has no exp10, so this goes through pow with a long double base.
ld ref_exp10(ld x) { return std::pow(10.0L, x); }
ld ref_log2(ld x) { return x <= 0 ? NAN : std::log2(x); }
ld ref_log(ld x) { return x <= 0 ? NAN : std::log(x); }
ld ref_log10(ld x) { return x <= 0 ? NAN : std::log10(x); }
ld ref_sin(ld x) { return std::sin(x); }
ld ref_cos(ld x) { return std::cos(x); }

// Built once, on the first call, and constant afterwards, so pointers to its rows stay valid for
// the whole run; find_function and ReportRow hand them around. The order of the rows is the order
// of the help list and of the report.
const std::vector<Func> &functions()
{
    static const std::vector<Func> table = {
        {"itox", "N", "integer N as a fixed value", {Arg::Int}, Res::Fixed,
         [](const Input *in, const Ctx &c) {
             Outcome o;
             o.raw = traced(o.err, [&] { return qv_itox(in[0].raw, c.f); });
             // Exact in value, although the word may not hold it: 40000 at 16 fraction bits scales
             // to 2621440000, past 2^31, and judge then reports Wrapped.
             o.exact = in[0].raw;
             return o;
         },
         Spacing::None, no_bound, no_bound},
        {"xtoi", "X", "floor(X) as an integer", {Arg::Fixed}, Res::Int,
         [](const Input *in, const Ctx &c) {
             Outcome o;
             o.raw = traced(o.err, [&] { return qv_xtoi(in[0].raw, c.f); });
             // The reference is X itself and not its floor, so the error shown is the fraction
             // that was dropped: 2 for an argument of 2.75 shows an error of -0.75. The floor,
             // round and ceil rows do the same.
             o.exact = value_of(in[0].raw, c.f);
             return o;
         },
         Spacing::None, no_bound, no_bound},
        {"floor", "X", "floor(X) as an integer", {Arg::Fixed}, Res::Int,
         [](const Input *in, const Ctx &c) {
             Outcome o;
             o.raw = traced(o.err, [&] { return qv_floorx(in[0].raw, c.f); });
             o.exact = value_of(in[0].raw, c.f);
             return o;
         },
         Spacing::None, no_bound, no_bound},
        {"round", "X", "X rounded to an integer, ties toward +inf", {Arg::Fixed}, Res::Int,
         [](const Input *in, const Ctx &c) {
             Outcome o;
             o.raw = traced(o.err, [&] { return qv_roundx(in[0].raw, c.f); });
             o.exact = value_of(in[0].raw, c.f);
             return o;
         },
         Spacing::None, no_bound, no_bound},
        {"ceil", "X", "ceiling(X) as an integer", {Arg::Fixed}, Res::Int,
         [](const Input *in, const Ctx &c) {
             Outcome o;
             o.raw = traced(o.err, [&] { return qv_ceilx(in[0].raw, c.f); });
             o.exact = value_of(in[0].raw, c.f);
             return o;
         },
         Spacing::None, no_bound, no_bound},
        {"xtox", "X", "X re-expressed with --yfrac fraction bits", {Arg::Fixed}, Res::FixedY,
         [](const Input *in, const Ctx &c) {
             Outcome o;
             o.raw = traced(o.err, [&] { return qv_xtox(in[0].raw, c.f, c.yf); });
             // judge scales this by yf, the count of the result, so the error is what the change
             // of format cost in units of the target.
             o.exact = value_of(in[0].raw, c.f);
             return o;
         },
         Spacing::None, no_bound, no_bound},
        {"add", "A B", "A + B", {Arg::Fixed, Arg::Fixed}, Res::Fixed,
         [](const Input *in, const Ctx &c) {
             Outcome o;
             // The words are added directly, which is meaningful because both carry f fraction
             // bits. The exact sum is formed in long double, where two 32-bit words cannot
             // overflow, so a sum that leaves the range is recognised as wrapped.
             o.raw = traced(o.err, [&] { return qv_addx(in[0].raw, in[1].raw); });
             o.exact = value_of(in[0].raw, c.f) + value_of(in[1].raw, c.f);
             return o;
         },
         Spacing::None, no_bound, no_bound},
        {"sub", "A B", "A - B", {Arg::Fixed, Arg::Fixed}, Res::Fixed,
         [](const Input *in, const Ctx &c) {
             Outcome o;
             o.raw = traced(o.err, [&] { return qv_subx(in[0].raw, in[1].raw); });
             o.exact = value_of(in[0].raw, c.f) - value_of(in[1].raw, c.f);
             return o;
         },
         Spacing::None, no_bound, no_bound},
        {"mul", "A B", "A * B (B with --yfrac bits), rounded", {Arg::Fixed, Arg::FixedY}, Res::Fixed,
         [](const Input *in, const Ctx &c) {
             Outcome o;
             // The product of the words carries f + yf fraction bits, and taking off yf leaves a
             // result with f. With 1.5 at 16 bits (98304) and 2 at 8 bits (512), 98304 * 512 / 2^8
             // is 196608, which is 3 at 16 bits.
             o.raw = traced(o.err, [&] { return qv_mulx(in[0].raw, in[1].raw, c.yf); });
             o.exact = value_of(in[0].raw, c.f) * value_of(in[1].raw, c.yf);
             return o;
         },
         Spacing::Pairs, no_bound, no_bound},
        {"div", "A B", "A / B (B with --yfrac bits), rounded", {Arg::Fixed, Arg::FixedY}, Res::Fixed,
         [](const Input *in, const Ctx &c) {
             Outcome o;
             o.raw = traced(o.err, [&] { return qv_divx(in[0].raw, in[1].raw, c.yf); });
             // A zero divisor is given NaN here instead of being divided by, which leads to the
             // Undefined verdict; print_result has a text of its own for this case.
             o.exact = in[1].raw == 0 ? NAN : value_of(in[0].raw, c.f) / value_of(in[1].raw, c.yf);
             return o;
         },
         Spacing::Pairs, no_bound, no_bound},
        {"inv", "X", "1 / X, truncated, with its record", {Arg::Fixed}, Res::Fixed,
         [](const Input *in, const Ctx &c) {
             Outcome o;
             o.rec = {0, 0};
             o.raw = traced(o.err, [&] { return qv_invx(in[0].raw, c.f, &o.rec); });
             // The record is shown only when the call left errno at 0, since a failed call has no
             // usable multiplier to print.
             o.has_record = o.err == 0;
             o.exact = in[0].raw == 0 ? NAN : 1 / value_of(in[0].raw, c.f);
             return o;
         },
         Spacing::Geometric, full_lo, full_hi},
        {"rdiv", "A X", "A / X through the record of inv X", {Arg::Fixed, Arg::Fixed}, Res::Fixed,
         [](const Input *in, const Ctx &c) {
             Outcome o;
             o.rec = {0, 0};
             // The return value is dropped, because this call is made for the record it writes to
             // o.rec. The next traced call overwrites o.err, so a failure has to return at once.
             // The outcome then keeps raw 0 and a NaN exact value, and judge reports it by its
             // errno.
             traced(o.err, [&] { return qv_invx(in[1].raw, c.f, &o.rec); });
             if (o.err != 0)
                 return o;
             o.has_record = true;
             o.raw = traced(o.err, [&] { return qv_rdivx(in[0].raw, &o.rec); });
             o.exact = value_of(in[0].raw, c.f) / value_of(in[1].raw, c.f);
             return o;
         },
         Spacing::Pairs, no_bound, no_bound},
        {"ftox", "V", "float V (read as a float) to fixed, saturating", {Arg::Float}, Res::Fixed,
         [](const Input *in, const Ctx &c) {
             Outcome o;
             o.raw = traced(o.err, [&] { return qv_ftox(in[0].fv, c.f); });
             // The reference is the float that strtof produced, not the typed text. For an input
             // of 0.1 the gap between 0.1 and the nearest float does not count as error. A NaN
             // input makes the true value NaN as well.
             o.exact = in[0].fv;
             // Changes the wording of the message and nothing else: judge still returns Wrapped
             // for a value outside the range, and print_result then says saturated.
             o.saturates = true;
             return o;
         },
         Spacing::None, no_bound, no_bound},
        {"dtox", "V", "double V to fixed, saturating", {Arg::Double}, Res::Fixed,
         [](const Input *in, const Ctx &c) {
             Outcome o;
             o.raw = traced(o.err, [&] { return qv_dtox(in[0].dv, c.f); });
             o.exact = in[0].dv;
             o.saturates = true;
             return o;
         },
         Spacing::None, no_bound, no_bound},
        {"xtof", "X", "X as a float", {Arg::Fixed}, Res::Float,
         [](const Input *in, const Ctx &c) {
             Outcome o;
             // The result goes to fv, and raw stays 0. Float and double results do not pass
             // through judge; print_result shows their error as a plain difference of values.
             o.fv = traced(o.err, [&] { return qv_xtof(in[0].raw, c.f); });
             o.exact = value_of(in[0].raw, c.f);
             return o;
         },
         Spacing::None, no_bound, no_bound},
        {"xtod", "X", "X as a double", {Arg::Fixed}, Res::Double,
         [](const Input *in, const Ctx &c) {
             Outcome o;
             o.dv = traced(o.err, [&] { return qv_xtod(in[0].raw, c.f); });
             o.exact = value_of(in[0].raw, c.f);
             return o;
         },
         Spacing::None, no_bound, no_bound},
        {"sqrt", "X", "square root", {Arg::Fixed}, Res::Fixed,
         [](const Input *in, const Ctx &c) { return unary(in, c, qv_sqrtx, ref_sqrt); },
         Spacing::Geometric, full_lo, full_hi},
        {"isqrt", "X", "1 / sqrt(X), with its record", {Arg::Fixed}, Res::Fixed,
         [](const Input *in, const Ctx &c) {
             Outcome o;
             o.raw = traced(o.err, [&] { return qv_isqrtx(in[0].raw, c.f, &o.rec); });
             o.has_record = o.err == 0;
             o.exact = ref_isqrt(value_of(in[0].raw, c.f));
             return o;
         },
         Spacing::Geometric, full_lo, full_hi},
        {"exp2", "X", "2^X", {Arg::Fixed}, Res::Fixed,
         [](const Input *in, const Ctx &c) { return unary(in, c, qv_exp2x, ref_exp2); },
         Spacing::Linear, [](unsigned f) { return -static_cast<ld>(f); },
         [](unsigned f) { return static_cast<ld>(31 - f); }},
        {"exp", "X", "e^X", {Arg::Fixed}, Res::Fixed,
         [](const Input *in, const Ctx &c) { return unary(in, c, qv_expx, ref_exp); },
         Spacing::Linear, [](unsigned f) { return -static_cast<ld>(f) * kLn2; },
         [](unsigned f) { return static_cast<ld>(31 - f) * kLn2; }},
        {"exp10", "X", "10^X", {Arg::Fixed}, Res::Fixed,
         [](const Input *in, const Ctx &c) { return unary(in, c, qv_exp10x, ref_exp10); },
         Spacing::Linear, [](unsigned f) { return -static_cast<ld>(f) * kLog10of2; },
         [](unsigned f) { return static_cast<ld>(31 - f) * kLog10of2; }},
        {"log2", "X", "base-2 logarithm", {Arg::Fixed}, Res::Fixed,
         [](const Input *in, const Ctx &c) { return unary(in, c, qv_log2x, ref_log2); },
         Spacing::Geometric, full_lo, full_hi},
        {"log", "X", "natural logarithm", {Arg::Fixed}, Res::Fixed,
         [](const Input *in, const Ctx &c) { return unary(in, c, qv_logx, ref_log); },
         Spacing::Geometric, full_lo, full_hi},
        {"log10", "X", "base-10 logarithm", {Arg::Fixed}, Res::Fixed,
         [](const Input *in, const Ctx &c) { return unary(in, c, qv_log10x, ref_log10); },
         Spacing::Geometric, full_lo, full_hi},
        {"pow", "X Y", "X^Y (Y with --yfrac bits)", {Arg::Fixed, Arg::FixedY}, Res::Fixed,
         [](const Input *in, const Ctx &c) {
             Outcome o;
             // The base and the exponent carry separate fraction counts, and the result has the
             // count of the base. y therefore has to be converted with yf on the next line, not
             // with f.
             o.raw = traced(o.err, [&] { return qv_powx(in[0].raw, c.f, in[1].raw, c.yf); });
             const ld x = value_of(in[0].raw, c.f), y = value_of(in[1].raw, c.yf);
             /* 0^y is defined as 0 for every y >= 0, y = 0 included. */
             o.exact = x < 0 || (x == 0 && y < 0) ? NAN : x == 0 ? 0 : std::pow(x, y);
             return o;
         },
         Spacing::Geometric, full_lo, full_hi},
        {"sin", "X", "sine of X radians", {Arg::Fixed}, Res::Fixed,
         [](const Input *in, const Ctx &c) { return unary(in, c, qv_sinx, ref_sin); },
         Spacing::Linear, [](unsigned) { return -kPi; }, [](unsigned) { return kPi; }},
        {"cos", "X", "cosine of X radians", {Arg::Fixed}, Res::Fixed,
         [](const Input *in, const Ctx &c) { return unary(in, c, qv_cosx, ref_cos); },
         Spacing::Linear, [](unsigned) { return -kPi; }, [](unsigned) { return kPi; }},
        {"itoa", "N", "integer N as decimal text", {Arg::Int}, Res::Text,
         [](const Input *in, const Ctx &) {
             Outcome o;
             char buf[QV_ITOA_BUFSIZE + 1] = {};
             const int n = traced(o.err, [&] { return qv_itoa(buf, in[0].raw); });
             if (n >= 0 && n <= QV_ITOA_BUFSIZE)
                 o.text.assign(buf, static_cast<std::size_t>(n));
             // The returned length doubles as the status, and a negative one makes print_result
             // show errno instead of text. exact stays NaN for this row, which leaves the exact
             // value out of the printed line.
             o.raw = n;
             return o;
         },
         Spacing::None, no_bound, no_bound},
        {"xtoa", "X", "X as decimal text with -d digits after the point", {Arg::Fixed}, Res::Text,
         [](const Input *in, const Ctx &c) {
             Outcome o;
             // digits is a run-time option, so the buffer cannot be a fixed array as it is for
             // itoa. The text is copied out only if the returned length fits the buffer.
             std::vector<char> buf(static_cast<std::size_t>(QV_XTOA_BUFSIZE(c.digits)) + 1, '\0');
             const int n = traced(o.err, [&] { return qv_xtoa(buf.data(), in[0].raw, c.f, c.digits); });
             if (n >= 0 && static_cast<std::size_t>(n) < buf.size())
                 o.text.assign(buf.data(), static_cast<std::size_t>(n));
             o.raw = n;
             o.exact = value_of(in[0].raw, c.f);
             return o;
         },
         Spacing::None, no_bound, no_bound},
    };
    return table;
}

/* Short names, with "qv_" and a trailing "x" of the library names accepted too. */
const Func *find_function(std::string name)
{
    if (name.compare(0, 3, "qv_") == 0)
        name = name.substr(3);
    // The first pass looks for the name as given, the second with one trailing x removed. The
    // order matters for names that really end in x: xtox is found before it could be cut to xto.
    // qv_sinx loses its prefix, misses as sinx, then matches as sin.
    for (int pass = 0; pass < 2; ++pass) {
        for (const Func &fn : functions())
            if (name == fn.name)
                return &fn;
        if (name.size() > 1 && name.back() == 'x')
            name.pop_back();
        else
            break;
    }
    // Null means unknown; the command-line callers turn it into an error message.
    return nullptr;
}

/* ---- Judging a result --------------------------------------------------------------------- */

enum class Verdict { Ok, Wrapped, Underflow, Domain, Undefined };

unsigned result_frac(const Func &fn, const Ctx &c)
{
    // Integer results count in whole units, hence 0. The value also comes back as 0 for float,
    // double and text results, which are not judged.
    return fn.res == Res::FixedY ? c.yf : fn.res == Res::Fixed ? c.f : 0;
}

/* Classifies a fixed or integer result and gives its error in units of the last place. */
Verdict judge(const Outcome &o, unsigned rf, ld *err_units, ld *exact_units)
{
    // errno is tested first because the returned word is then an error value, and measuring it
    // would be meaningless. For Domain and Undefined neither output is written, and for Wrapped
    // only *exact_units is, so callers set both to 0 beforehand.
    if (o.err != 0)
        return Verdict::Domain;
    if (std::isnan(o.exact))
        return Verdict::Undefined;
    // The true result on the scale of the raw word. For sin(1) at 16 fraction bits it is about
    // 55146.64, so a returned word of 55147 is 0.36 units high.
    const ld e = std::ldexp(o.exact, static_cast<int>(rf));
    *exact_units = e;
    const ld two31 = 2147483648.0L;
    const ld diff = static_cast<ld>(o.raw) - e;
    // The second test catches a true value just inside the range whose rounded result wrapped.
    // With e = 2147483647.6, rounding up gives 2^31, which as a 32-bit word is -2147483648. The
    // difference is about -4294967296 units, which would swamp the statistics if it counted as
    // error.
    if (!(e >= -two31 && e < two31) || std::fabs(diff) >= two31)
        return Verdict::Wrapped;
    *err_units = diff;
    // A true value below one unit that came back as 0 is kept apart from Ok. With e = 0.3 and raw
    // 0 the verdict is Underflow, while raw 1 for e = 0.6 is Ok with an error of 0.4. *err_units
    // is set in both cases.
    if (o.raw == 0 && e != 0 && std::fabs(e) < 1)
        return Verdict::Underflow;
    return Verdict::Ok;
}

std::string exact_text(ld v, int digits)
{
    // The precision counts significant digits, not decimals. Four more than the requested digits
    // are shown, and at least 9: -d 5 gives 9 and -d 10 gives 14.
    return format("%.*Lg", std::max(9, digits + 4), v);
}

/* ---- Command line ------------------------------------------------------------------------- */

struct Options {
    Ctx ctx;
    bool yf_given = false;
    std::vector<std::string> positional;
    // Kept as text because reading them needs the fraction count, and -f or --yfrac may come later
    // on the command line. run_sweep converts them once the options are complete.
    std::string from, to, svg, svg_dir, y = "0.5";
    bool from_given = false, to_given = false, log_spacing = false, y_given = false;
    long points = 1000;
};

// Single bits, so the option table can OR together the modes an option belongs to and
// parse_options can test the current one with a mask.
enum OptMode : unsigned { kCalc = 1, kSweep = 2, kReport = 4 };

// Tells a negative number from an option, since both begin with a dash: -1.25, -.5 and -INF are
// numbers, -f is not. Only the first characters are looked at, so -1abc also counts as a number
// here and is left for the number reader to refuse.
bool looks_like_number(const std::string &a)
{
    if (a.size() < 2 || a[0] != '-')
        return false;
    const char c = a[1];
    if ((c >= '0' && c <= '9') || c == '.')
        return true;
    std::string rest = a.substr(1);
    // The cast to unsigned char is required, because std::tolower is undefined for a negative
    // char.
    for (char &ch : rest)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return rest == "inf" || rest == "infinity" || rest == "nan";
}

// Sorts the words from index first onward into positional arguments and options, which may be
// mixed freely. A repeated option overwrites the earlier value. Any mistake ends the process
// through fail, so the returned Options need no further check of their counts.
Options parse_options(int argc, char **argv, int first, unsigned mode)
{
    Options o;
    const auto count = [](const std::string &opt, const std::string &v, long lo, long hi) {
        long n = 0;
        if (!qvcalc::parse_count(v, lo, hi, &n))
            fail(format("%s must be a whole number from %ld to %ld, not '%s'", opt.c_str(), lo, hi,
                        qvcalc::shown(v).c_str()));
        return n;
    };
    struct OptionName {
        const char *shortname, *longname;
        unsigned modes;
    };
    // The long name is present in every entry and is what the code below compares with; a short
    // name may be null, so the lookup tests it first. modes lists the commands that accept the
    // option.
    const OptionName known[] = {
        {"-f", "--frac", kCalc | kSweep}, {nullptr, "--yfrac", kCalc | kSweep},
        {"-d", "--digits", kCalc},        {nullptr, "--from", kSweep},
        {nullptr, "--to", kSweep},        {nullptr, "--points", kSweep},
        {nullptr, "--svg", kSweep},       {nullptr, "--y", kSweep},
        {nullptr, "--log", kSweep},       {nullptr, "--svg-dir", kReport},
    };
    for (int i = first; i < argc; ++i) {
        const std::string a = argv[i];
        // An empty word and a lone dash are taken as arguments, not options, so whatever reads the
        // argument decides about them.
        if (a.empty() || a[0] != '-' || a == "-" || looks_like_number(a)) {
            o.positional.push_back(a);
            continue;
        }
        const OptionName *option = nullptr;
        for (const OptionName &s : known)
            if ((s.shortname != nullptr && a == s.shortname) || a == s.longname)
                option = &s;
        if (option == nullptr)
            fail("unknown option '" + qvcalc::shown(a) + "' (try --help)");
        // An option that exists but belongs to another command is an error, so --points given to
        // the calculator is not silently ignored.
        if ((option->modes & mode) == 0)
            fail(std::string("option ") + option->longname + " does not apply here (try --help)");
        const std::string name = option->longname;
        // The one option without a value. It has to be handled before the code below takes the
        // next word as a value.
        if (name == "--log") {
            o.log_spacing = true;
            continue;
        }
        if (i + 1 >= argc)
            fail("option " + a + " needs a value");
        // The next word is taken as it stands, even if it begins with a dash, which is what lets
        // --from -2 work.
        const std::string v = argv[++i];
        if (name == "--frac")
            o.ctx.f = static_cast<unsigned>(count(a, v, 0, 31));
        else if (name == "--yfrac") {
            o.ctx.yf = static_cast<unsigned>(count(a, v, 0, 31));
            o.yf_given = true;
        } else if (name == "--digits")
            o.ctx.digits = static_cast<int>(count(a, v, 0, 40));
        else if (name == "--from") {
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
    // Done after the loop, because -f may follow the other options. Without it, -f 24 alone would
    // leave the second operand at 16 fraction bits.
    if (!o.yf_given)
        o.ctx.yf = o.ctx.f;
    return o;
}

// Converts one argument by its kind, and ends the process with a message if the text is not
// acceptable. It returns only usable input, so run_calc needs no error path.
Input read_arg(Arg kind, const std::string &text, const Ctx &c)
{
    Input in;
    switch (kind) {
    case Arg::Fixed:
    case Arg::FixedY: {
        const unsigned frac = kind == Arg::Fixed ? c.f : c.yf;
        const Parsed p = qvcalc::parse_fixed(text, frac);
        if (!p.ok)
            fail(p.error);
        in.raw = p.raw;
        break;
    }
    case Arg::Int: {
        // Zero fraction bits make the raw word the integer itself. The exact flag is checked too:
        // 2.5 can be converted by rounding, but is refused here because the argument has to be a
        // whole number.
        const Parsed p = qvcalc::parse_fixed(text, 0);
        if (!p.ok)
            fail(p.error);
        if (!p.exact)
            fail("'" + qvcalc::shown(text) + "' is not a whole number");
        in.raw = p.raw;
        break;
    }
    case Arg::Float:
    case Arg::Double: {
        // strtof and strtod skip leading white space and read an empty string as no number, so
        // both are refused before the call, along with overlong text.
        if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])) ||
            text.size() > qvcalc::kMaxNumberLength)
            fail("malformed number '" + qvcalc::shown(text) + "'");
        char *end = nullptr;
        errno = 0;
        if (kind == Arg::Float)
            in.fv = std::strtof(text.c_str(), &end);
        else
            in.dv = std::strtod(text.c_str(), &end);
        // The first test catches text with no number in it, the second a number followed by
        // something else, such as 1.5x.
        if (end == text.c_str() || *end != '\0')
            fail("malformed number '" + qvcalc::shown(text) + "'");
        // ERANGE is reported for results that are too small as well as too large. Requiring
        // infinity too refuses an overflow such as 1e999 but accepts a tiny value as strtof or
        // strtod returned it. A typed inf sets no ERANGE and passes.
        const bool inf = kind == Arg::Float ? std::isinf(in.fv) : std::isinf(in.dv);
        if (errno == ERANGE && inf)
            fail("'" + qvcalc::shown(text) + "' is out of range for a " +
                 (kind == Arg::Float ? "float" : "double"));
        break;
    }
    }
    return in;
}

/* ---- Calculator mode ---------------------------------------------------------------------- */

void print_result(const Func &fn, const std::vector<std::string> &args, const Outcome &o, const Ctx &c)
{
    // The arguments are repeated as the user typed them, followed by the fraction counts that
    // apply. The parts look like mul(1.5, 2) @16 y@8, where the y count appears only if the
    // function uses it and it differs from f.
    std::string head = std::string(fn.name) + "(";
    for (std::size_t i = 0; i < args.size(); ++i)
        head += (i ? ", " : "") + args[i];
    head += ")";
    bool uses_y = fn.res == Res::FixedY;
    for (Arg a : fn.args)
        uses_y = uses_y || a == Arg::FixedY;
    // True for itoa, where no fraction count plays a part, so none is printed. itox also takes an
    // integer, but its result is fixed and depends on f.
    const bool int_only = fn.args[0] == Arg::Int && fn.res != Res::Fixed;
    if (fn.res == Res::FixedY)
        head += format(" @%u->%u", c.f, c.yf);
    else if (!int_only)
        head += format(" @%u", c.f) + (uses_y && c.yf != c.f ? format(" y@%u", c.yf) : "");

    std::string line = head + " = ";
    const unsigned rf = result_frac(fn, c);
    switch (fn.res) {
    case Res::Fixed:
    case Res::FixedY:
    case Res::Int: {
        if (fn.res == Res::Int)
            line += std::to_string(o.raw);
        else
            line += std::to_string(o.raw) + " raw = " + xtoa_text(o.raw, rf, c.digits);
        ld err = 0, eu = 0;
        const Verdict v = judge(o, rf, &err, &eu);
        switch (v) {
        case Verdict::Domain: line += ", errno " + errno_text(o.err); break;
        // The call left errno at 0 but there is no true value to compare with, so the line says
        // why instead of giving an error.
        case Verdict::Undefined:
            if (fn.name == std::string("div"))
                line += " (division by zero: outside the contract, no trap)";
            else if (std::isnan(o.exact) && (fn.args[0] == Arg::Float || fn.args[0] == Arg::Double))
                line += " (NaN gives 0)";
            else
                line += " (no true value)";
            break;
        case Verdict::Wrapped:
            line += " (exact " + exact_text(o.exact, c.digits) +
                    (o.saturates ? ", outside the range: saturated)" : ", outside the range: wrapped)");
            break;
        case Verdict::Ok:
        case Verdict::Underflow:
            line += " (exact " + exact_text(o.exact, c.digits) +
                    format(", error %.2Lf units%s)", err, v == Verdict::Underflow ? ", below one unit" : "");
            break;
        }
        if (o.err != 0 && v != Verdict::Domain)
            line += ", errno " + errno_text(o.err);
        break;
    }
    case Res::Float:
    case Res::Double: {
        // Widening to long double is exact, so the difference from o.exact below is the rounding
        // of the conversion. Here the error is printed in plain value, not in units.
        const ld r = fn.res == Res::Float ? static_cast<ld>(o.fv) : static_cast<ld>(o.dv);
        // 9 significant digits are enough to identify a float and 17 to identify a double, so two
        // different results do not print alike.
        line += format(fn.res == Res::Float ? "%.9Lg" : "%.17Lg", r);
        line += " (exact " + format("%.21Lg", o.exact) + format(", error %.3Lg)", r - o.exact);
        if (o.err != 0)
            line += ", errno " + errno_text(o.err);
        break;
    }
    case Res::Text:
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
    // The multiplier printed is mant * 2^-shift; a mant of 3 with a shift of 1 would show as 1.5.
    if (o.has_record)
        std::printf("%s record: mant = %d, shift = %d (multiplier %s)\n", head.c_str(),
                    static_cast<int>(o.rec.mant), static_cast<int>(o.rec.shift),
                    exact_text(std::ldexp(static_cast<ld>(o.rec.mant), -static_cast<int>(o.rec.shift)),
                               c.digits)
                        .c_str());
}

int run_calc(const Func &fn, const Options &opt)
{
    // The number of arguments per call. The positional words are cut into groups of this size, so
    // mul 1 2 3 4 gives two result lines and mul 1 2 3 is refused.
    const std::size_t k = fn.args.size();
    if (opt.positional.empty())
        fail(std::string(fn.name) + " needs " + (k == 1 ? "an argument" : "arguments") + ": " +
             fn.name + " " + fn.usage);
    if (opt.positional.size() % k != 0)
        fail(std::string(fn.name) + " takes its arguments in " + (k == 2 ? "pairs" : "groups") + ": " +
             fn.name + " " + fn.usage);
    /* Read every argument before printing anything, so a bad one leaves no partial output. */
    std::vector<Input> inputs;
    for (std::size_t i = 0; i < opt.positional.size(); ++i)
        inputs.push_back(read_arg(fn.args[i % k], opt.positional[i], opt.ctx));
    for (std::size_t i = 0; i < inputs.size(); i += k) {
        // eval receives a pointer to the first of k neighbouring inputs, which is why they are
        // stored flat in one vector and the loop advances by k.
        const Outcome o = fn.eval(&inputs[i], opt.ctx);
        print_result(fn, std::vector<std::string>(opt.positional.begin() + static_cast<long>(i),
                                                  opt.positional.begin() + static_cast<long>(i + k)),
                     o, opt.ctx);
    }
    // The status is 0 even if a call set errno: a domain error is a result to show, not bad input.
    return 0;
}

/* ---- Sampling and statistics -------------------------------------------------------------- */

struct Sample {
    // Raw words, not values: a is the first argument and b the second. A sweep stores its fixed y
    // in b, or 0 for functions of one argument.
    int32_t a, b;
};

// Sums up the judged points of one sweep or report row. Each point adds one to points and one to
// exactly one of ok, wrapped, underflow or domain, and domain also takes points without a true
// value. The error fields cover the ok points alone.
struct Stats {
    long points = 0, ok = 0, wrapped = 0, underflow = 0, domain = 0;
    // max_abs starts below 0 so that the first ok point fills in at, at_result and at_exact even
    // if its error is exactly 0.
    ld sum = 0, sum_abs = 0, max_abs = -1, min_err = 0, max_err = 0;
    Sample at{0, 0};
    int32_t at_result = 0;
    // In units of the last place, on the same scale as at_result, so the two can be compared
    // directly.
    ld at_exact = 0;
    std::vector<std::pair<double, double>> plot; /* (x, error) of the judged points */
};

int32_t clip_raw(ld v)
{
    // The comparisons are negated so that NaN also ends here. Converting a value outside the range
    // of int32_t is undefined, so both ends are clamped before the cast. The cast drops the
    // fraction, which is why callers apply round, floor or ceil first.
    if (!(v > -2147483648.0L))
        return INT32_MIN;
    if (!(v < 2147483647.0L))
        return INT32_MAX;
    return static_cast<int32_t>(v);
}

/* n raw words evenly spaced from lo to hi (inclusive), or geometrically when both are
 * positive and geometric spacing is asked for; no duplicates. */
std::vector<int32_t> spread(int32_t lo, int32_t hi, long n, bool geometric)
{
    std::vector<int32_t> out;
    // 64 bits, because the distance between two 32-bit words can reach 2^32 - 1.
    const int64_t span = static_cast<int64_t>(hi) - lo;
    // A single point is returned as lo. This also keeps n - 1, used as a divisor below, from being
    // 0.
    if (n <= 1 || span == 0) {
        out.push_back(lo);
        return out;
    }
    // There cannot be more distinct points than words in the range: from 0 to 4, a request for
    // 1000 points becomes 5.
    if (span + 1 < n)
        n = static_cast<long>(span + 1);
    for (long i = 0; i < n; ++i) {
        int32_t r;
        if (geometric && lo > 0) {
            const ld t = static_cast<ld>(i) / static_cast<ld>(n - 1);
            // Point i is lo * (hi / lo)^t with t from 0 to 1, so neighbours differ by a constant
            // factor: from 1 to 1000 in four points, 1, 10, 100 and 1000. Rounding in pow can land
            // just outside the range, which the next line corrects.
            r = clip_raw(std::round(lo * std::pow(static_cast<ld>(hi) / lo, t)));
            r = std::min(std::max(r, lo), hi);
        } else {
            // Multiplying before dividing hits both ends exactly: from -10 to 10 in five points
            // gives -10, -5, 0, 5 and 10. The product stays within 64 bits, as span is below 2^32
            // and n at most 1000000.
            r = static_cast<int32_t>(lo + span * i / (n - 1));
        }
        // The words do not decrease, so comparing with the last one is enough to drop duplicates.
        // Geometric spacing produces many near the low end, where several steps round to the same
        // small word, so the result may hold fewer than n points.
        if (out.empty() || out.back() != r)
            out.push_back(r);
    }
    return out;
}

// Adds one outcome to s. rf is the fraction count of the result and scales the error; xf is that
// of the first argument and serves only for the x position in the plot. The two can differ, so
// they are passed separately.
void accumulate(Stats &s, const Sample &x, const Outcome &o, unsigned rf, unsigned xf)
{
    ++s.points;
    ld err = 0, eu = 0;
    // The cases that return early leave the sums, the extremes and the plot untouched. A wrapped
    // result is off by about 2^32 units and would otherwise hide the real accuracy.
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
    // The strict comparison keeps the first of several points with the same largest error, so the
    // reported position does not depend on later ties.
    if (std::fabs(err) > s.max_abs) {
        s.max_abs = std::fabs(err);
        s.at = x;
        s.at_result = o.raw;
        s.at_exact = eu;
    }
    s.plot.emplace_back(static_cast<double>(value_of(x.a, xf)), static_cast<double>(err));
}

/* ---- SVG plot ------------------------------------------------------------------------------ */

/* A round step (1, 2 or 5 times a power of ten) giving about `want` intervals over span. */
double nice_step(double span, int want)
{
    // Also true for NaN. A step of 1 keeps log10 below from seeing 0 or a negative number.
    if (!(span > 0))
        return 1;
    const double raw = span / want;
    const double p = std::pow(10.0, std::floor(std::log10(raw)));
    const double m = raw / p;
    // m is the leading part of the raw step, from 1 up to 10, and is moved to the nearest round
    // choice. A span of 13 with 6 intervals gives a raw step of 2.17 and so a step of 2; a span of
    // 4 with 8 gives 0.5.
    return (m < 1.5 ? 1 : m < 3.5 ? 2 : m < 7.5 ? 5 : 10) * p;
}

std::string xml_escape(const std::string &s)
{
    // Quotes are left alone because the escaped text is placed between tags and not inside an
    // attribute. Using it for an attribute value would need them escaped as well.
    std::string out;
    for (char c : s) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}

/* Error against x: each pixel column shows the span from the smallest to the largest error of
 * the points that fall in it, so dense sweeps stay small. */
bool write_svg(const std::string &path, const std::string &title, const std::string &xlabel,
               const std::vector<std::pair<double, double>> &pts, double xlo, double xhi, bool logx)
{
    const int width = 760, height = 380, left = 72, right = 24, top = 40, bottom = 56;
    // The plotting area inside the margins, 664 by 284 pixels. pw is also the number of columns
    // into which the points are gathered.
    const int pw = width - left - right, ph = height - top - bottom;
    // From here on the x limits are decimal exponents, so the points have to be converted the same
    // way before they are placed. The limits must be positive, which holds for the geometric
    // ranges the callers pass.
    if (logx) {
        xlo = std::log10(xlo);
        xhi = std::log10(xhi);
    }
    // A range of a single point would make px divide by 0, so it is widened by half a unit on both
    // sides.
    if (!(xhi > xlo)) {
        xlo -= 0.5;
        xhi += 0.5;
    }
    // Both limits start at 0, so the line of zero error is in view even if the errors all have one
    // sign.
    double ylo = 0, yhi = 0;
    for (const auto &p : pts) {
        ylo = std::min(ylo, p.second);
        yhi = std::max(yhi, p.second);
    }
    // The vertical range covers at least one unit, so tiny errors are not blown up to full height.
    // Errors from -0.1 to 0.3 are shown on a range from -0.4 to 0.6, before the margin added
    // below.
    if (yhi - ylo < 1) {
        const double mid = (yhi + ylo) / 2;
        ylo = mid - 0.5;
        yhi = mid + 0.5;
    }
    const double pad = (yhi - ylo) * 0.08;
    ylo -= pad;
    yhi += pad;
    const auto px = [&](double x) { return left + (x - xlo) / (xhi - xlo) * pw; };
    // SVG counts y downward, so the largest value maps to the top edge.
    const auto py = [&](double y) { return top + (yhi - y) / (yhi - ylo) * ph; };

    std::FILE *out = std::fopen(path.c_str(), "w");
    if (out == nullptr)
        return false;
    std::fprintf(out,
                 "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\" "
                 "font-family=\"sans-serif\" font-size=\"12\">\n",
                 width, height, width, height);
    std::fprintf(out, "<rect width=\"%d\" height=\"%d\" fill=\"white\"/>\n", width, height);
    std::fprintf(out, "<text x=\"%d\" y=\"24\" text-anchor=\"middle\" font-size=\"14\">%s</text>\n",
                 width / 2, xml_escape(title).c_str());
    /* Grid and tick labels. */
    const double ys = nice_step(yhi - ylo, 6);
    // Starts at the first multiple of the step inside the range. Repeated addition may miss 0 by a
    // rounding error, so a value within half a step of 0 is drawn as the darker zero line and
    // labelled 0.
    for (double y = std::ceil(ylo / ys) * ys; y <= yhi; y += ys) {
        const double yy = py(y);
        std::fprintf(out,
                     "<line x1=\"%d\" y1=\"%.1f\" x2=\"%d\" y2=\"%.1f\" stroke=\"%s\"/>\n"
                     "<text x=\"%d\" y=\"%.1f\" text-anchor=\"end\">%g</text>\n",
                     left, yy, left + pw, yy, std::fabs(y) < ys / 2 ? "#888" : "#e4e4e4", left - 6,
                     yy + 4, std::fabs(y) < ys / 2 ? 0.0 : y);
    }
    // On a logarithmic axis the step is a whole number of decades, at least one, so that labels
    // such as 1e-3 have whole exponents.
    const double xs = logx ? std::max(1.0, std::round(nice_step(xhi - xlo, 8))) : nice_step(xhi - xlo, 8);
    // The small allowance keeps the last tick when the additions end a rounding error above xhi.
    for (double x = std::ceil(xlo / xs) * xs; x <= xhi + xs * 1e-9; x += xs) {
        const double xx = px(x);
        const double label = std::fabs(x) < xs / 2 ? 0.0 : x;
        std::fprintf(out,
                     "<line x1=\"%.1f\" y1=\"%d\" x2=\"%.1f\" y2=\"%d\" stroke=\"#e4e4e4\"/>\n"
                     "<text x=\"%.1f\" y=\"%d\" text-anchor=\"middle\">%s</text>\n",
                     xx, top, xx, top + ph, xx, top + ph + 16,
                     logx ? format("1e%g", label).c_str() : format("%g", label).c_str());
    }
    std::fprintf(out, "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"none\" stroke=\"black\"/>\n",
                 left, top, pw, ph);
    /* Error envelope per pixel column. */
    std::vector<double> cmin(static_cast<std::size_t>(pw), 1e300), cmax(static_cast<std::size_t>(pw), -1e300);
    for (const auto &p : pts) {
        const double x = logx ? std::log10(p.first) : p.first;
        // Maps x to the nearest of the pw columns. The clamp on the next line is needed because a
        // point at the edge may come out one column outside after rounding, and col is used as an
        // index.
        int col = static_cast<int>((x - xlo) / (xhi - xlo) * (pw - 1) + 0.5);
        col = std::min(std::max(col, 0), pw - 1);
        cmin[static_cast<std::size_t>(col)] = std::min(cmin[static_cast<std::size_t>(col)], p.second);
        cmax[static_cast<std::size_t>(col)] = std::max(cmax[static_cast<std::size_t>(col)], p.second);
    }
    std::fprintf(out, "<path fill=\"none\" stroke=\"#1f5fa8\" stroke-width=\"1\" d=\"");
    for (int col = 0; col < pw; ++col) {
        const std::size_t c = static_cast<std::size_t>(col);
        // The arrays start at 1e300 and -1e300, so the minimum is still above the maximum exactly
        // where no point fell in the column.
        if (cmin[c] > cmax[c])
            continue;
        double y1 = py(cmax[c]), y2 = py(cmin[c]);
        // y grows downward, so y2, from the smallest error, is the lower end. A column whose
        // errors coincide would have no height and be invisible, so it is drawn one pixel tall.
        if (y2 - y1 < 1)
            y2 = y1 + 1;
        std::fprintf(out, "M%.1f %.1fV%.1f", left + col + 0.5, y1, y2);
    }
    std::fprintf(out, "\"/>\n");
    std::fprintf(out, "<text x=\"%d\" y=\"%d\" text-anchor=\"middle\">%s</text>\n", left + pw / 2,
                 height - 14, xml_escape(xlabel).c_str());
    std::fprintf(out,
                 "<text x=\"18\" y=\"%d\" text-anchor=\"middle\" transform=\"rotate(-90 18 %d)\">"
                 "error (units of the last place)</text>\n",
                 top + ph / 2, top + ph / 2);
    std::fprintf(out, "</svg>\n");
    // Buffered text may not be written until the file is closed, so a failure of fclose counts as
    // a failure to write the plot. Callers read errno for the message.
    return std::fclose(out) == 0;
}

/* ---- Sweep mode ----------------------------------------------------------------------------- */

bool sweepable(const Func &fn) { return fn.spacing == Spacing::Linear || fn.spacing == Spacing::Geometric; }

/* Natural domain of fn at frac f as raw bounds, clipped to the words that exist. */
void natural_raw(const Func &fn, unsigned f, int32_t *lo, int32_t *hi)
{
    *lo = clip_raw(std::ceil(std::ldexp(fn.lo(f), static_cast<int>(f))));
    *hi = clip_raw(std::floor(std::ldexp(fn.hi(f), static_cast<int>(f))));
}

// Evaluates fn at the given words and gathers the statistics. y goes in as the second input
// whatever the function; evaluators with one argument do not read it, and their callers pass 0.
Stats sweep_stats(const Func &fn, const Ctx &c, const std::vector<int32_t> &xs, int32_t y)
{
    Stats s;
    for (int32_t x : xs) {
        Input in[2];
        in[0].raw = x;
        in[1].raw = y;
        accumulate(s, Sample{x, y}, fn.eval(in, c), result_frac(fn, c), c.f);
    }
    return s;
}

// Six significant digits, for reading only. Neighbouring words can print alike, which is why the
// sweep also prints the raw word of its worst point.
std::string value_text(ld v) { return format("%.6Lg", v); }

int run_sweep(const Options &opt)
{
    if (opt.positional.size() != 1)
        fail("sweep takes one function: qvcalc sweep FUNC [options] (try --help)");
    const Func *fn = find_function(opt.positional[0]);
    if (fn == nullptr)
        fail("unknown function '" + qvcalc::shown(opt.positional[0]) + "' (try --help)");
    if (!sweepable(*fn)) {
        std::string names;
        for (const Func &g : functions())
            if (sweepable(g))
                names += std::string(names.empty() ? "" : ", ") + g.name;
        fail(std::string("sweep does not take ") + fn->name + "; it takes " + names);
    }
    const Ctx &c = opt.ctx;
    // pow is the one sweepable row with two arguments, because mul, div and rdiv have
    // Spacing::Pairs. Another two-argument row with linear or geometric spacing would be treated
    // as pow here and in the --y message.
    const bool is_pow = fn->args.size() == 2;
    if (opt.y_given && !is_pow)
        fail("option --y applies to pow only");
    int32_t y = 0;
    if (is_pow) {
        const Parsed p = qvcalc::parse_fixed(opt.y, c.yf);
        if (!p.ok)
            fail(p.error);
        y = p.raw;
    }
    int32_t lo, hi;
    // Natural bounds are rounded inward to whole words: for sin at 16 fraction bits, pi is
    // 205887.4 units, so the range is -205887 to 205887. At 30 bits pi does not fit and the range
    // is cut to the words that exist. --from and --to then replace either end independently.
    natural_raw(*fn, c.f, &lo, &hi);
    if (opt.from_given) {
        const Parsed p = qvcalc::parse_fixed(opt.from, c.f);
        if (!p.ok)
            fail(p.error);
        lo = p.raw;
    }
    if (opt.to_given) {
        const Parsed p = qvcalc::parse_fixed(opt.to, c.f);
        if (!p.ok)
            fail(p.error);
        hi = p.raw;
    }
    if (lo > hi)
        fail("--from must not exceed --to");
    // The geometric default of a function applies only to its whole natural domain. Giving either
    // end switches to linear spacing, since a chosen range may include 0 or negative values; --log
    // asks for geometric spacing explicitly.
    const bool geometric = opt.log_spacing || (!opt.from_given && !opt.to_given && fn->spacing == Spacing::Geometric);
    if (geometric && lo <= 0)
        fail("logarithmic spacing needs a positive range");
    if (!opt.svg.empty()) { /* fail before any output if the plot cannot be written */
        // Opening for writing creates the file or empties an existing one. write_svg opens it
        // again once the sweep has been computed.
        std::FILE *probe = std::fopen(opt.svg.c_str(), "w");
        if (probe == nullptr) {
            std::fprintf(stderr, "qvcalc: cannot write '%s': %s\n", qvcalc::shown(opt.svg).c_str(), std::strerror(errno));
            return kExitIo;
        }
        std::fclose(probe);
    }
    const std::vector<int32_t> xs = spread(lo, hi, opt.points, geometric);
    const Stats s = sweep_stats(*fn, c, xs, y);

    std::printf("sweep %s @%u%s: %ld points from %s to %s (%s)\n", fn->name, c.f,
                is_pow ? format(" with y = %s @%u", value_text(value_of(y, c.yf)).c_str(), c.yf).c_str() : "",
                s.points, value_text(value_of(lo, c.f)).c_str(), value_text(value_of(hi, c.f)).c_str(),
                geometric ? "logarithmic spacing" : "linear spacing");
    // Without an ok point there is no worst case to show, max_abs is still -1 and the means would
    // divide by 0.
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
        const std::string title = format("%s @%u: error against long double", fn->name, c.f);
        if (!write_svg(opt.svg, title, "x", s.plot, static_cast<double>(value_of(lo, c.f)),
                       static_cast<double>(value_of(hi, c.f)), geometric)) {
            std::fprintf(stderr, "qvcalc: cannot write '%s': %s\n", qvcalc::shown(opt.svg).c_str(), std::strerror(errno));
            return kExitIo;
        }
    }
    return 0;
}

/* ---- Report mode --------------------------------------------------------------------------- */

constexpr unsigned kReportFracs[] = {8, 16, 24, 30, 31};
// An odd count, so that a linear sweep over a symmetric range has a point in the middle: sin at 16
// fraction bits is tested at exactly 0.
constexpr long kReportPoints = 20001;
// The exponent of pow keeps this count whatever the count of the base, because the sampled range
// of -4 to 4 would not fit a word at 30 or 31 fraction bits. The factor 65536 in report_pairs and
// the "@16" in domain_text depend on it and must change with it.
constexpr unsigned kPowYFrac = 16;

// One function at one fraction count. fn points into the table of functions(), which outlives the
// rows.
struct ReportRow {
    const Func *fn;
    unsigned f;
    std::string domain;
    Stats s;
};

/* Pairs for the two-argument functions, drawn from a fixed seed. */
std::vector<Sample> report_pairs(const Func &fn, unsigned f)
{
    // The seed depends on the fraction count and on the first letter of the name, so mul, div,
    // rdiv and pow get different sequences. Changing the seed, a name, the number of draws per
    // pair or their order changes the published figures.
    Rng rng(0x5eed0000u + f * 131u + static_cast<unsigned>(fn.name[0]));
    std::vector<Sample> out;
    const std::string name = fn.name;
    const auto geometric_raw = [&]() { /* magnitude spread evenly over 1..2^31-1 in log */
        // Raising the largest word to a power drawn from [0, 1) makes the logarithm uniform: a
        // draw of 0 gives 1 and 0.5 gives 46341. The result is at least 1, so it is usable as a
        // divisor.
        return clip_raw(std::round(std::pow(2147483647.0L, rng.unit())));
    };
    const auto uniform_raw = [&](ld lo, ld hi) { return clip_raw(std::floor(lo + (hi - lo) * rng.unit())); };
    for (long i = 0; i < kReportPoints; ++i) {
        Sample s{0, 0};
        if (name == "mul") { /* both factors below sqrt of the range, so the product fits */
            // At 16 fraction bits the values reach 2^15, so each factor stays below 2^7.5, about
            // 181, and r is that bound in raw units. The braces below evaluate their items left to
            // right, so a takes the first draw and b the second with every compiler.
            const ld r = std::ldexp(std::sqrt(std::ldexp(1.0L, 31 - static_cast<int>(f))), static_cast<int>(f));
            s = {uniform_raw(-r, r), uniform_raw(-r, r)};
        } else if (name == "div") {
            s.a = uniform_raw(-2147483648.0L, 2147483647.0L);
            s.b = geometric_raw();
            // The sign costs a draw of its own. Negating cannot overflow because the magnitude is
            // at most 2^31 - 1.
            if (rng.next() & 1)
                s.b = -s.b;
        } else if (name == "rdiv") {
            s.a = uniform_raw(-2147483648.0L, 2147483647.0L);
            s.b = geometric_raw();
        } else if (name == "pow") {
            s.a = geometric_raw();
            // -4 to 4 expressed in raw units at 16 fraction bits, the count in kPowYFrac.
            s.b = uniform_raw(-4.0L * 65536, 4.0L * 65536);
        }
        out.push_back(s);
    }
    return out;
}

std::string domain_text(const Func &fn, unsigned f)
{
    // The texts for the pair functions and pow are written by hand and must follow the ranges
    // drawn in report_pairs. For mul at 16 fraction bits the exponent is (31 - 16) / 2 = 7.5. The
    // backslashes keep a vertical bar from ending the Markdown table cell.
    const std::string name = fn.name;
    if (name == "mul")
        return format("a, b in ±2^%g", (31.0 - f) / 2);
    if (name == "div")
        return "a any, \\|b\\| log-uniform";
    if (name == "rdiv")
        return "a any, x > 0 log-uniform";
    if (name == "pow")
        return "x > 0 log-uniform, y in [-4, 4] @16";
    int32_t lo, hi;
    natural_raw(fn, f, &lo, &hi);
    if (fn.spacing == Spacing::Geometric)
        return format("[2^-%u, 2^%u) log", f, 31 - f);
    return "[" + value_text(value_of(lo, f)) + ", " + value_text(value_of(hi, f)) + "]";
}

ReportRow report_row(const Func &fn, unsigned f)
{
    ReportRow row{&fn, f, domain_text(fn, f), {}};
    Ctx c;
    c.f = f;
    // The second operand has the same count as the first, except for pow, which gets kPowYFrac
    // below.
    c.yf = f;
    c.digits = 5;
    // Testing the number of arguments as well brings pow here: its spacing is Geometric, but it
    // needs a pair per sample.
    if (fn.spacing == Spacing::Pairs || fn.args.size() == 2) {
        if (std::string(fn.name) == "pow")
            c.yf = kPowYFrac;
        for (const Sample &p : report_pairs(fn, f)) {
            Input in[2];
            in[0].raw = p.a;
            in[1].raw = p.b;
            accumulate(row.s, p, fn.eval(in, c), result_frac(fn, c), c.f);
        }
    } else {
        int32_t lo, hi;
        natural_raw(fn, f, &lo, &hi);
        row.s = sweep_stats(fn, c, spread(lo, hi, kReportPoints, fn.spacing == Spacing::Geometric), 0);
    }
    return row;
}

struct Plot {
    const char *func;
    unsigned f;
};
// The names are looked up without a null check, so each must be in functions(). They must also be
// functions of one argument with a natural domain, because the plots are made by sweep_stats over
// natural_raw.
constexpr Plot kReportPlots[] = {{"sin", 30}, {"exp", 16}, {"log2", 16}};

int run_report(const Options &opt)
{
    if (!opt.positional.empty())
        fail("report takes no arguments (try --help)");
    /* The plots first, so that an unwritable directory fails before any output. */
    std::string plot_links;
    if (!opt.svg_dir.empty()) {
        for (const Plot &p : kReportPlots) {
            const Func *fn = find_function(p.func);
            Ctx c;
            c.f = p.f;
            c.yf = p.f;
            int32_t lo, hi;
            natural_raw(*fn, p.f, &lo, &hi);
            const bool geometric = fn->spacing == Spacing::Geometric;
            // 4001 points over 664 pixel columns leave about six per column on a linear plot,
            // enough for the drawn span to show the spread of the errors.
            const Stats s = sweep_stats(*fn, c, spread(lo, hi, 4001, geometric), 0);
            const std::string file = format("accuracy-%s-%u.svg", p.func, p.f);
            const std::string title = format("%s @%u: error against long double", p.func, p.f);
            if (!write_svg(opt.svg_dir + "/" + file, title, geometric ? "x (logarithmic)" : "x", s.plot,
                           static_cast<double>(value_of(lo, p.f)), static_cast<double>(value_of(hi, p.f)),
                           geometric)) {
                std::fprintf(stderr, "qvcalc: cannot write '%s/%s': %s\n", opt.svg_dir.c_str(), file.c_str(),
                             std::strerror(errno));
                return kExitIo;
            }
            // The link holds the file name without the directory, so it works when the Markdown is
            // stored next to the plots.
            plot_links += format("![%s](%s)\n\n", title.c_str(), file.c_str());
        }
    }
    // The rows of one function are adjacent, one per entry of kReportFracs and in that order. The
    // first table below relies on this. They are all computed before any text is printed.
    std::vector<ReportRow> rows;
    for (const Func &fn : functions())
        if (fn.spacing != Spacing::None)
            for (unsigned f : kReportFracs)
                rows.push_back(report_row(fn, f));

    std::printf("# Accuracy\n\n");
    std::printf("Generated by `./build/tools/qvcalc report --svg-dir docs > docs/accuracy.md` (quorvel %d.%d). Each\n"
                "result is compared with the true value computed in `long double`; the error is\n"
                "result − exact in units of the last place (2^−frac) of the result. The sample is\n"
                "up to %ld points per function and fraction count, spread evenly over the natural domain\n"
                "(logarithmically where the domain spans many octaves; seeded pseudo-random pairs for\n"
                "the two-argument functions). Results whose exact value does not fit in 32 bits\n"
                "(they wrap) and results below one unit (they come back as 0) are counted apart and\n"
                "left out of the error columns.\n\n",
                static_cast<int>(qv_version), static_cast<int>(qv_minor), kReportPoints);
    std::printf("The value-model functions (itox, xtoi, floor, round, ceil, xtox, add, sub) and the\n"
                "float and text conversions are exact or correctly rounded by construction; the unit\n"
                "tests check them bit for bit, and they are not sampled here.\n\n");

    std::printf("## Largest error, units of the last place\n\n| function |");
    for (unsigned f : kReportFracs)
        std::printf(" frac %u |", f);
    std::printf("\n|---|");
    for (std::size_t k = 0; k < std::size(kReportFracs); ++k)
        std::printf("---:|");
    std::printf("\n");
    // Steps one function at a time: rows[i + k] is the same function at the k-th fraction count. A
    // dash stands for a count at which no point had a result that could be judged.
    for (std::size_t i = 0; i < rows.size(); i += std::size(kReportFracs)) {
        std::printf("| %s |", rows[i].fn->name);
        for (std::size_t k = 0; k < std::size(kReportFracs); ++k) {
            const Stats &s = rows[i + k].s;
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
    // The header, this alignment line and the row format below each have eleven columns and have
    // to be changed together.
    std::printf("|---|---:|---|---:|---:|---|---:|---:|---:|---:|---:|\n");
    for (const ReportRow &r : rows) {
        const Stats &s = r.s;
        std::string at = "–";
        if (s.ok > 0) {
            at = value_text(value_of(s.at.a, r.f));
            // b is converted with the count it was sampled at: kPowYFrac for pow and the row's own
            // count for the others.
            if (r.fn->args.size() == 2)
                at += ", " + value_text(value_of(s.at.b, std::string(r.fn->name) == "pow" ? kPowYFrac : r.f));
        }
        // The test of s.ok comes before each division by it. The strings made by format live until
        // the end of the whole printf statement, so passing their c_str() is valid.
        std::printf("| %s | %u | %s | %ld | %s | %s | %s | %s | %ld | %ld | %ld |\n", r.fn->name, r.f,
                    r.domain.c_str(), s.points, s.ok ? format("%.2Lf", s.max_abs).c_str() : "–", at.c_str(),
                    s.ok ? format("%.3Lf", s.sum / s.ok).c_str() : "–",
                    s.ok ? format("%.3Lf", s.sum_abs / s.ok).c_str() : "–", s.wrapped, s.underflow, s.domain);
    }
    return 0;
}

/* ---- Help ----------------------------------------------------------------------------------- */

void print_help()
{
    // The ranges, defaults and report counts in this text are typed by hand, so a change to Ctx,
    // Options, kReportFracs or the limits in parse_options has to be repeated here.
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
    // This list comes from the table, so a new row appears in the help without further work.
    for (const Func &fn : functions())
        std::printf("  %-6s %-4s %s\n", fn.name, fn.usage, fn.summary);
    std::printf("\n"
                "errno is named (EDOM, EINVAL) when a call sets it; inv, isqrt and rdiv also print\n"
                "their qv_rdiv_t record. Exit status: 0 on success, 2 for bad input, 1 when an\n"
                "output file cannot be written.\n");
}

} // namespace

// Chooses the mode from the first word and returns its exit status. help, sweep and report are
// tested before the function table, so a function with one of these names could not be reached.
int main(int argc, char **argv)
{
    if (argc < 2)
        fail("no function given (try --help)");
    const std::string cmd = argv[1];
    if (cmd == "--help" || cmd == "-h" || cmd == "help") {
        print_help();
        return 0;
    }
    if (cmd == "sweep")
        return run_sweep(parse_options(argc, argv, 2, kSweep));
    if (cmd == "report")
        return run_report(parse_options(argc, argv, 2, kReport));
    // The function is looked up before the options are read, so an unknown name is reported first
    // even if the options are wrong too.
    const Func *fn = find_function(cmd);
    if (fn == nullptr)
        fail("unknown function '" + qvcalc::shown(cmd) + "' (try --help)");
    return run_calc(*fn, parse_options(argc, argv, 2, kCalc));
}
