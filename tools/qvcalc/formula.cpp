/* qvcalc's formulas: the parser, the fixed-point steps, the float and the long double evaluations.
 * SPDX-License-Identifier: MIT
 *
 * The calls come from the catalogue rows (catalogue.def) through their shapes; the exact values
 * from the references of qvcalc_functions.cpp. */
#include "formula.h"

#include "catalogue_float.h"
#include "qvcalc_parse.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <concepts>

namespace qvcalc::formula {
namespace {

/* ---- Calls from the catalogue ---------------------------------------------------------------- */

/* The catalogue writes "none" where a function has no float counterpart. */
struct NoCounterpart {};
// It cannot be called, so the requires tests in float_of fail for it and the row gets a null float
// function.
[[maybe_unused]] constexpr NoCounterpart none{};

// The number of operands a formula call passes for a shape, which also decides whether a catalogue
// row enters the table of ops(): 0 keeps it out.
constexpr int arity_of(Shape s)
{
    switch (s) {
    case Shape::X_FRAC:
    case Shape::X_FRAC_REC: return 1;
    case Shape::X_X:
    case Shape::X_X_FRAC:
    case Shape::X_Y_SCALE:
    case Shape::X_FRAC_Y_FRAC:
    case Shape::X_REC: return 2;
    default: return 0; /* not a function of fixed values giving one */
    }
}

// Wraps the library function F in one common signature (a, b, fraction bits, fraction bits of the
// exponent), so that the evaluators can call any operation through a plain pointer. The lambdas
// capture nothing, F being a template argument, and therefore convert to function pointers.
template <Shape S, auto F> constexpr FixedFn fixed_of()
{
    if constexpr (S == Shape::X_FRAC)
        return [](int32_t a, int32_t, unsigned f, unsigned) -> int32_t { return F(a, f); };
    else if constexpr (S == Shape::X_FRAC_REC)
        return [](int32_t a, int32_t, unsigned f, unsigned) -> int32_t { return F(a, f, nullptr); };
    else if constexpr (S == Shape::X_X)
        return [](int32_t a, int32_t b, unsigned, unsigned) -> int32_t { return F(a, b); };
    else if constexpr (S == Shape::X_X_FRAC || S == Shape::X_Y_SCALE)
        return [](int32_t a, int32_t b, unsigned f, unsigned) -> int32_t { return F(a, b, f); };
    else if constexpr (S == Shape::X_FRAC_Y_FRAC)
        return [](int32_t a, int32_t b, unsigned f, unsigned yf) -> int32_t {
            // The second operand arrives with f fraction bits like every other word of a formula,
            // but F wants it with yf; it is converted only when the two differ.
            return F(a, f, yf == f ? b : qv_xtox(b, f, yf), yf);
        };
    else if constexpr (S == Shape::X_REC)
        /* a / b through the record of qv_invx(b); b = 0 never gets here (a domain error). */
        return [](int32_t a, int32_t b, unsigned f, unsigned) -> int32_t {
            qv_rdiv_t rec{0, 0};
            qv_invx(b, f, &rec);
            return F(a, &rec);
        };
    else
        return nullptr;
}

// Picks the float wrapper by testing whether G can be called with the shape's number of floats. A
// counterpart that does not fit gives nullptr instead of a compile error, and run_float turns that
// into NaN.
template <Shape S, auto G> constexpr FloatFn float_of()
{
    if constexpr (arity_of(S) == 1 && requires { { G(1.0f) } -> std::convertible_to<float>; })
        return [](float a, float) -> float { return G(a); };
    else if constexpr (S == Shape::X_REC && requires { { G(1.0f, 1.0f) } -> std::convertible_to<float>; })
        /* The float user's way: the reciprocal once, then a multiplication. */
        return [](float a, float b) -> float { return G(a, 1.0f / b); };
    else if constexpr (arity_of(S) == 2 && requires { { G(1.0f, 1.0f) } -> std::convertible_to<float>; })
        return [](float a, float b) -> float { return G(a, b); };
    else
        return nullptr;
}

// Hands out the library function itself for the shapes whose parameters need no adapting, which
// lets run_program skip the wrapper call. Other shapes leave the members at their defaults and go
// through fixed_of.
template <Shape S, auto F> Direct direct_of()
{
    Direct d;
    if constexpr (S == Shape::X_X)
        d.ab = F;
    else if constexpr (S == Shape::X_X_FRAC || S == Shape::X_Y_SCALE)
        d.abf = F;
    else if constexpr (S == Shape::X_FRAC)
        d.af = F;
    return d;
}

// One usable catalogue row: its description and the ways to call it. The parser copies these
// pointers into the nodes, so evaluation needs no lookup by name.
struct Op {
    const Func *fn;
    int arity;
    FixedFn fixed;
    FloatFn flt;
    Direct direct;
};

const std::vector<Op> &ops()
{
    // Built on the first call and unchanged afterwards, so the pointers find_op returns into it
    // stay valid.
    static const std::vector<Op> table = [] {
        std::vector<Op> t;
// Each row of catalogue.def expands to one push_back. The if is an ordinary one, so the templates
// are instantiated for rows of arity 0 as well; that is why fixed_of and float_of need their
// nullptr branches.
#define QV_CATALOGUE_ROW(name, shape, domain, counterpart, goal, ...)                                  \
    if (arity_of(Shape::shape) > 0)                                                                  \
        t.push_back(Op{find_function(#name), arity_of(Shape::shape),                                 \
                       fixed_of<Shape::shape, qv_##name>(), float_of<Shape::shape, counterpart>(),       \
                       direct_of<Shape::shape, qv_##name>()});
#include "catalogue.def"
        return t;
    }();
    return table;
}

// Accepts the short name as well as the full one. The result is null for a name outside the table,
// which includes functions the catalogue knows but whose shape has arity 0.
const Op *find_op(const std::string &name)
{
    for (const Op &op : ops())
        if (op.fn != nullptr && (op.fn->shortname == name || name == op.fn->name))
            return &op;
    return nullptr;
}

// For the parser's own operators, whose rows must exist: a missing one ends the program instead of
// producing a node without a function.
const Op &op_named(const char *catalogue_name)
{
    const Op *op = find_op(catalogue_name);
    if (op == nullptr) /* the four operators are catalogue rows; a catalogue without them is broken */
        std::abort();
    return *op;
}

/* ---- Constants ------------------------------------------------------------------------------- */

struct Constant {
    const char *name;
    const char *digits; /* 40 significant digits: the word is their correct rounding */
    ld value;
};
const Constant kConstants[] = {
    {"pi", "3.141592653589793238462643383279502884197", 3.141592653589793238462643383279502884L},
    {"e", "2.718281828459045235360287471352662497757", 2.718281828459045235360287471352662498L},
    {"ln2", "0.6931471805599453094172321214581765680755", 0.6931471805599453094172321214581765681L},
    {"ln10", "2.302585092994045684017991454684364207601", 2.302585092994045684017991454684364208L},
    {"sqrt2", "1.414213562373095048801688724209698078570", 1.414213562373095048801688724209698079L},
};

/* ---- Parser ---------------------------------------------------------------------------------- */

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Recursive descent over the text: expr handles + and -, term * and /, unary the signs, primary
// the rest. The int methods return the index of the node they built, or -1 after fail(). A node is
// appended after its operands, so operands have smaller indices and the root comes last; the
// evaluators rely on this to work in one forward pass. Blanks are skipped after a token, so a
// method starts on a significant character.
class Parser {
public:
    Parser(const std::string &text, Formula *out, ParseError *err) : t_(text), f_(*out), err_(*err) {}

    bool run()
    {
        skip();
        if (at_ == t_.size())
            return fail(0, "empty formula");
        if (expr() < 0)
            return false;
        // The grammar stopped before the end of the text, as in "a b" or "a)"; the rest is refused
        // rather than ignored.
        if (at_ != t_.size())
            return fail(at_, std::string("unexpected '") + shown(t_.substr(at_, 1)) + "'" +
                                 (t_[at_] == ')' ? " (no '(' to close)" : ""));
        return true;
    }

private:
    // References, so the text, formula and error must outlive the parser.
    const std::string &t_;
    Formula &f_;
    ParseError &err_;
    std::size_t at_ = 0;
    int depth_ = 0;

    // The first error wins: the innermost method knows the exact place, and messages from callers
    // further out do not replace it. It returns false for run(); the int methods add ", -1" to
    // turn it into their own failure value.
    bool fail(std::size_t pos, const std::string &message)
    {
        if (err_.message.empty()) {
            err_.message = message;
            err_.pos = pos;
        }
        return false;
    }
    void skip()
    {
        while (at_ < t_.size() && (t_[at_] == ' ' || t_[at_] == '\t'))
            ++at_;
    }
    // The node's span runs from pos to the current position, less trailing blanks that were
    // already skipped. node_text later cuts this span out of the formula.
    int add(Node n, std::size_t pos)
    {
        n.pos = pos;
        n.len = at_ - pos;
        while (n.len > 0 && (t_[pos + n.len - 1] == ' ' || t_[pos + n.len - 1] == '\t'))
            --n.len;
        f_.nodes.push_back(std::move(n));
        return static_cast<int>(f_.nodes.size()) - 1;
    }
    // Builds an operator node from its catalogue row and also lists it in steps. The index it
    // returns is used instead of a reference, since the nodes vector may move when it grows.
    int operation(Kind k, const Op &op, int a, int b, std::size_t pos, const char *name)
    {
        Node n;
        n.kind = k;
        n.a = a;
        n.b = b;
        n.name = name;
        n.fn = op.fn;
        n.fixed = op.fixed;
        n.direct = op.direct;
        n.flt = op.flt;
        // Marks division, so that the evaluators report a zero divisor as a failure instead of
        // using the word.
        n.zero_divisor_fails = k == Kind::Div;
        const int i = add(std::move(n), pos);
        f_.steps.push_back(i);
        return i;
    }

    /* Deep nesting is refused rather than recursed through. */
    struct Depth {
        Parser &p;
        explicit Depth(Parser &q) : p(q) { ++p.depth_; }
        ~Depth() { --p.depth_; }
    };

    /* One operator of a precedence level: its character, node kind, catalogue row and name. */
    struct Infix {
        char symbol;
        Kind kind;
        const char *row;
        const char *name;
    };
    /* A left-associative level: operands from `next`, joined by either operator of `ops`. */
    int level(int (Parser::*next)(), const Infix (&ops)[2])
    {
        const std::size_t pos = at_;
        int a = (this->*next)();
        while (a >= 0 && at_ < t_.size()) {
            const Infix *op = t_[at_] == ops[0].symbol   ? &ops[0]
                              : t_[at_] == ops[1].symbol ? &ops[1]
                                                         : nullptr;
            if (op == nullptr)
                break;
            ++at_;
            skip();
            const int b = (this->*next)();
            if (b < 0)
                return -1;
            a = operation(op->kind, op_named(op->row), a, b, pos, op->name);
        }
        return a;
    }
    int expr()
    {
        static constexpr Infix ops[2] = {{'+', Kind::Add, "addx", "add"},
                                         {'-', Kind::Sub, "subx", "sub"}};
        return level(&Parser::term, ops);
    }
    int term()
    {
        static constexpr Infix ops[2] = {{'*', Kind::Mul, "mulx", "mul"},
                                         {'/', Kind::Div, "divx", "div"}};
        return level(&Parser::unary, ops);
    }
    // Parentheses, call arguments and repeated signs all recurse through this method, so this one
    // depth check bounds the parser's recursion.
    int unary()
    {
        Depth d(*this);
        if (depth_ > 200)
            return fail(at_, "formula nested too deeply"), -1;
        const std::size_t pos = at_;
        if (at_ < t_.size() && (t_[at_] == '-' || t_[at_] == '+')) {
            const bool minus = t_[at_] == '-';
            ++at_;
            skip();
            // A sign directly before a number becomes part of the literal. This matters at the
            // edge of the range: with 31 fraction bits -1 is a valid word while +1 is not, so
            // negating a parsed 1 could not work.
            if (at_ < t_.size() && (is_digit(t_[at_]) || t_[at_] == '.'))
                return literal(pos, minus);
            // A plus gives back the operand's own node and adds no step. The sign binds tighter
            // than * and /, so "-a*b" is (-a)*b.
            const int a = unary();
            if (a < 0 || !minus)
                return a;
            /* 0 - a: the operand slot b is a, a is the literal zero. */
            Node zero;
            zero.kind = Kind::Literal;
            const int z = add(zero, pos);
            // The zero was never typed, so its span is made empty.
            f_.nodes[static_cast<std::size_t>(z)].len = 0;
            return operation(Kind::Neg, op_named("subx"), z, a, pos, "neg");
        }
        return primary();
    }
    // Finds where the number ends and leaves the judgement to parse_value. pos is where the node
    // starts, sign included, while start is the first character after the sign and its blanks.
    int literal(std::size_t pos, bool negative)
    {
        const std::size_t start = at_;
        while (at_ < t_.size() && is_digit(t_[at_]))
            ++at_;
        if (at_ < t_.size() && t_[at_] == '.')
            for (++at_; at_ < t_.size() && is_digit(t_[at_]);)
                ++at_;
        if (at_ < t_.size() && (t_[at_] == 'e' || t_[at_] == 'E')) {
            std::size_t k = at_ + 1;
            if (k < t_.size() && (t_[k] == '+' || t_[k] == '-'))
                ++k;
            // The exponent is taken only if a digit follows: in "2e" or "2e+x" the literal ends at
            // 2, and the e is then reported as unexpected.
            if (k < t_.size() && is_digit(t_[k])) {
                while (k < t_.size() && is_digit(t_[k]))
                    ++k;
                at_ = k;
            }
        }
        // Rebuilt without the blanks between sign and digits, so "- 2" is parsed as "-2". A plus
        // sign is dropped.
        std::string text(negative ? 1 : 0, '-');
        text.append(t_, start, at_ - start);
        Value v;
        std::string message;
        if (!parse_value(text, f_.frac, &v, &message))
            return fail(pos, message), -1;
        return add_literal(v, pos);
    }
    /* A literal node holding a parsed value; the blanks after it are skipped. */
    int add_literal(const Value &v, std::size_t pos)
    {
        Node n;
        n.kind = Kind::Literal;
        n.raw = v.raw;
        n.exact = v.exact;
        n.fv = v.fv;
        const int i = add(std::move(n), pos);
        skip();
        return i;
    }
    int primary()
    {
        const std::size_t pos = at_;
        if (at_ == t_.size())
            return fail(at_, "formula ends where a value is expected"), -1;
        const char c = t_[at_];
        if (is_digit(c) || c == '.')
            return literal(pos, false);
        if (c == '(') {
            // Parentheses leave no node of their own: "(a + b)" returns the sum, whose span
            // excludes them. An unclosed one is reported at its opening position.
            ++at_;
            skip();
            const int a = expr();
            if (a < 0)
                return -1;
            if (at_ == t_.size() || t_[at_] != ')')
                return fail(pos, "'(' is not closed"), -1;
            ++at_;
            skip();
            return a;
        }
        if (!is_alpha(c))
            return fail(at_, std::string("unexpected '") + shown(t_.substr(at_, 1)) + "'"), -1;
        while (at_ < t_.size() && (is_alpha(t_[at_]) || is_digit(t_[at_])))
            ++at_;
        const std::string name = t_.substr(pos, at_ - pos);
        // "raw:" followed by a word, optionally signed. Letters are collected too, and parse_value
        // decides whether the whole is valid. Without the colon, "raw" is an ordinary name.
        if (name == "raw" && at_ < t_.size() && t_[at_] == ':') {
            ++at_;
            if (at_ < t_.size() && (t_[at_] == '-' || t_[at_] == '+'))
                ++at_;
            while (at_ < t_.size() && (is_alpha(t_[at_]) || is_digit(t_[at_])))
                ++at_;
            Value v;
            std::string message;
            if (!parse_value(t_.substr(pos, at_ - pos), f_.frac, &v, &message))
                return fail(pos, message), -1;
            return add_literal(v, pos);
        }
        skip();
        // A name followed by "(", even after blanks, is a call. This is decided before the
        // constants are tried, so "pi(" is reported as an unknown function.
        const bool call = at_ < t_.size() && t_[at_] == '(';
        if (call)
            return function(name, pos);
        // Constants come before variables, so these names cannot serve as variables.
        for (const Constant &k : kConstants)
            if (name == k.name) {
                Node n;
                n.kind = Kind::Constant;
                n.name = k.name;
                /* qv_atox rounds the digits correctly (to nearest, ties away): 40 digits leave
                 * no tie undecided at 31 fraction bits. */
                const int saved = errno;
                errno = 0;
                n.raw = qv_atox(k.digits, nullptr, f_.frac);
                // A word with f fraction bits reaches just below 2^(31 - f): pi fits with 29 bits
                // (limit 4) but not with 30 (limit 2). The caller's errno is put back whatever the
                // outcome.
                const bool range = errno == ERANGE;
                errno = saved;
                if (range)
                    return fail(pos, "'" + name + "' is out of range for " + std::to_string(f_.frac) +
                                         " fraction bits"),
                           -1;
                n.exact = k.value;
                n.fv = static_cast<float>(k.value);
                return add(std::move(n), pos);
            }
        if (find_op(name) != nullptr || find_function(name) != nullptr)
            return fail(pos, "'" + name + "' is a function: write " + name + "(...)"), -1;
        // Variables are numbered by first appearance, which is the order in which callers pass
        // their values. Each use gets its own node: "x*y + x" has the variables x, y and three
        // variable nodes.
        Node n;
        n.kind = Kind::Variable;
        n.name = name;
        int index = -1;
        for (std::size_t k = 0; k < f_.vars.size(); ++k)
            if (f_.vars[k] == name)
                index = static_cast<int>(k);
        if (index < 0) {
            f_.vars.push_back(name);
            index = static_cast<int>(f_.vars.size()) - 1;
        }
        n.var = index;
        return add(std::move(n), pos);
    }
    int function(const std::string &name, std::size_t pos)
    {
        const Op *op = find_op(name);
        if (op == nullptr) {
            const Func *fn = find_function(name);
            if (fn != nullptr)
                return fail(pos, "'" + name + "' does not take and give fixed values: not usable in a formula"), -1;
            return fail(pos, "unknown function '" + shown(name) + "'"), -1;
        }
        ++at_; /* '(' */
        skip();
        // Two slots suffice for the arities arity_of gives. Further arguments are still parsed and
        // counted, so that the message can say how many were written.
        int args[2] = {-1, -1};
        int n = 0;
        for (;;) {
            // Empty parentheses are accepted only before the first argument; after a comma a value
            // must follow, so "f(a,)" fails in expr.
            if (at_ < t_.size() && t_[at_] == ')' && n == 0)
                break;
            const int a = expr();
            if (a < 0)
                return -1;
            if (n < 2)
                args[n] = a;
            ++n;
            if (at_ < t_.size() && t_[at_] == ',') {
                ++at_;
                skip();
                continue;
            }
            break;
        }
        if (at_ == t_.size() || t_[at_] != ')')
            return fail(pos, "'" + name + "(' is not closed"), -1;
        ++at_;
        if (n != op->arity)
            return fail(pos, op->fn->shortname + " takes " + std::to_string(op->arity) + " argument" +
                                 (op->arity == 1 ? "" : "s") + ", not " + std::to_string(n)),
                   -1;
        Node node;
        node.kind = Kind::Call;
        node.a = args[0];
        node.b = args[1];
        node.name = op->fn->shortname;
        node.fn = op->fn;
        node.fixed = op->fixed;
        node.direct = op->direct;
        node.flt = op->flt;
        // Functions of this shape divide by their second operand through its reciprocal, so a zero
        // there is a domain error as for "/".
        node.zero_divisor_fails = op->fn->shape == Shape::X_REC;
        const int i = add(std::move(node), pos);
        f_.steps.push_back(i);
        skip();
        return i;
    }
};

/* ---- Evaluation helpers ---------------------------------------------------------------------- */

/* The reference of a node at inputs a and b, NaN where undefined or unknown. */
ld reference(const Node &n, ld a, ld b)
{
    switch (n.kind) {
    case Kind::Neg: return -b;
    case Kind::Add: return a + b;
    case Kind::Sub: return a - b;
    case Kind::Mul: return a * b;
    case Kind::Div: return b == 0 ? NAN : a / b;
    default: break;
    }
    const Reference *r = n.fn != nullptr ? n.fn->ref : nullptr;
    if (r == nullptr)
        return NAN;
    if (r->two != nullptr)
        return r->two(a, b);
    if (r->one != nullptr)
        return r->one(a);
    return NAN;
}

bool is_operation(Kind k) { return k != Kind::Literal && k != Kind::Constant && k != Kind::Variable; }

} // namespace

bool parse(const std::string &text, unsigned frac, unsigned yfrac, Formula *out, ParseError *err)
{
    *out = Formula();
    *err = ParseError();
    out->text = text;
    out->frac = frac;
    out->yfrac = yfrac;
    // The length and character checks come before the parser and bound the work it can be given;
    // tab is the one control character allowed.
    if (text.size() > 4096) {
        err->message = "formula too long (more than 4096 characters)";
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) < 0x20 && text[i] != '\t') ||
            static_cast<unsigned char>(text[i]) >= 0x7f) {
            err->message = "formula '" + shown(text) + "' has a character other than printable ASCII";
            err->pos = i;
            return false;
        }
    Parser p(text, out, err);
    if (!p.run())
        return false;
    // Flattens the nodes for the fast evaluators: init gets one starting word per node, so slot
    // numbers equal node indices, var_slots lists which slots take which variable, and program
    // holds the operations in an order where operands are ready before use.
    for (std::size_t i = 0; i < out->nodes.size(); ++i) {
        const Node &n = out->nodes[i];
        const int at = static_cast<int>(i);
        out->init.push_back(is_operation(n.kind) ? 0 : n.raw);
        if (n.kind == Kind::Variable)
            out->var_slots.emplace_back(at, n.var);
        else if (is_operation(n.kind))
            /* A one-argument call reads slot b too: it points at its own operand, harmlessly. */
            out->program.push_back(Formula::Instr{n.fixed, n.direct, n.a, n.b >= 0 ? n.b : n.a, at, n.zero_divisor_fails});
    }
    return true;
}

// Gives three readings of one input: the fixed word, the long double and the float.
bool parse_value(const std::string &text, unsigned frac, Value *out, std::string *error)
{
    const Parsed p = parse_fixed(text, frac);
    if (!p.ok) {
        *error = p.error;
        return false;
    }
    out->raw = p.raw;
    // A raw word is exact by itself, so its value is derived from the word. For a decimal text,
    // exact follows the typed number: with 16 fraction bits 0.1 is 6553.6 units, which no word
    // equals, and the difference later counts as input rounding.
    if (text.compare(0, 4, "raw:") == 0) {
        out->exact = value_of(p.raw, frac);
        out->fv = static_cast<float>(out->exact);
    } else {
        out->exact = std::strtold(text.c_str(), nullptr);
        // Read from the text rather than narrowed from exact, which avoids rounding twice.
        out->fv = std::strtof(text.c_str(), nullptr);
    }
    return true;
}

// Must run once on a slot array, holding f.init.size() words, before run_fixed or run_fixed_batch
// uses it. Later runs can reuse the array because they do not write the literal slots.
void init_slots(const Formula &f, int32_t *slots) { std::memcpy(slots, f.init.data(), f.init.size() * sizeof *slots); }

namespace {

/* One evaluation with errno already cleared: false on a zero divisor or where errno got set. */
inline bool run_program(const Formula &f, const int32_t *vars, int32_t *slots, const int *err)
{
    /* Literal slots keep their words; only variables and operations are written. */
    for (const auto &[node, var] : f.var_slots)
        slots[node] = vars[var];
    // The loop does not stop at a failing step; the verdict is formed once at the end from this
    // flag and errno.
    bool zero = false;
    const unsigned frac = f.frac, yfrac = f.yfrac;
    for (const Formula::Instr &in : f.program) {
        const int32_t a = slots[in.a], b = slots[in.b];
        int32_t r;
        if (in.direct.abf != nullptr) /* the library function itself where the shape allows */
            r = in.direct.abf(a, b, frac);
        else if (in.direct.ab != nullptr)
            r = in.direct.ab(a, b);
        else if (in.direct.af != nullptr)
            r = in.direct.af(a, frac);
        else
            r = in.fn(a, b, frac, yfrac);
        if (in.zero_check && b == 0) {
            zero = true; /* qv_divx is outside its contract there: its word is not used */
            r = 0;
        }
        slots[in.dst] = r;
    }
    return !zero && *err == 0;
}

} // namespace

// The result is stored even when false is returned, so callers must look at the return value
// first. errno is the failure signal of the library functions; it is cleared for the run and the
// caller's value restored afterwards.
bool run_fixed(const Formula &f, const int32_t *vars, int32_t *slots, int32_t *result)
{
    // errno is typically a macro that calls a function for the thread's address; taking the
    // address once spares that lookup.
    int *const err = &errno;
    const int saved = *err;
    *err = 0;
    const bool ok = run_program(f, vars, slots, err);
    *err = saved;
    *result = slots[f.init.size() - 1];
    return ok;
}

void run_fixed_batch(const Formula &f, const int32_t *vars, std::size_t n, int32_t *slots, int32_t *out,
                     unsigned char *ok)
{
    int *const err = &errno;
    const int saved = *err;
    *err = 0;
    // vars holds n rows back to back, one word per variable in the order of f.vars: with two
    // variables, row 3 starts at vars + 6.
    const std::size_t stride = f.vars.size(), last = f.init.size() - 1;
    for (std::size_t i = 0; i < n; ++i) {
        ok[i] = run_program(f, vars + i * stride, slots, err);
        out[i] = slots[last];
        // errno stays set once a function has set it, so it is cleared here; otherwise one failing
        // row would mark the rows after it as failed too.
        if (*err != 0)
            *err = 0;
    }
    *err = saved;
}

// Carries long double values through the whole formula without rounding to words in between. A
// reference that is undefined gives NaN for that node.
ld run_exact(const Formula &f, const ld *vars)
{
    std::vector<ld> v(f.nodes.size());
    for (std::size_t i = 0; i < f.nodes.size(); ++i) {
        const Node &n = f.nodes[i];
        if (n.kind == Kind::Variable)
            v[i] = vars[n.var];
        else if (!is_operation(n.kind))
            v[i] = n.exact;
        else
            v[i] = reference(n, v[static_cast<std::size_t>(n.a)], n.b >= 0 ? v[static_cast<std::size_t>(n.b)] : 0);
    }
    return v.back();
}

// The same forward pass in float. An operation without a float counterpart gives NaN;
// float_missing names the first such node, so a caller can tell this apart from a NaN that was
// computed.
float run_float(const Formula &f, const float *vars)
{
    std::vector<float> v(f.nodes.size());
    for (std::size_t i = 0; i < f.nodes.size(); ++i) {
        const Node &n = f.nodes[i];
        if (n.kind == Kind::Variable)
            v[i] = vars[n.var];
        else if (!is_operation(n.kind))
            v[i] = n.fv;
        else if (n.kind == Kind::Neg)
            v[i] = -v[static_cast<std::size_t>(n.b)];
        else if (n.flt != nullptr)
            v[i] = n.flt(v[static_cast<std::size_t>(n.a)], n.b >= 0 ? v[static_cast<std::size_t>(n.b)] : 0.0f);
        else
            v[i] = NAN;
    }
    return v.back();
}

const Node *float_missing(const Formula &f)
{
    // Neg is left out because run_float negates by itself and needs no counterpart.
    for (const Node &n : f.nodes)
        if (is_operation(n.kind) && n.kind != Kind::Neg && n.flt == nullptr)
            return &n;
    return nullptr;
}

// The slow, explaining evaluation: it records each step and stops at the first one that fails.
// Three values run side by side per node: the fixed word, the long double result of the whole
// formula so far, and the float. values must hold one entry per variable, in the order of f.vars.
Result evaluate(const Formula &f, const std::vector<Value> &values, bool with_float)
{
    Result r;
    const std::size_t count = f.nodes.size();
    std::vector<int32_t> raw(count);
    std::vector<ld> whole(count);
    std::vector<float> fl(count);
    const ld two31 = 2147483648.0L;
    const int fr = static_cast<int>(f.frac);
    for (std::size_t i = 0; i < count; ++i) {
        const Node &n = f.nodes[i];
        if (n.kind == Kind::Variable) {
            const Value &v = values[static_cast<std::size_t>(n.var)];
            raw[i] = v.raw;
            whole[i] = v.exact;
            fl[i] = v.fv;
            continue;
        }
        if (!is_operation(n.kind)) {
            raw[i] = n.raw;
            whole[i] = n.exact;
            fl[i] = n.fv;
            continue;
        }
        const std::size_t ia = static_cast<std::size_t>(n.a);
        const bool two = n.b >= 0;
        const std::size_t ib = two ? static_cast<std::size_t>(n.b) : 0;
        Step s;
        s.node = static_cast<int>(i);
        s.a = raw[ia];
        s.b = two ? raw[ib] : 0;
        // whole is computed from exact operands and so shows the error accumulated since the
        // inputs; own, below, starts from the words this step really received and so isolates the
        // step's own error.
        whole[i] = reference(n, whole[ia], two ? whole[ib] : 0);
        s.whole = whole[i];
        /* The step's own inputs are words; pow's exponent is the word it is converted to. */
        const ld a_used = value_of(s.a, f.frac);
        ld b_used = value_of(s.b, f.frac);
        if (n.fn != nullptr && n.fn->shape == Shape::X_FRAC_Y_FRAC && f.yfrac != f.frac)
            b_used = value_of(qv_xtox(s.b, f.frac, f.yfrac), f.yfrac);
        s.own = reference(n, a_used, b_used);
        if (with_float) {
            s.fa = fl[ia];
            s.fb = two ? fl[ib] : 0;
            fl[i] = n.kind == Kind::Neg ? -s.fb : n.flt != nullptr ? n.flt(s.fa, s.fb) : NAN;
            s.fv = fl[i];
        }
        // Checked before the library is called. The step is still recorded, with its operands but
        // no result, so that the failure can be shown.
        if (n.zero_divisor_fails && s.b == 0) {
            r.steps.push_back(s);
            r.status = Status::Domain;
            r.failed = s.node;
            break;
        }
        // errno is cleared around the one call so that a nonzero value can be blamed on this step.
        const int saved = errno;
        errno = 0;
        s.raw = n.fixed(s.a, s.b, f.frac, f.yfrac);
        const int err = errno;
        errno = saved;
        raw[i] = s.raw;
        r.steps.push_back(s);
        if (err != 0) {
            r.status = Status::Domain;
            r.err = err;
            r.failed = s.node;
            break;
        }
        if (std::isnan(s.own)) {
            /* Undefined there though the library gave a value: no exact to judge against. */
            r.status = Status::Undefined;
            r.failed = s.node;
            break;
        }
        // The exact result in units of the last bit, to compare with the 32-bit range. With 16
        // fraction bits 40000 is 2621440000 units, above 2^31 = 2147483648: a word of INT32_MAX
        // then counts as saturation and evaluation goes on with it, while another word counts as
        // wrapped and ends it.
        const ld units = std::ldexp(s.own, fr);
        if (!(units >= -two31 && units < two31)) {
            /* A saturating function gives its end word; the others wrap. */
            if ((s.raw == INT32_MAX && units > 0) || (s.raw == INT32_MIN && units < 0)) {
                r.saturated = true;
                continue;
            }
            r.status = Status::Wrapped;
            r.failed = s.node;
            break;
        }
    }
    // After an early stop the last slot still holds its initial 0 unless the last step itself ran;
    // exact is NaN then, and has_float is false.
    r.raw = raw[count - 1];
    r.exact = r.status == Status::Ok ? whole[count - 1] : NAN;
    if (with_float) {
        r.has_float = r.status == Status::Ok;
        r.fv = fl[count - 1];
    }
    return r;
}

// One entry per table row with a known function, in catalogue order, in the form a user would
// type.
std::vector<std::string> function_signatures()
{
    std::vector<std::string> out;
    for (const Op &op : ops())
        if (op.fn != nullptr)
            out.push_back(op.fn->shortname + (op.arity == 1 ? "(X)" : "(A, B)"));
    return out;
}

// Two lines, both indented by two blanks: the text, then a marker under it. For "a + bb" with pos
// 4 and len 2 the marker line has four more blanks and then "^~". A pos beyond the text puts the
// caret right after its last character.
std::string caret_lines(const std::string &text, std::size_t pos, std::size_t len)
{
    std::string line = "  " + text + "\n  ";
    // Tabs are copied as tabs so that the caret lines up whatever the tab width.
    for (std::size_t i = 0; i < pos && i < text.size(); ++i)
        line += text[i] == '\t' ? '\t' : ' ';
    line += '^';
    for (std::size_t i = 1; i < len; ++i)
        line += '~';
    return line + "\n";
}

// The source text of a node as typed; the zero supplied for a negation gives an empty string.
std::string node_text(const Formula &f, int node)
{
    const Node &n = f.nodes[static_cast<std::size_t>(node)];
    return f.text.substr(n.pos, n.len);
}

} // namespace qvcalc::formula
