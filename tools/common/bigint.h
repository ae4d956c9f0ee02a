/* The one big-integer reference of the tests and fuzz targets: a non-negative integer of any size.
 * SPDX-License-Identifier: MIT
 *
 * 32-bit words, least significant first, and only what an exact decimal reference needs:
 * multiply-add by a word, shifts, division by a word with its remainder, subtraction, comparison
 * and floor division by binary long division. Slow and plain on purpose: it shares nothing with
 * the library's digit generation and parsing, which it checks. */
#ifndef QUORVEL_TOOL_BIGINT_H
#define QUORVEL_TOOL_BIGINT_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qvtool {

struct Big {
    std::vector<std::uint32_t> w;

    Big(std::uint64_t v = 0)
    {
        for (; v != 0; v >>= 32)
            w.push_back(static_cast<std::uint32_t>(v));
    }
    bool zero() const { return w.empty(); }
    void trim()
    {
        while (!w.empty() && w.back() == 0)
            w.pop_back();
    }
    std::size_t bits() const
    {
        if (w.empty())
            return 0;
        std::size_t n = 32 * (w.size() - 1);
        for (std::uint32_t t = w.back(); t != 0; t >>= 1)
            ++n;
        return n;
    }
    bool bit(std::size_t i) const { return i / 32 < w.size() && ((w[i / 32] >> (i % 32)) & 1u); }
    Big &mul_add(std::uint32_t m, std::uint32_t a)
    {
        std::uint64_t carry = a;
        for (std::uint32_t &x : w) {
            const std::uint64_t t = static_cast<std::uint64_t>(x) * m + carry;
            x = static_cast<std::uint32_t>(t);
            carry = t >> 32;
        }
        if (carry)
            w.push_back(static_cast<std::uint32_t>(carry));
        trim();
        return *this;
    }
    Big &shl(std::size_t k)
    {
        for (; k > 0; --k)
            mul_add(2, 0);
        return *this;
    }
    /* Divides by d, returns the remainder. */
    std::uint32_t divmod(std::uint32_t d)
    {
        std::uint64_t r = 0;
        for (std::size_t i = w.size(); i-- > 0;) {
            const std::uint64_t t = (r << 32) | w[i];
            w[i] = static_cast<std::uint32_t>(t / d);
            r = t % d;
        }
        trim();
        return static_cast<std::uint32_t>(r);
    }
    friend int cmp(const Big &a, const Big &b)
    {
        if (a.w.size() != b.w.size())
            return a.w.size() < b.w.size() ? -1 : 1;
        for (std::size_t i = a.w.size(); i-- > 0;)
            if (a.w[i] != b.w[i])
                return a.w[i] < b.w[i] ? -1 : 1;
        return 0;
    }
    Big &sub(const Big &b) /* *this >= b */
    {
        std::int64_t borrow = 0;
        for (std::size_t i = 0; i < w.size(); ++i) {
            std::int64_t t = static_cast<std::int64_t>(w[i]) - borrow - (i < b.w.size() ? b.w[i] : 0);
            borrow = t < 0;
            w[i] = static_cast<std::uint32_t>(t + (borrow << 32));
        }
        trim();
        return *this;
    }
    /* floor(a / b), by binary long division. */
    friend Big quotient(Big a, const Big &b)
    {
        Big q;
        if (cmp(a, b) < 0)
            return q;
        const std::size_t top = a.bits() - b.bits();
        q.w.assign(top / 32 + 1, 0);
        for (std::size_t i = top + 1; i-- > 0;) {
            Big t = b;
            t.shl(i);
            if (cmp(a, t) >= 0) {
                a.sub(t);
                q.w[i / 32] |= 1u << (i % 32);
            }
        }
        q.trim();
        return q;
    }
    std::string decimal() const
    {
        if (w.empty())
            return "0";
        Big t = *this;
        std::string s;
        while (!t.zero())
            s.insert(s.begin(), static_cast<char>('0' + t.divmod(10)));
        return s;
    }
    std::uint64_t low64() const
    {
        return (w.size() > 0 ? w[0] : 0) | (w.size() > 1 ? std::uint64_t{w[1]} << 32 : 0);
    }
};

} // namespace qvtool

#endif
