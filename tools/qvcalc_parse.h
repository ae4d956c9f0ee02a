/* SPDX-License-Identifier: MIT */
/* Exact reading of command-line numbers for qvcalc.
 *
 * A decimal number [+-]digits[.digits][e[+-]digits] is converted to the nearest raw word with
 * `frac` fraction bits, ties away from zero, with no floating point anywhere: the text is taken
 * as the fraction D * 10^E of integers and N = D * 2^frac * 10^max(E,0) is divided by
 * 10^max(-E,0) in multi-word integer arithmetic. A value whose rounded raw word does not fit in
 * 32 signed bits is rejected, never wrapped. Raw words are written "raw:55146", "raw:-7" or
 * "raw:0xd76a" (hex is the 32-bit pattern, up to 8 digits).
 */
#ifndef QVCALC_PARSE_H
#define QVCALC_PARSE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qvcalc {

/* Unsigned multi-word integer, 32-bit limbs, least significant first, no leading zero limbs. */
class BigNat {
public:
    BigNat() = default;
    explicit BigNat(std::uint64_t v)
    {
        while (v != 0) {
            limbs_.push_back(static_cast<std::uint32_t>(v));
            v >>= 32;
        }
    }
    bool is_zero() const { return limbs_.empty(); }

    void mul_add(std::uint32_t m, std::uint32_t a)
    {
        std::uint64_t carry = a;
        for (std::uint32_t &l : limbs_) {
            const std::uint64_t t = static_cast<std::uint64_t>(l) * m + carry;
            l = static_cast<std::uint32_t>(t);
            carry = t >> 32;
        }
        if (carry != 0)
            limbs_.push_back(static_cast<std::uint32_t>(carry));
        trim();
    }

    void shl(unsigned bits)
    {
        if (is_zero())
            return;
        const unsigned words = bits / 32, rest = bits % 32;
        if (rest != 0) {
            std::uint32_t carry = 0;
            for (std::uint32_t &l : limbs_) {
                const std::uint32_t next = l >> (32 - rest);
                l = (l << rest) | carry;
                carry = next;
            }
            if (carry != 0)
                limbs_.push_back(carry);
        }
        limbs_.insert(limbs_.begin(), words, 0u);
    }

    /* -1, 0, 1 as a < b, a == b, a > b. */
    static int cmp(const BigNat &a, const BigNat &b)
    {
        if (a.limbs_.size() != b.limbs_.size())
            return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
        for (std::size_t i = a.limbs_.size(); i-- > 0;)
            if (a.limbs_[i] != b.limbs_[i])
                return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
        return 0;
    }

    /* *this -= b; requires *this >= b. */
    void sub(const BigNat &b)
    {
        std::uint64_t borrow = 0;
        for (std::size_t i = 0; i < limbs_.size(); ++i) {
            const std::uint64_t bi = i < b.limbs_.size() ? b.limbs_[i] : 0;
            const std::uint64_t t = static_cast<std::uint64_t>(limbs_[i]) - bi - borrow;
            limbs_[i] = static_cast<std::uint32_t>(t);
            borrow = (t >> 32) != 0 ? 1 : 0;
        }
        trim();
    }

private:
    void trim()
    {
        while (!limbs_.empty() && limbs_.back() == 0)
            limbs_.pop_back();
    }
    std::vector<std::uint32_t> limbs_;
};

/* Longest number text accepted; longer inputs are refused rather than ground through. */
constexpr std::size_t kMaxNumberLength = 4096;

/* Input text for a one-line message: at most 40 characters, and anything but printable ASCII
 * written as \xNN, so that no argument can break the line or the terminal. */
