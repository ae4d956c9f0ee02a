/* qvcalc's heat map: the error of a two-variable formula over a grid, as SVG.
 * SPDX-License-Identifier: MIT */
#ifndef QVCALC_HEATMAP_H
#define QVCALC_HEATMAP_H

#include <string>
#include <vector>

namespace qvcalc {

enum class Cell : unsigned char { Judged, Wrapped, Domain };

/* One panel: nx * ny cells, row j (y from low to high) at j * nx. */
struct HeatPanel {
    std::string title;
    std::vector<double> err; /* error in units of the last place, where judged */
    std::vector<Cell> cell;
};

/* Panels side by side, each with its colour scale and legend (signed: blue below zero, red above,
 * white at zero, symmetric about zero up to the panel's largest |error|); wrapped cells black and
 * domain errors grey, named in each legend (a float panel marks the cells where fixed point
 * wrapped or failed, whose exact value it lacks). Written as a whole (files.h). */
bool write_heatmap(const std::string &path, const std::string &title, const std::string &xlabel,
                   const std::string &ylabel, int nx, int ny, double xlo, double xhi, double ylo,
                   double yhi, const std::vector<HeatPanel> &panels, std::string *error);

} // namespace qvcalc

#endif /* QVCALC_HEATMAP_H */
