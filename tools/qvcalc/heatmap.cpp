/* qvcalc's heat map of the error over a grid.
 * SPDX-License-Identifier: MIT */
#include "heatmap.h"

#include "files.h"
#include "qvcalc.h"

#include <algorithm>
#include <cmath>

namespace qvcalc {
namespace {

/* Diverging scale: t in [-1, 1] to blue (#2166ac) - white - red (#b2182b). */
std::string colour(double t)
{
    // The clamp keeps mix within a byte for any input. An infinity becomes -1 or 1, and a NaN
    // becomes 1, because std::min returns its first argument when the comparison fails; so lround
    // is never handed a NaN.
    t = std::max(-1.0, std::min(1.0, t));
    const double r0 = t < 0 ? 0x21 : 0xb2, g0 = t < 0 ? 0x66 : 0x18, b0 = t < 0 ? 0xac : 0x2b;
    const double a = std::fabs(t);
    // Linear blend from white at a = 0 to the end colour at a = 1. For t = -0.5 the blue end gives
    // 255 + (33 - 255) * 0.5 = 144, then 178.5 rounded to 179 and 213.5 rounded to 214, so
    // "#90b3d6".
    const auto mix = [&](double c) { return static_cast<int>(std::lround(255 + (c - 255) * a)); };
    return format("#%02x%02x%02x", mix(r0), mix(g0), mix(b0));
}

/* A tick label: zero where v is zero against the axis span, else up to 6 significant digits. */
std::string tick(double v, double span) { return format("%.6g", std::fabs(v) <= std::fabs(span) * 1e-6 ? 0.0 : v); }

} // namespace

// Builds the whole SVG in one string and writes it at the end, so a failed write is the one error
// to report. nx and ny must be positive, and each panel's err and cell must hold nx * ny entries;
// nothing here checks it. Titles and axis labels pass through xml_escape since callers supply
// them.
bool write_heatmap(const std::string &path, const std::string &title, const std::string &xlabel,
                   const std::string &ylabel, int nx, int ny, double xlo, double xhi, double ylo,
                   double yhi, const std::vector<HeatPanel> &panels, std::string *error)
{
    /* Each panel: the map, then its own colour bar (the float errors can be a hundred times the
     * fixed-point ones; one shared scale would show one of them blank). */
    const int side = 360, left = 80, bar_gap = 24, legend = 150, top = 48, bottom = 56;
    // A block is 360 + 24 + 150 = 534 wide. The left margin is added once because the y labels
    // stand beside the first panel alone: two panels make 80 + 2 * 534 = 1148.
    const int block = side + bar_gap + legend;
    const int np = static_cast<int>(panels.size());
    const int width = left + np * block;
    const int height = top + side + bottom;
    const double cw = static_cast<double>(side) / nx, ch = static_cast<double>(side) / ny;
    std::string out;
    out += format("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\" "
                  "font-family=\"sans-serif\" font-size=\"12\" shape-rendering=\"crispEdges\">\n",
                  width, height, width, height);
    out += format("<rect width=\"%d\" height=\"%d\" fill=\"white\"/>\n", width, height);
    out += format("<text x=\"%d\" y=\"20\" text-anchor=\"middle\" font-size=\"14\">%s</text>\n", width / 2,
                  xml_escape(title).c_str());
    for (int k = 0; k < np; ++k) {
        const HeatPanel &p = panels[static_cast<std::size_t>(k)];
        double scale = 0;
        for (std::size_t i = 0; i < p.err.size(); ++i)
            if (p.cell[i] == Cell::Judged && std::isfinite(p.err[i]))
                scale = std::max(scale, std::fabs(p.err[i]));
        // A panel with no judged cell, or with errors that are all zero, would divide 0 by 0 in
        // fill; a scale of 1 draws its zero cells white and labels the bar from 1 to -1.
        if (!(scale > 0))
            scale = 1;
        // The kind of the cell is tested before its error, so err is not read for wrapped and
        // domain cells and may hold anything there.
        const auto fill = [&](std::size_t at) {
            return p.cell[at] == Cell::Wrapped ? std::string("#000000")
                   : p.cell[at] == Cell::Domain ? std::string("#9e9e9e")
                                                : colour(p.err[at] / scale);
        };
        const int x0 = left + k * block;
        out += format("<text x=\"%d\" y=\"%d\" text-anchor=\"middle\">%s</text>\n", x0 + side / 2, top - 8,
                      xml_escape(p.title).c_str());
        /* Cells: row j = 0 is the lowest y, drawn at the bottom; runs of one colour in a row are
         * merged into one rectangle. */
        for (int j = 0; j < ny; ++j) {
            // SVG's y grows downwards, hence the subtraction. With ny = 4 a row is 90 high: row 0
            // starts at 48 + 360 - 90 = 318 and row 3 at 48.
            const double y = top + side - (j + 1) * ch;
            int i = 0;
            while (i < nx) {
                const std::size_t at = static_cast<std::size_t>(j) * static_cast<std::size_t>(nx) + static_cast<std::size_t>(i);
                const std::string c = fill(at);
                int run = 1;
                // Runs compare the finished colour text, not the errors, so neighbours whose
                // errors differ by less than a colour step also merge. The run stops at nx and
                // never continues into the next row.
                while (i + run < nx && fill(at + static_cast<std::size_t>(run)) == c)
                    ++run;
                out += format("<rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\" fill=\"%s\"/>\n",
                              x0 + i * cw, y, run * cw, ch, c.c_str());
                i += run;
            }
        }
        out += format("<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"none\" stroke=\"black\"/>\n", x0,
                      top, side, side);
        for (int t = 0; t <= 4; ++t) {
            const double fx = xlo + (xhi - xlo) * t / 4, fy = ylo + (yhi - ylo) * t / 4;
            out += format("<text x=\"%.1f\" y=\"%d\" text-anchor=\"middle\">%s</text>\n", x0 + side * t / 4.0,
                          top + side + 16, tick(fx, xhi - xlo).c_str());
            if (k == 0)
                out += format("<text x=\"%d\" y=\"%.1f\" text-anchor=\"end\">%s</text>\n", x0 - 6,
                              top + side - side * t / 4.0 + 4, tick(fy, yhi - ylo).c_str());
        }
        out += format("<text x=\"%d\" y=\"%d\" text-anchor=\"middle\">%s</text>\n", x0 + side / 2, height - 14,
                      xml_escape(xlabel).c_str());
        /* This panel's legend: the colour bar from -scale to +scale, then the two marked kinds. */
        const int lx = x0 + side + bar_gap, bar = 200;
        for (int b = 0; b < 50; ++b) {
            // Each of the 50 strips takes the colour at its middle: t runs from 0.98 at the top to
            // -0.98 at the bottom.
            const double t = 1 - 2.0 * (b + 0.5) / 50;
            out += format("<rect x=\"%d\" y=\"%.2f\" width=\"16\" height=\"%.2f\" fill=\"%s\"/>\n", lx,
                          top + b * bar / 50.0, bar / 50.0, colour(t).c_str());
        }
        out += format("<rect x=\"%d\" y=\"%d\" width=\"16\" height=\"%d\" fill=\"none\" stroke=\"black\"/>\n", lx,
                      top, bar);
        for (int t = 0; t <= 4; ++t)
            out += format("<text x=\"%d\" y=\"%.1f\">%s</text>\n", lx + 20, top + bar * t / 4.0 + 4,
                          format("%.3g", std::fabs(t - 2) < 1e-9 ? 0.0 : scale * (1 - t / 2.0)).c_str());
        out += format("<text x=\"%d\" y=\"%d\">error, units</text>\n", lx - 8, top - 8);
        out += format("<rect x=\"%d\" y=\"%d\" width=\"16\" height=\"12\" fill=\"#000000\"/>"
                      "<text x=\"%d\" y=\"%d\">wrapped</text>\n",
                      lx, top + bar + 20, lx + 20, top + bar + 30);
        out += format("<rect x=\"%d\" y=\"%d\" width=\"16\" height=\"12\" fill=\"#9e9e9e\"/>"
                      "<text x=\"%d\" y=\"%d\">domain error</text>\n",
                      lx, top + bar + 40, lx + 20, top + bar + 50);
    }
    out += format("<text x=\"16\" y=\"%d\" text-anchor=\"middle\" transform=\"rotate(-90 16 %d)\">%s</text>\n",
                  top + side / 2, top + side / 2, xml_escape(ylabel).c_str());
    out += "</svg>\n";
    return write_file_atomic(path, out, error);
}

} // namespace qvcalc
