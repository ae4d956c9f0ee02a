/* printf into a std::string, of any length: the one string formatter of the tools and tests.
 * SPDX-License-Identifier: MIT */
#ifndef QUORVEL_TOOL_FORMAT_H
#define QUORVEL_TOOL_FORMAT_H

#include <cstdarg>
#include <cstdio>
#include <string>

namespace qvtool {

std::string format(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
inline std::string format(const char *fmt, ...)
{
    char small[256];
    va_list ap;
    va_start(ap, fmt);
    const int n = std::vsnprintf(small, sizeof small, fmt, ap);
    va_end(ap);
    if (n < 0)
        return std::string();
    if (static_cast<std::size_t>(n) < sizeof small)
        return std::string(small, static_cast<std::size_t>(n));
    std::string out(static_cast<std::size_t>(n) + 1, '\0');
    va_start(ap, fmt);
    std::vsnprintf(out.data(), out.size(), fmt, ap);
    va_end(ap);
    out.resize(static_cast<std::size_t>(n));
    return out;
}

} // namespace qvtool

#endif
