/* Any function from any thread: 8 threads call every exported function at once and must get
 * the results of a single-threaded run, errno (thread-local) included.
 * SPDX-License-Identifier: MIT
 *
 * The library keeps no state, so this can only fail through shared mutable data (a cache, a
 * static scratch buffer, a lazily built table) or an errno written from the wrong thread. The
 * ThreadSanitizer configuration of scripts/test.sh runs this test to catch such races even when
 * the results happen to agree. */
#include "quorvel.h"
#include "test_util.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace {

struct In {
    std::int32_t a, b;
    std::uint32_t f, g; /* fraction counts, now and then out of range */
    std::uint64_t bits; /* float and double bit patterns */
    int nd;             /* digit count of qv_xtoa */
};

std::uint64_t fold(std::uint64_t h, std::uint64_t v)
{
    h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    return h;
}
std::uint64_t u(std::int32_t v) { return static_cast<std::uint32_t>(v); }
std::uint64_t rec(const qv_rdiv_t &r) { return u(r.mant) << 32 | u(r.shift); }
float f32(std::uint64_t bits)
{
    const std::uint32_t b = static_cast<std::uint32_t>(bits);
    float v;
    std::memcpy(&v, &b, sizeof v);
    return v;
}
double f64(std::uint64_t bits)
{
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}
template <class T> std::uint64_t bits_of(T v)
{
    std::uint64_t b = 0;
    std::memcpy(&b, &v, sizeof v);
    return b;
}
std::uint64_t text(const char *buf, std::size_t n, int len)
{
    std::uint64_t h = u(len);
    for (std::size_t i = 0; i < n; ++i)
        h = fold(h, static_cast<unsigned char>(buf[i]));
    return h;
}

/* One call per argument shape of the catalogue: the result and every output it writes, folded. */
template <auto F> std::uint64_t call_X_FRAC(const In &i) { return u(F(i.a, i.f)); }
template <auto F> std::uint64_t call_X_FRAC_TO_INT(const In &i) { return u(F(i.a, i.f)); }
template <auto F> std::uint64_t call_INT_FRAC(const In &i) { return u(F(i.a, i.f)); }
template <auto F> std::uint64_t call_X_FRAC_FRAC(const In &i) { return u(F(i.a, i.f, i.g)); }
template <auto F> std::uint64_t call_X_X(const In &i) { return u(F(i.a, i.b)); }
template <auto F> std::uint64_t call_X_X_FRAC(const In &i) { return u(F(i.a, i.b, i.f)); }
/* A zero divisor is outside the interface of the division. */
template <auto F> std::uint64_t call_X_Y_SCALE(const In &i)
{
    return u(F(i.a, i.b == 0 ? 1 : i.b, i.f));
}
template <auto F> std::uint64_t call_X_X_OVF(const In &i)
{
    std::int32_t r = 7;
    return fold(u(F(i.a, i.b, &r)), u(r));
}
template <auto F> std::uint64_t call_X_Y_SCALE_OVF(const In &i)
{
    std::int32_t r = 7;
    return fold(u(F(i.a, i.b == 0 ? 1 : i.b, i.f, &r)), u(r));
}
template <auto F> std::uint64_t call_X_FRAC_FRAC_OVF(const In &i)
{
    std::int32_t r = 7;
    return fold(u(F(i.a, i.f, i.g, &r)), u(r));
}
template <auto F> std::uint64_t call_X_FRAC_REC(const In &i)
{
    qv_rdiv_t r{7, 9};
    return fold(u(F(i.a, i.f, &r)), rec(r));
}
template <auto F> std::uint64_t call_X_REC(const In &i)
{
    const qv_rdiv_t r{i.b, static_cast<std::int32_t>(i.g)};
    return u(F(i.a, &r));
}
template <auto F> std::uint64_t call_FLOAT_FRAC(const In &i) { return u(F(f32(i.bits), i.f)); }
template <auto F> std::uint64_t call_DOUBLE_FRAC(const In &i) { return u(F(f64(i.bits), i.f)); }
template <auto F> std::uint64_t call_X_FRAC_TO_FLOAT(const In &i) { return bits_of(F(i.a, i.f)); }
template <auto F> std::uint64_t call_X_FRAC_TO_DOUBLE(const In &i) { return bits_of(F(i.a, i.f)); }
template <auto F> std::uint64_t call_X_FRAC_Y_FRAC(const In &i) { return u(F(i.a, i.f, i.b, i.g)); }
template <auto F> std::uint64_t call_INT_TO_TEXT(const In &i)
{
    char buf[QV_ITOA_BUFSIZE];
    std::memset(buf, '#', sizeof buf);
    return text(buf, sizeof buf, F(buf, i.a));
}
template <auto F> std::uint64_t call_X_FRAC_N_TO_TEXT(const In &i)
{
    char buf[64];
    std::memset(buf, '#', sizeof buf);
    return text(buf, sizeof buf, F(buf, i.a, i.f, i.nd));
}

