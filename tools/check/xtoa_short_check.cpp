/* xtoa_short_check: offline proof that qv_xtoa_short writes the shortest text that qv_atox reads
 * back, the nearest of that length, over every 32-bit word at the given fraction counts.
 * SPDX-License-Identifier: MIT
 *
 *   xtoa_short_check FRAC... [-j THREADS] [--stride S]
 *
 * For each FRAC and every x (every S-th with --stride), the text t = qv_xtoa_short(x, FRAC) is
 * checked against exact integer arithmetic, not against a second formatter:
 *  - form: the return value is strlen(t), the guard bytes behind the buffer are untouched,
 *    t is ["-" exactly for x < 0] digits ["." k >= 1 digits], no leading zero (except "0"),
 *    at most QV_XTOA_SHORT_BUFSIZE - 1 characters;
 *  - reads back: qv_atox(t, &end, FRAC) gives x, consumes t, leaves errno alone; and exactly,
 *    with M = |x| and t = N / 10^k: (2M - 1) 5^k <= N 2^(FRAC + 1 - k) < (2M + 1) 5^k, the
 *    words of qv_atox's rounding (ties away from zero) of M / 2^FRAC;
 *  - nearest: N is M 10^k / 2^FRAC rounded to nearest, ties away from zero (upward in
 *    magnitude): (2N - 1) 2^(FRAC - k) <= 2 M 5^k < (2N + 1) 2^(FRAC - k);
 *  - shortest: with k - 1 decimals, the nearest candidate N' and its two neighbours all fall
 *    outside that interval (the interval holds v = M / 2^FRAC, so if any (k - 1)-decimal text
 *    read back, the nearest would); for k = 0, the neighbours N - 1 and N + 1 do not read back.
 *    A text with more decimals is never shorter: the interval is at most one unit wide, so its
 *    candidates differ in integer digits only around a power of ten, which is itself a
 *    candidate with no decimals.
 * k <= FRAC always holds (the exact value has FRAC decimals), so every shift is in range and
 * every product below stays under 2^57. Prints one line per count: failures (must be 0), the
 * longest text, the most decimals, the ties (texts exactly halfway, which went away from zero),
 * time. About 40 s per count on 8 threads: `nice -n 10 build/tools/xtoa_short_check
 * $(seq 0 31) -j 8`; the test command runs it with --stride 65521 over every count. */
#include "quorvel.h"
#include "thread_pool.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using u64 = std::uint64_t;

constexpr u64 pow5(unsigned k)
{
    u64 p = 1;
    while (k-- != 0)
        p *= 5;
    return p;
}

/* Does N / 10^k read back as M (qv_atox's interval of M at frac)? k <= frac + 1. */
bool reads_back(u64 n, unsigned k, u64 m, unsigned frac)
{
    const u64 p = pow5(k), lhs = n << (frac + 1 - k);
    return (2 * m - 1) * p <= lhs && lhs < (2 * m + 1) * p;
}

struct Result {
    u64 failures = 0, ties = 0;
    std::int64_t first = 0;
    unsigned longest = 0, most_decimals = 0;
};

void fail(Result &r, std::int32_t x)
{
    if (r.failures++ == 0)
        r.first = x;
}

