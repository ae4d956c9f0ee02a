/* Fuzz target: qvcalc's formula parser and evaluator on arbitrary text.
 * SPDX-License-Identifier: MIT
 *
 * The input is a fraction count byte, two variable words and the formula text. Parsing must
 * either fail with a position inside the text or give nodes whose text lies inside it, operands
 * before their users and at most two variables; evaluating at the words must agree with the
 * calls alone (run_fixed) wherever it succeeds, stop at the node it names otherwise, and never
 * trip a sanitizer. */
#include "formula.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace qvcalc::formula;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 9)
        return 0;
    const unsigned frac = data[0] & 31u;
    std::int32_t w[2];
    std::memcpy(w, data + 1, sizeof w);
    const std::string text(reinterpret_cast<const char *>(data) + 9, size - 9);
    Formula f;
    ParseError e;
    if (!parse(text, frac, frac, &f, &e)) {
        if (e.message.empty() || e.pos > text.size())
            std::abort();
        (void)caret_lines(text, e.pos, 1);
        return 0;
    }
    if (f.nodes.empty())
        std::abort();
    for (std::size_t i = 0; i < f.nodes.size(); ++i) {
        const Node &n = f.nodes[i];
        if (n.pos + n.len > text.size() || n.a >= static_cast<int>(i) || n.b >= static_cast<int>(i))
            std::abort();
        (void)node_text(f, static_cast<int>(i));
    }
    if (f.vars.size() > 2)
        return 0;
    std::vector<Value> values;
    for (std::size_t k = 0; k < f.vars.size(); ++k)
        values.push_back(Value{w[k], qvcalc::value_of(w[k], frac), static_cast<float>(qvcalc::value_of(w[k], frac))});
    const Result r = evaluate(f, values, float_missing(f) == nullptr);
    std::vector<std::int32_t> slots(f.nodes.size());
    init_slots(f, slots.data());
    std::int32_t out = 0;
    const bool ok = run_fixed(f, w, slots.data(), &out);
    if (r.status == Status::Ok) {
        if (!ok || out != r.raw)
            std::abort();
    } else {
        if (r.failed < 0 || r.failed >= static_cast<int>(f.nodes.size()) || r.steps.empty())
            std::abort();
        if (r.status == Status::Domain && ok)
            std::abort(); /* errno or a zero divisor that the calls alone missed */
    }
    return 0;
}
