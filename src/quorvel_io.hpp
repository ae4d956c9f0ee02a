/* SPDX-License-Identifier: MIT */
/*
 * quorvel_io.hpp: reading and writing qv::fixed values with std::istream and std::ostream.
 *
 * Kept apart from quorvel.hpp so that programs without iostreams do not pay for them.
 *
 * Output: by default (neither std::fixed nor std::scientific) the shortest text that reads back
 * as x, qv::to_string(x) (qv_xtoa_short: 0.75, 1.5, 0.00002 for one unit of fixed<16>); the
 * precision does not apply. With std::fixed the stream's precision p (6 unless changed; a
 * negative one counts as 0) is the number of places: qv::to_fixed_string(x, p), the exact value
 * rounded (qv_xtoa_fixed: 1.5 prints as 1.500000); with std::scientific (or both flags) it is
 * qv::to_string(x, p), the normalised form of qv_xtoa (1.500000e+01 for 15). A precision the
 * text function rejects (above INT_MAX - 13 with std::fixed, INT_MAX - 8 otherwise) sets
 * failbit and writes nothing, allocating nothing. Width and fill apply to the whole text.
 *
 * Input: after the white space the stream skips (std::skipws), the characters that can form a
 * decimal number are taken (a sign, digits, one ".", an exponent "e" or "E" with a sign and
 * digits) and read by qv::from_string, exactly. No number, or an incomplete one ("1e+", "-"),
 * sets failbit and stores 0; a value out of range sets failbit and stores the largest or
 * smallest value; eofbit is set where the end of the input was reached. As with the standard
 * extractors, a stream with nothing left but white space sets failbit and eofbit and leaves
 * the value alone. errno is untouched.
 */
#ifndef QUORVEL_IO_HPP
#define QUORVEL_IO_HPP

#if !defined(__cplusplus) || __cplusplus < 202002L
#error "quorvel_io.hpp needs C++20 (-std=c++20, or quorvel::cxx in CMake); C code uses quorvel.h"
#endif

#include "quorvel.hpp"

#include <istream>
#include <limits>
#include <ostream>
#include <string>

namespace qv {

template <unsigned F>
std::ostream &operator<<(std::ostream &os, fixed<F> x)
{
    const std::ios_base::fmtflags field = os.flags() & std::ios_base::floatfield;
    if (field == std::ios_base::fmtflags{})
        return os << to_string(x);
    const bool fixed_form = field == std::ios_base::fixed;
    const std::streamsize p = os.precision();
    if (p > std::numeric_limits<int>::max() - (fixed_form ? 13 : 8)) {
        os.setstate(std::ios_base::failbit);
        return os;
    }
    const int digits = p < 0 ? 0 : static_cast<int>(p);
    return os << (fixed_form ? to_fixed_string(x, digits) : to_string(x, digits));
}

template <unsigned F>
std::istream &operator>>(std::istream &is, fixed<F> &x)
{
    const std::istream::sentry ok(is);
    if (!ok)
        return is;
    /* The longest prefix that the number's grammar allows: [sign] digits [. digits]
     * [e [sign] digits], at least one digit before the exponent. */
    std::string text;
    std::ios_base::iostate state = std::ios_base::goodbit;
    std::streambuf *const buf = is.rdbuf();
    bool digit = false, point = false, exponent = false, sign_ok = true;
    for (;;) {
        const std::istream::int_type c = buf->sgetc();
        if (std::istream::traits_type::eq_int_type(c, std::istream::traits_type::eof())) {
            state |= std::ios_base::eofbit;
            break;
        }
        const char ch = std::istream::traits_type::to_char_type(c);
        if (ch >= '0' && ch <= '9') {
            digit = true;
            sign_ok = false;
        } else if ((ch == '+' || ch == '-') && sign_ok) {
            sign_ok = false;
        } else if (ch == '.' && !point && !exponent) {
            point = true;
            sign_ok = false;
        } else if ((ch == 'e' || ch == 'E') && digit && !exponent) {
            exponent = true;
            sign_ok = true;
        } else {
            break;
        }
        text += ch;
        buf->sbumpc();
    }
    const from_string_result<F> r = from_string<F>(text);
    if (!r) {
        state |= std::ios_base::failbit;
        x = r.ec == std::errc::result_out_of_range ? r.value : fixed<F>();
    } else {
        x = r.value;
    }
    is.setstate(state);
    return is;
}

} // namespace qv

#endif /* QUORVEL_IO_HPP */
