/* SPDX-License-Identifier: MIT */
/* Same bits on every host: a fixed, seeded sweep of every exported function, folded into one
 * 64-bit FNV-1a digest per function and one over all of them.
 *
 * Every call folds its result, errno (set to a sentinel before the call, so "untouched" is
 * folded too), the record of qv_invx/qv_isqrtx (pre-filled with a pattern) and the whole text
 * buffer of qv_itoa/qv_xtoa/qv_xtoa_fixed (pre-filled, so bytes written behind the NUL change
 * the digest) and the end offset of qv_atox.
 * Multi-byte values are folded least significant byte first, floats by their bit patterns.
 *
 *   digest               prints "name 0x<digest>" per function and "total 0x<digest>"
 *   digest EXPECTED      compares with such a file; on a mismatch prints both and fails
 *
 * Either way the static inline twins of quorvel_inline.h run the same sweeps as the exported
 * functions they copy (the same seeds and edges) and must give the same digests.
 *
 * Linked against the shared object: this is the exported interface as users see it. The sections
 * are those of the catalogue's digest column (checked at the start), in the order of the sweeps.
 * Arguments outside the interface (a zero divisor, a negative digit count, a short buffer)
 * are left out: their results are not promised. */
#include "quorvel.h"
#include "quorvel_inline.h"
#include "splitmix64.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Fnv {
    std::uint64_t h = 0xcbf29ce484222325ull;
    void byte(std::uint8_t b)
    {
        h ^= b;
        h *= 0x100000001b3ull;
    }
    void u32(std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            byte(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
    void u64(std::uint64_t v)
    {
        u32(static_cast<std::uint32_t>(v));
        u32(static_cast<std::uint32_t>(v >> 32));
    }
    void f32(float v)
    {
        std::uint32_t b;
        std::memcpy(&b, &v, sizeof b);
        u32(b);
    }
    void f64(double v)
    {
        std::uint64_t b;
        std::memcpy(&b, &v, sizeof b);
        u64(b);
    }
};

/* Seeded per function, so that one function's sweep does not shift another's. */
struct Rng : qvtool::SplitMix64 {
    using SplitMix64::SplitMix64;
    /* Magnitudes spread over every bit length, either sign. */
    std::int32_t spread()
    {
        const std::uint32_t len = next32() % 33;
        std::uint32_t v = len == 32 ? next32() : next32() & ((1u << len) - 1u);
        if (next32() & 1u)
            v = 0u - v;
        return static_cast<std::int32_t>(v);
    }
};

constexpr int kSentinel = 12345;

/* Every call ends by folding errno; this also counts the calls. */
unsigned long calls;
void after_call(Fnv &h)
{
    h.i32(errno);
    ++calls;
}
constexpr std::int32_t kMin = INT32_MIN;
constexpr std::int32_t kMax = INT32_MAX;

/* 0, +-1, the extremes, and +-2^k, +-(2^k - 1), +-(2^k + 1) for k = 1..30. */
std::vector<std::int32_t> edge_values()
{
    std::vector<std::int32_t> v{0, 1, -1, kMax, kMin, kMax - 1, kMin + 1};
    for (int k = 1; k <= 30; ++k) {
        const std::int32_t p = std::int32_t{1} << k;
        for (std::int32_t d : {p, p - 1, p + 1}) {
            v.push_back(d);
            v.push_back(-d);
        }
    }
    return v;
}

/* Valid counts, then counts out of range (negative ones arrive as large unsigned values). */
std::vector<std::uint32_t> fracs(std::uint32_t top = 31)
{
    std::vector<std::uint32_t> v;
    for (std::uint32_t f = 0; f <= top; ++f)
        v.push_back(f);
    for (std::uint32_t f : {32u, 33u, 63u, 64u, 65u, 95u, 96u, 0x80000000u, 0xFFFFFFFFu})
        if (f > top)
            v.push_back(f);
    return v;
}

/* x values for one unary sweep: the edges and n random ones. */
std::vector<std::int32_t> values(Rng &rng, int n)
{
    std::vector<std::int32_t> v = edge_values();
    for (int i = 0; i < n; ++i)
        v.push_back(rng.spread());
    return v;
}

struct Section {
    std::string name;
    std::uint64_t digest;
};
std::vector<Section> sections;
std::vector<Section> *filling = &sections; /* where section() records its digest */

template <class Fn> void section(const char *name, std::uint64_t seed, Fn body)
{
    Fnv h;
    Rng rng(seed);
    body(h, rng);
    filling->push_back({name, h.h});
}

/* The sweep of a function of (a, b, count): edge pairs and 1500 random pairs at every count
 * 0..130. For a divisor (divide = true) the zero edge is skipped and a random zero becomes 3. */
void scaled_sweep(Fnv &h, Rng &rng, qv_fixed_t (*op)(qv_fixed_t, qv_fixed_t, std::uint32_t),
                  bool divide)
{
    const std::vector<std::int32_t> edges = edge_values();
    for (std::uint32_t f = 0; f <= 130; ++f) {
        for (std::size_t i = 0; i < edges.size(); i += 5)
            for (std::size_t j = divide ? 1 : 0; j < edges.size(); j += 5) {
                errno = kSentinel;
                h.i32(op(edges[i], edges[j], f));
                after_call(h);
            }
        for (int i = 0; i < 1500; ++i) {
            const std::int32_t a = rng.spread();
            std::int32_t b = rng.spread();
            if (divide && b == 0)
                b = 3;
            errno = kSentinel;
            h.i32(op(a, b, f));
            after_call(h);
        }
    }
}

/* The _ovf twin of scaled_sweep: the same operands (same seed and edges), the stored word and
 * the flag folded. */
void ovf_sweep(Fnv &h, Rng &rng, int (*op)(qv_fixed_t, qv_fixed_t, std::uint32_t, qv_fixed_t *),
               bool divide)
{
    const std::vector<std::int32_t> edges = edge_values();
    const auto call = [&h, op](std::int32_t a, std::int32_t b, std::uint32_t f) {
        qv_fixed_t r = 0x5A5A5A5A;
        errno = kSentinel;
        h.i32(op(a, b, f, &r));
        h.i32(r);
        after_call(h);
    };
    for (std::uint32_t f = 0; f <= 130; ++f) {
        for (std::size_t i = 0; i < edges.size(); i += 5)
            for (std::size_t j = divide ? 1 : 0; j < edges.size(); j += 5)
                call(edges[i], edges[j], f);
        for (int i = 0; i < 1500; ++i) {
            const std::int32_t a = rng.spread();
            std::int32_t b = rng.spread();
            if (divide && b == 0)
                b = 3;
            call(a, b, f);
        }
    }
}

/* f(x, frac) -> fixed, for every frac and x; errno folded after each call. */
template <class Fn> void unary(const char *name, std::uint64_t seed, Fn fn, int nrandom = 1200)
{
    section(name, seed, [&](Fnv &h, Rng &rng) {
        const std::vector<std::int32_t> xs = values(rng, nrandom);
        for (std::uint32_t f : fracs())
            for (std::int32_t x : xs) {
                errno = kSentinel;
                h.i32(fn(x, f));
                after_call(h);
            }
    });
}

float f32_from_bits(std::uint32_t b)
{
    float v;
    std::memcpy(&v, &b, sizeof v);
    return v;
}
double f64_from_bits(std::uint64_t b)
{
    double v;
    std::memcpy(&v, &b, sizeof v);
    return v;
}

/* Floating inputs: specials, ties at every scale, random bit patterns of every class. */
std::vector<double> float_inputs(Rng &rng, bool single)
{
    std::vector<double> v{0.0, -0.0, 0.5, -0.5, 1.5, -1.5, 2.5, -2.5, 1.0, -1.0, 3.0e9, -3.0e9,
                          1.0e38, -1.0e38, 32768.0, -32768.0, 32767.5, 8388609.0,
                          0.4999999701976776, 0.49999999999999994};
    for (std::uint32_t b : {0x7f800000u, 0xff800000u, 0x7fc00000u, 0xffc00000u, 0x7f800001u,
                            0xff800001u, 0x00000001u, 0x80000001u, 0x7f7fffffu, 0x00800000u})
        v.push_back(static_cast<double>(f32_from_bits(b)));
    for (std::uint64_t b : {0x7ff0000000000001ull, 0x0000000000000001ull, 0x7fefffffffffffffull})
        v.push_back(f64_from_bits(b));
    for (int i = 0; i < 600; ++i) {
        /* (n + 1/2) / 2^k: a tie once scaled by 2^k. */
        const int k = static_cast<int>(rng.next32() % 32);
        const double t = (static_cast<double>(rng.spread()) + 0.5) / static_cast<double>(1ull << k);
        v.push_back(t);
        /* Random bit patterns: every exponent, denormals, infinities and NaNs included. */
        if (single)
            v.push_back(static_cast<double>(f32_from_bits(rng.next32())));
        else
            v.push_back(f64_from_bits(rng.next64()));
        /* Values near the saturation bounds. */
        const std::int32_t n = rng.spread();
        const std::uint32_t e = rng.next32() % 31;
        v.push_back(static_cast<double>(n) / static_cast<double>(1u << e));
    }
    return v;
}

using XtoxFn = qv_fixed_t (*)(qv_fixed_t, std::uint32_t, std::uint32_t);
using AddFn = qv_fixed_t (*)(qv_fixed_t, qv_fixed_t);

void xtox_section(XtoxFn xtox)
{
    section("qv_xtox", 6, [xtox](Fnv &h, Rng &rng) {
        const std::vector<std::int32_t> xs = values(rng, 40);
        for (std::uint32_t from : fracs())
            for (std::uint32_t to : fracs())
                for (std::int32_t x : xs) {
                    errno = kSentinel;
                    h.i32(xtox(x, from, to));
                    after_call(h);
                }
    });
}

void addx_subx_section(AddFn add, AddFn sub)
{
    section("qv_addx_subx", 7, [add, sub](Fnv &h, Rng &rng) {
        const std::vector<std::int32_t> xs = values(rng, 60);
        for (std::int32_t a : xs)
            for (std::int32_t b : xs) {
                errno = kSentinel;
                h.i32(add(a, b));
                h.i32(sub(a, b));
                after_call(h);
            }
    });
}

/* The inline twins over the sweeps of the functions they copy, recorded under the same names in
 * their own list. */
std::vector<Section> twin_sections()
{
    std::vector<Section> twins;
    filling = &twins;
    unary("qv_itox", 1, qvi_itox, 400);
    unary("qv_xtoi", 2, qvi_xtoi, 400);
    unary("qv_floorx", 3, qvi_floorx, 400);
    unary("qv_roundx", 4, qvi_roundx, 400);
    unary("qv_ceilx", 5, qvi_ceilx, 400);
    xtox_section(qvi_xtox);
    addx_subx_section(qvi_addx, qvi_subx);
    section("qv_mulx", 8, [](Fnv &h, Rng &rng) { scaled_sweep(h, rng, qvi_mulx, false); });
    filling = &sections;
    return twins;
}

void sweep()
{
    /* ---- Value model ---- */
    unary("qv_itox", 1, qv_itox, 400);
    unary("qv_xtoi", 2, qv_xtoi, 400);
    unary("qv_floorx", 3, qv_floorx, 400);
    unary("qv_roundx", 4, qv_roundx, 400);
    unary("qv_ceilx", 5, qv_ceilx, 400);
    xtox_section(qv_xtox);
    addx_subx_section(qv_addx, qv_subx);

    /* ---- Multiply, divide, reciprocal ---- */
    section("qv_mulx", 8, [](Fnv &h, Rng &rng) { scaled_sweep(h, rng, qv_mulx, false); });
    section("qv_divx", 9, [](Fnv &h, Rng &rng) { scaled_sweep(h, rng, qv_divx, true); });
    /* ---- Saturating add, subtract, multiply, divide ---- */
    section("qv_addx_sat_subx_sat", 140, [](Fnv &h, Rng &rng) {
        const std::vector<std::int32_t> xs = values(rng, 60);
        for (std::int32_t a : xs)
            for (std::int32_t b : xs) {
                errno = kSentinel;
                h.i32(qv_addx_sat(a, b));
                h.i32(qv_subx_sat(a, b));
                after_call(h);
            }
    });
    /* The same operands as the wrapping twins' sweeps above (the same seeds and edges). */
    section("qv_mulx_sat", 8, [](Fnv &h, Rng &rng) { scaled_sweep(h, rng, qv_mulx_sat, false); });
    section("qv_divx_sat", 9, [](Fnv &h, Rng &rng) { scaled_sweep(h, rng, qv_divx_sat, true); });
    /* ---- Overflow reported: the stored word and the flag ---- */
    section("qv_addx_ovf_subx_ovf", 141, [](Fnv &h, Rng &rng) {
        const std::vector<std::int32_t> xs = values(rng, 60);
        for (std::int32_t a : xs)
            for (std::int32_t b : xs) {
                qv_fixed_t r = 0x5A5A5A5A, t = 0x5A5A5A5A;
                errno = kSentinel;
                h.i32(qv_addx_ovf(a, b, &r));
                h.i32(r);
                h.i32(qv_subx_ovf(a, b, &t));
                h.i32(t);
                after_call(h);
            }
    });
    section("qv_mulx_ovf", 8, [](Fnv &h, Rng &rng) { ovf_sweep(h, rng, qv_mulx_ovf, false); });
    /* b = 0 once per count too: its flag is 1. */
    section("qv_divx_ovf", 9, [](Fnv &h, Rng &rng) {
        ovf_sweep(h, rng, qv_divx_ovf, true);
        for (std::uint32_t f = 0; f <= 130; ++f) {
            qv_fixed_t r = 0;
            h.i32(qv_divx_ovf(5, 0, f, &r));
            h.i32(r);
        }
    });
    section("qv_xtox_ovf", 6, [](Fnv &h, Rng &rng) {
        const std::vector<std::int32_t> xs = values(rng, 40);
        for (std::uint32_t from : fracs())
            for (std::uint32_t to : fracs())
                for (std::int32_t x : xs) {
                    qv_fixed_t r = 0x5A5A5A5A;
                    errno = kSentinel;
                    h.i32(qv_xtox_ovf(x, from, to, &r));
                    h.i32(r);
                    after_call(h);
                }
    });
    /* The record producers: result, errno and record; a null record once per argument pair. */
    auto with_record = [](const char *name, std::uint64_t seed,
                          qv_fixed_t (*fn)(qv_fixed_t, std::uint32_t, qv_rdiv_t *)) {
        section(name, seed, [fn](Fnv &h, Rng &rng) {
            const std::vector<std::int32_t> xs = values(rng, 1000);
            for (std::uint32_t f : fracs())
                for (std::int32_t x : xs) {
                    qv_rdiv_t r{0x5A5A5A5A, 0x3C3C3C3C};
                    errno = kSentinel;
                    h.i32(fn(x, f, &r));
                    after_call(h);
                    h.i32(r.mant);
                    h.i32(r.shift);
                    errno = kSentinel;
                    h.i32(fn(x, f, nullptr));
                    after_call(h);
                }
        });
    };
    with_record("qv_invx", 10, qv_invx);
    with_record("qv_isqrtx", 11, qv_isqrtx);
    section("qv_rdivx", 12, [](Fnv &h, Rng &rng) {
        /* Records as the producers make them, and arbitrary ones (shifts of any sign). */
        for (int i = 0; i < 60000; ++i) {
            /* Every draw in its own statement: argument evaluation order is unspecified. */
            const std::int32_t mant = rng.spread();
            const std::uint32_t kind = rng.next32() % 3;
            const std::int32_t x = rng.spread();
            const std::uint32_t f = rng.next32() % 32;
            const std::int32_t shift = static_cast<std::int32_t>(rng.next32() % 200) - 70;
            const std::int32_t a = rng.spread();
            qv_rdiv_t r{mant, shift};
            if (kind == 0)
                qv_invx(x, f, &r);
            else if (kind == 1)
                qv_isqrtx(x, f, &r);
            errno = kSentinel;
            h.i32(qv_rdivx(a, &r));
            after_call(h);
        }
    });

    /* ---- Float and double conversions ---- */
    section("qv_ftox", 13, [](Fnv &h, Rng &rng) {
        const std::vector<double> vs = float_inputs(rng, true);
        for (std::uint32_t f : fracs())
            for (double v : vs) {
                errno = kSentinel;
                h.i32(qv_ftox(static_cast<float>(v), f));
                after_call(h);
            }
    });
    section("qv_dtox", 14, [](Fnv &h, Rng &rng) {
        const std::vector<double> vs = float_inputs(rng, false);
        for (std::uint32_t f : fracs())
            for (double v : vs) {
                errno = kSentinel;
                h.i32(qv_dtox(v, f));
                after_call(h);
            }
    });
    unary("qv_xtof", 15, [](qv_fixed_t x, std::uint32_t f) {
        std::uint32_t b;
        const float v = qv_xtof(x, f);
        std::memcpy(&b, &v, sizeof b);
        return static_cast<std::int32_t>(b);
    }, 600);
    section("qv_xtod", 16, [](Fnv &h, Rng &rng) {
        const std::vector<std::int32_t> xs = values(rng, 600);
        for (std::uint32_t f : fracs())
            for (std::int32_t x : xs) {
                errno = kSentinel;
                h.f64(qv_xtod(x, f));
                after_call(h);
            }
    });
    section("qv_xtof_tab_xtod_tab", 17, [](Fnv &h, Rng &) {
        for (int k = 0; k < 32; ++k) {
            h.f32(qv_xtof_tab[k]);
            h.f64(qv_xtod_tab[k]);
        }
        h.i32(qv_version);
        h.i32(qv_minor);
    });

    /* ---- Roots, exponentials, logarithms, trigonometry ---- */
    unary("qv_sqrtx", 18, qv_sqrtx);
    unary("qv_exp2x", 19, qv_exp2x);
    unary("qv_expx", 20, qv_expx);
    unary("qv_exp10x", 21, qv_exp10x);
    unary("qv_log2x", 22, qv_log2x);
    unary("qv_logx", 23, qv_logx);
    unary("qv_log10x", 24, qv_log10x);
    unary("qv_sinx", 25, qv_sinx);
    unary("qv_cosx", 26, qv_cosx);
    section("qv_powx", 27, [](Fnv &h, Rng &rng) {
        const std::int32_t xs[] = {0, 1, 2, 3, 7, 12345, 1 << 15, 1 << 16, 3 << 16, 1 << 30,
                                   kMax, -1, -5, kMin};
        const std::int32_t ys[] = {0, 1, -1, 2, 32768, 65536, -65536, 131072, 196608, 1 << 30,
                                   kMax, kMin, 5, -3};
        const std::uint32_t fs[] = {0, 1, 15, 16, 29, 30, 31, 32, 40, 0xFFFFFFFFu};
        for (std::int32_t x : xs)
            for (std::uint32_t xf : fs)
                for (std::int32_t y : ys)
                    for (std::uint32_t yf : fs) {
                        errno = kSentinel;
                        h.i32(qv_powx(x, xf, y, yf));
                        after_call(h);
                    }
        for (int i = 0; i < 300000; ++i) {
            /* Mostly valid arguments: positive bases, counts in range. */
            std::int32_t x = rng.spread();
            if ((rng.next32() & 7u) != 0 && x < 0)
                x = static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(x)) & kMax;
            const std::uint32_t xf = rng.next32() % 34;
            const std::uint32_t yf = rng.next32() % 34;
            const std::int32_t y = rng.spread();
            errno = kSentinel;
            h.i32(qv_powx(x, xf, y, yf));
            after_call(h);
        }
    });

    /* ---- Inverse trigonometry, tangent, hypotenuse ---- */
    unary("qv_atanx", 40, qv_atanx);
    unary("qv_asinx", 41, qv_asinx);
    unary("qv_acosx", 42, qv_acosx);
    unary("qv_tanx", 43, qv_tanx);
    /* Pairs: both signs, the axes, y = +-x, tiny and huge; every count. */
    auto pairs = [](Rng &rng, int n) {
        std::vector<std::int32_t> v = edge_values();
        std::vector<std::pair<std::int32_t, std::int32_t>> p;
        for (std::size_t i = 0; i < v.size(); i += 3)
            for (std::size_t j = 0; j < v.size(); j += 3)
                p.emplace_back(v[i], v[j]);
        for (int i = 0; i < n; ++i) {
            const std::int32_t a = rng.spread();
            const std::int32_t b = rng.spread();
            p.emplace_back(a, b);
            p.emplace_back(a, static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(a)));
        }
        return p;
    };
    section("qv_atan2x", 44, [&](Fnv &h, Rng &rng) {
        const auto ps = pairs(rng, 300);
        for (std::uint32_t f : fracs())
            for (const auto &[y, x] : ps) {
                errno = kSentinel;
                h.i32(qv_atan2x(y, x, f));
                after_call(h);
            }
    });
    section("qv_hypotx", 45, [&](Fnv &h, Rng &rng) {
        for (const auto &[a, b] : pairs(rng, 20000)) {
            errno = kSentinel;
            h.i32(qv_hypotx(a, b));
            after_call(h);
        }
    });

    /* ---- Decimal text: the whole buffer, pre-filled ---- */
    section("qv_itoa", 28, [](Fnv &h, Rng &rng) {
        const std::vector<std::int32_t> xs = values(rng, 60000);
        char buf[32];
        for (std::int32_t x : xs) {
            std::memset(buf, 0xA5, sizeof buf);
            errno = kSentinel;
            h.i32(qv_itoa(buf, x));
            after_call(h);
            for (char c : buf)
                h.byte(static_cast<std::uint8_t>(c));
        }
        errno = kSentinel;
        h.i32(qv_itoa(nullptr, 5));
        after_call(h);
    });
    section("qv_xtoa", 29, [](Fnv &h, Rng &rng) {
        const std::vector<std::int32_t> xs = values(rng, 150);
        const int nds[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 20};
        char buf[40];
        for (std::uint32_t f : fracs())
            for (int nd : nds)
                for (std::int32_t x : xs) {
                    std::memset(buf, 0xA5, sizeof buf);
                    errno = kSentinel;
                    h.i32(qv_xtoa(buf, x, f, nd));
                    after_call(h);
                    for (char c : buf)
                        h.byte(static_cast<std::uint8_t>(c));
                }
        errno = kSentinel;
        h.i32(qv_xtoa(nullptr, 5, 16, 3));
        after_call(h);
    });
    section("qv_xtoa_fixed", 30, [](Fnv &h, Rng &rng) {
        const std::vector<std::int32_t> xs = values(rng, 150);
        const int ds[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 20, 35};
        char buf[64];
        for (std::uint32_t f : fracs())
            for (int d : ds)
                for (std::int32_t x : xs) {
                    std::memset(buf, 0xA5, sizeof buf);
                    errno = kSentinel;
                    h.i32(qv_xtoa_fixed(buf, x, f, d));
                    after_call(h);
                    for (char c : buf)
                        h.byte(static_cast<std::uint8_t>(c));
                }
        errno = kSentinel;
        h.i32(qv_xtoa_fixed(nullptr, 5, 16, 3));
        after_call(h);
    });
    section("qv_xtoa_short", 46, [](Fnv &h, Rng &rng) {
        const std::vector<std::int32_t> xs = values(rng, 600);
        char buf[QV_XTOA_SHORT_BUFSIZE + 8];
        for (std::uint32_t f : fracs())
            for (std::int32_t x : xs) {
                std::memset(buf, 0xA5, sizeof buf);
                errno = kSentinel;
                h.i32(qv_xtoa_short(buf, x, f));
                after_call(h);
                for (char c : buf)
                    h.byte(static_cast<std::uint8_t>(c));
            }
        errno = kSentinel;
        h.i32(qv_xtoa_short(nullptr, 5, 16));
        after_call(h);
    });
    /* Texts of every shape: white space, signs, 1 to 40 digits with or without a point,
     * exponents near and far, characters that end the number; result, errno and the end offset
     * at every count (the counts out of range too). */
    section("qv_atox", 31, [](Fnv &h, Rng &rng) {
        std::vector<std::string> texts = {"", " ", "+", "-", ".", "e5", "inf", "0x1p3",
                                          "1e", "1e+", "0e99999", "1e-400", "1e400", "-1e400",
                                          "2147483647.5", "-2147483648.5", "0.5", "-0.5"};
        const char *const pre[] = {"", "", "", " ", "\t\n", "-", "+", "-0", "00"};
        const char *const post[] = {"", "", "", "x", ".", "e", "e+", " 1", "5"};
        for (int i = 0; i < 1500; ++i) {
            std::string t = pre[rng.next32() % 9];
            const std::uint32_t n = 1 + rng.next32() % 40;
            const std::uint32_t point = rng.next32() % (n + 2);
            for (std::uint32_t k = 0; k <= n; ++k) {
                if (k == point)
                    t += '.';
                if (k < n)
                    t += static_cast<char>('0' + rng.next32() % 10);
            }
            const std::uint32_t e = rng.next32() % 6;
            if (e == 1)
                t.append("e").append(std::to_string(static_cast<int>(rng.next32() % 41) - 20));
            else if (e == 2)
                t.append("E-").append(std::to_string(rng.next32() % 400));
            t += post[rng.next32() % 9];
            texts.push_back(t);
        }
        for (std::uint32_t f : fracs())
            for (const std::string &t : texts) {
                char *end = nullptr;
                errno = kSentinel;
                h.i32(qv_atox(t.c_str(), &end, f));
                after_call(h);
                h.u64(static_cast<std::uint64_t>(end - t.c_str()));
            }
        errno = kSentinel;
        h.i32(qv_atox(nullptr, nullptr, 16));
        after_call(h);
    });
}

} // namespace

