/* The one thread pool of the tools and tests: numbered chunks of work on every core.
 * SPDX-License-Identifier: MIT
 *
 * run_chunks(chunks, threads, work) calls work(c) once for every c in [0, chunks), handed out in
 * increasing order to `threads` threads (0: every core; never more threads than chunks), the
 * calling thread among them. A caller that keeps one result per chunk and folds them in chunk
 * order gets the same answer however many threads ran. With a label, a progress line goes to
 * stderr once a run has taken a few seconds (every second on a terminal, else every 30 s). */
#ifndef QUORVEL_TOOL_THREAD_POOL_H
#define QUORVEL_TOOL_THREAD_POOL_H

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace qvtool {

/* The threads a run of `chunks` chunks uses when `requested` are asked for (0: every core). */
inline unsigned pool_threads(unsigned requested, std::uint64_t chunks)
{
    const unsigned t = requested != 0 ? requested : std::max(1u, std::thread::hardware_concurrency());
    return static_cast<unsigned>(std::max<std::uint64_t>(1, std::min<std::uint64_t>(t, chunks)));
}

/* What the progress line says: "label: 42% of N inputs, 12 s". */
struct Progress {
    std::string label; /* empty: no progress line */
    std::uint64_t inputs = 0;
};

template <class Work>
void run_chunks(std::uint64_t chunks, unsigned threads, Work work, const Progress &progress = Progress{})
{
    threads = pool_threads(threads, chunks);
    /* 32-bit counters (chunk counts stay far below 2^32): 64-bit atomics need libatomic on ARM. */
    std::atomic<std::uint32_t> next{0}, done{0};
    const auto worker = [&]() {
        for (std::uint64_t c; (c = next.fetch_add(1)) < chunks; done.fetch_add(1))
            work(c);
    };
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t)
        pool.emplace_back(worker);
    std::thread reporter;
    std::atomic<bool> finished{false};
    if (!progress.label.empty()) {
        reporter = std::thread([&]() {
            const auto start = std::chrono::steady_clock::now();
            const bool tty = isatty(2) != 0;
            auto last = start;
            bool printed = false;
            while (!finished.load()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                const auto now = std::chrono::steady_clock::now();
                if (now - start < std::chrono::seconds(3) || now - last < std::chrono::seconds(tty ? 1 : 30))
                    continue;
                last = now;
                std::fprintf(stderr, "%s%s: %3.0f%% of %llu inputs, %.0f s%s", tty ? "\r" : "",
                             progress.label.c_str(),
                             100.0 * static_cast<double>(done.load()) / static_cast<double>(chunks),
                             static_cast<unsigned long long>(progress.inputs),
                             std::chrono::duration<double>(now - start).count(), tty ? "" : "\n");
                printed = true;
            }
            if (printed && tty)
                std::fprintf(stderr, "\r%*s\r", 76, "");
        });
    }
    worker();
    for (std::thread &t : pool)
        t.join();
    finished.store(true);
    if (reporter.joinable())
        reporter.join();
}

} // namespace qvtool

#endif
