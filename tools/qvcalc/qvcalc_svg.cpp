/* qvcalc's error plot: an SVG of the error against x, one column per pixel.
 * SPDX-License-Identifier: MIT */
#include "files.h"
#include "qvcalc.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace qvcalc {
namespace {

/* A round step (1, 2 or 5 times a power of ten) giving about `want` intervals over span. */
double nice_step(double span, int want)
{
    // The negated test also catches a NaN span, so the logarithm below is only taken of a positive
    // number.
    if (!(span > 0))
        return 1;
    const double raw = span / want;
    // p is the power of ten at or below raw, which leaves m between 1 and 10. A span of 3 with
    // want 6 gives raw 0.5, p 0.1 and m 5, so the step is 0.5.
    const double p = std::pow(10.0, std::floor(std::log10(raw)));
    const double m = raw / p;
    return (m < 1.5 ? 1 : m < 3.5 ? 2 : m < 7.5 ? 5 : 10) * p;
}

} // namespace

/* Error against x: each pixel column shows the span from the smallest to the largest error of
 * the points that fall in it, so dense sweeps stay small. */
bool write_svg(const std::string &path, const std::string &title, const std::string &xlabel,
               const std::vector<std::pair<double, double>> &pts, double xlo, double xhi, bool logx,
               std::string *error, const std::vector<std::pair<double, double>> *second)
{
    const int width = 760, height = 380, left = 72, right = 24, top = 40, bottom = 56;
    const int pw = width - left - right, ph = height - top - bottom;
    // From here on xlo and xhi are exponents, so a logarithmic axis needs both bounds positive.
    // The x values in the point lists stay linear and are converted one by one in envelope.
    if (logx) {
        xlo = std::log10(xlo);
        xhi = std::log10(xhi);
    }
    // A range of a single x would make px divide by zero, so it is widened to one unit around that
    // x.
    if (!(xhi > xlo)) {
        xlo -= 0.5;
        xhi += 0.5;
    }
    // Both limits start at 0, so the zero line stays inside the plot even when all errors have the
    // same sign.
    double ylo = 0, yhi = 0;
    for (const auto &p : pts) {
        ylo = std::min(ylo, p.second);
        yhi = std::max(yhi, p.second);
    }
    if (second != nullptr)
        for (const auto &p : *second) {
            ylo = std::min(ylo, p.second);
            yhi = std::max(yhi, p.second);
        }
    // Errors spanning less than one unit get an axis of one unit around their middle: -0.2 to 0.3
    // becomes -0.45 to 0.55. This also covers an empty point list, where py would otherwise divide
    // by zero.
    if (yhi - ylo < 1) {
        const double mid = (yhi + ylo) / 2;
        ylo = mid - 0.5;
        yhi = mid + 0.5;
    }
    const double pad = (yhi - ylo) * 0.08;
    ylo -= pad;
    yhi += pad;
    // px expects x in axis terms, that is, already as log10 when logx is set. py is flipped
    // because y grows downward in SVG: yhi lands on the top edge of the frame and ylo on the
    // bottom edge.
    const auto px = [&](double x) { return left + (x - xlo) / (xhi - xlo) * pw; };
    const auto py = [&](double y) { return top + (yhi - y) / (yhi - ylo) * ph; };

    std::string out;
    out += format(
                 "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\" "
                 "font-family=\"sans-serif\" font-size=\"12\">\n",
                 width, height, width, height);
    out += format("<rect width=\"%d\" height=\"%d\" fill=\"white\"/>\n", width, height);
    out += format("<text x=\"%d\" y=\"24\" text-anchor=\"middle\" font-size=\"14\">%s</text>\n",
                 width / 2, xml_escape(title).c_str());
    /* Grid and tick labels. */
    const double ys = nice_step(yhi - ylo, 6);
    // The first line is the smallest multiple of ys at or above ylo, so the labels are round
    // numbers whatever the padding.
    for (double y = std::ceil(ylo / ys) * ys; y <= yhi; y += ys) {
        const double yy = py(y);
        // Repeated addition can leave a tiny residue where y should be 0. Anything within half a
        // step of zero is therefore labelled 0 and drawn in the darker grey.
        out += format(
                     "<line x1=\"%d\" y1=\"%.1f\" x2=\"%d\" y2=\"%.1f\" stroke=\"%s\"/>\n"
                     "<text x=\"%d\" y=\"%.1f\" text-anchor=\"end\">%g</text>\n",
                     left, yy, left + pw, yy, std::fabs(y) < ys / 2 ? "#888" : "#e4e4e4", left - 6,
                     yy + 4, std::fabs(y) < ys / 2 ? 0.0 : y);
    }
    // Ticks on a logarithmic axis are whole decades, so a step of 0.2 or 0.5 is raised to 1.
    const double xs = logx ? std::max(1.0, std::round(nice_step(xhi - xlo, 8))) : nice_step(xhi - xlo, 8);
    // The small slack keeps a tick that belongs exactly on xhi from being lost to accumulated
    // rounding.
    for (double x = std::ceil(xlo / xs) * xs; x <= xhi + xs * 1e-9; x += xs) {
        const double xx = px(x);
        const double label = std::fabs(x) < xs / 2 ? 0.0 : x;
        out += format(
                     "<line x1=\"%.1f\" y1=\"%d\" x2=\"%.1f\" y2=\"%d\" stroke=\"#e4e4e4\"/>\n"
                     "<text x=\"%.1f\" y=\"%d\" text-anchor=\"middle\">%s</text>\n",
                     xx, top, xx, top + ph, xx, top + ph + 16,
                     logx ? format("1e%g", label).c_str() : format("%g", label).c_str());
    }
    out += format("<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"none\" stroke=\"black\"/>\n",
                 left, top, pw, ph);
    /* Error envelope per pixel column. */
    const auto envelope = [&](const std::vector<std::pair<double, double>> &series, const char *colour) {
        // The starting values leave an untouched column with its minimum above its maximum, which
        // is how the drawing loop recognises it as empty.
        std::vector<double> cmin(static_cast<std::size_t>(pw), 1e300), cmax(static_cast<std::size_t>(pw), -1e300);
        for (const auto &p : series) {
            const double x = logx ? std::log10(p.first) : p.first;
            // Scaling by pw - 1 puts xlo in column 0 and xhi in the last one, and adding 0.5
            // rounds to the nearest column. The clamp then keeps the index valid for points
            // outside the range.
            int col = static_cast<int>((x - xlo) / (xhi - xlo) * (pw - 1) + 0.5);
            col = std::min(std::max(col, 0), pw - 1);
            cmin[static_cast<std::size_t>(col)] = std::min(cmin[static_cast<std::size_t>(col)], p.second);
            cmax[static_cast<std::size_t>(col)] = std::max(cmax[static_cast<std::size_t>(col)], p.second);
        }
        out += format("<path fill=\"none\" stroke=\"%s\" stroke-width=\"1\" d=\"", colour);
        for (int col = 0; col < pw; ++col) {
            const std::size_t c = static_cast<std::size_t>(col);
            if (cmin[c] > cmax[c])
                continue;
            double y1 = py(cmax[c]), y2 = py(cmin[c]);
            // A column whose errors are equal would give a line of no length, so it is stretched
            // to one pixel to stay visible.
            if (y2 - y1 < 1)
                y2 = y1 + 1;
            // The half pixel centres the one-pixel stroke on its column.
            out += format("M%.1f %.1fV%.1f", left + col + 0.5, y1, y2);
        }
        out += format("\"/>\n");
    };
    envelope(pts, "#1f5fa8");
    // The second series is drawn later and so covers the first where they overlap.
    if (second != nullptr) {
        envelope(*second, "#d9480f");
        /* Legend: which curve is which. */
        out += format("<rect x=\"%d\" y=\"%d\" width=\"12\" height=\"3\" fill=\"#1f5fa8\"/>"
                      "<text x=\"%d\" y=\"%d\">fixed point</text>\n"
                      "<rect x=\"%d\" y=\"%d\" width=\"12\" height=\"3\" fill=\"#d9480f\"/>"
                      "<text x=\"%d\" y=\"%d\">float</text>\n",
                      left + 8, top + 10, left + 24, top + 14, left + 110, top + 10, left + 126, top + 14);
    }
    out += format("<text x=\"%d\" y=\"%d\" text-anchor=\"middle\">%s</text>\n", left + pw / 2,
                 height - 14, xml_escape(xlabel).c_str());
    out += format(
                 "<text x=\"18\" y=\"%d\" text-anchor=\"middle\" transform=\"rotate(-90 18 %d)\">"
                 "error (units of the last place)</text>\n",
                 top + ph / 2, top + ph / 2);
    out += format("</svg>\n");
    return write_file_atomic(path, out, error);
}

} // namespace qvcalc
