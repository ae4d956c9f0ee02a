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

#include <cerrno>
#include <cstdio>
#include <cstring>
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

/* The path for a one-line message: anything but printable ASCII as \xNN. */
inline std::string bounds_path_text(const std::string &path)
{
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (const char ch : path) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c >= 0x20 && c < 0x7f) {
            out += ch;
        } else {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

/* Appends the bounds of the file to *out; false with a message naming the line on a malformed
 * one, and on a file that cannot be read (missing, a directory, /proc/self/mem: a read error),
 * has a line longer than any bound, or holds no bound: read as empty, the check would pass on
 * nothing. */
inline bool read_bounds(const std::string &path, std::vector<Bound> *out, std::string *error)
{
    const std::string where = bounds_path_text(path);
    std::FILE *in = std::fopen(path.c_str(), "r");
    if (in == nullptr) {
        *error = std::string("cannot read '").append(where).append("': ").append(std::strerror(errno));
        return false;
    }
    std::vector<std::string> lines;
    std::string text;
    bool ok = true;
    for (int c; ok && (c = std::getc(in)) != EOF;) {
        if (c == '\n') {
            lines.push_back(text);
            text.clear();
        } else if (text.size() >= 4096) {
            *error = std::string("'").append(where).append("' line ").append(std::to_string(lines.size() + 1));
            error->append(" is longer than any bound");
            ok = false;
        } else {
            text += static_cast<char>(c);
        }
    }
    if (ok && std::ferror(in)) {
        *error = std::string("cannot read '").append(where).append("': ").append(std::strerror(errno));
        ok = false;
    }
    std::fclose(in);
    if (!ok)
        return false;
    if (!text.empty())
        lines.push_back(text);
    const std::size_t before = out->size();
    int n = 0;
    for (std::string line : lines) {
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
            *error = where + ":" + std::to_string(n) + ": expected \"function fracs err|floor|trunc|scaled min max\"";
            return false;
        }
        unsigned lo = 0, hi = 0;
        char dash = 0;
        std::istringstream fr(fracs);
        if (!(fr >> lo)) {
            *error = where + ":" + std::to_string(n) + ": bad fraction counts '" + bounds_path_text(fracs) + "'";
            return false;
        }
        hi = lo;
        if (fr >> dash && !(dash == '-' && fr >> hi)) {
            *error = where + ":" + std::to_string(n) + ": bad fraction counts '" + bounds_path_text(fracs) + "'";
            return false;
        }
        if (lo > hi || hi > 31) {
            *error = where + ":" + std::to_string(n) + ": fraction counts out of 0..31";
            return false;
        }
        b.fn = fn;
        b.frac_lo = lo;
        b.frac_hi = hi;
        b.measure = m;
        out->push_back(b);
    }
    if (out->size() == before) {
        *error = std::string("'").append(where).append("' holds no bound");
        return false;
    }
    return true;
}

} // namespace qvtool

#endif
