/* SPDX-License-Identifier: MIT */
/*
 * quorvel_io.hpp: writing qv::fixed values to a std::ostream.
 *
 * Kept apart from quorvel.hpp so that programs without iostreams do not pay for them.
 * The text is qv::to_string(x, os.precision()): the stream's precision (6 unless changed, the
 * same as to_string's default) is the number of digits after the point of the normalised form,
 * as std::scientific reads it; a negative precision counts as 0. Width and fill apply to the
 * whole text.
 */
#ifndef QUORVEL_IO_HPP
#define QUORVEL_IO_HPP

#include "quorvel.hpp"

#include <limits>
#include <ostream>

namespace qv {

template <unsigned F>
std::ostream &operator<<(std::ostream &os, fixed<F> x)
{
    const std::streamsize p = os.precision();
    const int ndigits = p < 0 ? 0
                        : p > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                                                              : static_cast<int>(p);
    return os << to_string(x, ndigits);
}

} // namespace qv

#endif /* QUORVEL_IO_HPP */
