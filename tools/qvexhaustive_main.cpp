/* qvexhaustive_main.cpp: raw lines of the every-input engine, for offline runs and checks.
 * SPDX-License-Identifier: MIT
 */
#include "qvcalc_exhaustive.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Reads flag and value pairs, then takes one of two paths. If the first --fn value is "pairs",
// each binary function is measured at six fixed f values; otherwise the named unary functions, or
// all of them by default, are measured over the --fracs range. Each measurement is timed and
// printed as one summary line on stdout, with per-group lines added for some binary functions.
int main(int argc, char **argv)
{
    std::vector<std::string> fns;
    unsigned flo = 0, fhi = 31, threads = 0;
    unsigned long long stride = 1;
    // Arguments are taken two at a time, so a last flag with no value is ignored, and an unknown
    // flag is skipped along with its value.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i], v = argv[i + 1];
        // Repeated --fn flags add up in order. For --fracs, "8-12" gives flo 8, because stoul
        // stops at the dash, and fhi 12; a plain "8" sets both to 8.
        if (a == "--fn") fns.push_back(v);
        else if (a == "--fracs") { flo = std::stoul(v); fhi = v.find('-') != std::string::npos ? std::stoul(v.substr(v.find('-') + 1)) : flo; }
        else if (a == "--threads") threads = std::stoul(v);
        else if (a == "--stride") stride = std::stoull(v);
    }
    // Only the first name selects this mode, and --fracs has no effect in it.
    if (!fns.empty() && fns[0] == "pairs") {
        // Here the --stride value is passed to measure_pairs as n instead of filling a Sampling.
        unsigned long long n = stride;
        for (const auto &b : qvexh::binary_functions())
            for (unsigned f : {0u, 8u, 16u, 24u, 30u, 31u}) {
                // A new g for each run keeps group counts from carrying over between functions or
                // f values.
                qvexh::GroupStats g;
                const auto t0 = std::chrono::steady_clock::now();
                const qvexh::Stats s = qvexh::measure_pairs(b, f, n, threads, b.name, &g);
                const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
                std::printf("%s|%u|n %llu ok %llu wrapped %llu under %llu domain %llu max %.4Lf at %d %d raw %d exact %.4Lf err %.4Lf %.4Lf mean %.4f %.4f secs %.1f\n",
                    b.name, f, (unsigned long long)s.inputs, (unsigned long long)s.ok, (unsigned long long)s.wrapped,
                    (unsigned long long)s.underflow, (unsigned long long)s.domain, s.max_abs, s.at, s.at_b, s.at_raw, s.at_exact,
                    s.min_err, s.max_err, s.ok ? s.sum / s.ok : 0.0, s.ok ? s.sum_abs / s.ok : 0.0, secs);
                // Slots 0 to 63 print as groups -32 to 31, so slot 35 shows as group 3; slots with
                // no ok results are left out.
                if (b.group)
                    for (int i = 0; i < 64; ++i)
                        if (g.ok[i])
                            std::printf("  group %d n %llu max %.3Lf rel %.3Lf\n", i - 32, (unsigned long long)g.ok[i], g.max_abs[i], g.max_rel[i]);
                std::fflush(stdout);
            }
        return 0;
    }
    if (fns.empty())
        for (const auto &u : qvexh::unary_functions()) fns.push_back(u.name);
    for (const std::string &n : fns) {
        // Names are looked up as their turn comes, so an unknown one returns 2 after earlier names
        // have already printed their results.
        const qvexh::Unary *u = qvexh::find_unary(n);
        if (!u) { std::fprintf(stderr, "no %s\n", n.c_str()); return 2; }
        // Both ends are included; a reversed range such as "9-4" runs nothing.
        for (unsigned f = flo; f <= fhi; ++f) {
            const auto t0 = std::chrono::steady_clock::now();
            qvexh::Sampling smp; smp.stride = stride;
            const qvexh::Stats s = qvexh::measure(*u, f, smp, threads, n + " frac " + std::to_string(f));
            const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            // The means divide by s.ok, so they print as 0 when no input was ok.
            std::printf("%s %u inputs %llu ok %llu wrapped %llu under %llu domain %llu max %.6Lf at %d raw %d exact %.6Lf "
                        "err %.6Lf %d %.6Lf %d floor %lld %d %lld %d trunc %lld %d %lld %d steps %llu wrong %llu %d "
                        "mean %.4f %.4f secs %.1f\n",
                        n.c_str(), f, (unsigned long long)s.inputs, (unsigned long long)s.ok,
                        (unsigned long long)s.wrapped, (unsigned long long)s.underflow, (unsigned long long)s.domain,
                        s.max_abs, s.at, s.at_raw, s.at_exact, s.min_err, s.min_err_at, s.max_err, s.max_err_at,
                        (long long)s.min_floor, s.min_floor_at, (long long)s.max_floor, s.max_floor_at,
                        (long long)s.min_trunc, s.min_trunc_at, (long long)s.max_trunc, s.max_trunc_at,
                        (unsigned long long)s.steps, (unsigned long long)s.wrong_way, s.wrong_at,
                        s.ok ? s.sum / s.ok : 0.0, s.ok ? s.sum_abs / s.ok : 0.0, secs);
            // Flushing per line lets a long run show finished results even when stdout is a pipe
            // or file.
            std::fflush(stdout);
        }
    }
    return 0;
}
