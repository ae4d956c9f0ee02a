/* SPDX-License-Identifier: MIT */
/* Polar to cartesian coordinates in fixed point: x = r cos(theta), y = r sin(theta), with the
 * radius in fixed<16> (up to 32767), the angle in fixed<29> (+-4 rad) and the product formed
 * from both formats at once by qv::mul<16>. A sweep over radii from 1/256 to 32000 and 7200
 * angles around the circle compares every result with the double computation on the same
 * exact inputs; prints a few conversions and the worst error, and exits with status 1 if it
 * exceeds the bound below.
 *
 * Worst error over the sweep: 7.09 units of 2^-16 in x or y (1.1e-4), at r = 32000. It is r
 * times the error of the sine or cosine at 29 bits (the truncation of the magnitude, below
 * 2^-29, and the kernel's few units of 2^-31), 32000 * 1.6 * 2^-29 being 6.3 units of 2^-16,
 * plus half a unit for the rounding of the product; it shrinks in proportion to r.
 * Built without exceptions or RTTI. */
#include <algorithm>
#include <cmath>
#include <cstdio>

#include <quorvel.hpp>

namespace {

using length = qv::fixed<16>;
using angle = qv::fixed<29>;

struct point {
    length x, y;
};

/* The sine and cosine keep their argument's 29 bits; the products come back in fixed<16>. */
point to_cartesian(length r, angle theta)
{
    return {qv::mul<16>(r, qv::cos(theta)), qv::mul<16>(r, qv::sin(theta))};
}

constexpr double kMaxErrorUnits = 7.09;

} // namespace

int main()
{
    /* 7200 steps of 2 pi / 7200 from -pi: the step is pi / 3600 rounded to 29 bits, once. */
    constexpr int kSteps = 7200;
    constexpr angle kStep = qv::pi_v<29> / 3600;
    const length radii[] = {length::from_raw(256), length(0.5), length(1), length(2.75),
                            length(100), length(1234.5), length(20000), length(32000)};

    double worst = 0;
    double worst_r = 0, worst_theta = 0;
    for (const length r : radii) {
        for (int k = 0; k <= kSteps; ++k) {
            const angle theta = -qv::pi_v<29> + kStep * k;
            const point p = to_cartesian(r, theta);
            const double rd = r.to_double(), td = theta.to_double();
            const double ex = std::fabs(p.x.to_double() - rd * std::cos(td)) * 65536;
            const double ey = std::fabs(p.y.to_double() - rd * std::sin(td)) * 65536;
            if (std::max(ex, ey) > worst) {
                worst = std::max(ex, ey);
                worst_r = rd;
                worst_theta = td;
            }
        }
        const point p = to_cartesian(r, qv::half_pi_v<29> / 3); /* 30 degrees */
        std::printf("r %-12s at 30 deg: x %-14s y %s\n", qv::to_string(r, 5).c_str(),
                    qv::to_string(p.x, 5).c_str(), qv::to_string(p.y, 5).c_str());
    }
    std::printf("worst error: %.3g units of 2^-16 at r = %g, theta = %.6f (bound %.3g)\n", worst,
                worst_r, worst_theta, kMaxErrorUnits);
    return worst <= kMaxErrorUnits ? 0 : 1;
}
