/* SPDX-License-Identifier: MIT */
/* Sweeps of the equivalence tests: a bounded run by default (the test command), every input with
 * threads when QV_SWEEP=full is set (offline; QV_SWEEP_THREADS overrides the thread count). */
#ifndef QUORVEL_TEST_SWEEP_H
#define QUORVEL_TEST_SWEEP_H

#include "thread_pool.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

namespace qvtest {

/* True for the offline run over every input. */
inline bool full_sweep()
{
    const char *v = std::getenv("QV_SWEEP");
    return v != nullptr && std::strcmp(v, "full") == 0;
}

inline unsigned sweep_threads()
{
    if (!full_sweep())
        return 1;
    if (const char *v = std::getenv("QV_SWEEP_THREADS"))
        return std::max(1, std::atoi(v));
    return std::max(1u, std::thread::hardware_concurrency());
}

/* The first mismatch a sweep found, as text, or empty. */
class FirstMismatch {
public:
    bool found() const { return seen_.load(std::memory_order_relaxed); }
    void report(const std::string &what)
    {
        std::lock_guard<std::mutex> lock(m_);
        if (!seen_.exchange(true))
            text_ = what;
    }
    const std::string &text() const { return text_; }

private:
    std::atomic<bool> seen_{false};
    std::mutex m_;
    std::string text_;
};

/* Calls body(i) for every i = first, first + step, ... below last (64-bit counters, so a range
 * may cover all 2^32 words), in contiguous chunks on the shared pool with the sweep's threads.
 * Stops early once a mismatch is reported. */
template <class Body>
void sweep_range(std::uint64_t first, std::uint64_t last, std::uint64_t step, FirstMismatch &miss,
                 Body body)
{
    if (last <= first)
        return;
    const std::uint64_t count = (last - first + step - 1) / step;
    const unsigned threads = sweep_threads();
    /* One chunk on one thread; else about 64 per thread, so that the threads finish together. */
    const std::uint64_t per = threads == 1 ? count : std::max<std::uint64_t>(1, count / (64u * threads));
    const std::uint64_t chunks = (count + per - 1) / per;
    qvtool::run_chunks(chunks, threads, [&](std::uint64_t c) {
        const std::uint64_t k1 = std::min(count, (c + 1) * per);
        for (std::uint64_t k = c * per; k < k1; ++k) {
            if ((k & 0xFFFFu) == 0 && miss.found())
                return;
            body(first + k * step);
        }
    });
}

} // namespace qvtest

#endif