/* The sections the catalogue asks for (its digest column, "qv_" + the column, once each) are the
 * ones swept, besides the section of the header's data words: a row without its sweep, or a
 * sweep without its row, fails here before any digest is compared. */
bool sections_match_catalogue()
{
    std::vector<std::string> want;
#define QV_CATALOGUE_ROW(name, shape, domain, counterpart, goal, reference, accuracy, digest, fuzz) \
    if (std::find(want.begin(), want.end(), "qv_" #digest) == want.end())                          \
        want.push_back("qv_" #digest);
#include "catalogue.def"
    want.push_back("qv_xtof_tab_xtod_tab");
    bool ok = want.size() == sections.size();
    for (const std::string &w : want)
        if (std::none_of(sections.begin(), sections.end(), [&](const Section &s) { return s.name == w; })) {
            std::printf("catalogue: no digest section %s (tests/digest/digest.cpp sweeps none)\n", w.c_str());
            ok = false;
        }
    for (const Section &s : sections)
        if (std::find(want.begin(), want.end(), s.name) == want.end()) {
            std::printf("catalogue: digest section %s is no row's digest column\n", s.name.c_str());
            ok = false;
        }
    return ok;
}

int main(int argc, char **argv)
{
    sweep();
    if (!sections_match_catalogue())
        return 1;
    const unsigned long swept = calls; /* the exported functions' calls */
    bool twins_ok = true;
    for (const Section &t : twin_sections())
        for (const Section &s : sections)
            if (s.name == t.name && s.digest != t.digest) {
                std::fprintf(stderr, "%s: the inline twin gives 0x%016" PRIx64 ", not 0x%016" PRIx64 "\n",
                             t.name.c_str(), t.digest, s.digest);
                twins_ok = false;
            }
    if (!twins_ok)
        return 1;
    Fnv total;
    for (const Section &s : sections) {
        for (char c : s.name)
            total.byte(static_cast<std::uint8_t>(c));
        total.u64(s.digest);
    }
    sections.push_back({"total", total.h});

    if (argc < 2) {
        for (const Section &s : sections)
            std::printf("%s 0x%016" PRIx64 "\n", s.name.c_str(), s.digest);
        return 0;
    }
    std::FILE *in = std::fopen(argv[1], "r");
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 2;
    }
    /* The file may hold comment lines; every "name 0x..." line is compared. */
    std::vector<Section> expected;
    char line[256];
    while (std::fgets(line, sizeof line, in)) {
        char name[128];
        std::uint64_t d;
        if (line[0] != '#' && std::sscanf(line, "%127s 0x%" SCNx64, name, &d) == 2)
            expected.push_back({name, d});
    }
    std::fclose(in);

    bool ok = expected.size() == sections.size();
    for (const Section &s : sections) {
        const Section *e = nullptr;
        for (const Section &x : expected)
            if (x.name == s.name)
                e = &x;
        const bool same = e && e->digest == s.digest;
        ok = ok && same;
        if (!same) {
            if (e)
                std::printf("differs: %s computed 0x%016" PRIx64 ", expected 0x%016" PRIx64 "\n",
                            s.name.c_str(), s.digest, e->digest);
            else
                std::printf("differs: %s computed 0x%016" PRIx64 ", not in %s\n",
                            s.name.c_str(), s.digest, argv[1]);
        }
    }
    if (!ok) {
        std::printf("digest mismatch; computed digests (tests/digest/update.sh writes them):\n");
        for (const Section &s : sections)
            std::printf("%s 0x%016" PRIx64 "\n", s.name.c_str(), s.digest);
        return 1;
    }
    std::printf("digest 0x%016" PRIx64 " matches (%zu sections, %lu calls)\n", total.h,
                sections.size() - 1, swept);
    return 0;
}
