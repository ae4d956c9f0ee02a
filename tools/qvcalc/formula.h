/* qvcalc's formulas: infix expressions over the catalogue's functions, computed step by step in
 * fixed point, in IEEE single precision, and exactly (long double), with the error of each step.
 * SPDX-License-Identifier: MIT
 *
 * Grammar (white space between tokens is free):
 *   expr    := term (("+" | "-") term)*
 *   term    := unary (("*" | "/") unary)*
 *   unary   := ("-" | "+") unary | primary
 *   primary := number | "raw:" word | constant | variable | name "(" expr ("," expr)* ")" | "(" expr ")"
 * Unary minus binds tighter than * and /, so -x*y is (-x)*y; a minus written before a literal is
 * part of the literal (-32768 is in range at 16 fraction bits though 32768 is not).
 *
 * Every operation is one library call in the format of the formula (frac bits): + and - are
 * qv_addx and qv_subx, * and / are qv_mulx and qv_divx with the count that keeps the format, unary
 * minus of a non-literal is qv_subx(0, x), and a function is its catalogue row called through its
 * shape. A function is usable here when its shape takes one or two fixed values and gives one:
 * a new catalogue row of such a shape is a formula function with no further work. The exponent of
 * pow is converted to --yfrac bits with qv_xtox inside pow's step when that count differs. */
#ifndef QVCALC_FORMULA_H
#define QVCALC_FORMULA_H

#include "qvcalc.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qvcalc::formula {

enum class Kind { Literal, Constant, Variable, Neg, Add, Sub, Mul, Div, Call };

/* The fixed-point call of a step: a and b in the formula's format, the result in it too. */
using FixedFn = int32_t (*)(int32_t a, int32_t b, unsigned frac, unsigned yfrac);
/* The library function itself, where the shape allows a call without an adapter. */
struct Direct {
    int32_t (*ab)(int32_t, int32_t) = nullptr;            /* f(a, b) */
    int32_t (*abf)(int32_t, int32_t, uint32_t) = nullptr; /* f(a, b, frac) */
    int32_t (*af)(int32_t, uint32_t) = nullptr;           /* f(a, frac) */
};
/* The float counterpart of a step. */
using FloatFn = float (*)(float a, float b);

struct Node {
    Kind kind = Kind::Literal;
    std::size_t pos = 0, len = 0; /* the node's text in the formula: [pos, pos + len) */
    int a = -1, b = -1;           /* operand nodes (earlier in the list) */
    /* Literals and constants: the word in the format, its exact value, its float. Variables:
     * the index into the values given to the evaluation. */
    int32_t raw = 0;
    ld exact = 0;
    float fv = 0;
    int var = -1;
    /* Operations and calls. */
    std::string name;             /* the calculator's name: "sin", "mul" for * */
    const Func *fn = nullptr;     /* its row, for the reference */
    FixedFn fixed = nullptr;
    Direct direct;
    FloatFn flt = nullptr;        /* null where the function has no float counterpart */
    bool zero_divisor_fails = false; /* div: b = 0 is a domain error, the call is not made */
};

struct Formula {
    std::string text;
    unsigned frac = 16, yfrac = 16;
    std::vector<Node> nodes; /* operands before the nodes using them; the last is the root */
    std::vector<std::string> vars; /* variable names in order of first use */
    /* The nodes that are operations, in evaluation order. */
    std::vector<int> steps;
    std::size_t operations() const { return steps.size(); }
    /* The calls alone, for run_fixed: the words of every node before any call (literals and
     * constants; variables are written per evaluation), then one compact instruction per
     * operation. Built by parse(). */
    struct Instr {
        FixedFn fn;
        Direct direct;
        int32_t a, b, dst;
        bool zero_check;
    };
    std::vector<int32_t> init;
    std::vector<std::pair<int, int>> var_slots; /* (node, variable) */
    std::vector<Instr> program;
};

struct ParseError {
    std::string message;
    std::size_t pos = 0; /* where in the formula, for the caret */
};

/* Reads `text` for the format frac (literals are rounded to it: ties away from zero, out of range
 * an error). False with *err set when the formula is malformed. */
bool parse(const std::string &text, unsigned frac, unsigned yfrac, Formula *out, ParseError *err);

/* A variable's value: the word used and the exact value it was given as (a typed 0.1 is
 * 0.1 exactly, its word 6554 at 16 bits). */
struct Value {
    int32_t raw = 0;
    ld exact = 0;
    float fv = 0;
};

/* One operation of an evaluation. */
struct Step {
    int node = -1;
    int32_t a = 0, b = 0;   /* its fixed inputs */
    int32_t raw = 0;        /* its result */
    ld own = NAN;           /* the reference at the step's own inputs: its own rounding */
    ld whole = NAN;         /* the exact value of the subformula */
    float fa = 0, fb = 0, fv = 0;
};

enum class Status { Ok, Wrapped, Domain, Undefined };

struct Result {
    Status status = Status::Ok;
    int failed = -1;        /* the node where a wrap or a domain error happened */
    int err = 0;            /* errno of that step (0 for a zero divisor) */
    int32_t raw = 0;
    ld exact = NAN;         /* long double value of the whole formula at the exact inputs */
    bool saturated = false; /* some step saturated (the _sat functions) */
    std::vector<Step> steps;
    /* Single precision (when asked): the same formula with the counterparts. */
    bool has_float = false;
    float fv = 0;
};

/* Every step with its error terms, and the float evaluation when `with_float` (every function of
 * the formula must then have a counterpart: see float_missing). */
Result evaluate(const Formula &f, const std::vector<Value> &values, bool with_float);

/* The fixed-point result only, for sweeps: the calls and nothing else. False on a domain error or
 * a zero divisor (evaluate() then tells where). `slots` is scratch of f.nodes.size() words,
 * filled once by init_slots() for any number of runs. */
void init_slots(const Formula &f, int32_t *slots);
bool run_fixed(const Formula &f, const int32_t *vars, int32_t *slots, int32_t *result);
/* n evaluations, the variables of point i at vars[i * f.vars.size()]: out[i] and ok[i] as
 * run_fixed gives them, errno saved and cleared once for the batch. */
void run_fixed_batch(const Formula &f, const int32_t *vars, std::size_t n, int32_t *slots, int32_t *out,
                     unsigned char *ok);
/* The exact value at exact inputs (NaN where undefined). */
ld run_exact(const Formula &f, const ld *vars);
/* Single precision. */
float run_float(const Formula &f, const float *vars);

/* The first function of the formula that has no float counterpart, or null. */
const Node *float_missing(const Formula &f);

/* The functions usable in formulas, "sin(X)" and so on, for the help. */
std::vector<std::string> function_signatures();

/* The value of a variable typed as a decimal or raw word, rounded to frac bits; false with a
 * message when malformed or out of range. */
bool parse_value(const std::string &text, unsigned frac, Value *out, std::string *error);

/* Two lines: the formula and a caret (with ~ under the rest of the node) at [pos, pos + len). */
std::string caret_lines(const std::string &text, std::size_t pos, std::size_t len);

/* "x*x" for the node: its own text in the formula. */
std::string node_text(const Formula &f, int node);

} // namespace qvcalc::formula

#endif /* QVCALC_FORMULA_H */
