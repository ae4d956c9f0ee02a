/* The short name of a catalogue row, as qvcalc, the every-input engine and the bounds file say it.
 * SPDX-License-Identifier: MIT
 *
 * The trailing "x" of the stem goes ("sinx" -> "sin", "addx_sat" -> "add_sat"), except in the
 * conversions to fixed ("itox", "xtox", "ftox", "atox": "...tox" keeps it) and where it is the
 * whole stem. */
#ifndef QUORVEL_CATALOGUE_NAME_H
#define QUORVEL_CATALOGUE_NAME_H

#include <algorithm>
#include <string>

namespace qvtool {

inline std::string short_name(const std::string &name)
{
    const std::size_t end = std::min(name.find('_'), name.size());
    const std::string stem = name.substr(0, end);
    if (stem.size() > 1 && stem.back() == 'x' && (stem.size() < 3 || stem.compare(stem.size() - 3, 3, "tox") != 0))
        return stem.substr(0, stem.size() - 1) + name.substr(end);
    return name;
}

} // namespace qvtool

#endif
