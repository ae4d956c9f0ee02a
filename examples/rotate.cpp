// SPDX-License-Identifier: MIT
// Rotates the corners of a triangle by 30 degrees about the origin with the typed C++ interface.
// Angles and their sines live in fixed<30> (range +-2), coordinates in fixed<16> (+-32768);
// to<16>() moves the sine and cosine across. A rotation keeps every distance to the origin,
// which the program checks with sqrt, and the centroid is found by dividing through one
// prepared divisor. Text comes from qv::to_string; no iostreams are used.
#include <cstdio>

#include <quorvel.hpp>

namespace {

using coord = qv::fixed<16>;
using unit = qv::fixed<30>;

struct point {
    coord x, y;
};

coord length(point p) { return qv::sqrt(p.x * p.x + p.y * p.y); }

void print(const char *label, point p)
{
    std::printf("%-10s (%s, %s)  length %s\n", label, qv::to_string(p.x, 4).c_str(),
                qv::to_string(p.y, 4).c_str(), qv::to_string(length(p), 4).c_str());
}

} // namespace

int main()
{
    constexpr unit angle = qv::half_pi_v<30> / 3; // pi / 6, at compile time: no float call
    const coord c = qv::cos(angle).to<16>();
    const coord s = qv::sin(angle).to<16>();
    std::printf("rotation by %s rad: cos %s, sin %s\n", qv::to_string(angle, 6).c_str(),
                qv::to_string(c, 6).c_str(), qv::to_string(s, 6).c_str());

    const point corners[] = {
        {coord::from_int(10), coord::from_int(0)},
        {coord::from_int(0), coord::from_int(20)},
        {coord::from_int(-12), coord::from_int(-5)},
    };
    constexpr int n = sizeof corners / sizeof corners[0];

    point sum{};
    for (const point &p : corners) {
        const point q{p.x * c - p.y * s, p.x * s + p.y * c};
        print("corner", p);
        print(" rotated", q);
        sum.x += q.x;
        sum.y += q.y;
    }

    const qv::divisor<16> by_n(coord::from_int(n));
    print("centroid", {by_n.divide(sum.x), by_n.divide(sum.y)});
    return 0;
}
