/* The C++ layer's results for a table of cases, one per input line, for python/tests/test_fixed.py.
 * SPDX-License-Identifier: MIT
 *
 * Input lines "OP F A [B [G]]" (decimal; F and G fraction counts from kFracs), output one line
 * each: the raw word of the result, -1/0/1 for a comparison, the bits of a double in decimal,
 * or a text. A and B are raw words, except for the *n operations, whose B is a whole number
 * (any 64-bit value), fromd, whose A is the bits of a double, and text, whose B is the number
 * of places.
 *   add sub mul div cmp min max    fixed<F>(A) op fixed<F>(B)
 *   addn subn nsub muln divn cmpn  fixed<F>(A) op n, n - fixed<F>(A) (nsub)
 *   neg abs floor round ceil tod   of fixed<F>(A)
 *   to                             fixed<F>(A).to<G>() with G = B
 *   fromd                          fixed<F>::from_double(bits A)
 *   pow                            pow(fixed<F>(A), fixed<G>(B))       "pow F A B G"
 *   mulr divr                      qv::mul<F>/qv::div<F>(fixed<G>(A), fixed<H>(B))  "mulr F A B G H"
 *   text                           to_fixed_string(fixed<F>(A), B)
 */
#include "quorvel.hpp"

#include <bit>
#include <compare>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>

namespace {

constexpr unsigned kFracs[] = {0, 1, 8, 15, 16, 24, 30, 31};

template <class Fn>
bool with_frac(unsigned f, Fn fn)
{
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
        return ((f == kFracs[I] ? (fn(std::integral_constant<unsigned, kFracs[I]>{}), true)
                                : false) ||
                ...);
    }(std::make_index_sequence<std::size(kFracs)>{});
}

int sign(std::strong_ordering o) { return o < 0 ? -1 : o > 0 ? 1 : 0; }

std::string run(const std::string &op, unsigned f, long long a, long long b, unsigned g,
                unsigned h)
{
    std::string out = "?";
    with_frac(f, [&](auto fc) {
        constexpr unsigned F = decltype(fc)::value;
        using X = qv::fixed<F>;
        const X x = X::from_raw(static_cast<std::int32_t>(a));
        const X y = X::from_raw(static_cast<std::int32_t>(b));
        auto raw = [&](X v) { out = std::to_string(v.raw()); };
        if (op == "add")
            raw(x + y);
        else if (op == "sub")
            raw(x - y);
        else if (op == "mul")
            raw(x * y);
        else if (op == "div")
            raw(x / y);
        else if (op == "cmp")
            out = std::to_string(sign(x <=> y));
        else if (op == "min")
            raw(qv::min(x, y));
        else if (op == "max")
            raw(qv::max(x, y));
        else if (op == "addn")
            raw(x + static_cast<std::int32_t>(b)); /* + - * take a word: n modulo 2^32 */
        else if (op == "subn")
            raw(x - static_cast<std::int32_t>(b));
        else if (op == "nsub")
            raw(static_cast<std::int32_t>(b) - x);
        else if (op == "muln")
            raw(x * static_cast<std::int32_t>(b));
        else if (op == "divn")
            raw(x / b);
        else if (op == "cmpn")
            out = std::to_string(sign(x <=> b));
        else if (op == "neg")
            raw(-x);
        else if (op == "abs")
            raw(qv::abs(x));
        else if (op == "floor")
            out = std::to_string(x.floor());
        else if (op == "round")
            out = std::to_string(x.round());
        else if (op == "ceil")
            out = std::to_string(x.ceil());
        else if (op == "tod")
            out = std::to_string(std::bit_cast<std::uint64_t>(x.to_double()));
        else if (op == "fromd")
            raw(X::from_double(std::bit_cast<double>(static_cast<std::uint64_t>(a))));
        else if (op == "text")
            out = qv::to_fixed_string(x, static_cast<int>(b));
        else if (op == "to")
            with_frac(static_cast<unsigned>(b), [&](auto gc) {
                out = std::to_string(x.template to<decltype(gc)::value>().raw());
            });
        else if (op == "pow")
            with_frac(g, [&](auto gc) {
                using Y = qv::fixed<decltype(gc)::value>;
                out = std::to_string(qv::pow(x, Y::from_raw(static_cast<std::int32_t>(b))).raw());
            });
        else if (op == "mulr" || op == "divr")
            with_frac(g, [&](auto gc) {
                with_frac(h, [&](auto hc) {
                    constexpr unsigned G = decltype(gc)::value, H = decltype(hc)::value;
                    const auto p = qv::fixed<G>::from_raw(static_cast<std::int32_t>(a));
                    const auto q = qv::fixed<H>::from_raw(static_cast<std::int32_t>(b));
                    if constexpr (F <= G + H)
                        if (op == "mulr")
                            out = std::to_string(qv::mul<F>(p, q).raw());
                    if constexpr (F + H >= G && F + H - G <= 31)
                        if (op == "divr")
                            out = std::to_string(qv::div<F>(p, q).raw());
                });
            });
    });
    return out;
}

} // namespace

int main()
{
    std::string line;
    std::string result;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string op;
        unsigned f = 0, g = 0, h = 0;
        long long a = 0, b = 0;
        in >> op >> f >> a >> b >> g >> h;
        result += run(op, f, a, b, g, h);
        result += '\n';
    }
    std::fwrite(result.data(), 1, result.size(), stdout);
    return 0;
}