void check_range(unsigned frac, u64 lo, u64 hi, u64 stride, Result &r)
{
    char buf[QV_XTOA_SHORT_BUFSIZE + 8];
    for (u64 u = lo; u < hi; u += stride) {
        const std::int32_t x = static_cast<std::int32_t>(static_cast<std::uint32_t>(u));
        std::memset(buf, 0x5A, sizeof buf);
        const int len = qv_xtoa_short(buf, x, frac);
        if (len <= 0 || len >= QV_XTOA_SHORT_BUFSIZE || std::strlen(buf) != static_cast<size_t>(len)) {
            fail(r, x);
            continue;
        }
        bool ok = true;
        for (size_t i = static_cast<size_t>(len) + 1; i < sizeof buf; ++i)
            ok = ok && buf[i] == 0x5A;
        if (static_cast<unsigned>(len) > r.longest)
            r.longest = static_cast<unsigned>(len);
        /* Form and digits. */
        const char *p = buf;
        if ((x < 0) != (*p == '-'))
            ok = false;
        if (*p == '-')
            ++p;
        u64 n = 0;
        unsigned k = 0, idigits = 0;
        const char *first_digit = p;
        for (; *p >= '0' && *p <= '9'; ++p, ++idigits)
            n = n * 10 + static_cast<unsigned>(*p - '0');
        if (idigits == 0 || (idigits > 1 && *first_digit == '0'))
            ok = false;
        if (*p == '.') {
            for (++p; *p >= '0' && *p <= '9'; ++p, ++k)
                n = n * 10 + static_cast<unsigned>(*p - '0');
            if (k == 0)
                ok = false;
        }
        if (*p != '\0' || k > frac)
            ok = false;
        if (!ok) {
            fail(r, x);
            continue;
        }
        if (k > r.most_decimals)
            r.most_decimals = k;
        /* qv_atox reads it back. */
        char *end = nullptr;
        errno = 0;
        const std::int32_t back = qv_atox(buf, &end, frac);
        if (back != x || end != buf + len || errno != 0)
            ok = false;
        /* Exactly: reads back, nearest, shortest. */
        const u64 m = x < 0 ? 0u - static_cast<u64>(static_cast<std::int64_t>(x))
                            : static_cast<u64>(x);
        if (m == 0) {
            ok = ok && n == 0 && k == 0;
        } else {
            ok = ok && reads_back(n, k, m, frac);
            const u64 twice = 2 * m * pow5(k), s = frac - k;
            ok = ok && ((2 * n - 1) << s) <= twice && twice < ((2 * n + 1) << s);
            if (((2 * n - 1) << s) == twice)
                ++r.ties;
            if (k == 0) {
                ok = ok && !reads_back(n + 1, 0, m, frac) && (n == 0 || !reads_back(n - 1, 0, m, frac));
            } else {
                const unsigned k1 = k - 1, s1 = frac - k1; /* s1 >= 1 */
                const u64 n1 = (2 * m * pow5(k1) + (u64{1} << s1)) >> (s1 + 1);
                ok = ok && !reads_back(n1, k1, m, frac) && !reads_back(n1 + 1, k1, m, frac) &&
                     (n1 == 0 || !reads_back(n1 - 1, k1, m, frac));
            }
        }
        if (!ok)
            fail(r, x);
    }
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<unsigned> fracs;
    unsigned threads = 0; /* every core */
    u64 stride = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if ((a == "-j" || a == "--stride") && i + 1 < argc) {
            const long long v = std::strtoll(argv[++i], nullptr, 10);
            if (a == "-j")
                threads = v > 0 ? static_cast<unsigned>(v) : 0u;
            else
                stride = v > 0 ? static_cast<u64>(v) : 1u;
        } else {
            const long f = std::strtol(a.c_str(), nullptr, 10);
            if (f < 0 || f > 31 || a.empty() || a.find_first_not_of("0123456789") != std::string::npos) {
                std::fprintf(stderr, "xtoa_short_check: FRAC must be 0 to 31, not '%s'\n", a.c_str());
                return 2;
            }
            fracs.push_back(static_cast<unsigned>(f));
        }
    }
    if (fracs.empty()) {
        std::fprintf(stderr, "usage: xtoa_short_check FRAC... [-j THREADS] [--stride S]\n");
        return 2;
    }
    int status = 0;
    for (unsigned frac : fracs) {
        const auto t0 = std::chrono::steady_clock::now();
        /* 256 chunks of 2^24 words; each keeps its own result, folded in chunk order. */
        const u64 total = u64{1} << 32, chunk = u64{1} << 24, chunks = total / chunk;
        std::vector<Result> parts(chunks);
        qvtool::run_chunks(chunks, threads, [&](u64 c) {
            const u64 lo = (c * chunk + stride - 1) / stride * stride;
            check_range(frac, lo, (c + 1) * chunk, stride, parts[c]);
        });
        Result all;
        for (const Result &p : parts) {
            if (p.failures != 0 && all.failures == 0)
                all.first = p.first;
            all.failures += p.failures;
            all.ties += p.ties;
            all.longest = std::max(all.longest, p.longest);
            all.most_decimals = std::max(all.most_decimals, p.most_decimals);
        }
        const double secs =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const u64 words = (total + stride - 1) / stride;
        std::printf("frac %2u: %llu words, %llu fail%s; longest text %u characters, up to %u "
                    "decimals, %llu ties; %.0f s\n",
                    frac, static_cast<unsigned long long>(words),
                    static_cast<unsigned long long>(all.failures),
                    all.failures ? (" (first " + std::to_string(all.first) + ")").c_str() : "",
                    all.longest, all.most_decimals, static_cast<unsigned long long>(all.ties), secs);
        std::fflush(stdout);
        if (all.failures != 0)
            status = 1;
    }
    return status;
}
