/* SPDX-License-Identifier: MIT */
/* One translation unit of a parent project that builds with -Wpedantic -Wconversion
 * -Wsign-conversion -Wshadow -Wold-style-cast -Werror: every public C++ header, with the
 * operations a user writes, must compile without a warning. */
#include "quorvel.hpp"
#include "quorvel_io.hpp"

#include <sstream>

int quorvel_strict_cxx(int n);
int quorvel_strict_cxx(int n)
{
    using q16 = qv::fixed<16>;
    q16 a(1.5);
    a = a * n + q16::from_raw(3) - 1;
    ++a;
    const auto c = qv::checked_mul(a, q16(2));
    std::ostringstream os;
    os << a << ' ' << std::fixed << qv::sqrt(a) << ' ' << qv::to_string(a, 3);
    const auto r = qv::from_string<16>(os.str());
    return static_cast<int>(a) + (c ? c->raw() : 0) + (r.has_value() ? 1 : 0) + QV_C(0.5, 8) +
           static_cast<int>(qv::div<16>(qv::fixed<8>(1), qv::fixed<24>(1)).raw());
}
