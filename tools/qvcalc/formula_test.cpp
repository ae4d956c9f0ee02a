/* qvcalc's formulas: precedence and errors of the parser, hand-computed results, wraps and domain
 * errors at their step, the float evaluation, and the fast path against the stepwise one.
 * SPDX-License-Identifier: MIT */
#include "formula.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

namespace {

using namespace qvcalc::formula;

/* The tree as a prefix expression, written from the node fields alone. */
std::string tree(const Formula &f, int i)
{
    // Operands sit earlier in the node list than the nodes using them, so the recursion always
    // moves to smaller indices and ends at literals, constants or variables.
    const Node &n = f.nodes[static_cast<std::size_t>(i)];
    switch (n.kind) {
    // The word is printed, not the source text, so the expected trees read naturally just at 0
    // fraction bits, where 2e1 has the word 20 and raw:0xff the word 255.
    case Kind::Literal: return std::to_string(n.raw);
    case Kind::Constant:
    case Kind::Variable: return n.name;
    // Unary minus is computed as qv_subx(0, x), and its operand is read from b, not a; the default
    // branch below would print the wrong child.
    case Kind::Neg: {
        std::string s = "(neg ";
        return s.append(tree(f, n.b)).append(")");
    }
    default: break;
    }
    std::string s = "(";
    s.append(n.name).append(" ").append(tree(f, n.a));
    // b stays -1 for a call with one argument, which is how sqrt prints one operand and atan2 two.
    if (n.b >= 0)
        s.append(" ").append(tree(f, n.b));
    return s + ")";
}

// With the default of 0 fraction bits an integer literal's word is the integer itself. A failed
// parse is reported by EXPECT_TRUE, since the ASSERT macros cannot be used in a function that
// returns a value.
Formula parsed(const std::string &text, unsigned frac = 0)
{
    Formula f;
    ParseError e;
    EXPECT_TRUE(parse(text, frac, frac, &f, &e)) << text << ": " << e.message;
    return f;
}

TEST(FormulaParse, PrecedenceTable)
{
    // Each row pairs a formula with its prefix form, so grouping is visible without evaluating
    // anything: 8-4-2 must nest to the left, and -2*x must hold the literal -2 where -x*y holds a
    // neg node. Names are the calculator's, so hypotx prints as hypot.
    const struct {
        const char *text, *tree;
    } cases[] = {
        {"1+2*3", "(add 1 (mul 2 3))"},
        {"1*2+3", "(add (mul 1 2) 3)"},
        {"8-4-2", "(sub (sub 8 4) 2)"},
        {"8/4/2", "(div (div 8 4) 2)"},
        {"(1+2)*3", "(mul (add 1 2) 3)"},
        {"-x*y", "(mul (neg x) y)"},
        {"x*-y", "(mul x (neg y))"},
        {"- -x", "(neg (neg x))"},
        {"+x", "x"},
        {"-2*x", "(mul -2 x)"},
        {"x-2", "(sub x 2)"},
        {"x - -2", "(sub x -2)"},
        {"-(x)", "(neg x)"},
        {" sqrt ( x*x + y*y ) ", "(sqrt (add (mul x x) (mul y y)))"},
        {"atan2(y, x)+pi", "(add (atan2 y x) pi)"},
        {"pow(2, -x)", "(pow 2 (neg x))"},
        {"hypotx(1,2)", "(hypot 1 2)"},
        {"2e1+1e+1+1E-0", "(add (add 20 10) 1)"},
        {"raw:7+raw:-7+raw:0xff", "(add (add 7 -7) 255)"},
    };
    for (const auto &c : cases) {
        // The root is the last node, hence the index size() - 1.
        const Formula f = parsed(c.text);
        EXPECT_EQ(tree(f, static_cast<int>(f.nodes.size()) - 1), c.tree) << c.text;
    }
    /* Variables are listed once, in order of first use. */
    const Formula f = parsed("y*x+y");
    ASSERT_EQ(f.vars.size(), 2u);
    EXPECT_EQ(f.vars[0], "y");
    EXPECT_EQ(f.vars[1], "x");
    EXPECT_EQ(f.operations(), 2u);
}

TEST(FormulaParse, ErrorsWithPositions)
{
    // pos is a byte offset from 0 and marks where the caret goes, which need not be where reading
    // stopped: for 2*(1+2 it is 2, the parenthesis left open, not the end of the text. For a wrong
    // argument count it is the start of the function's name.
    const struct {
        const char *text;
        unsigned frac;
        std::size_t pos;
        const char *message; /* a part of the message */
    } cases[] = {
        {"", 16, 0, "empty formula"},
        {"   ", 16, 0, "empty formula"},
        {"1+", 16, 2, "formula ends where a value is expected"},
        {"(1+2", 16, 0, "'(' is not closed"},
        {"2*(1+2", 16, 2, "'(' is not closed"},
        {"1+2)", 16, 3, "unexpected ')' (no '(' to close)"},
        {"2 $ 3", 16, 2, "unexpected '$'"},
        {"x y", 16, 2, "unexpected 'y'"},
        {"sin(1,2)", 16, 0, "sin takes 1 argument, not 2"},
        {"1+atan2(1)", 16, 2, "atan2 takes 2 arguments, not 1"},
        {"hypot()", 16, 0, "hypot takes 2 arguments, not 0"},
        {"sin(1", 16, 0, "'sin(' is not closed"},
        {"frob(1)", 16, 0, "unknown function 'frob'"},
        {"2*sin", 16, 2, "'sin' is a function: write sin(...)"},
        {"itoa(1)", 16, 0, "not usable in a formula"},
        {"1+40000", 16, 2, "'40000' is out of range for 16 fraction bits"},
        {"x*-32769", 16, 2, "'-32769' is out of range for 16 fraction bits"},
        {"pi", 31, 0, "'pi' is out of range for 31 fraction bits"},
        {"raw:0x123456789", 16, 0, "more than 32 bits"},
        {"1.2.3", 16, 3, "unexpected '.'"},
        {"1\n2", 16, 1, "other than printable ASCII"},
        {"x\xc3\xa9", 16, 1, "other than printable ASCII"},
    };
    for (const auto &c : cases) {
        Formula f;
        ParseError e;
        EXPECT_FALSE(parse(c.text, c.frac, c.frac, &f, &e)) << c.text;
        EXPECT_NE(e.message.find(c.message), std::string::npos) << c.text << ": " << e.message;
        EXPECT_EQ(e.pos, c.pos) << c.text << ": " << e.message;
    }
    /* -32768 is in range at 16 bits though 32768 is not: the minus belongs to the literal. */
    EXPECT_EQ(parsed("-32768", 16).nodes.back().raw, INT32_MIN);
    /* Nesting is bounded, not recursed through without end. */
    Formula f;
    ParseError e;
    EXPECT_FALSE(parse(std::string(5000, '('), 16, 16, &f, &e));
    // The parentheses balance here, so depth alone can be the reason for refusal; the 5000 above
    // are also unclosed. The message checked next is the one this second call leaves in e.
    EXPECT_FALSE(parse(std::string(300, '(') + "1" + std::string(300, ')'), 16, 16, &f, &e));
    EXPECT_NE(e.message.find("nested too deeply"), std::string::npos);
}

struct Eval {
    const char *text;
    unsigned frac;
    int32_t raw;
};

// Parses and evaluates in one go, with yfrac equal to frac. vals are matched to variables by order
// of first use in the formula, not by name, and there must be one for each variable.
Result run(const std::string &text, unsigned frac, const std::vector<std::string> &vals = {},
           bool with_float = false)
{
    Formula f;
    ParseError e;
    EXPECT_TRUE(parse(text, frac, frac, &f, &e)) << text << ": " << e.message;
    std::vector<Value> v(vals.size());
    std::string message;
    for (std::size_t i = 0; i < vals.size(); ++i)
        EXPECT_TRUE(parse_value(vals[i], frac, &v[i], &message)) << message;
    return evaluate(f, v, with_float);
}

TEST(FormulaEval, HandComputedResults)
{
    // The expected numbers are words, the value times 2^frac. The last row is the largest sum that
    // still fits: 32767 * 65536 + 65535 = 2147483647, so one unit more would wrap.
    const Eval cases[] = {
        {"1+2", 16, 196608},
        {"2*3-1", 16, 5 << 16},
        {"2-3*4", 16, -10 * 65536},
        {"(2-3)*4", 16, -4 * 65536},
        {"-x*y", 16, -6 * 65536},   /* x = 2, y = 3 below */
        {"1.5*2.25", 16, 221184},   /* 3.375 exactly */
        {"2/3", 16, 43691},         /* 43690.67 rounded */
        {"-2/3", 16, -43691},       /* the magnitude rounds, the sign follows */
        {"0.1+0.2", 16, 6554 + 13107},
        {"pi", 16, 205887},
        {"e", 16, 178145},
        {"ln2", 31, 1488522236},
        {"ln10", 16, 150902},
        {"sqrt2", 30, 1518500250},
        {"hypot(3, 4)", 16, 5 << 16},
        {"hypot(3, 4)*2", 0, 10},
        {"32767+raw:65535", 16, INT32_MAX},
    };
    for (const Eval &c : cases) {
        // An x anywhere in the text selects the two values 2 and 3. A new row that has an x in a
        // function name, such as exp, would get them too.
        const bool xy = std::string(c.text).find('x') != std::string::npos;
        const Result r = run(c.text, c.frac, xy ? std::vector<std::string>{"2", "3"} : std::vector<std::string>{});
        EXPECT_EQ(r.status, Status::Ok) << c.text;
        EXPECT_EQ(r.raw, c.raw) << c.text;
    }
}

TEST(FormulaEval, ErrorTermsOfSteps)
{
    /* 0.1 + 0.2 at 16 bits: the words 6554 and 13107 add exactly, the whole is 0.2 units above
     * the exact 0.3 (19660.8 units). */
    const Result r = run("0.1+0.2", 16);
    ASSERT_EQ(r.steps.size(), 1u);
    // ldexp by 16 turns a value into units of the last fraction bit. own starts from the rounded
    // inputs, so it is 19661 units here and the addition itself adds no error.
    EXPECT_NEAR(std::ldexp(r.steps[0].own, 16), 19661.0L, 1e-9L);
    EXPECT_NEAR(std::ldexp(r.exact, 16) - r.raw, -0.2L, 1e-9L);
    /* 2/3*3: the division's own error is -1/3 unit; the product's running error triples it. */
    const Result q = run("2/3*3", 16);
    ASSERT_EQ(q.steps.size(), 2u);
    // The word is 43691 and the quotient 43690.67 units. The difference is taken as word minus
    // reference, the opposite order to the check of 0.1+0.2 above.
    EXPECT_NEAR(q.steps[0].raw - std::ldexp(q.steps[0].own, 16), 1.0L / 3, 1e-9L);
    // 43691 * 3 = 131073 with nothing to round, against 131072 for the exact 2, so the whole error
    // of one unit comes from the division.
    EXPECT_EQ(q.raw, 131073);
    EXPECT_NEAR(q.raw - std::ldexp(q.exact, 16), 1.0L, 1e-9L);
}

TEST(FormulaEval, WrapsAndDomainErrorsStopAtTheirStep)
{
    // pos and len must pick out the failing subformula, not the whole text: in 1 + x*x that is the
    // three characters at 4, and in log(x - x) * 2 the call without the product after it.
    const struct {
        const char *text;
        std::vector<std::string> vals;
        Status status;
        std::size_t pos, len; /* the failing node's text */
        int err;
    } cases[] = {
        {"1 + x*x", {"200"}, Status::Wrapped, 4, 3, 0},       /* 40000 does not fit at 16 bits */
        {"32767 + 1", {}, Status::Wrapped, 0, 9, 0},
        {"-x", {"-32768"}, Status::Wrapped, 0, 2, 0},         /* 0 - INT32_MIN */
        {"1 + sqrt(0-1)", {}, Status::Domain, 4, 9, EDOM},
        {"log(x - x) * 2", {"5"}, Status::Domain, 0, 10, EDOM},
        {"1/(x-x)", {"5"}, Status::Domain, 0, 7, 0},          /* zero divisor: not called */
        {"asin(2)", {}, Status::Domain, 0, 7, EDOM},
    };
    for (const auto &c : cases) {
        Formula f;
        ParseError e;
        ASSERT_TRUE(parse(c.text, 16, 16, &f, &e)) << e.message;
        std::vector<Value> v(c.vals.size());
        std::string message;
        for (std::size_t i = 0; i < c.vals.size(); ++i)
            ASSERT_TRUE(parse_value(c.vals[i], 16, &v[i], &message));
        const Result r = evaluate(f, v, false);
        EXPECT_EQ(r.status, c.status) << c.text;
        // failed is -1 when no step failed, and the cast below would turn that into a huge index,
        // so the test has to stop here.
        ASSERT_GE(r.failed, 0) << c.text;
        const Node &n = f.nodes[static_cast<std::size_t>(r.failed)];
        EXPECT_EQ(n.pos, c.pos) << c.text;
        EXPECT_EQ(n.len, c.len) << c.text;
        EXPECT_EQ(r.err, c.err) << c.text;
        EXPECT_TRUE(std::isnan(r.exact)) << c.text;
        // run_fixed needs one slot for each node; 64 is ample for these short formulas, but a much
        // longer row would need more.
        int32_t slots[64], out = 0;
        std::vector<int32_t> raws;
        for (const Value &x : v)
            raws.push_back(x.raw);
        /* The fast path agrees that something failed where errno or a zero divisor says so. */
        if (c.status == Status::Domain) {
            // Wrapped rows are left out because run_fixed returns false just for domain errors and
            // zero divisors. The slots are filled anew for each formula, as they hold its own
            // literals and constants.
            init_slots(f, slots);
            EXPECT_FALSE(run_fixed(f, raws.data(), slots, &out)) << c.text;
        }
    }
    /* A saturating step is no failure. */
    const Result s = run("addx_sat(32767, 1) - 1", 16);
    EXPECT_EQ(s.status, Status::Ok);
    EXPECT_TRUE(s.saturated);
    // The sum stops at INT32_MAX instead of wrapping, and the subtraction then takes off 1.0,
    // which is 65536 units.
    EXPECT_EQ(s.raw, INT32_MAX - 65536);
}

TEST(FormulaEval, FloatSideBySide)
{
    const Result r = run("0.1+0.2", 16, {}, true);
    ASSERT_TRUE(r.has_float);
    EXPECT_EQ(r.fv, 0.300000011920928955078125f); /* 0.1f + 0.2f, one rounding */
    const Result d = run("1/x", 16, {"3"}, true);
    EXPECT_EQ(d.fv, 0.3333333432674407958984375f);
    /* rdiv's float is the reciprocal once, then a product: 1/3 rounded, times 3, rounded. */
    const Result q = run("rdiv(x, 3)", 16, {"3"}, true);
    EXPECT_EQ(q.fv, 1.0f);
}

TEST(FormulaEval, FastPathMatchesSteps)
{
    /* Over a grid, the calls alone give the stepwise result wherever both succeed. */
    Formula f;
    ParseError e;
    ASSERT_TRUE(parse("sqrt(x*x + y*y) - atan2(y, x)/3 + exp(-x)", 16, 16, &f, &e)) << e.message;
    std::vector<int32_t> slots(f.nodes.size());
    // One fill serves every run below, including the batch, since literals and constants do not
    // change between points.
    init_slots(f, slots.data());
    int agreed = 0;
    // The words run from about -4.58 to 4.58 in steps of roughly 0.12, giving 76 values on each
    // axis and 5776 points.
    for (int32_t xr = -300000; xr <= 300000; xr += 7919)
        for (int32_t yr = -300000; yr <= 300000; yr += 7907) {
            // x comes first because the formula uses it first. The float field can stay 0, as the
            // evaluation is asked for no float.
            const std::vector<Value> v{{xr, qvcalc::value_of(xr, 16), 0}, {yr, qvcalc::value_of(yr, 16), 0}};
            const Result r = evaluate(f, v, false);
            const int32_t vars[2] = {xr, yr};
            int32_t out = 0;
            const bool ok = run_fixed(f, vars, slots.data(), &out);
            // Points where the stepwise evaluation stops are skipped: a wrap is not reported by
            // run_fixed, so there is no result to compare.
            if (r.status == Status::Ok) {
                ASSERT_TRUE(ok);
                ASSERT_EQ(out, r.raw) << xr << " " << yr;
                ASSERT_NEAR(static_cast<double>(run_exact(f, std::vector<qvcalc::ld>{v[0].exact, v[1].exact}.data())),
                            static_cast<double>(r.exact), 1e-12);
                ++agreed;
            }
        }
    // Without this the loop would pass even if no point had been compared.
    EXPECT_GT(agreed, 1000);
    /* The batch gives each point's word and success as a single run does. */
    std::vector<int32_t> vars, out(2000);
    for (int i = 0; i < 1000; ++i) {
        // The unsigned product wraps modulo 2^32, which scatters x over the whole int32_t range,
        // so failing points can occur as well. y stays between about -305 and 312.
        vars.push_back(static_cast<int32_t>(i * 2654435761u));
        vars.push_back(static_cast<int32_t>(i * 40503u) - 20000000);
    }
    std::vector<unsigned char> ok(1000);
    run_fixed_batch(f, vars.data(), 1000, slots.data(), out.data(), ok.data());
    for (int i = 0; i < 1000; ++i) {
        int32_t one = 0;
        const bool single = run_fixed(f, &vars[static_cast<std::size_t>(2 * i)], slots.data(), &one);
        ASSERT_EQ(single, ok[static_cast<std::size_t>(i)] != 0) << i;
        // The word is compared for failing points too. Both outputs start at 0, so a failed run
        // that writes nothing still matches.
        ASSERT_EQ(one, out[static_cast<std::size_t>(i)]) << i;
    }
}

} // namespace
