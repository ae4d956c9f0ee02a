/* SPDX-License-Identifier: MIT */
/* Sweeps of the equivalence tests: a bounded run by default (the test command), every input with
 * threads when QV_SWEEP=full is set (offline; QV_SWEEP_THREADS overrides the thread count). */
#ifndef QUORVEL_TEST_SWEEP_H
#define QUORVEL_TEST_SWEEP_H

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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
 * may cover all 2^32 words), split into contiguous blocks over the sweep's threads. Stops early
 * once a mismatch is reported. */
template <class Body>
void sweep_range(std::uint64_t first, std::uint64_t last, std::uint64_t step, FirstMismatch &miss,
                 Body body)
{
    if (last <= first)
        return;
    const std::uint64_t count = (last - first + step - 1) / step;
    const unsigned threads = sweep_threads();
    const std::uint64_t block = (count + threads - 1) / threads;
    auto run = [&](std::uint64_t b0, std::uint64_t b1) {
        for (std::uint64_t k = b0; k < b1; ++k) {
            if ((k & 0xFFFFu) == 0 && miss.found())
                return;
            body(first + k * step);
        }
    };
    if (threads == 1) {
        run(0, count);
        return;
    }
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) {
        const std::uint64_t b0 = std::min(count, t * block), b1 = std::min(count, b0 + block);
        pool.emplace_back(run, b0, b1);
    }
    for (auto &th : pool)
        th.join();
}

} // namespace qvtest

#endif