template <auto F> std::uint64_t call_X_FRAC_TO_TEXT(const In &i)
{
    char buf[QV_XTOA_SHORT_BUFSIZE + 8];
    std::memset(buf, '#', sizeof buf);
    return text(buf, sizeof buf, F(buf, i.a, i.f));
}

/* The text of a value (qv_xtoa_fixed with the input's own counts), read back. */
template <auto F> std::uint64_t call_TEXT_FRAC(const In &i)
{
    char buf[64];
    qv_xtoa_fixed(buf, i.a, i.f % 32, i.nd % 12);
    char *end = nullptr;
    const std::int32_t r = F(buf, &end, i.f);
    return fold(u(r), static_cast<std::uint64_t>(end - buf));
}

struct Row {
    const char *name;
    std::uint64_t (*call)(const In &);
};

/* Every exported function, from the catalogue (a new shape needs its call above). */
const Row kRows[] = {
#define QV_CATALOGUE_ROW(name, shape, domain, counterpart, goal, ...) {"qv_" #name, call_##shape<qv_##name>},
#include "catalogue.def"
};
constexpr std::size_t kFunctions = sizeof kRows / sizeof kRows[0];

std::vector<In> inputs(std::size_t n)
{
    qvtest::Rng rng(0x7a5c0de);
    std::vector<In> v(n);
    for (In &i : v) {
        i.a = rng.spread32();
        i.b = rng.spread32();
        if (rng.next32() & 1u)
            i.a = -i.a;
        if (rng.next32() & 1u)
            i.b = -i.b;
        i.f = rng.next32() % 36; /* 32..35: the EDOM paths */
        i.g = rng.next32() % 34;
        i.bits = rng.next64();
        if (rng.next32() % 4 == 0) /* ordinary magnitudes, not only huge and tiny ones */
            i.bits = bits_of(static_cast<double>(i.a) / 65536.0);
        i.nd = static_cast<int>(rng.next32() % 41); /* the text fits 64 bytes */
    }
    return v;
}

/* out[k * n + j]: function k on input j, its errno folded in. Starting at a different input per
 * thread makes the threads run different functions at the same moment. */
void run(const std::vector<In> &in, std::size_t start, std::vector<std::uint64_t> &out)
{
    const std::size_t n = in.size();
    out.assign(kFunctions * n, 0);
    for (std::size_t s = 0; s < n; ++s) {
        const std::size_t j = (start + s) % n;
        for (std::size_t k = 0; k < kFunctions; ++k) {
            errno = qvtest::kErrnoSentinel;
            const std::uint64_t r = kRows[k].call(in[j]);
            out[k * n + j] = fold(r, static_cast<std::uint32_t>(errno));
        }
    }
}

TEST(Threads, EightThreadsAgreeWithOne)
{
    const std::vector<In> in = inputs(20000);
    std::vector<std::uint64_t> want;
    run(in, 0, want);

    constexpr int kThreads = 8;
    std::vector<std::vector<std::uint64_t>> got(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(run, std::cref(in), in.size() * t / kThreads, std::ref(got[t]));
    for (std::thread &t : threads)
        t.join();

    for (int t = 0; t < kThreads; ++t) {
        std::size_t bad = 0, first = 0;
        for (std::size_t x = 0; x < want.size(); ++x)
            if (got[t][x] != want[x] && bad++ == 0)
                first = x;
        EXPECT_EQ(bad, 0u) << "thread " << t << ": first difference in "
                           << kRows[first / in.size()].name << ", input " << first % in.size();
    }
}

} // namespace
