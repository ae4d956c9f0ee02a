/* The one reader of the stated accuracy bounds (tests/accuracy_bounds.txt).
 * SPDX-License-Identifier: MIT
 *
 * One bound per line, "function fracs measure min max", fracs N or N-M, '#' starting a comment:
 * for the function at those fraction counts the measure lies in [min, max], over the inputs
 * whose exact result fits 32 bits and is not below one unit. The measures, in units of the last
 * place: err = result - exact; floor = result - floor(exact); trunc = |result| - floor(|exact|)
 * taken with the sign of exact; scaled = |result - exact| / max(1, |exact| 2^-30). Several lines
 * of one function and frac all hold. */
#ifndef QUORVEL_TOOL_BOUNDS_H
#define QUORVEL_TOOL_BOUNDS_H

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace qvtool {

struct Bound {
    std::string fn;
    unsigned frac_lo = 0, frac_hi = 0;
    std::string measure;
    double min = 0, max = 0;
};

/* Appends the bounds of the file to *out; false with a message naming the line on a malformed
 * one or an unreadable file. */
inline bool read_bounds(const std::string &path, std::vector<Bound> *out, std::string *error)
{
    std::ifstream in(path);
    if (!in) {
        *error = "cannot read " + path;
        return false;
    }
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        ++n;
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string fn, fracs, m;
        Bound b;
        if (!(words >> fn))
            continue;
        std::string rest;
        if (!(words >> fracs >> m >> b.min >> b.max) || (words >> rest) ||
            (m != "err" && m != "floor" && m != "trunc" && m != "scaled") || b.min > b.max) {
            *error = path + ":" + std::to_string(n) + ": expected \"function fracs err|floor|trunc|scaled min max\"";
            return false;
        }
        unsigned lo = 0, hi = 0;
        char dash = 0;
        std::istringstream fr(fracs);
        if (!(fr >> lo)) {
            *error = path + ":" + std::to_string(n) + ": bad fraction counts '" + fracs + "'";
            return false;
        }
        hi = lo;
        if (fr >> dash && !(dash == '-' && fr >> hi)) {
            *error = path + ":" + std::to_string(n) + ": bad fraction counts '" + fracs + "'";
            return false;
        }
        if (lo > hi || hi > 31) {
            *error = path + ":" + std::to_string(n) + ": fraction counts out of 0..31";
            return false;
        }
        b.fn = fn;
        b.frac_lo = lo;
        b.frac_hi = hi;
        b.measure = m;
        out->push_back(b);
    }
    return true;
}

} // namespace qvtool

#endif
