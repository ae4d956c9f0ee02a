/* SPDX-License-Identifier: MIT */
/* Exact reading of command-line numbers for qvcalc.
 *
 * A decimal number [+-]digits[.digits][e[+-]digits] is converted to the nearest raw word with
 * `frac` fraction bits, ties away from zero, by the library's own exact parser qv_atox; qvcalc
 * adds a stricter grammar (no white space, the whole argument one number), its messages, and
 * the note whether the value was exact. A value whose rounded raw word does not fit in 32 signed
 * bits is rejected, never wrapped. Raw words are written "raw:55146", "raw:-7" or "raw:0xd76a"
 * (hex is the 32-bit pattern, up to 8 digits).
 */
#ifndef QVCALC_PARSE_H
#define QVCALC_PARSE_H

#include <quorvel.h>

#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace qvcalc {

/* Longest number text accepted; longer inputs are refused rather than ground through. */
constexpr std::size_t kMaxNumberLength = 4096;

/* Input text for a one-line message: at most `max` characters (40: a number; paths get more),
 * and anything but printable ASCII written as \xNN, so that no argument can break the line or
 * the terminal. */
inline std::string shown(const std::string &text, std::size_t max = 40)
{
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < text.size() && i < max; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7f) {
            out += static_cast<char>(c);
        } else {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    if (text.size() > max)
        out += "...";
    return out;
}

struct Parsed {
    bool ok = false;
    std::int32_t raw = 0;
    bool exact = false;  /* the value is exactly raw / 2^frac (no rounding happened) */
    std::string error;   /* one line naming the problem when !ok */
};

namespace detail {

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

/* "-32768 to 32767.99998" for the messages: the bounds -2^(31-frac) and 2^(31-frac) - 2^-frac,
 * the fraction of the upper one truncated to at most 5 decimals. */
inline std::string range_text(unsigned frac)
{
    const std::int64_t lo = -(std::int64_t{1} << (31 - frac));
    std::string text = std::to_string(lo) + " to " + std::to_string(-lo - 1);
    if (frac > 0) {
        const unsigned places = frac < 5 ? frac : 5;
        std::uint64_t scale = 1;
        for (unsigned k = 0; k < places; ++k)
            scale *= 10;
        const std::uint64_t units = (std::uint64_t{1} << frac) - 1;
        std::string f = std::to_string(units * scale >> frac);
        f.insert(0, places - f.size(), '0');
        while (f.size() > 1 && f.back() == '0')
            f.pop_back();
        text += "." + f;
    }
    return text;
}

/* A decimal text as sign, significant digits D and exponent E (value D * 10^E), leading and
 * trailing zeros dropped; zero of either sign is {false, "", 0}. The exponent saturates far
 * beyond any value that matters, so a huge one never equals a representable value's. */
struct Canonical {
    bool negative = false;
    std::string digits;
    std::int64_t exp10 = 0;
    bool operator==(const Canonical &) const = default;
};

inline Canonical canonical(const std::string &t)
{
    Canonical c;
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        c.negative = t[i++] == '-';
    for (; i < t.size() && is_digit(t[i]); ++i)
        c.digits += t[i];
    if (i < t.size() && t[i] == '.')
        for (++i; i < t.size() && is_digit(t[i]); ++i, --c.exp10)
            c.digits += t[i];
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        bool eneg = false;
        if (++i < t.size() && (t[i] == '+' || t[i] == '-'))
            eneg = t[i++] == '-';
        std::int64_t e = 0;
        for (; i < t.size() && is_digit(t[i]); ++i)
            if (e < 1000000000000)
                e = e * 10 + (t[i] - '0');
        c.exp10 += eneg ? -e : e;
    }
    c.digits.erase(0, c.digits.find_first_not_of('0'));
    while (!c.digits.empty() && c.digits.back() == '0') {
        c.digits.pop_back();
        ++c.exp10;
    }
    if (c.digits.empty())
        c = Canonical();
    return c;
}

} // namespace detail

