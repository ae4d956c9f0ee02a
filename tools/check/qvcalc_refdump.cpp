/* qvcalc_refdump.cpp: prints the exhaustive engine's double and long double references on a
 * seeded sample, for tools/check/check_reference.py to compare with a high-precision value.
 * SPDX-License-Identifier: MIT
 *
 * Each line: function frac x ref_double ref_long_double (hex floats, exact). The sample holds,
 * per function and fraction count, the end words of the range, the words next to zero and a
 * seeded spread in between; for sine, cosine and tangent also the 64 largest magnitudes.
 */
#include "qvcalc_exhaustive.h"
#include "splitmix64.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char **argv)
{
    const long per = argc > 1 ? std::atol(argv[1]) : 300;
    qvtool::SplitMix64 rng{0x7e5eed};
    for (const qvexh::Unary &u : qvexh::unary_functions()) {
        const std::string name = u.name;
        const bool trig = name == "sin" || name == "cos" || name == "tan";
        for (unsigned f = 0; f < 32; ++f) {
            std::vector<std::int32_t> xs = {INT32_MIN, INT32_MIN + 1, -2, -1, 1, 2, INT32_MAX - 1, INT32_MAX};
            for (long i = 0; i < per; ++i) {
                const std::uint32_t bits = static_cast<std::uint32_t>(rng.next64());
                /* half spread evenly over the words, half over the magnitudes in log */
                if (i % 2 == 0)
                    xs.push_back(static_cast<std::int32_t>(bits));
                else {
                    const int k = static_cast<int>(bits % 31);
                    const std::int32_t m = static_cast<std::int32_t>((std::uint32_t{1} << k) + (rng.next64() & ((std::uint32_t{1} << k) - 1)));
                    xs.push_back((bits >> 31) != 0 ? -m : m);
                }
            }
            if (trig)
                for (std::int32_t k = 0; k < 32; ++k) {
                    xs.push_back(INT32_MAX - k);
                    xs.push_back(INT32_MIN + k);
                }
            for (std::int32_t x : xs) {
                const double d = u.ref(x, f);
                const long double l = u.ref_ld(x, f);
                if (std::isnan(d) && std::isnan(l))
                    continue;
                std::printf("%s %u %d %a %La\n", u.name, f, static_cast<int>(x), d, l);
            }
        }
    }
    return 0;
}
