/* The stated accuracy bounds of tests/accuracy_bounds.txt for the fuzz targets: read once (by the
 * shared reader of bounds.h, which describes the measures), checked per call against an exact or
 * long double reference.
 * SPDX-License-Identifier: MIT */
#ifndef QUORVEL_FUZZ_BOUNDS_H
#define QUORVEL_FUZZ_BOUNDS_H

#include "bounds.h"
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

/* The bounds of the file (bounds.h reads it), intersected per function and frac. */
inline void read_bounds(const char *path)
{
    std::vector<qvtool::Bound> lines;
    std::string error;
    QV_CHECK(qvtool::read_bounds(path, &lines, &error), "%s", error.c_str());
    for (const qvtool::Bound &line : lines)
        for (unsigned f = line.frac_lo; f <= line.frac_hi; ++f) {
            Bound &b = bound_table()[line.fn][f];
            QV_CHECK(!b.set || b.measure == line.measure, "%s: two measures for %s at %u", path,
                     line.fn.c_str(), f);
            b.set = true;
            b.measure = line.measure;
            b.min = std::fmax(b.min, line.min);
            b.max = std::fmin(b.max, line.max);
        }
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
