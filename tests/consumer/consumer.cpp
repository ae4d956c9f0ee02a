// SPDX-License-Identifier: MIT
// A C++20 program against the installed library through quorvel.hpp and quorvel_io.hpp, built
// without exceptions or RTTI: the headers must be installed beside quorvel.h, compile cleanly
// under strict warnings, and their calls must resolve in the shared object.
#include <cerrno>
#include <cstdio>
#include <sstream>
#include <string>

#include <quorvel.hpp>
#include <quorvel_io.hpp>

using q16 = qv::fixed<16>;

// The inline operations need no library at all.
static_assert((q16::from_int(1) + q16::from_int(2)).raw() == 196608);
static_assert(q16::from_raw(-98304).to<15>() < q16::from_int(-1).to<15>());

int main()
{
    const q16 three = q16::from_int(3);
    int bad = 0;
    /* The installed kernels in a constant expression: the same bits as the library's call. */
    constexpr q16 root2 = qv::sqrt(q16(2));
    if (root2.raw() != 92681 || qv::sqrt(q16::from_int(2)) != root2)
        bad |= 16;

    if (three * q16::from_int(5) != q16::from_int(15) || (q16::from_int(10) / three).raw() != 218453)
        bad |= 1;
    const qv::divisor<16> by3(three);
    if (qv::inverse(three).raw() != 21845 || by3.divide(q16::from_int(10)).raw() != 218453 ||
        by3.divide(qv::fixed<4>::from_int(10)).raw() != 53)
        bad |= 2;
    errno = 0;
    if (qv::inverse(q16()).raw() != 0 || errno != EDOM)
        bad |= 4;

    char buf[QV_XTOA_BUFSIZE(3)];
    const int n = qv_xtoa(buf, three.raw(), 16, 3);
    const std::string text = n < 0 ? std::string() : std::string(buf, static_cast<std::size_t>(n));
    std::ostringstream os;
    os.precision(3);
    os << std::scientific << three << ' ' << std::defaultfloat << q16(0.75);
    if (text != "3.000" || qv::to_string(three, 3) != text || os.str() != text + " 0.75")
        bad |= 8;

    std::printf("consumer (C++): %s\n", bad ? "FAILED" : "ok");
    return bad;
}
