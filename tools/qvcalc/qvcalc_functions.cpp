/* qvcalc's function table: one entry per catalogue row, called through its shape and judged
 * against its long double reference.
 * SPDX-License-Identifier: MIT
 *
 * A function new to the catalogue is callable here at once through its shape and judged against
 * the reference its row names (catalogue_ref.h); its help line is its summary below. */
#include "qvcalc.h"

#include "catalogue_name.h"
#include "catalogue_ref.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <deque>

namespace qvcalc {
namespace {

/* ---- Summaries ------------------------------------------------------------------------------ */

/* What each function computes, in a line for the help, keyed by catalogue name (the catalogue
 * test checks that every row has one). Its reference, and whether it is exact by rule, come from
 * the row. */
struct Summary {
    // Spelled without the qv_ prefix, because the row macro in functions() looks it up by the
    // stringized catalogue name.
    const char *name;
    // Becomes the summary field of the row's Reference, which both help printers show.
    const char *text;
};
// The order here has no effect on the help, which follows the catalogue's order. If a name stood
// here twice, the first entry would win.
const Summary kSummaries[] = {
    {"itox", "integer N as a fixed value"},
    {"xtoi", "floor(X) as an integer"},
    {"floorx", "floor(X) as an integer"},
    {"roundx", "X rounded to an integer, ties toward +inf"},
    {"ceilx", "ceiling(X) as an integer"},
    {"xtox", "X re-expressed with --yfrac fraction bits"},
    {"addx", "A + B"},
    {"subx", "A - B"},
    {"mulx", "A * B (B with --yfrac bits), rounded"},
    {"divx", "A / B (B with --yfrac bits), rounded"},
    {"invx", "1 / X, truncated, with its record"},
    {"rdivx", "A / X through the record of inv X"},
    {"addx_sat", "A + B, saturating"},
    {"subx_sat", "A - B, saturating"},
    {"mulx_sat", "A * B (B with --yfrac bits), rounded, saturating"},
    {"divx_sat", "A / B (B with --yfrac bits), rounded, saturating"},
    {"addx_ovf", "A + B, wrapping, returning 1 where it wrapped"},
    {"subx_ovf", "A - B, wrapping, returning 1 where it wrapped"},
    {"mulx_ovf", "A * B (B with --yfrac bits), rounded, returning 1 where it wrapped"},
    {"divx_ovf", "A / B (B with --yfrac bits), rounded, returning 1 where it wrapped"},
    {"xtox_ovf", "X re-expressed with --yfrac fraction bits, returning 1 where it wrapped"},
    {"ftox", "float V (read as a float) to fixed, saturating"},
    {"dtox", "double V to fixed, saturating"},
    {"xtof", "X as a float"},
    {"xtod", "X as a double"},
    {"sqrtx", "square root"},
    {"isqrtx", "1 / sqrt(X), with its record"},
    {"exp2x", "2^X"},
    {"expx", "e^X"},
    {"exp10x", "10^X"},
    {"log2x", "base-2 logarithm"},
    {"logx", "natural logarithm"},
    {"log10x", "base-10 logarithm"},
    {"powx", "X^Y (Y with --yfrac bits)"},
    {"sinx", "sine of X radians"},
    {"cosx", "cosine of X radians"},
    {"atan2x", "angle of the vector (X, Y) in radians, arguments Y X"},
    {"atanx", "arctangent, radians"},
    {"asinx", "arcsine of X in [-1, 1], radians"},
    {"acosx", "arccosine of X in [-1, 1], radians"},
    {"tanx", "tangent of X radians"},
    {"hypotx", "sqrt(A^2 + B^2), correctly rounded"},
    {"itoa", "integer N as decimal text"},
    {"xtoa", "X as decimal text with -d digits after the point"},
    {"xtoa_fixed", "X as plain decimal text with -d places, exact, ties away from zero"},
    {"xtoa_short", "X as the shortest plain decimal text that reads back as X"},
    {"atox", "decimal TEXT to the nearest fixed value, ties away from zero"},
};

// A linear scan by string comparison. It runs once per catalogue row while functions() builds its
// table, so its cost does not recur with later lookups.
const char *summary_of(const char *name)
{
    for (const Summary &s : kSummaries)
        if (std::strcmp(s.name, name) == 0)
            return s.text;
    // A string rather than null, since the result goes straight to printf's %s in the help.
    return "no summary";
}

/* ---- Calls, one evaluator per shape ---------------------------------------------------------- */

/* Calls op with errno cleared and records what it left there. */
template <class Op> auto traced(int &err, Op op)
{
    // Library calls set errno when they fail but need not reset it on success, so a value left by
    // an earlier call would make judge report a domain error for this one.
    errno = 0;
    auto r = op();
    // Read before anything else runs: the long double reference computed after the call may set
    // errno itself, and that must not be charged to the function under test.
    err = errno;
    return r;
}

/* The reference of fn at a (and b), or "not judged" where qvcalc has none. */
void expect(Outcome &o, const Func &fn, ld a, ld b = 0)
{
    // Both tests go through fn.ref first, since a Func may have no Reference, or one whose two
    // function pointers are both null.
    const bool two = fn.ref != nullptr && fn.ref->two != nullptr;
    const bool one = fn.ref != nullptr && fn.ref->one != nullptr;
    if (!one && !two) {
        // The NaN makes judge answer Undefined, and the cleared flag lets print_result tell a
        // missing reference from a point where the function has no true value.
        o.judged = false;
        o.exact = NAN;
        return;
    }
    // The two-argument form wins where a row has both. For a one-argument reference b is ignored,
    // which is why it can default to 0.
    o.exact = two ? fn.ref->two(a, b) : fn.ref->one(a);
}

// Declared but not defined, so a catalogue row whose shape has no specialisation fails to compile
// instead of failing at run time. Each eval takes the library function as a template argument,
// which gives all of them the one plain signature that the Func table stores as a pointer.
template <Shape S> struct Call;

// One word and its fraction count go in, and the result is read in the same format. The reference
// sees the exact value of the word, not the decimal the user typed, so the error of reading the
// text is not counted against the function.
template <> struct Call<Shape::X_FRAC> {
    template <auto F> static Outcome eval(const Func &fn, const Input *in, const Ctx &c)
    {
        Outcome o;
        o.raw = traced(o.err, [&] { return F(in[0].raw, c.f); });
        expect(o, fn, value_of(in[0].raw, c.f));
        return o;
    }
};
// The exact value is X itself, not X already rounded, so the error shown includes the rounding to
// an integer: floor of 2.75 gives 2 and judge reports -0.75.
template <> struct Call<Shape::X_FRAC_TO_INT> {
    template <auto F> static Outcome eval(const Func &, const Input *in, const Ctx &c)
    {
        Outcome o;
        o.raw = traced(o.err, [&] { return F(in[0].raw, c.f); });
        o.exact = value_of(in[0].raw, c.f);
        return o;
    }
};
// The integer is its own exact value, and judge scales it to the result's format. With 16 fraction
// bits N = 3 should give raw 196608; N = 40000 would need 2621440000, which is beyond 2^31 and is
// judged Wrapped.
template <> struct Call<Shape::INT_FRAC> {
    template <auto F> static Outcome eval(const Func &, const Input *in, const Ctx &c)
    {
        Outcome o;
        o.raw = traced(o.err, [&] { return F(in[0].raw, c.f); });
        o.exact = in[0].raw;
        return o;
    }
};
template <> struct Call<Shape::X_FRAC_FRAC> {
    template <auto F> static Outcome eval(const Func &, const Input *in, const Ctx &c)
    {
        Outcome o;
        o.raw = traced(o.err, [&] { return F(in[0].raw, c.f, c.yf); });
        o.exact = value_of(in[0].raw, c.f);
        return o;
    }
};
// The function is not told the fraction count. Both operands are taken to have c.f bits, and the
// count matters here for the reference and the display.
template <> struct Call<Shape::X_X> {
    template <auto F> static Outcome eval(const Func &fn, const Input *in, const Ctx &c)
    {
        Outcome o;
        o.raw = traced(o.err, [&] { return F(in[0].raw, in[1].raw); });
        expect(o, fn, value_of(in[0].raw, c.f), value_of(in[1].raw, c.f));
        return o;
    }
};
// As for two plain words, but the function also needs the count that both operands share.
template <> struct Call<Shape::X_X_FRAC> {
    template <auto F> static Outcome eval(const Func &fn, const Input *in, const Ctx &c)
    {
        Outcome o;
        o.raw = traced(o.err, [&] { return F(in[0].raw, in[1].raw, c.f); });
        expect(o, fn, value_of(in[0].raw, c.f), value_of(in[1].raw, c.f));
        return o;
    }
};
// The function gets the second operand's count alone, because the result keeps the first one's
// format. For a product, 1.5 at 16 bits (98304) times 2.0 at 8 bits (512), divided by 2^8, is
// 196608, which is 3.0 at 16 bits.
template <> struct Call<Shape::X_Y_SCALE> {
    template <auto F> static Outcome eval(const Func &fn, const Input *in, const Ctx &c)
    {
        Outcome o;
        o.raw = traced(o.err, [&] { return F(in[0].raw, in[1].raw, c.yf); });
        expect(o, fn, value_of(in[0].raw, c.f), value_of(in[1].raw, c.yf));
        // A zero second word is not enough: a product with B = 0 has an ordinary exact value. The
        // NaN from the reference singles out the cases without one, and print_result then names
        // the division by zero.
        o.divided_by_zero = in[1].raw == 0 && std::isnan(o.exact);
        return o;
    }
};
/* The _ovf forms: the stored word is the result, judged as the wrapping function's; the flag
 * is shown beside it. */
template <> struct Call<Shape::X_X_OVF> {
    template <auto F> static Outcome eval(const Func &fn, const Input *in, const Ctx &c)
    {
        Outcome o;
        // Starts at 0 so that the outcome holds a defined word even if the call does not store
        // one.
        int32_t r = 0;
        o.flag = traced(o.err, [&] { return F(in[0].raw, in[1].raw, &r); });
        o.raw = r;
        // The reference gives the true sum or difference, not the wrapped one, so a call that
        // wrapped is also judged Wrapped, independently of the flag it returned.
        expect(o, fn, value_of(in[0].raw, c.f), value_of(in[1].raw, c.f));
        return o;
    }
};
// Combines the two neighbours: the second operand has its own count, as in X_Y_SCALE, and the
// result arrives through a pointer, with the returned flag kept apart.
template <> struct Call<Shape::X_Y_SCALE_OVF> {
    template <auto F> static Outcome eval(const Func &fn, const Input *in, const Ctx &c)
    {
        Outcome o;
        int32_t r = 0;
        o.flag = traced(o.err, [&] { return F(in[0].raw, in[1].raw, c.yf, &r); });
        o.raw = r;
        expect(o, fn, value_of(in[0].raw, c.f), value_of(in[1].raw, c.yf));
        o.divided_by_zero = in[1].raw == 0 && std::isnan(o.exact);
        return o;
    }
};
// No reference is consulted: as in X_FRAC_FRAC the exact result is X, and the stored word is read
// with c.yf fraction bits.
template <> struct Call<Shape::X_FRAC_FRAC_OVF> {
    template <auto F> static Outcome eval(const Func &, const Input *in, const Ctx &c)
    {
        Outcome o;
        int32_t r = 0;
        o.flag = traced(o.err, [&] { return F(in[0].raw, c.f, c.yf, &r); });
        o.raw = r;
        o.exact = value_of(in[0].raw, c.f);
        return o;
    }
};
template <> struct Call<Shape::X_FRAC_REC> {
    template <auto F> static Outcome eval(const Func &fn, const Input *in, const Ctx &c)
    {
        Outcome o;
        o.raw = traced(o.err, [&] { return F(in[0].raw, c.f, &o.rec); });
        // The record is printed when this is set, so a call that reported an error shows its errno
        // and no record.
        o.has_record = o.err == 0;
        expect(o, fn, value_of(in[0].raw, c.f));
        return o;
    }
};
/* The record is the one qv_invx prepares for the second argument. */
template <> struct Call<Shape::X_REC> {
    template <auto F> static Outcome eval(const Func &fn, const Input *in, const Ctx &c)
    {
        Outcome o;
        // The returned inverse is dropped, since what is wanted is the record written into o.rec.
        // That same record is later printed beside the result.
        traced(o.err, [&] { return qv_invx(in[1].raw, c.f, &o.rec); });
        // F must not run on a record whose preparation failed. The exact value has not been
        // computed at this point, which is harmless because judge looks at err first and returns
        // Domain.
        if (o.err != 0)
            return o;
        o.has_record = true;
        // Replaces the errno of the preparation, known to be 0 here, with that of the division
        // itself.
        o.raw = traced(o.err, [&] { return F(in[0].raw, &o.rec); });
        expect(o, fn, value_of(in[0].raw, c.f), value_of(in[1].raw, c.f));
        return o;
    }
};
// The exact value is the float after parsing, widened without loss, so the rounding of the typed
// decimal is shown as the argument's used value and not as an error of the function. A NaN
// argument makes the exact value NaN, and an infinite one falls outside every range and is judged
// Wrapped.
template <> struct Call<Shape::FLOAT_FRAC> {
    template <auto F> static Outcome eval(const Func &, const Input *in, const Ctx &c)
    {
        Outcome o;
        o.raw = traced(o.err, [&] { return F(in[0].fv, c.f); });
        o.exact = in[0].fv;
        return o;
    }
};
// As for float: long double holds any double, so the exact value is the argument itself.
template <> struct Call<Shape::DOUBLE_FRAC> {
    template <auto F> static Outcome eval(const Func &, const Input *in, const Ctx &c)
    {
        Outcome o;
        o.raw = traced(o.err, [&] { return F(in[0].dv, c.f); });
        o.exact = in[0].dv;
        return o;
    }
};
// The result goes to fv instead of raw, and judge is not applied to it: print_result shows the
// plain difference. A word with more than 24 significant bits may have to be rounded to fit a
// float.
template <> struct Call<Shape::X_FRAC_TO_FLOAT> {
    template <auto F> static Outcome eval(const Func &, const Input *in, const Ctx &c)
    {
        Outcome o;
        o.fv = traced(o.err, [&] { return F(in[0].raw, c.f); });
        o.exact = value_of(in[0].raw, c.f);
        return o;
    }
};
// Any 32-bit word fits in the 53-bit significand of a double, so a difference other than 0 would
// point at the conversion.
template <> struct Call<Shape::X_FRAC_TO_DOUBLE> {
    template <auto F> static Outcome eval(const Func &, const Input *in, const Ctx &c)
    {
        Outcome o;
        o.dv = traced(o.err, [&] { return F(in[0].raw, c.f); });
        o.exact = value_of(in[0].raw, c.f);
        return o;
    }
};
// Unlike X_Y_SCALE, the function is told both counts, one after each word. The result is read with
// the first operand's count.
template <> struct Call<Shape::X_FRAC_Y_FRAC> {
    template <auto F> static Outcome eval(const Func &fn, const Input *in, const Ctx &c)
    {
        Outcome o;
        o.raw = traced(o.err, [&] { return F(in[0].raw, c.f, in[1].raw, c.yf); });
        expect(o, fn, value_of(in[0].raw, c.f), value_of(in[1].raw, c.yf));
        return o;
    }
};
template <> struct Call<Shape::INT_TO_TEXT> {
    template <auto F> static Outcome eval(const Func &, const Input *in, const Ctx &)
    {
        Outcome o;
        // One byte more than the library's own size, zero-filled, so that even a text of
        // QV_ITOA_BUFSIZE characters stays within the array.
        char buf[QV_ITOA_BUFSIZE + 1] = {};
        const int n = traced(o.err, [&] { return F(buf, in[0].raw); });
        if (n >= 0 && n <= QV_ITOA_BUFSIZE)
            o.text.assign(buf, static_cast<std::size_t>(n));
        // For text results raw carries the returned length, or the negative value that
        // print_result turns into an errno message. It is kept even when the text was not copied.
        o.raw = n;
        // A NaN here makes print_result leave out the exact value, which would just repeat the
        // integer argument.
        o.exact = NAN;
        return o;
    }
};
template <> struct Call<Shape::X_FRAC_N_TO_TEXT> {
    template <auto F> static Outcome eval(const Func &, const Input *in, const Ctx &c)
    {
        Outcome o;
        /* Room for any text of this shape: qv_xtoa needs QV_XTOA_BUFSIZE(digits); a fixed-point
         * writer with `digits` decimals needs at most 13 more (sign, ten digits, point, NUL). */
        std::vector<char> buf(static_cast<std::size_t>(c.digits) + 32, '\0');
        const int n = traced(o.err, [&] { return F(buf.data(), in[0].raw, c.f, c.digits); });
        // The strict bound keeps the terminating NUL inside the buffer, and the test for a
        // negative n has to come before the cast, which would turn it into a huge size.
        if (n >= 0 && static_cast<std::size_t>(n) < buf.size())
            o.text.assign(buf.data(), static_cast<std::size_t>(n));
        o.raw = n;
        o.exact = value_of(in[0].raw, c.f);
        return o;
    }
};

template <> struct Call<Shape::X_FRAC_TO_TEXT> {
    template <auto F> static Outcome eval(const Func &, const Input *in, const Ctx &c)
    {
        Outcome o;
        char buf[QV_XTOA_SHORT_BUFSIZE + 1] = {};
        const int n = traced(o.err, [&] { return F(buf, in[0].raw, c.f); });
        // Copies the text when the length leaves room for the NUL, so a failed or impossible
        // length gives an empty text and still shows in raw.
        if (n >= 0 && n < QV_XTOA_SHORT_BUFSIZE)
            o.text.assign(buf, static_cast<std::size_t>(n));
        o.raw = n;
        o.exact = value_of(in[0].raw, c.f);
        return o;
    }
};

/* The text as given; the exact value as long double tells it, for the error shown. */
template <> struct Call<Shape::TEXT_FRAC> {
    template <auto F> static Outcome eval(const Func &, const Input *in, const Ctx &c)
    {
        Outcome o;
        char *end = nullptr;
        // The function reports through end where it stopped reading. The pointer runs into
        // in[0].text, which must outlive its use below; the assignment to o.text makes a copy.
        o.raw = traced(o.err, [&] { return F(in[0].text.c_str(), &end, c.f); });
        o.exact = std::strtold(in[0].text.c_str(), nullptr);
        // errno is tested first because end may still be null after a failed call. For "1.5abc",
        // read up to the letters, the outcome's text becomes "abc" and is shown as unread.
        if (o.err == 0 && *end != '\0')
            o.text = end; /* what was left unread */
        return o;
    }
};

/* The calculator's name: the catalogue name without the "x" that ends its stem (sinx: sin,
 * mulx_sat: mul_sat), except where the stem is a conversion to fixed ("...tox": itox, xtox). */
using qvtool::short_name;

} // namespace

// The one description of a shape that the command line and help work from. The args must stand in
// the order in which Call<S>::eval reads in[0] and in[1], and their number is the group size
// run_calc uses; res selects how the result is judged and printed; a bit absent from uses makes
// run_calc refuse that option. The entries are static, so the returned references stay valid.
const ShapeInfo &shape_info(Shape s)
{
    using A = Arg;
    // Shared by X_FRAC and X_FRAC_REC, which look alike from outside since the record is an extra
    // output, and by the fallback at the end.
    static const ShapeInfo kX{{A::Fixed}, Res::Fixed, "X", kUsesFrac | kUsesDigits};
    switch (s) {
    case Shape::X_FRAC: return kX;
    // The result is a whole number, yet -d still applies: it sets how many digits of the exact
    // value are shown.
    case Shape::X_FRAC_TO_INT: {
        static const ShapeInfo i{{A::Fixed}, Res::Int, "X", kUsesFrac | kUsesDigits};
        return i;
    }
    case Shape::INT_FRAC: {
        static const ShapeInfo i{{A::Int}, Res::Fixed, "N", kUsesFrac | kUsesDigits};
        return i;
    }
    // Res::FixedY is what makes the result be read, judged and printed with --yfrac bits.
    case Shape::X_FRAC_FRAC: {
        static const ShapeInfo i{{A::Fixed}, Res::FixedY, "X", kUsesFrac | kUsesYfrac | kUsesDigits};
        return i;
    }
    case Shape::X_X:
    case Shape::X_X_FRAC: {
        static const ShapeInfo i{{A::Fixed, A::Fixed}, Res::Fixed, "A B", kUsesFrac | kUsesDigits};
        return i;
    }
    case Shape::X_Y_SCALE: {
        static const ShapeInfo i{{A::Fixed, A::FixedY}, Res::Fixed, "A B", kUsesFrac | kUsesYfrac | kUsesDigits};
        return i;
    }
    case Shape::X_FRAC_REC: return kX;
    // The user types the divisor itself as X; the record made from it never appears as an
    // argument.
    case Shape::X_REC: {
        static const ShapeInfo i{{A::Fixed, A::Fixed}, Res::Fixed, "A X", kUsesFrac | kUsesDigits};
        return i;
    }
    case Shape::FLOAT_FRAC: {
        static const ShapeInfo i{{A::Float}, Res::Fixed, "V", kUsesFrac | kUsesDigits};
        return i;
    }
    case Shape::DOUBLE_FRAC: {
        static const ShapeInfo i{{A::Double}, Res::Fixed, "V", kUsesFrac | kUsesDigits};
        return i;
    }
    // No digits bit: the result is printed with a fixed number of significant digits, so -d would
    // change nothing and is refused.
    case Shape::X_FRAC_TO_FLOAT: {
        static const ShapeInfo i{{A::Fixed}, Res::Float, "X", kUsesFrac};
        return i;
    }
    case Shape::X_FRAC_TO_DOUBLE: {
        static const ShapeInfo i{{A::Fixed}, Res::Double, "X", kUsesFrac};
        return i;
    }
    case Shape::X_FRAC_Y_FRAC: {
        static const ShapeInfo i{{A::Fixed, A::FixedY}, Res::Fixed, "X Y", kUsesFrac | kUsesYfrac | kUsesDigits};
        return i;
    }
    // An integer turned into text has no format at all, so -f, --yfrac and -d are all refused.
    case Shape::INT_TO_TEXT: {
        static const ShapeInfo i{{A::Int}, Res::Text, "N", 0};
        return i;
    }
    case Shape::X_FRAC_N_TO_TEXT: {
        static const ShapeInfo i{{A::Fixed}, Res::Text, "X", kUsesFrac | kUsesDigits};
        return i;
    }
    case Shape::X_X_OVF: {
        static const ShapeInfo i{{A::Fixed, A::Fixed}, Res::Fixed, "A B", kUsesFrac | kUsesDigits};
        return i;
    }
    case Shape::X_Y_SCALE_OVF: {
        static const ShapeInfo i{{A::Fixed, A::FixedY}, Res::Fixed, "A B", kUsesFrac | kUsesYfrac | kUsesDigits};
        return i;
    }
    case Shape::X_FRAC_FRAC_OVF: {
        static const ShapeInfo i{{A::Fixed}, Res::FixedY, "X", kUsesFrac | kUsesYfrac | kUsesDigits};
        return i;
    }
    // The value alone determines how many digits the text has, so -d is not offered.
    case Shape::X_FRAC_TO_TEXT: {
        static const ShapeInfo i{{A::Fixed}, Res::Text, "X", kUsesFrac};
        return i;
    }
    case Shape::TEXT_FRAC: {
        static const ShapeInfo i{{A::Text}, Res::Fixed, "TEXT", kUsesFrac | kUsesDigits};
        return i;
    }
    }
    // The switch has no default, which lets a compiler warn about a shape added to the enum but
    // not described here. This return covers values outside the enum.
    return kX;
}

const char *domain_name(Domain d)
{
    switch (d) {
// Makes the name and the enumerator the same token, so the two cannot drift apart. A renamed
// domain changes the returned text with it.
#define QVCALC_DOMAIN(n) \
    case Domain::n: return #n;
        QVCALC_DOMAIN(any) QVCALC_DOMAIN(integer) QVCALC_DOMAIN(positive) QVCALC_DOMAIN(angle)
        QVCALC_DOMAIN(unit)
        QVCALC_DOMAIN(exp2_arg) QVCALC_DOMAIN(exp_arg) QVCALC_DOMAIN(exp10_arg)
        QVCALC_DOMAIN(factors) QVCALC_DOMAIN(divisor) QVCALC_DOMAIN(quotient)
        QVCALC_DOMAIN(power)
#undef QVCALC_DOMAIN
    }
    return "?";
}

const char *domain_summary(Domain d)
{
    switch (d) {
    case Domain::any: return "every word";
    case Domain::integer: return "an integer n with n * 2^frac in range";
    case Domain::positive: return "x > 0, spread in log from 2^-frac up";
    case Domain::angle: return "[-pi, pi] radians";
    case Domain::unit: return "[-1, 1]";
    // With 16 fraction bits this is [-16, 15]: 2^-16 is one unit of the result, and 2^15 is where
    // the range ends.
    case Domain::exp2_arg: return "[-frac, 31 - frac], results that neither vanish nor wrap";
    case Domain::exp_arg: return "[-frac, 31 - frac] times ln 2, results that neither vanish nor wrap";
    case Domain::exp10_arg: return "[-frac, 31 - frac] times log10 2, results that neither vanish nor wrap";
    // With 16 fraction bits each factor stays within 2^7.5, about 181, so the product stays within
    // 2^15, the limit of that format.
    case Domain::factors: return "a, b within +-2^((31 - frac) / 2), so that the product fits";
    case Domain::divisor: return "a any, b nonzero of either sign with |b| spread in log";
    // With 16 fraction bits q stays within 2^14, half of the format's range, which leaves room for
    // the rounding of a.
    case Domain::quotient: return "b as for divisor, a = b q with q uniform in +-2^(30 - frac)";
    case Domain::power: return "x > 0 spread in log, y in [-4, 4]";
    }
    return "?";
}

// True for exactly the shapes whose evaluator calls expect. The others take the exact value from
// their input or have none to show. A new shape that calls expect has to be listed here too, since
// run_calc also uses this to decide where --trace and --float apply.
bool needs_reference(Shape s)
{
    switch (s) {
    case Shape::X_FRAC:
    case Shape::X_X:
    case Shape::X_X_FRAC:
    case Shape::X_Y_SCALE:
    case Shape::X_X_OVF:
    case Shape::X_Y_SCALE_OVF:
    case Shape::X_FRAC_REC:
    case Shape::X_REC:
    case Shape::X_FRAC_Y_FRAC: return true;
    default: return false;
    }
}

// Functions marked exact in the catalogue are left out, as are those without any reference
// function to compare with.
bool Func::sampled() const
{
    return ref != nullptr && !ref->exact && (ref->one != nullptr || ref->two != nullptr);
}

// Built on the first call and shared from then on. C++ guarantees that the initialisation of a
// local static runs once, even when several threads arrive together, and the Func pointers handed
// out stay valid because the vector is not changed afterwards.
const std::vector<Func> &functions()
{
    static const std::vector<Func> table = [] {
        std::vector<Func> t;
        /* The references live as long as the table; a deque keeps their addresses. */
        static std::deque<Reference> refs;
// Each row expands to two statements whose order matters: the Reference is stored first, then the
// Func takes the address of the one just added. The row named sinx gives the names "sinx" and
// "sin" and an evaluator bound to qv_sinx, so a row that names a function the library lacks does
// not compile.
#define QV_CATALOGUE_ROW(name, shape, domain, counterpart, goal, reference, accuracy, digest, fuzz)  \
    refs.push_back(Reference{#name, summary_of(#name), qvref::reference.one, qvref::reference.two,     \
                             std::strcmp(#accuracy, "exact") == 0});                                  \
    t.push_back(Func{#name, short_name(#name), Shape::shape, Domain::domain, #counterpart, goal,        \
                     &Call<Shape::shape>::eval<qv_##name>, &refs.back()});
#include "catalogue.def"
        return t;
    }();
    return table;
}

const Func *find_function(std::string name)
{
    // Comparing a substring is fine for words shorter than three letters: they simply do not
    // match. The parameter is taken by value because the prefix is cut from it.
    if (name.compare(0, 3, "qv_") == 0)
        name = name.substr(3);
    // Either name is accepted, so sin, sinx and qv_sinx find the same entry. On a clash the
    // earlier catalogue row wins.
    for (const Func &fn : functions())
        if (name == fn.shortname || name == fn.name)
            return &fn;
    // Not an error here: dispatch takes a word that names no function as a formula.
    return nullptr;
}

// The scale on which judge compares and print_result writes the raw word. Integer, text and
// floating results give 0, so an integer is compared with the exact value as it is.
unsigned result_frac(const Func &fn, const Ctx &c)
{
    const Res r = fn.info().res;
    return r == Res::FixedY ? c.yf : r == Res::Fixed ? c.f : 0;
}

Verdict judge(const Outcome &o, unsigned rf, ld *err_units, ld *exact_units)
{
    // Tested before the exact value is looked at, because an evaluator that gave up early has not
    // set it. On this path and the next, neither output parameter is written, so callers must
    // initialise them.
    if (o.err != 0)
        return Verdict::Domain;
    if (std::isnan(o.exact))
        return Verdict::Undefined;
    // Brings the exact value to units of the result's last place by a power of two, which adds no
    // rounding of its own. An exact 1.5 at 16 bits becomes 98304.
    const ld e = std::ldexp(o.exact, static_cast<int>(rf));
    *exact_units = e;
    const ld two31 = 2147483648.0L;
    const ld diff = static_cast<ld>(o.raw) - e;
    // The range test alone would miss a value just inside that rounds over the edge: an exact
    // 2147483647.6 whose result wrapped to -2147483648 is in range but differs by almost 2^32,
    // which the second test catches. Saturated results are judged Wrapped as well, and
    // print_result tells them apart.
    if (!(e >= -two31 && e < two31) || std::fabs(diff) >= two31)
        return Verdict::Wrapped;
    *err_units = diff;
    // A nonzero value smaller than one unit that came out as 0. The error is already stored and is
    // shown too. With an exact value of 1.2 units a raw 0 is not an underflow but an ordinary
    // result with error -1.2.
    if (o.raw == 0 && e != 0 && std::fabs(e) < 1)
        return Verdict::Underflow;
    return Verdict::Ok;
}

} // namespace qvcalc
