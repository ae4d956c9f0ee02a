/* The stated accuracy bounds of tests/accuracy_bounds.txt for the fuzz targets: read once, checked
 * per call against an exact or long double reference.
 * SPDX-License-Identifier: MIT
 *
 * A line "function fracs measure min max" bounds, in units of the last place, err = result -
 * exact, floor = result - floor(exact), trunc = |result| - floor(|exact|) or scaled = |result -
 * exact| / max(1, |exact| 2^-30), over the inputs whose exact result fits 32 bits and is not
 * below one unit. Several lines for one function and frac all hold (their intersection). */
#ifndef QUORVEL_FUZZ_BOUNDS_H
#define QUORVEL_FUZZ_BOUNDS_H

#include "fuzz_common.h"

#include <cmath>
#include <cstring>
#include <map>
#include <string>

namespace qvfuzz {

struct Bound {
    bool set = false;
    std::string measure;
    double min = -1e300, max = 1e300;
};

inline std::map<std::string, Bound[32]> &bound_table()
{
    static std::map<std::string, Bound[32]> table;
    return table;
}

inline void read_bounds(const char *path)
{
    FILE *file = std::fopen(path, "r");
    QV_CHECK(file != nullptr, "cannot read the bounds file %s", path);
    char line[256];
    while (std::fgets(line, sizeof line, file)) {
        char name[32], fracs[32], measure[32];
        double lo, hi;
        if (line[0] == '#' || std::sscanf(line, "%31s %31s %31s %lf %lf", name, fracs, measure, &lo,
                                          &hi) != 5)
            continue;
        unsigned f0, f1;
        if (std::sscanf(fracs, "%u-%u", &f0, &f1) != 2)
            f1 = f0 = static_cast<unsigned>(std::atoi(fracs));
        QV_CHECK(f0 <= f1 && f1 <= 31, "%s: bad fraction counts: %s", path, line);
        for (unsigned f = f0; f <= f1; ++f) {
            Bound &b = bound_table()[name][f];
            QV_CHECK(!b.set || b.measure == measure, "%s: two measures for %s at %u", path, name, f);
            b.set = true;
            b.measure = measure;
            b.min = std::fmax(b.min, lo);
            b.max = std::fmin(b.max, hi);
        }
    }
    std::fclose(file);
}

inline const Bound *bound_for(const char *name, std::uint32_t frac)
{
    auto it = bound_table().find(name);
    if (it == bound_table().end() || frac > 31 || !it->second[frac].set)
        return nullptr;
    return &it->second[frac];
}

/* Checks got against the bound of `name` at frac, the exact result (in units) being `exact`,
 * known to within `slack` units. Results that wrap or lie below one unit are not bounded. A
 * floor or trunc measure whose integer part the slack leaves open passes with either value. */
inline void check_bound(const char *name, std::int32_t x, std::uint32_t frac, std::int32_t got,
                        long double exact, long double slack)
{
    const Bound *b = bound_for(name, frac);
    if (b == nullptr || !(std::fabs(exact) >= 1.0L + slack) ||
        !(exact < 2147483648.0L - 1 - slack && exact >= -2147483648.0L + slack))
        return;
    const long double g = got;
    bool ok;
    long double shown;
    if (b->measure == "err") {
        shown = g - exact;
        ok = shown >= b->min - slack - 1e-9L && shown <= b->max + slack + 1e-9L;
    } else if (b->measure == "scaled") {
        shown = std::fabs(g - exact) / std::fmax(1.0L, std::fabs(exact) * 0x1p-30L);
        ok = shown >= b->min - slack - 1e-9L && shown <= b->max + slack + 1e-9L;
    } else {
        const bool trunc = b->measure == "trunc";
        QV_CHECK(trunc || b->measure == "floor", "unknown measure %s", b->measure.c_str());
        const long double e = trunc ? std::fabs(exact) : exact, r = trunc ? std::fabs(g) : g;
        const long double lo = r - std::floor(e + slack), hi = r - std::floor(e - slack);
        shown = r - std::floor(e);
        ok = hi >= b->min && lo <= b->max;
    }
    QV_CHECK(ok, "qv_%sx(%d, %u) = %d, exact %.4Lf: %s measure %.4Lf outside the stated %g..%g",
             name, x, frac, got, exact, b->measure.c_str(), shown, b->min, b->max);
}

} // namespace qvfuzz

#endif