inline std::string shown(const std::string &text)
{
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < text.size() && i < 40; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7f) {
            out += static_cast<char>(c);
        } else {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    if (text.size() > 40)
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
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    std::string digits; /* significant digits, leading zeros dropped */
    std::int64_t exp10 = 0;
    std::size_t seen = 0;
    for (; i < text.size() && detail::is_digit(text[i]); ++i, ++seen)
        if (!digits.empty() || text[i] != '0')
            digits += text[i];
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && detail::is_digit(text[i]); ++i, ++seen) {
            if (!digits.empty() || text[i] != '0')
                digits += text[i];
            --exp10;
        }
    }
    if (seen == 0)
        return malformed();
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool eneg = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            eneg = text[i++] == '-';
        if (i == text.size() || !detail::is_digit(text[i]))
            return malformed();
        std::int64_t e = 0;
        for (; i < text.size() && detail::is_digit(text[i]); ++i)
            if (e < 1000000000) /* saturate: anything this large is decided by magnitude alone */
                e = e * 10 + (text[i] - '0');
        exp10 += eneg ? -e : e;
    }
    if (i != text.size())
        return malformed();

    while (!digits.empty() && digits.back() == '0') {
        digits.pop_back();
        ++exp10;
    }
    if (digits.empty()) { /* zero, of either sign */
        out.ok = out.exact = true;
        return out;
    }
    const auto out_of_range = [&]() {
        out.error = "'" + shown + "' is out of range for " + std::to_string(frac) +
                    " fraction bits (" + detail::range_text(frac) + ")";
        return out;
    };
    /* The value lies in [10^(L-1+E), 10^(L+E)). At 10^10 or more it exceeds 2^31 at any
     * count; below 10^-10 it is under 0.22 units even with 31 fraction bits and rounds to 0. */
    const std::int64_t len = static_cast<std::int64_t>(digits.size());
    if (len - 1 + exp10 >= 10)
        return out_of_range();
    if (len + exp10 < -10) {
        out.ok = true;
        return out;
    }

    BigNat num, den(1);
    for (char c : digits)
        num.mul_add(10, static_cast<std::uint32_t>(c - '0'));
    for (std::int64_t k = 0; k < exp10; ++k)
        num.mul_add(10, 0);
    for (std::int64_t k = 0; k < -exp10; ++k)
        den.mul_add(10, 0);
    num.shl(frac);

    /* Restoring division. Anything at 2^34 units or more is out of range whatever the
     * rounding, so that is checked first and the quotient then needs at most 34 bits. */
    constexpr unsigned kQuotientBits = 34;
    BigNat limit = den;
    limit.shl(kQuotientBits);
    if (BigNat::cmp(num, limit) >= 0)
        return out_of_range();
    std::uint64_t q = 0;
    for (unsigned bit = kQuotientBits; bit-- > 0;) {
        BigNat step = den;
        step.shl(bit);
        if (BigNat::cmp(num, step) >= 0) {
            num.sub(step);
            q |= std::uint64_t{1} << bit;
        }
    }
    out.exact = num.is_zero();
    /* Ties away from zero: round the magnitude up when the remainder is half the divisor or
     * more; the sign is applied afterwards. */
    BigNat twice = num;
    twice.shl(1);
    if (BigNat::cmp(twice, den) >= 0)
        ++q;
    const std::uint64_t limit_mag = negative ? (std::uint64_t{1} << 31) : (std::uint64_t{1} << 31) - 1;
    if (q > limit_mag)
        return out_of_range();
    out.ok = true;
    out.raw = negative ? static_cast<std::int32_t>(std::uint32_t{0} - static_cast<std::uint32_t>(q))
                       : static_cast<std::int32_t>(q);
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

/* A non-negative count such as a fraction count: digits only, within [lo, hi]. */
inline bool parse_count(const std::string &text, long lo, long hi, long *out)
{
    if (text.empty() || text.size() > 12)
        return false;
    long v = 0;
    for (char c : text) {
        if (!detail::is_digit(c))
            return false;
        v = v * 10 + (c - '0');
    }
    if (v < lo || v > hi)
        return false;
    *out = v;
    return true;
}

} // namespace qvcalc

#endif
