/* roundtrip_check: offline check that qv_atox reads the text of qv_xtoa_fixed back, over every
 * 32-bit word at the given fraction counts.
 * SPDX-License-Identifier: MIT
 *
 *   roundtrip_check FRAC... [-d D] [-j THREADS]
 *
 * For each FRAC and every x: text = qv_xtoa_fixed(x, FRAC, D), then qv_atox(text, &end, FRAC)
 * must give x, consume the whole text and leave errno alone. D defaults to the least count the
 * header states, ceil(FRAC log10 2); the check also reports how many words one place fewer
 * fails (some must, for FRAC >= 1, or the stated count would not be the least; the search for
 * such a word stops at the first).
 * Why it holds: the text is within 10^-D / 2 < 2^-FRAC / 2 of x / 2^FRAC, and qv_atox rounds
 * exactly to the nearest word. Prints one line per count: failures (must be 0), the first word
 * lost with D - 1 places, time. About 4 minutes per count on one core; run it niced:
 * `nice -n 10 build/tools/roundtrip_check 16 31 -j 4`. */
#include "quorvel.h"
#include "thread_pool.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

int least_places(unsigned frac)
{
    int d = 0;
    for (unsigned long long p = 1; p < (1ull << frac); p *= 10)
        ++d;
    return d;
}

/* Failures of the round trip with d places over the words [lo, hi); with `one`, stops at the
 * first. */
std::uint64_t failures(unsigned frac, int d, std::uint64_t lo, std::uint64_t hi, std::int64_t *first,
                       bool one)
{
    std::uint64_t n = 0;
    char text[QV_XTOA_FIXED_BUFSIZE(40)];
    for (std::uint64_t u = lo; u < hi; ++u) {
        const std::int32_t x = static_cast<std::int32_t>(static_cast<std::uint32_t>(u));
        const int len = qv_xtoa_fixed(text, x, frac, d);
        char *end = nullptr;
        errno = 0;
        const std::int32_t back = qv_atox(text, &end, frac);
        if (back != x || end != text + len || errno != 0) {
            if (n++ == 0)
                *first = x;
            if (one)
                break;
        }
    }
    return n;
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<unsigned> fracs;
    int d_given = -1;
    unsigned threads = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if ((a == "-d" || a == "-j") && i + 1 < argc) {
            const long v = std::strtol(argv[++i], nullptr, 10);
            if (a == "-d")
                d_given = static_cast<int>(v);
            else
                threads = v > 0 ? static_cast<unsigned>(v) : 1u;
        } else {
            const long f = std::strtol(a.c_str(), nullptr, 10);
            if (f < 0 || f > 31) {
                std::fprintf(stderr, "roundtrip_check: FRAC must be 0 to 31, not '%s'\n", a.c_str());
                return 2;
            }
            fracs.push_back(static_cast<unsigned>(f));
        }
    }
    if (fracs.empty()) {
        std::fprintf(stderr, "usage: roundtrip_check FRAC... [-d D] [-j THREADS]\n");
        return 2;
    }
    int status = 0;
    for (unsigned frac : fracs) {
        const int d = d_given >= 0 ? d_given : least_places(frac);
        const auto t0 = std::chrono::steady_clock::now();
        /* Both counts over every word, in chunks of 2^24 words on the shared pool; the first
         * failing word is the one of the lowest chunk that has one. With `one`, the chunks after
         * a failure are skipped. */
        const auto run = [&](int places, std::int64_t *first, bool one) {
            constexpr std::uint64_t chunk = std::uint64_t{1} << 24, chunks = (std::uint64_t{1} << 32) / chunk;
            std::vector<std::uint64_t> counts(chunks, 0);
            std::vector<std::int64_t> firsts(chunks, 0);
            std::atomic<bool> found{false};
            qvtool::run_chunks(chunks, threads, [&](std::uint64_t c) {
                if (one && found.load())
                    return;
                counts[c] = failures(frac, places, c * chunk, (c + 1) * chunk, &firsts[c], one);
                if (counts[c] != 0)
                    found.store(true);
            });
            std::uint64_t n = 0;
            for (std::uint64_t c = 0; c < chunks; ++c) {
                if (counts[c] != 0 && n == 0)
                    *first = firsts[c];
                n += counts[c];
            }
            return n;
        };
        std::int64_t first = 0, first_lost = 0;
        const std::uint64_t bad = run(d, &first, false);
        const std::uint64_t lost = d > 0 ? run(d - 1, &first_lost, true) : 0;
        const double secs =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        std::printf("frac %2u: %d places: %llu of 2^32 words fail%s; %d places lose words (first %lld: %s); %.0f s\n",
                    frac, d, static_cast<unsigned long long>(bad),
                    bad ? (" (first " + std::to_string(first) + ")").c_str() : "", d - 1,
                    static_cast<long long>(first_lost), lost ? "yes" : "none found", secs);
        std::fflush(stdout);
        if (bad != 0 || (frac > 0 && d_given < 0 && lost == 0))
            status = 1;
    }
    return status;
}