/* Decimal text to the nearest raw word with `frac` (0..31) fraction bits, ties away from zero. */
inline Parsed parse_decimal(const std::string &text, unsigned frac)
{
    Parsed out;
    const std::string shown = qvcalc::shown(text);
    if (text.size() > kMaxNumberLength) {
        out.error = "number too long (more than " + std::to_string(kMaxNumberLength) +
                    " characters): '" + shown + "'";
        return out;
    }
    const auto malformed = [&]() {
        out.error = "malformed number '" + shown + "'";
        return out;
    };
    /* qv_atox skips leading white space; an argument must start with the number itself. */
    if (text.empty() || !(detail::is_digit(text[0]) || text[0] == '+' || text[0] == '-' ||
                          text[0] == '.'))
        return malformed();
    const int saved = errno;
    errno = 0;
    char *end = nullptr;
    const std::int32_t raw = qv_atox(text.c_str(), &end, frac);
    const int err = errno;
    errno = saved;
    /* The whole argument must be the number (an embedded NUL ends it early, too). */
    if (err == EINVAL || end != text.c_str() + text.size())
        return malformed();
    if (err == ERANGE) {
        out.error = "'" + shown + "' is out of range for " + std::to_string(frac) +
                    " fraction bits (" + detail::range_text(frac) + ")";
        return out;
    }
    out.ok = true;
    out.raw = raw;
    /* Exact when the text and the word's exact decimal (frac places) are the same number. */
    char exact[QV_XTOA_FIXED_BUFSIZE(31)];
    qv_xtoa_fixed(exact, raw, frac, static_cast<int>(frac));
    out.exact = detail::canonical(text) == detail::canonical(exact);
    return out;
}

/* "raw:55146", "raw:-7" (decimal, INT32_MIN..INT32_MAX) or "raw:0xd76a" (the bit pattern, 1 to
 * 8 hex digits). */
inline Parsed parse_raw(const std::string &text)
{
    Parsed out;
    const std::string shown = qvcalc::shown(text);
    std::string body = text.substr(4);
    if (body.size() > 2 && body[0] == '0' && (body[1] == 'x' || body[1] == 'X')) {
        std::uint32_t v = 0;
        std::size_t n = 0;
        for (std::size_t i = 2; i < body.size(); ++i, ++n) {
            const char c = body[i];
            unsigned d;
            if (c >= '0' && c <= '9')
                d = static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f')
                d = static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                d = static_cast<unsigned>(c - 'A' + 10);
            else {
                out.error = "malformed raw word '" + shown + "'";
                return out;
            }
            if (v >> 28 != 0) {
                out.error = "raw word '" + shown + "' has more than 32 bits";
                return out;
            }
            v = (v << 4) | d;
        }
        out.ok = out.exact = true;
        out.raw = static_cast<std::int32_t>(v);
        return out;
    }
    std::size_t i = 0;
    bool negative = false;
    if (i < body.size() && (body[i] == '+' || body[i] == '-'))
        negative = body[i++] == '-';
    if (i == body.size()) {
        out.error = "malformed raw word '" + shown + "'";
        return out;
    }
    std::uint64_t mag = 0;
    for (; i < body.size(); ++i) {
        if (!detail::is_digit(body[i])) {
            out.error = "malformed raw word '" + shown + "'";
            return out;
        }
        mag = mag * 10 + static_cast<std::uint64_t>(body[i] - '0');
        if (mag > (std::uint64_t{1} << 31)) {
            out.error = "raw word '" + shown + "' is out of range (-2147483648 to 2147483647)";
            return out;
        }
    }
    if (!negative && mag > 0x7fffffffu) {
        out.error = "raw word '" + shown + "' is out of range (-2147483648 to 2147483647)";
        return out;
    }
    out.ok = out.exact = true;
    out.raw = negative ? static_cast<std::int32_t>(std::uint32_t{0} - static_cast<std::uint32_t>(mag))
                       : static_cast<std::int32_t>(mag);
    return out;
}

/* A fixed-point argument: a raw word or a decimal number rounded to `frac` bits. */
inline Parsed parse_fixed(const std::string &text, unsigned frac)
{
    if (text.compare(0, 4, "raw:") == 0)
        return parse_raw(text);
    return parse_decimal(text, frac);
}

/* A non-negative count: digits only (no sign, no space), read by std::from_chars into a 64-bit
 * word, so that no count of up to 20 digits wraps before it is checked (on a 32-bit target a
 * long would: 4294967312 read into it is 16). False when malformed or beyond 2^64 - 1. */
inline bool parse_count_u64(const std::string &text, unsigned long long *out)
{
    if (text.empty() || !detail::is_digit(text[0]))
        return false;
    unsigned long long v = 0;
    const char *end = text.data() + text.size();
    const auto [p, ec] = std::from_chars(text.data(), end, v);
    if (ec != std::errc() || p != end)
        return false;
    *out = v;
    return true;
}

/* A count within [lo, hi] (0 <= lo <= hi), checked in 64 bits before it is narrowed. */
inline bool parse_count(const std::string &text, long lo, long hi, long *out)
{
    unsigned long long v = 0;
    if (!parse_count_u64(text, &v) || v < static_cast<unsigned long long>(lo) ||
        v > static_cast<unsigned long long>(hi))
        return false;
    *out = static_cast<long>(v);
    return true;
}

} // namespace qvcalc

#endif
