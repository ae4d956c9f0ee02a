/* qvcalc_exhaustive.cpp: the every-input accuracy engine and the table of one-argument functions.
 * SPDX-License-Identifier: MIT
 *
 * Cost: one library call and one double reference per input; the long double reference runs only
 * where the double's error (below 1e-5 units where the result fits) could decide something: a
 * value within 1e-5 units of the running record, of the signed error range, of an integer (the
 * floor and truncation offsets) or of a classification border (one unit, 2^31 units).
 */
#include "qvcalc_exhaustive.h"

#include "files.h"
#include "catalogue_name.h"
#include "format.h"
#include "qvcalc_parse.h"
#include "splitmix64.h"
#include "thread_pool.h"

#include <quorvel.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <type_traits>

namespace qvexh {
namespace {

using qvtool::format;

using ld = long double;

// 2^31, one past the largest 32-bit result. It is a power of two, so it converts to double and
// long double without rounding.
constexpr double kTwo31 = 2147483648.0;
constexpr double kMargin = 1e-5; /* units: far above the double reference's error */
// Inputs per work item of a full run: 2^32 inputs split into 1024 chunks of 2^22. The sampled runs
// use a sixteenth of it.
constexpr std::uint64_t kChunk = std::uint64_t{1} << 22;

// classify yields the last three. Domain is decided by its callers, from errno or from a NaN
// reference.
enum class Class { Domain, Wrapped, Under, Ok };

// Sorts a result r against its exact value e, both in units of the last place. The caller must
// have ruled out a NaN e: it would fail the range test below and be counted as wrapped.
template <class T> Class classify(std::int32_t r, T e)
{
    // The range test alone misses a value that rounds out of range. With e = 2147483647.6 the
    // rounded result is 2^31, which comes back as -2^31; e is still below 2^31, but the distance
    // of about 2^32 gives the wrap away.
    if (!(e >= -T(kTwo31) && e < T(kTwo31)) || std::fabs(T(r) - e) >= T(kTwo31))
        return Class::Wrapped;
    // A zero result for a nonzero exact value below one unit is set apart. A result of 1 for e =
    // 0.4 is still judged, with an error of 0.6, and 0 for an exact 0 counts as correct.
    if (r == 0 && e != 0 && std::fabs(e) < 1)
        return Class::Under;
    return Class::Ok;
}

/* Per-thread accumulator. The records and ranges are kept as long double in Stats and mirrored
 * in double for the cheap test that decides whether the long double reference is needed. */
class Acc {
public:
    Acc(const Unary &fn, unsigned frac) : fn_(fn), frac_(frac) {}

    // The outcome, read by the owner after the last visit. The figures kept here come from counted
    // visits, except steps, wrong_way and wrong_at, which uncounted visits also update.
    Stats s;

    /* Judges input x; `counted` false evaluates it only for the step from the previous input. */
    void visit(std::int32_t x, bool counted)
    {
        // The library reports a domain error through errno and does not clear it on success, so it
        // is zeroed before the call and tested before the reference functions, whose maths calls
        // may set it too.
        errno = 0;
        const std::int32_t r = fn_.call(x, frac_);
        Class c = Class::Domain;
        if (errno == 0)
            c = judge(x, r, counted);
        else if (counted) {
            ++s.inputs;
            ++s.domain;
        }
        // A step is judged when both ends gave a usable result and the inputs are neighbours.
        // prev_x_ + 1 must not be formed for INT32_MAX: measure and measure_inputs ensure that by
        // ending a chunk there or by calling reset_step before the next visit.
        if (have_prev_ && (c == Class::Ok || c == Class::Under) && x == prev_x_ + 1) {
            // The direction belongs to the step from prev_x_ to x, so the lower end is passed. A 0
            // means the true function does not move one way over this step, and it is left out of
            // the count.
            const int d = fn_.dir(prev_x_, frac_);
            if (d != 0) {
                ++s.steps;
                // Equal neighbours are allowed, since a slow function repeats results. On a rising
                // step 7 then 7 passes, while 7 then 6 is a wrong-way step.
                if ((d > 0 && r < prev_r_) || (d < 0 && r > prev_r_)) {
                    // wrong_at has no meaning until the first wrong step, hence the test on the
                    // count before it is raised. Afterwards it holds the smallest lower end seen.
                    if (s.wrong_way == 0 || prev_x_ < s.wrong_at)
                        s.wrong_at = prev_x_;
                    ++s.wrong_way;
                }
            }
        }
        // A domain error or a wrapped result breaks the chain, so the next input starts afresh
        // rather than being compared with a meaningless value.
        have_prev_ = c == Class::Ok || c == Class::Under;
        prev_x_ = x;
        prev_r_ = r;
    }

    // Forgets the previous input. Callers whose inputs are not one ascending run need it between
    // visits, so that two inputs that happen to be neighbours do not count as a step.
    void reset_step() { have_prev_ = false; }

private:
    // The fast path, in double. It settles the clear cases itself and passes to judge_ld any input
    // that could change a record, an offset or a class. With counted false it returns the class
    // and leaves s and the mirrors alone.
    Class judge(std::int32_t x, std::int32_t r, bool counted)
    {
        // A NaN reference marks an input outside the function's domain even when the library left
        // errno at 0.
        const double e = fn_.ref(x, frac_);
        if (std::isnan(e)) {
            if (counted) {
                ++s.inputs;
                ++s.domain;
            }
            return Class::Domain;
        }
        const double diff = static_cast<double>(r) - e;
        /* Far from the borders the class is plain; only a judged result needs the rest. */
        const double ae = std::fabs(e), ad = std::fabs(diff);
        // Beyond the border by more than two units the answer is wrapped whatever the double's
        // error, and a zero result with |e| clearly under 1 is an underflow. The inner test tells
        // the two apart. An infinite reference also ends here, before floor could be applied to
        // it.
        if (ae > kTwo31 + 2 || ad > kTwo31 + 2 || (r == 0 && e != 0 && ae < 1 - kMargin)) {
            if (counted) {
                ++s.inputs;
                ++(r == 0 && ae < 1 ? s.underflow : s.wrapped);
            }
            return r == 0 && ae < 1 ? Class::Under : Class::Wrapped;
        }
        // fr, the fraction above the floor, shows how close e is to an integer. Near one, the
        // double may sit on the wrong side and move floor or ceil by a whole unit.
        const double fl = std::floor(e);
        const double fr = e - fl;
        // The conditions in order: near the wrap border by value or by distance, near the one-unit
        // underflow border, a possible new largest, smallest or absolute error, and near an
        // integer. The first judged input always passes, because hi_, lo_ and abs_ start at values
        // that any error beats; judge_ld therefore sets the first records.
        const bool precise = ae >= kTwo31 - 2 || ad >= kTwo31 - 2 || (r == 0 && std::fabs(ae - 1) < kMargin) ||
                             diff > hi_ - kMargin || diff < lo_ + kMargin || ad > abs_ - kMargin || fr < kMargin ||
                             fr > 1 - kMargin;
        if (precise)
            return judge_ld(x, r, counted);
        // Away from the borders double and long double agree on the class. The error records need
        // no update from here on, since an input that could beat one has already gone to judge_ld.
        const Class c = classify(r, e);
        if (!counted)
            return c;
        ++s.inputs;
        if (c == Class::Wrapped) {
            ++s.wrapped;
            return c;
        }
        if (c == Class::Under) {
            ++s.underflow;
            return c;
        }
        ++s.ok;
        s.sum += diff;
        s.sum_abs += ad;
        // The error is divided by |e| / 2^30 once |e| passes 2^30, and left in plain units below
        // that. With e = 1.5 * 2^30, an error of 3 units scales to 2.
        scaled(x, ad / std::max(1.0, ae * 0x1p-30));
        // Taken in 64 bits because the difference of two 32-bit quantities can need 33. The floor
        // is trustworthy here as e lies at least kMargin from an integer.
        const std::int64_t off = static_cast<std::int64_t>(r) - static_cast<std::int64_t>(fl);
        offsets(x, off, e < 0 ? static_cast<std::int64_t>(r) - static_cast<std::int64_t>(std::ceil(e)) : off, e < 0);
        return c;
    }

    // The slow path: repeats the whole judgement in long double and is the one place where the
    // error records and their double mirrors move. The reference is evaluated again because the
    // double value it replaces is not precise enough to decide.
    Class judge_ld(std::int32_t x, std::int32_t r, bool counted)
    {
        const ld e = fn_.ref_ld(x, frac_);
        // NaN is tested before classify, which would otherwise call it wrapped.
        const Class c = std::isnan(e) ? Class::Domain : classify(r, e);
        if (!counted)
            return c;
        ++s.inputs;
        switch (c) {
        case Class::Domain: ++s.domain; return c;
        case Class::Wrapped: ++s.wrapped; return c;
        case Class::Under: ++s.underflow; return c;
        case Class::Ok: break;
        }
        const ld diff = static_cast<ld>(r) - e;
        ++s.ok;
        s.sum += static_cast<double>(diff);
        s.sum_abs += static_cast<double>(std::fabs(diff));
        scaled(x, std::fabs(diff) / std::max(1.0L, std::fabs(e) * 0x1p-30L));
        // The strict comparison keeps the first of equal errors, which in an ascending run is the
        // one with the smallest x. merge follows the same rule between chunks.
        if (std::fabs(diff) > s.max_abs) {
            s.max_abs = std::fabs(diff);
            s.at = x;
            s.at_raw = r;
            s.at_exact = e;
            // The mirror is rounded to double, which can shift it by far less than kMargin, so
            // judge's filter still catches every candidate for a new record.
            abs_ = static_cast<double>(s.max_abs);
        }
        // s.ok has already been raised, so 1 means the first judged input; it sets both ends of
        // the range whatever its sign.
        if (s.ok == 1 || diff < s.min_err) {
            s.min_err = diff;
            s.min_err_at = x;
            lo_ = static_cast<double>(diff);
        }
        if (s.ok == 1 || diff > s.max_err) {
            s.max_err = diff;
            s.max_err_at = x;
            hi_ = static_cast<double>(diff);
        }
        const std::int64_t off = static_cast<std::int64_t>(r) - static_cast<std::int64_t>(std::floor(e));
        offsets(x, off, e < 0 ? static_cast<std::int64_t>(r) - static_cast<std::int64_t>(std::ceil(e)) : off, e < 0);
        return c;
    }

    void scaled(std::int32_t x, ld v)
    {
        if (v > s.max_scaled) {
            s.max_scaled = v;
            s.max_scaled_at = x;
        }
    }

    /* off = raw - floor(e); toward = raw - trunc(e), read with e's sign for the magnitude. */
    void offsets(std::int32_t x, std::int64_t off, std::int64_t toward, bool negative)
    {
        // A negative e turns the sign round so that a positive t means a magnitude that is too
        // large. For e = -2.5 and r = -3, off is -3 - (-3) = 0, toward is -3 - (-2) = -1 and t is
        // 1: the magnitude 3 is one above the truncated 2.
        const std::int64_t t = negative ? -toward : toward;
        if (s.ok == 1 || off < s.min_floor) {
            s.min_floor = off;
            s.min_floor_at = x;
        }
        if (s.ok == 1 || off > s.max_floor) {
            s.max_floor = off;
            s.max_floor_at = x;
        }
        if (s.ok == 1 || t < s.min_trunc) {
            s.min_trunc = t;
            s.min_trunc_at = x;
        }
        if (s.ok == 1 || t > s.max_trunc) {
            s.max_trunc = t;
            s.max_trunc_at = x;
        }
    }

    // Held by reference: the Unary must outlive the accumulator.
    const Unary &fn_;
    unsigned frac_;
    // Double copies of s.max_err, s.min_err and s.max_abs, used by judge as a filter. Their
    // starting values make the first judged input take the long double path.
    double hi_ = -std::numeric_limits<double>::infinity();
    double lo_ = std::numeric_limits<double>::infinity();
    double abs_ = -1;
    // The previous input and its result are valid only while have_prev_ is true.
    bool have_prev_ = false;
    std::int32_t prev_x_ = 0, prev_r_ = 0;
};

} // namespace

/* b's records win ties only with a smaller input, so the result does not depend on how the
 * work was split. */
void merge(Stats &a, const Stats &b)
{
    // Both are read before any sum changes: a.ok is raised further down, while keep still has to
    // know whether a had any records of its own.
    const bool a_empty = a.ok == 0, b_empty = b.ok == 0;
    a.inputs += b.inputs;
    a.wrapped += b.wrapped;
    a.underflow += b.underflow;
    a.domain += b.domain;
    a.steps += b.steps;
    // This must come before the counts are added, since a zero a.wrong_way says that a.wrong_at is
    // not yet set. The smaller lower end survives.
    if (b.wrong_way != 0 && (a.wrong_way == 0 || b.wrong_at < a.wrong_at))
        a.wrong_at = b.wrong_at;
    a.wrong_way += b.wrong_way;
    a.sum += b.sum;
    a.sum_abs += b.sum_abs;
    a.max_ratio = std::max(a.max_ratio, b.max_ratio);
    if (b.max_scaled > a.max_scaled || (b.max_scaled == a.max_scaled && b.max_scaled_at < a.max_scaled_at)) {
        a.max_scaled = b.max_scaled;
        a.max_scaled_at = b.max_scaled_at;
    }
    // With nothing judged, b's extremes were never set and must not compete. Its counts of inputs,
    // wrapped results, underflows, domain errors and steps have already been taken over.
    if (b_empty)
        return;
    a.ok += b.ok;
    // Says whether b's record replaces a's: by value first, then, on equal values, by the smaller
    // input.
    const auto better = [](auto bv, auto av, std::int32_t bx, std::int32_t ax, bool larger) {
        return larger ? (bv > av || (bv == av && bx < ax)) : (bv < av || (bv == av && bx < ax));
    };
    // The worst case moves as one set, so that the inputs, the result and the exact value shown
    // together belong to the same call.
    if (a_empty || better(b.max_abs, a.max_abs, b.at, a.at, true)) {
        a.max_abs = b.max_abs;
        a.at = b.at;
        a.at_raw = b.at_raw;
        a.at_b = b.at_b;
        a.at_exact = b.at_exact;
    }
    /* Each extreme with the input where it was reached. */
    const auto keep = [&](auto &value, auto &at, auto b_value, auto b_at, bool largest) {
        // An empty a takes b's value unconditionally, because its own fields hold no measured
        // extreme to compare with.
        if (a_empty || better(b_value, value, b_at, at, largest)) {
            value = b_value;
            at = b_at;
        }
    };
    keep(a.min_err, a.min_err_at, b.min_err, b.min_err_at, false);
    keep(a.max_err, a.max_err_at, b.max_err, b.max_err_at, true);
    keep(a.min_floor, a.min_floor_at, b.min_floor, b.min_floor_at, false);
    keep(a.max_floor, a.max_floor_at, b.max_floor, b.max_floor_at, true);
    keep(a.min_trunc, a.min_trunc_at, b.min_trunc, b.min_trunc_at, false);
    keep(a.max_trunc, a.max_trunc_at, b.max_trunc, b.max_trunc_at, true);
}

namespace {

std::int32_t word(std::uint64_t offset_from_min)
{
    // Adding 2^31 modulo 2^32 makes ascending offsets ascending signed inputs: 0 gives INT32_MIN,
    // 2^31 gives 0 and 2^32 - 1 gives INT32_MAX. The step checks depend on that order.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(offset_from_min + 0x80000000u));
}

} // namespace

namespace {

/* The shared pool, its progress line labelled as qvcalc's. */
template <class Work>
void run_chunks(std::uint64_t chunks, unsigned threads, const std::string &label, std::uint64_t inputs, Work work)
{
    // An empty label is handed on empty instead of becoming a bare prefix.
    qvtool::run_chunks(chunks, threads, work, qvtool::Progress{label.empty() ? label : "qvcalc: " + label, inputs});
}

} // namespace

// Measures one function at one fraction count, over all 2^32 inputs when the stride is 0 or 1,
// otherwise over pairs x, x + 1 taken every stride inputs from the offset. Each chunk fills an
// accumulator of its own and the parts are merged in chunk order, so the thread count does not
// alter the figures.
Stats measure(const Unary &fn, unsigned frac, const Sampling &smp, unsigned threads,
              const std::string &label)
{
    const std::uint64_t total = std::uint64_t{1} << 32;
    // A stride of 0 counts as 1, and an offset past the end is pulled back to the last input. The
    // offset has no effect on a full run, which starts at INT32_MIN.
    const std::uint64_t stride = std::max<std::uint64_t>(smp.stride, 1);
    const std::uint64_t offset = std::min(smp.offset, total - 1);
    /* Work items: consecutive inputs, or sample indices of pairs x, x + 1. */
    const std::uint64_t items = stride == 1 ? total : (total - offset + stride - 1) / stride;
    // The number of samples is rounded up to include a last partial stride: offset 7 and stride
    // 1000 give 4294968 samples, the last at offset 4294967007. Chunks of samples hold 2^18 items,
    // each with two visits.
    const std::uint64_t per_chunk = stride == 1 ? kChunk : kChunk / 16;
    const std::uint64_t chunks = (items + per_chunk - 1) / per_chunk;
    // One slot per chunk. Workers write to different elements, so no lock is needed.
    std::vector<Stats> parts(chunks);
    run_chunks(chunks, threads, label, stride == 1 ? total : 2 * items, [&](std::uint64_t c) {
        Acc acc(fn, frac);
        const std::uint64_t k0 = c * per_chunk, k1 = std::min(items, k0 + per_chunk);
        if (stride == 1) {
            for (std::uint64_t k = k0; k < k1; ++k)
                acc.visit(word(k), true);
            // The next chunk begins without a previous input, so the step across the border would
            // be lost. It is taken here with counted false: the step is recorded once, and the
            // input is counted by the chunk that owns it.
            if (k1 < total) /* the step into the next chunk */
                acc.visit(word(k1), false);
        } else {
            for (std::uint64_t k = k0; k < k1; ++k) {
                const std::uint64_t o = offset + k * stride;
                // Consecutive samples are separate pairs; the only step judged is the one inside
                // each pair.
                acc.reset_step();
                acc.visit(word(o), true);
                // A pair that begins at INT32_MAX has no second member and is reduced to one
                // input.
                if (o + 1 < total)
                    acc.visit(word(o + 1), true);
            }
        }
        parts[c] = acc.s;
    });
    Stats all;
    for (const Stats &p : parts)
        merge(all, p);
    return all;
}

namespace {

/* 64 well-mixed bits from a sample index. */
std::uint64_t mix(std::uint64_t z) { return qvtool::splitmix64(z); }

} // namespace

// Measures a two-argument function on n seeded pairs, judging each one in long double. When both
// fn.group and groups are given, it also keeps the worst figures for up to 64 classes of input. A
// pair depends on its index and the seed alone, so the same n gives the same sample on any number
// of threads.
Stats measure_pairs(const Binary &fn, unsigned frac, std::uint64_t n, unsigned threads, const std::string &label,
                    GroupStats *groups)
{
    // A yfrac of 0 means that the second operand shares the first one's fraction count.
    const unsigned yf = fn.yfrac != 0 ? fn.yfrac : frac;
    const std::uint64_t per_chunk = kChunk / 16;
    const std::uint64_t chunks = (n + per_chunk - 1) / per_chunk;
    std::vector<Stats> parts(chunks);
    // Left empty when no grouping is wanted; that emptiness later tells the workers to skip it.
    std::vector<GroupStats> gparts(fn.group != nullptr && groups != nullptr ? chunks : 0);
    std::uint64_t name_hash = 0xcbf29ce484222325u; /* FNV-1a: the same on every host */
    for (const char *c = fn.name; *c != '\0'; ++c)
        name_hash = (name_hash ^ static_cast<unsigned char>(*c)) * 0x100000001b3u;
    // The fraction count and the name enter the seed, so that functions and formats do not all see
    // the same sequence of pairs.
    const std::uint64_t seed = mix(0x5eedu + frac * 977u + name_hash);
    run_chunks(chunks, threads, label, n, [&](std::uint64_t c) {
        Stats s;
        GroupStats *g = gparts.empty() ? nullptr : &gparts[c];
        const std::uint64_t k1 = std::min(n, (c + 1) * per_chunk);
        for (std::uint64_t k = c * per_chunk; k < k1; ++k) {
            std::int32_t a = 0, b = 0;
            // Drawing from the index instead of a running generator lets any chunk start in the
            // middle of the sequence.
            fn.draw(mix(seed ^ mix(k)), frac, &a, &b);
            errno = 0;
            const std::int32_t r = fn.call(a, b, frac, yf);
            // Saved at once, because the reference below calls maths functions that may set errno
            // themselves. A call that reported an error gets a NaN and is counted as a domain
            // error without evaluating the reference.
            const int err = errno;
            ++s.inputs;
            const ld e = err != 0 ? ld(NAN) : fn.ref(a, b, frac, yf);
            if (std::isnan(e)) {
                ++s.domain;
                continue;
            }
            switch (classify(r, e)) {
            case Class::Domain: ++s.domain; continue;
            case Class::Wrapped: ++s.wrapped; continue;
            case Class::Under: ++s.underflow; continue;
            case Class::Ok: break;
            }
            const ld diff = static_cast<ld>(r) - e;
            ++s.ok;
            s.sum += static_cast<double>(diff);
            s.sum_abs += static_cast<double>(std::fabs(diff));
            if (std::fabs(diff) > s.max_abs) {
                s.max_abs = std::fabs(diff);
                s.at = a;
                s.at_b = b;
                s.at_raw = r;
                s.at_exact = e;
            }
            // Just the values of the two range ends are recorded for pairs; the inputs are kept
            // for the largest absolute error alone.
            if (s.ok == 1 || diff < s.min_err)
                s.min_err = diff;
            if (s.ok == 1 || diff > s.max_err)
                s.max_err = diff;
            // The bound may depend on the operands and on the exact value, so it is worked out per
            // sample. Without one the ratio stays 0, and the report prints a dash.
            const ld ratio = fn.bound != nullptr ? std::fabs(diff) / fn.bound(a, b, frac, yf, e) : 0;
            s.max_ratio = std::max(s.max_ratio, ratio);
            const int gi = g != nullptr ? fn.group(a, b, frac, yf) : -1;
            // A group of -1 means that the sample belongs to none. The upper test protects the
            // arrays of 64.
            if (gi >= 0 && gi < 64) {
                ++g->ok[gi];
                g->max_abs[gi] = std::max(g->max_abs[gi], std::fabs(diff));
                g->max_ratio[gi] = std::max(g->max_ratio[gi], ratio);
                // Relative error in units of 2^-31, taken where the result has at least 2^30
                // units. There one unit of error is at most 2 such units; for smaller results the
                // plain rounding would swamp the figure.
                if (std::fabs(e) >= 1073741824)
                    g->max_rel[gi] = std::max(g->max_rel[gi], std::ldexp(std::fabs(diff) / std::fabs(e), 31));
            }
        }
        parts[c] = s;
    });
    Stats all;
    for (const Stats &p : parts)
        merge(all, p);
    // The caller's groups are cleared first, so they come back as zeros for a function without
    // grouping and never carry over earlier contents.
    if (groups != nullptr) {
        *groups = GroupStats{};
        for (const GroupStats &g : gparts)
            for (int i = 0; i < 64; ++i) {
                groups->ok[i] += g.ok[i];
                groups->max_abs[i] = std::max(groups->max_abs[i], g.max_abs[i]);
                groups->max_rel[i] = std::max(groups->max_rel[i], g.max_rel[i]);
                groups->max_ratio[i] = std::max(groups->max_ratio[i], g.max_ratio[i]);
            }
    }
    return all;
}

// Measures a given list of inputs on the calling thread. The reset before each visit means that no
// steps are judged, even between neighbours in the list; an input listed twice counts twice.
Stats measure_inputs(const Unary &fn, unsigned frac, const std::vector<std::int32_t> &xs)
{
    Acc acc(fn, frac);
    for (std::int32_t x : xs) {
        acc.reset_step();
        acc.visit(x, true);
    }
    return acc.s;
}

/* ---- The one-argument functions ---------------------------------------------------------- */

namespace {

constexpr ld kPi = 3.141592653589793238462643383279502884L;

// vd and vl turn a raw word into its value, ud and ul turn a value into units of the last place,
// each by an exact shift of the exponent. With f = 16, raw 98304 is 1.5, and ud gives 98304 back.
double vd(std::int32_t x, unsigned f) { return std::ldexp(static_cast<double>(x), -static_cast<int>(f)); }
ld vl(std::int32_t x, unsigned f) { return std::ldexp(static_cast<ld>(x), -static_cast<int>(f)); }
double ud(double v, unsigned f) { return std::ldexp(v, static_cast<int>(f)); }
ld ul(ld v, unsigned f) { return std::ldexp(v, static_cast<int>(f)); }
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

/* An exponential is never 0: where the double underflows, the smallest positive double stands
 * in, so the result is judged below one unit rather than exact. */
template <class T> T positive(T v) { return v > 0 ? v : std::numeric_limits<T>::denorm_min(); }


// The direction functions describe the step from x to x + 1: 1 where the true function rises, -1
// where it falls, 0 where the step is not to be judged.
int rising(std::int32_t, unsigned) { return 1; }
// The step from 0 to 1 starts outside the logarithm's domain, so x must be at least 1.
int rising_positive(std::int32_t x, unsigned) { return x >= 1 ? 1 : 0; }
int sqrt_dir(std::int32_t x, unsigned) { return x >= 0 ? 1 : 0; }
int isqrt_dir(std::int32_t x, unsigned) { return x >= 1 ? -1 : 0; }
// 1/x falls on either side of zero but not across it: the steps from -1 to 0 and from 0 to 1 give
// 0.
int inv_dir(std::int32_t x, unsigned) { return x >= 1 || x <= -2 ? -1 : 0; }

/* sin rises on [-pi/2, pi/2] + 2 k pi: the step is monotone when both ends lie in the same
 * half-turn k = floor((v + pi/2) / pi), rising for even k. cos likewise with k = floor(v / pi),
 * falling for even k. Long double keeps the quotient within 1e-10 of exact for every input. */
int half_turn_dir(std::int32_t x, unsigned f, double shift, ld shift_ld, int even_sign)
{
    // x + 1 does not exist for the largest input, and forming it would overflow.
    if (x == INT32_MAX)
        return 0;
    constexpr double kInvPi = 0.318309886183790671537767526745028724;
    /* In double, t is within 1e-6 of the exact quotient: decide there unless an end is near an
     * integer, and recompute those few in long double. */
    const double t0 = (vd(x, f) + shift) * kInvPi, t1 = (vd(x + 1, f) + shift) * kInvPi;
    double k0 = std::floor(t0), k1 = std::floor(t1);
    // The double's quotient is used when both ends stay at least 1e-5 away from an integer; any
    // closer and rounding could put an end in the wrong half-turn.
    if (t0 - k0 < 1e-5 || k0 + 1 - t0 < 1e-5 || t1 - k1 < 1e-5 || k1 + 1 - t1 < 1e-5) {
        k0 = static_cast<double>(std::floor((vl(x, f) + shift_ld) / kPi));
        k1 = static_cast<double>(std::floor((vl(x + 1, f) + shift_ld) / kPi));
    }
    // The ends lie in different half-turns, so a turning point (or a pole, for tan) falls between
    // them and the step has no single direction.
    if (k0 != k1)
        return 0;
    // The parity is taken on an integer so that negative half-turns work as well: -1 & 1 is 1,
    // odd. For sin at 0 the quotient is 0.5, k = 0, rising; at 3 it is about 1.45, k = 1, falling.
    return (static_cast<std::int64_t>(k0) & 1) == 0 ? even_sign : -even_sign;
}
int sin_dir(std::int32_t x, unsigned f) { return half_turn_dir(x, f, static_cast<double>(kPi / 2), kPi / 2, 1); }
/* tan rises between its poles at pi/2 + k pi: the half-turns of sin. */
int tan_dir(std::int32_t x, unsigned f) { return half_turn_dir(x, f, static_cast<double>(kPi / 2), kPi / 2, 1) != 0; }
/* asin and acos are defined for |x| <= 1, that is |raw| <= 2^frac. */
bool in_unit(std::int32_t x, unsigned f) { return f == 31 || (x >= -(std::int64_t{1} << f) && x <= (std::int64_t{1} << f)); }
// Both ends of the step must lie in the domain. INT32_MAX is excluded before x + 1 is formed; at
// frac 31 in_unit accepts every word, so it would not stop that input itself.
int asin_dir(std::int32_t x, unsigned f) { return in_unit(x, f) && x != INT32_MAX && in_unit(x + 1, f) ? 1 : 0; }
int acos_dir(std::int32_t x, unsigned f) { return -asin_dir(x, f); }
// No shift, and even half-turns fall: at 1 the quotient is about 0.32, k = 0, and cos is on its
// way down.
int cos_dir(std::int32_t x, unsigned f) { return half_turn_dir(x, f, 0, 0, -1); }

/* The every-input references of the rows with accuracy "every", keyed by catalogue name: the
 * double reference (in units of the result), its long double recheck and the direction of the
 * true function. */
struct UnaryRefs {
    // The catalogue's own name, such as "invx", not the short name that the command line uses.
    const char *name;
    RefD ref;
    RefL ref_ld;
    Dir dir;
};
// The formulas are arranged to give units directly. The reciprocal is 2^(2f) / x: at f = 16, raw
// 131072 (2.0) gives 2^32 / 131072 = 32768, which is 0.5. The root is sqrt(x * 2^f), and exp2 adds
// f to its exponent. A NaN marks an input outside the domain.
const UnaryRefs kUnaryRefs[] = {
        {"invx",
         [](std::int32_t x, unsigned f) { return x == 0 ? kNaN : std::ldexp(1.0 / x, 2 * static_cast<int>(f)); },
         [](std::int32_t x, unsigned f) { return x == 0 ? ld(kNaN) : std::ldexp(1.0L / x, 2 * static_cast<int>(f)); },
         inv_dir},
        {"sqrtx",
         [](std::int32_t x, unsigned f) { return x < 0 ? kNaN : std::sqrt(ud(x, f)); },
         [](std::int32_t x, unsigned f) { return x < 0 ? ld(kNaN) : std::sqrt(ul(x, f)); }, sqrt_dir},
        {"isqrtx",
         [](std::int32_t x, unsigned f) { return x <= 0 ? kNaN : ud(1.0 / std::sqrt(vd(x, f)), f); },
         [](std::int32_t x, unsigned f) { return x <= 0 ? ld(kNaN) : ul(1.0L / std::sqrt(vl(x, f)), f); },
         isqrt_dir},
        {"exp2x", [](std::int32_t x, unsigned f) { return positive(std::exp2(vd(x, f) + f)); },
         [](std::int32_t x, unsigned f) { return positive(std::exp2(vl(x, f) + f)); }, rising},
        {"expx", [](std::int32_t x, unsigned f) { return positive(ud(std::exp(vd(x, f)), f)); },
         [](std::int32_t x, unsigned f) { return positive(ul(std::exp(vl(x, f)), f)); }, rising},
        {"exp10x", [](std::int32_t x, unsigned f) { return positive(ud(::exp10(vd(x, f)), f)); },
         [](std::int32_t x, unsigned f) { return positive(ul(::exp10l(vl(x, f)), f)); }, rising},
        {"log2x", [](std::int32_t x, unsigned f) { return x <= 0 ? kNaN : ud(std::log2(vd(x, f)), f); },
         [](std::int32_t x, unsigned f) { return x <= 0 ? ld(kNaN) : ul(std::log2(vl(x, f)), f); },
         rising_positive},
        {"logx", [](std::int32_t x, unsigned f) { return x <= 0 ? kNaN : ud(std::log(vd(x, f)), f); },
         [](std::int32_t x, unsigned f) { return x <= 0 ? ld(kNaN) : ul(std::log(vl(x, f)), f); }, rising_positive},
        {"log10x", [](std::int32_t x, unsigned f) { return x <= 0 ? kNaN : ud(std::log10(vd(x, f)), f); },
         [](std::int32_t x, unsigned f) { return x <= 0 ? ld(kNaN) : ul(std::log10(vl(x, f)), f); },
         rising_positive},
        {"sinx", [](std::int32_t x, unsigned f) { return ud(std::sin(vd(x, f)), f); },
         [](std::int32_t x, unsigned f) { return ul(std::sin(vl(x, f)), f); }, sin_dir},
        {"cosx", [](std::int32_t x, unsigned f) { return ud(std::cos(vd(x, f)), f); },
         [](std::int32_t x, unsigned f) { return ul(std::cos(vl(x, f)), f); }, cos_dir},
        {"atanx", [](std::int32_t x, unsigned f) { return ud(std::atan(vd(x, f)), f); },
         [](std::int32_t x, unsigned f) { return ul(std::atan(vl(x, f)), f); }, rising},
        {"asinx", [](std::int32_t x, unsigned f) { return in_unit(x, f) ? ud(std::asin(vd(x, f)), f) : kNaN; },
         [](std::int32_t x, unsigned f) { return in_unit(x, f) ? ul(std::asin(vl(x, f)), f) : ld(kNaN); }, asin_dir},
        {"acosx", [](std::int32_t x, unsigned f) { return in_unit(x, f) ? ud(std::acos(vd(x, f)), f) : kNaN; },
         [](std::int32_t x, unsigned f) { return in_unit(x, f) ? ul(std::acos(vl(x, f)), f) : ld(kNaN); }, acos_dir},
        {"tanx", [](std::int32_t x, unsigned f) { return ud(std::tan(vd(x, f)), f); },
         [](std::int32_t x, unsigned f) { return ul(std::tan(vl(x, f)), f); }, tan_dir},
};

/* The call of a one-argument row: f(x, frac), or f(x, frac, null) for a record-writing shape. */
template <auto F> Call unary_call()
{
    // The choice is made at compile time, and the branches not taken are discarded; the call with
    // a null record would not compile for a function of another signature. Shapes that fit neither
    // form give a null pointer, which the table builder rejects if the row needs a call.
    if constexpr (std::is_convertible_v<decltype(F), Call>)
        return F;
    else if constexpr (std::is_convertible_v<decltype(F), std::int32_t (*)(std::int32_t, std::uint32_t, qv_rdiv_t *)>)
        return [](std::int32_t x, std::uint32_t f) { return F(x, f, nullptr); };
    else
        return nullptr;
}

/* "rdiv (inv)" -> "rdiv": the function a sampler row measures. */
std::string base_name(const std::string &label) { return label.substr(0, label.find(' ')); }

// For a mismatch between the catalogue and the tables in this source. It is an error of the build
// and not of the user's input, so it stops the program at first use rather than returning.
[[noreturn]] void catalogue_fault(const std::string &what)
{
    std::fprintf(stderr, "every-input engine: %s (tools/common/catalogue.def)\n", what.c_str());
    std::abort();
}

} // namespace

/* The rows with accuracy "every", in catalogue order, each with its references from kUnaryRefs. */
const std::vector<Unary> &unary_functions()
{
    // Built once, on the first call, and never changed afterwards; callers may keep references and
    // pointers to its rows.
    static const std::vector<Unary> table = [] {
        // The rows hold c_str() pointers into these strings. push_back on a deque leaves existing
        // elements where they are, while a growing vector would move them and leave the pointers
        // dangling. The deque is static so that it lasts as long as the table.
        static std::deque<std::string> names;
        std::vector<Unary> t;
        const auto add = [&](const char *name, const char *accuracy, Call call) {
            if (std::strcmp(accuracy, "every") != 0)
                return;
            const UnaryRefs *r = nullptr;
            for (const UnaryRefs &u : kUnaryRefs)
                if (std::strcmp(u.name, name) == 0)
                    r = &u;
            // Either half may be missing: a row whose signature unary_call cannot adapt, or a row
            // without an entry in kUnaryRefs.
            if (r == nullptr || call == nullptr)
                catalogue_fault(std::string("qv_") + name + " is measured over every input but has " +
                                (call == nullptr ? "no one-argument call" : "no reference in kUnaryRefs"));
            names.push_back(qvtool::short_name(name));
            t.push_back(Unary{names.back().c_str(), call, r->ref, r->ref_ld, r->dir});
        };
// The catalogue is a list of macro calls; this definition turns each row into one add, which
// filters by the accuracy text.
#define QV_CATALOGUE_ROW(name, shape, domain, counterpart, goal, reference, accuracy, digest, fuzz) \
    add(#name, #accuracy, unary_call<qv_##name>());
#include "catalogue.def"
        // Each row added has found its entry, so with distinct names equal counts mean that no
        // entry in kUnaryRefs is left without a row.
        if (t.size() != sizeof kUnaryRefs / sizeof kUnaryRefs[0])
            catalogue_fault("kUnaryRefs has a function whose row does not say accuracy \"every\"");
        return t;
    }();
    return table;
}

namespace {

/* Sample coordinates from 64 random bits: the low and high words. */
std::uint32_t lo32(std::uint64_t bits) { return static_cast<std::uint32_t>(bits); }
std::uint32_t hi32(std::uint64_t bits) { return static_cast<std::uint32_t>(bits >> 32); }
/* A raw magnitude spread evenly in log over 1 .. 2^31 - 1, from 31 bits. */
std::int32_t log_uniform(std::uint32_t bits)
{
    // t lies in [0, 1), and 2147483647^t spreads the sizes evenly over the octaves. Bits of 0 give
    // 1, and 2^30 gives t = 0.5 and about 46341. The top bit is masked off, which leaves it free
    // to serve as the sign.
    const ld t = static_cast<ld>(bits & 0x7fffffffu) / 2147483648.0L;
    return std::max<std::int32_t>(1, static_cast<std::int32_t>(std::min(2147483647.0L, std::round(std::pow(2147483647.0L, t)))));
}
// The sign comes from bit 31, which log_uniform ignores, so one 32-bit word can supply both. The
// magnitudes passed in are at least 1 and at most INT32_MAX, so the negation cannot overflow.
std::int32_t signed_from(std::int32_t m, std::uint32_t bits) { return (bits >> 31) != 0 ? -m : m; }
std::int32_t any(std::uint32_t bits) { return static_cast<std::int32_t>(bits); }

/* log2 of |y log2 x| as a group 0..63 (group 32 holds 1 to 2), -1 where it is 0. */
int pow_group(std::int32_t a, std::int32_t b, unsigned f, unsigned yf)
{
    const double z = std::fabs(vd(b, yf) * std::log2(vd(a, f)));
    // Written as a negation so that a NaN is left out together with zero, which arises for x = 1
    // or y = 0.
    if (!(z > 0))
        return -1;
    // For z = 1.5 the floor of log2 is 0, group 32; for z = 0.3 it is -2, group 30. The clamp puts
    // anything beyond the ends into groups 0 and 63.
    return std::clamp(static_cast<int>(std::floor(std::log2(z))) + 32, 0, 63);
}

/* qv_powx: the logarithm n + r/2^31 of x is within 3 units of 2^-31 and rounded to g fraction
 * bits (g = 30 for |n| <= 1, one less per doubling of |n|, 26 from |n| = 16), the product with y
 * is floored to g bits and the exponential's mantissa is within 3 units of 2^-31, so the result
 * is exact * 2^d (1 + m) truncated, |d| <= |y| (2^-(g+1) + 3 2^-31) + 2^-g, |m| <= 3 2^-31. */
ld pow_bound(std::int32_t a, std::int32_t b, unsigned f, unsigned yf, ld e)
{
    // The floor of log2 x, from the position of the top bit. a must be positive, as __builtin_clz
    // is undefined for 0. For x = 3 at f = 16, raw 196608 has 14 leading zeros, so n = 31 - 14 -
    // 16 = 1.
    const std::int32_t n = 31 - __builtin_clz(static_cast<std::uint32_t>(a)) - static_cast<std::int32_t>(f);
    // Setting the low bit keeps __builtin_clz away from 0 when n is 0, and it changes neither the
    // length nor the result for any other n.
    const std::uint32_t mag = static_cast<std::uint32_t>(n < 0 ? -n : n) | 1u;
    // |n| of 0 or 1 gives 31 - 1 = 30, 2 or 3 gives 29, and 16 to 31 gives 26.
    const int g = __builtin_clz(mag) - 1;
    const double d = std::fabs(vd(b, yf)) * (std::ldexp(1.0, -(g + 1)) + 3 * 0x1p-31) + std::ldexp(1.0, -g);
    const double m = 3 * 0x1p-31; /* 2^d (1 + m) - 1, without the cancellation */
    // The expression equals 2^d (1 + m) - 1, and the last 1 is for the truncation. With n = 1, y =
    // 4 and a result of 2^30 units, d is 18 * 2^-31, the product is about 7.74 units and the bound
    // about 8.74.
    return std::fabs(e) * static_cast<ld>(std::expm1(d * 0.693147180559945309) * (1 + m) + m) + 1;
}

/* qv_rdivx with a record of qv_invx: mant is within -1/4 .. +2 units of 2^61 / c (see
 * quorvel.h), at least 2^29, so a mant / 2^shift is the quotient times 1 + rho with
 * -2^-31 <= rho <= 2^-28, rounded to nearest. */
ld rdiv_inv_bound(std::int32_t, std::int32_t, unsigned, unsigned, ld e) { return std::fabs(e) * std::ldexp(1.0L, -28) + 0.5L; }
// The bound of a correctly rounded result: no more than half a unit from the exact value.
ld half_unit(std::int32_t, std::int32_t, unsigned, unsigned, ld) { return 0.5L; }

// The second operand first makes a reciprocal record, then a is divided through it, so the
// measured error covers both steps. The direct result of qv_invx is not used. The caller must
// clear errno beforehand; if it is set afterwards, the 0 returned is a placeholder that
// measure_pairs counts as a domain error.
std::int32_t call_rdiv_inv(std::int32_t a, std::int32_t x, unsigned f, unsigned)
{
    qv_rdiv_t rec{0, 0};
    qv_invx(x, f, &rec);
    return errno != 0 ? 0 : qv_rdivx(a, &rec);
}
// The same path with a record of the reciprocal square root, so the quotient measured is a /
// sqrt(x).
std::int32_t call_rdiv_isqrt(std::int32_t a, std::int32_t x, unsigned f, unsigned)
{
    qv_rdiv_t rec{0, 0};
    qv_isqrtx(x, f, &rec);
    return errno != 0 ? 0 : qv_rdivx(a, &rec);
}
/* In double: x and y are exact there, and pow's error (below 1e-6 units where the result fits)
 * does not show in the figures printed; long double would triple the run. */
ld pow_ref(std::int32_t a, std::int32_t b, unsigned f, unsigned yf)
{
    const double x = vd(a, f), y = vd(b, yf);
    // A negative base, or zero to a negative power, has no value here, and the NaN sends the pair
    // to the domain errors.
    if (x < 0 || (x == 0 && y < 0))
        return NAN;
    return x == 0 ? 0 : positive(static_cast<ld>(ud(std::pow(x, y), f))); /* never 0 for x > 0 */
}

/* Pairs of atan2 (y, x) and hypot (a, b): two words of any value, and one draw in four an edge
 * pair instead: y = x, y = -x, or one of the two an edge word (0, +-1, +-2^frac, the extremes). */
void draw_vector(std::uint64_t bits, unsigned f, std::int32_t *a, std::int32_t *b)
{
    *a = any(lo32(bits));
    *b = any(hi32(bits));
    // Four of the sixteen values of the top four bits select an edge pair, which makes the one in
    // four.
    const std::uint32_t mode = hi32(bits) >> 28;
    const std::int32_t one = static_cast<std::int32_t>(1u << f);
    const std::int32_t edges[] = {0, 1, -1, one, -one, INT32_MIN, INT32_MAX, INT32_MIN + 1};
    const std::int32_t edge = edges[(lo32(bits) >> 24) & 7u];
    switch (mode) {
    case 0: *b = *a; break;
    // INT32_MIN has no positive counterpart in 32 bits, so it is paired with itself instead of
    // being negated.
    case 1: *b = *a == INT32_MIN ? INT32_MIN : -*a; break;
    case 2: *b = edge; break;
    case 3: *a = edge; break;
    default: break;
    }
}
ld two_units(std::int32_t, std::int32_t, unsigned, unsigned, ld) { return 2.0L; }

} // namespace

// The samplers of the two-argument functions. Each row gives a label, the text for the domain
// column, the call, its exact value in units, the draw, the second operand's fraction count (0 for
// the same as the first), an optional grouping and an optional error bound. The table is built
// once and checked against the catalogue before it is handed out.
const std::vector<Binary> &binary_functions()
{
    // In the mul row, operands stay below 2^((31 + f) / 2): at f = 16 that is 2^23.5, whose square
    // shifted down by 16 is 2^31, the edge of the range. The two pow rows fix y at 16 fraction
    // bits, so y in [-4, 4] is a raw word from -262144 to 262144.
    static const std::vector<Binary> table = {
        {"mul", "a, b in ±2^((31 - frac) / 2), uniform",
         [](std::int32_t a, std::int32_t b, unsigned, unsigned yf) { return qv_mulx(a, b, yf); },
         [](std::int32_t a, std::int32_t b, unsigned, unsigned yf) { return std::ldexp(static_cast<ld>(a) * b, -static_cast<int>(yf)); },
         [](std::uint64_t bits, unsigned f, std::int32_t *a, std::int32_t *b) {
             /* raw words below 2^((31 + f) / 2) in magnitude, so that the product fits */
             const ld r = std::ldexp(std::sqrt(std::ldexp(1.0L, 31 - static_cast<int>(f))), static_cast<int>(f));
             *a = static_cast<std::int32_t>(std::floor(-r + 2 * r * (lo32(bits) / 4294967296.0L)));
             *b = static_cast<std::int32_t>(std::floor(-r + 2 * r * (hi32(bits) / 4294967296.0L)));
         },
         0, nullptr, half_unit},
        {"div", "a any, b log-uniform, either sign",
         [](std::int32_t a, std::int32_t b, unsigned, unsigned yf) { return qv_divx(a, b, yf); },
         [](std::int32_t a, std::int32_t b, unsigned, unsigned yf) {
             // The dividend is scaled before dividing, which gives the quotient in units of the
             // last place. The division by b is the only step that rounds noticeably.
             return b == 0 ? ld(NAN) : std::ldexp(static_cast<ld>(a), static_cast<int>(yf)) / b;
         },
         [](std::uint64_t bits, unsigned, std::int32_t *a, std::int32_t *b) {
             *a = any(lo32(bits));
             *b = signed_from(log_uniform(hi32(bits)), hi32(bits));
         },
         0, nullptr, half_unit},
        {"rdiv (inv)", "a any, x log-uniform, either sign", call_rdiv_inv,
         [](std::int32_t a, std::int32_t x, unsigned f, unsigned) {
             // x stands for x / 2^f, so dividing by it multiplies a by 2^f. x is never 0 here, as
             // the draw gives a magnitude of at least 1.
             return std::ldexp(static_cast<ld>(a), static_cast<int>(f)) / x;
         },
         [](std::uint64_t bits, unsigned, std::int32_t *a, std::int32_t *b) {
             *a = any(lo32(bits));
             *b = signed_from(log_uniform(hi32(bits)), hi32(bits));
         },
         0, nullptr, rdiv_inv_bound},
        {"rdiv (isqrt)", "a any, x > 0 log-uniform", call_rdiv_isqrt,
         [](std::int32_t a, std::int32_t x, unsigned f, unsigned) { return static_cast<ld>(a) / std::sqrt(vl(x, f)); },
         [](std::uint64_t bits, unsigned, std::int32_t *a, std::int32_t *b) {
             *a = any(lo32(bits));
             *b = log_uniform(hi32(bits));
         },
         0, nullptr, nullptr},
        {"pow", "x > 0 log-uniform, y in [-4, 4] @16",
         [](std::int32_t a, std::int32_t b, unsigned f, unsigned yf) { return qv_powx(a, f, b, yf); }, pow_ref,
         [](std::uint64_t bits, unsigned, std::int32_t *a, std::int32_t *b) {
             *a = log_uniform(lo32(bits));
             *b = static_cast<std::int32_t>(hi32(bits) % (8u * 65536u + 1u)) - 4 * 65536;
         },
         16, pow_group, pow_bound},
        {"pow (any y)", "x > 0 log-uniform, \\|y\\| log-uniform @16, either sign",
         [](std::int32_t a, std::int32_t b, unsigned f, unsigned yf) { return qv_powx(a, f, b, yf); }, pow_ref,
         [](std::uint64_t bits, unsigned, std::int32_t *a, std::int32_t *b) {
             *a = log_uniform(lo32(bits));
             *b = signed_from(log_uniform(hi32(bits)), hi32(bits));
         },
         16, pow_group, pow_bound},
        {"atan2", "y, x any; one in four y = ±x or an edge word",
         [](std::int32_t y, std::int32_t x, unsigned f, unsigned) { return qv_atan2x(y, x, f); },
         [](std::int32_t y, std::int32_t x, unsigned f, unsigned) {
             // The raw words go in unscaled, since a common scale cancels in an angle; only the
             // result is turned into units.
             return std::ldexp(std::atan2(static_cast<ld>(y), static_cast<ld>(x)), static_cast<int>(f));
         },
         draw_vector, 0, nullptr, two_units},
        {"hypot", "a, b any; one in four a = ±b or an edge word",
         [](std::int32_t a, std::int32_t b, unsigned, unsigned) { return qv_hypotx(a, b); },
         [](std::int32_t a, std::int32_t b, unsigned, unsigned) {
             /* a^2 + b^2 <= 2^63 is exact in long double's 64-bit significand */
             return std::sqrt(static_cast<ld>(a) * a + static_cast<ld>(b) * b);
         },
         draw_vector, 0, nullptr, half_unit},
    };
    /* Each row with accuracy "samples" or "pairs" has its samplers here ("rdiv (inv)" is one of
     * rdivx's), and each sampler such a row. */
    static const bool checked = [] {
        // The short names of the catalogue rows that must have a sampler. They are compared in
        // both directions below, so adding a row or a sampler without the other stops the program
        // on first use.
        std::vector<std::string> rows;
#define QV_CATALOGUE_ROW(name, shape, domain, counterpart, goal, reference, accuracy, digest, fuzz) \
    if (std::strcmp(#accuracy, "samples") == 0 || std::strcmp(#accuracy, "pairs") == 0)           \
        rows.push_back(qvtool::short_name(#name));
#include "catalogue.def"
        // base_name cuts a label at its first space, so "pow" and "pow (any y)" both answer for
        // the row pow.
        for (const std::string &r : rows)
            if (std::none_of(table.begin(), table.end(), [&](const Binary &b) { return r == base_name(b.name); }))
                catalogue_fault("the row of " + r + " says accuracy \"samples\" or \"pairs\" but the engine has no "
                                "sampler of it");
        for (const Binary &b : table)
            if (std::find(rows.begin(), rows.end(), base_name(b.name)) == rows.end())
                catalogue_fault(std::string("the sampler ") + b.name + " has no row with accuracy \"samples\" or "
                                "\"pairs\"");
        return true;
    }();
    (void)checked;
    return table;
}

// Looks up the short name, such as "sin". The pointer leads into the static table and stays valid
// for the life of the program; null means that the function is not measured over every input.
const Unary *find_unary(const std::string &name)
{
    for (const Unary &u : unary_functions())
        if (name == u.name)
            return &u;
    return nullptr;
}

/* ---- Bounds ------------------------------------------------------------------------------ */

bool within(const Bound &b, const Stats &s, double *lo, double *hi)
{
    // With nothing judged there is nothing to contradict the bound, so it holds, and the range
    // reads 0 .. 0. The report skips such rows before it calls this.
    if (s.ok == 0) {
        *lo = *hi = 0;
        return true;
    }
    // Picks the measured range that the bound speaks of. For "scaled" the low end is 0, since only
    // the largest figure is kept; a name that matches none of the three tested is read as the
    // truncation measure.
    if (b.measure == "err") {
        *lo = static_cast<double>(s.min_err);
        *hi = static_cast<double>(s.max_err);
    } else if (b.measure == "scaled") {
        *lo = 0;
        *hi = static_cast<double>(s.max_scaled);
    } else if (b.measure == "floor") {
        *lo = static_cast<double>(s.min_floor);
        *hi = static_cast<double>(s.max_floor);
    } else {
        *lo = static_cast<double>(s.min_trunc);
        *hi = static_cast<double>(s.max_trunc);
    }
    // Both limits are inclusive. The range has been written to *lo and *hi whatever the answer, so
    // the caller can print what was measured.
    return *lo >= b.min && *hi <= b.max;
}

/* ---- Reports ------------------------------------------------------------------------------ */

namespace {

std::string count(std::uint64_t n) { return std::to_string(static_cast<unsigned long long>(n)); }
std::string value(std::int32_t raw, unsigned f) { return format("%.9Lg", vl(raw, f)); }
std::string seconds(double s) { return s < 100 ? format("%.1f s", s) : format("%.0f s", s); }
double since(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}
// A dash where no input was judged, because max_abs then holds no measurement.
std::string max_text(const Stats &s) { return s.ok ? format("%.2Lf", s.max_abs) : "–"; }
/* Rounded down, so that a ratio just under 1 never reads as 1; above 1 in bold, in full. */
std::string ratio_text(ld r)
{
    return r > 1 ? format("**%.9Lf**", r) : format("%.4Lf", std::floor(r * 10000) / 10000);
}

// One function at one fraction count. secs is the time the measurement took when it was run, also
// when the row comes from the cache.
struct UnaryRow {
    const Unary *fn;
    unsigned frac;
    Stats s;
    double secs;
};

} // namespace

// Compared literally by read_cache, so any change to this text makes existing cache files refused.
// A change to the layout of a row needs such a change, or old rows would be read by new rules.
const char *const kCacheHeader = "# qvcalc every-input cache 2: one row per line, each ending in \"end\"";

bool read_cache(const std::string &path, std::vector<std::string> *lines, std::string *error)
{
    /* No valid row is longer than this; a longer line means the file is not a cache. */
    if (!qvcalc::read_lines(path, 2048, true, lines, error))
        return false;
    // Leading blank lines are tolerated, and a file with no other content passes as an empty
    // cache. Otherwise the first line with text must be the header, which keeps some other file
    // named by mistake from being taken for a cache and rewritten.
    std::size_t first = 0;
    while (first < lines->size() && (*lines)[first].empty())
        ++first;
    if (first < lines->size() && (*lines)[first] != kCacheHeader) {
        *error = std::string("'").append(qvcalc::shown(path, 1024)).append("' is not a cache of this qvcalc (its first line is not \"");
        error->append(kCacheHeader).append("\")");
        return false;
    }
    return true;
}

// rows must consist of complete lines, each ending in a newline, as they are joined to the
// existing text unchanged. A failure is printed and flagged through o.cache_failed but does not
// stop the measuring.
void append_cache(const ReportOptions &o, const std::string &rows)
{
    /* A regular file (or a new one) is rewritten whole under a temporary name, so that a size
     * limit or a full disk leaves the rows it had and never half a row; anything else (a pipe,
     * /dev/null) is appended to. */
    struct stat st {};
    const bool exists = stat(o.cache.c_str(), &st) == 0;
    std::string why;
    bool ok;
    if (!exists || S_ISREG(st.st_mode)) {
        std::vector<std::string> lines;
        ok = qvcalc::read_lines(o.cache, 1u << 20, true, &lines, &why);
        std::string text;
        for (const std::string &l : lines)
            text += l + "\n";
        // A new or empty file gets the header first; without it read_cache would refuse the file
        // next time.
        if (text.empty())
            text = std::string(kCacheHeader) + "\n";
        // If the old rows could not be read, nothing is written: replacing the file with an
        // incomplete copy would lose them.
        ok = ok && qvcalc::write_file_atomic(o.cache, text + rows, &why);
    } else {
        ok = qvcalc::append_file(o.cache, rows, &why);
    }
    if (!ok) {
        std::fprintf(stderr, "qvcalc: cannot add a measured row to the cache '%s': %s\n",
                     qvcalc::shown(o.cache, 1024).c_str(), why.c_str());
        if (o.cache_failed != nullptr)
            *o.cache_failed = true;
    }
}

// Writes one measurement as words separated by spaces, with a keyword before each group of
// figures. parse_cache_line reads the fields back in exactly this order, so the two must change
// together. The name must contain no space.
std::string cache_line(const std::string &fn, unsigned frac, const Stats &s, double secs)
{
    // Means are stored in place of sums, with 0 standing in when nothing was judged so that
    // nothing is divided by zero.
    return format("%s %u inputs %llu ok %llu wrapped %llu under %llu domain %llu max %.9Lf at %d raw %d exact %.9Lf "
               "err %.9Lf %d %.9Lf %d floor %lld %d %lld %d trunc %lld %d %lld %d steps %llu wrong %llu %d "
               "mean %.9f %.9f secs %.1f scaled %.9Lf %d end\n",
               fn.c_str(), frac, static_cast<unsigned long long>(s.inputs), static_cast<unsigned long long>(s.ok),
               static_cast<unsigned long long>(s.wrapped), static_cast<unsigned long long>(s.underflow),
               static_cast<unsigned long long>(s.domain), s.max_abs, s.at, s.at_raw, s.at_exact, s.min_err,
               s.min_err_at, s.max_err, s.max_err_at, static_cast<long long>(s.min_floor), s.min_floor_at,
               static_cast<long long>(s.max_floor), s.max_floor_at, static_cast<long long>(s.min_trunc),
               s.min_trunc_at, static_cast<long long>(s.max_trunc), s.max_trunc_at,
               static_cast<unsigned long long>(s.steps), static_cast<unsigned long long>(s.wrong_way), s.wrong_at,
               s.ok ? s.sum / static_cast<double>(s.ok) : 0.0, s.ok ? s.sum_abs / static_cast<double>(s.ok) : 0.0,
               secs, s.max_scaled, s.max_scaled_at);
}

namespace {

/* Cache keys of the two-argument rows: "pair:NAME:SAMPLES" with the name's spaces as '_'. */
std::string pair_key(const Binary &b, std::uint64_t n)
{
    // The parser splits at spaces, so "rdiv (inv)" with 1000000 samples becomes
    // "pair:rdiv_(inv):1000000". Having the sample count in the key keeps runs of different sizes
    // apart.
    std::string name = b.name;
    std::replace(name.begin(), name.end(), ' ', '_');
    return "pair:" + name + ":" + count(n);
}

} // namespace

// Reads a row back. On false *s is untouched, but *fn, *frac and *secs may already have been
// overwritten, so callers must use them only after true. Header lines and group lines fail here
// and are passed over in that way.
bool parse_cache_line(const std::string &line, std::string *fn, unsigned *frac, Stats *s, double *secs)
{
    std::istringstream w(line);
    std::string k[16];
    unsigned long long n[8];
    long long off[4];
    double mean = 0, mean_abs = 0;
    Stats t;
    // Reads the fixed part in the order of cache_line. Four of the sixteen keywords are checked as
    // landmarks; a line that has slipped by a field fails there or on a number that does not
    // parse.
    if (!(w >> *fn >> *frac >> k[0] >> n[0] >> k[1] >> n[1] >> k[2] >> n[2] >> k[3] >> n[3] >> k[4] >> n[4] >> k[5] >>
          t.max_abs >> k[6] >> t.at >> k[7] >> t.at_raw >> k[8] >> t.at_exact >> k[9] >> t.min_err >> t.min_err_at >>
          t.max_err >> t.max_err_at >> k[10] >> off[0] >> t.min_floor_at >> off[1] >> t.max_floor_at >> k[11] >>
          off[2] >> t.min_trunc_at >> off[3] >> t.max_trunc_at >> k[12] >> n[5] >> k[13] >> n[6] >> t.wrong_at >>
          k[14] >> mean >> mean_abs >> k[15] >> *secs) ||
        k[0] != "inputs" || k[5] != "max" || k[10] != "floor" || k[15] != "secs")
        return false;
    /* A row is complete only with its scaled figure and its terminator: a row cut by a size
     * limit (after secs, before scaled, or within it) is not a row. */
    bool scaled = false, ended = false;
    // The tail is read by keyword since it varies: pair rows add "b" and "ratio" before "end". An
    // unknown keyword rejects the row instead of being skipped.
    for (std::string key; !ended && w >> key;) {
        if (key == "scaled")
            scaled = static_cast<bool>(w >> t.max_scaled >> t.max_scaled_at);
        else if (key == "b")
            w >> t.at_b;
        else if (key == "ratio")
            w >> t.max_ratio;
        else if (key == "end")
            ended = true;
        else
            return false;
        if (!w)
            return false;
    }
    std::string rest;
    // Text after "end" also rejects the row, as when two lines have run together.
    if (!scaled || !ended || (w >> rest))
        return false;
    t.inputs = n[0];
    t.ok = n[1];
    t.wrapped = n[2];
    t.underflow = n[3];
    t.domain = n[4];
    t.steps = n[5];
    t.wrong_way = n[6];
    t.min_floor = off[0];
    t.max_floor = off[1];
    t.min_trunc = off[2];
    t.max_trunc = off[3];
    // The sums are rebuilt from the means, which were stored with nine decimals, so they are close
    // to the original ones but not bit for bit equal.
    t.sum = mean * static_cast<double>(t.ok);
    t.sum_abs = mean_abs * static_cast<double>(t.ok);
    *s = t;
    return true;
}

// Shortens runs of consecutive counts: 0, 1, 2, 5, 6 becomes "0-2,5,6". The list is expected in
// ascending order; an empty one gives an empty text.
std::string fracs_text(const std::vector<unsigned> &fracs)
{
    std::string out;
    for (std::size_t i = 0; i < fracs.size();) {
        std::size_t j = i;
        while (j + 1 < fracs.size() && fracs[j + 1] == fracs[j] + 1)
            ++j;
        out += out.empty() ? "" : ",";
        // j - i of 2 means three members. A run of two stays written out, as "5-6" would save
        // nothing over "5,6".
        if (j - i >= 2)
            out += format("%u-%u", fracs[i], fracs[j]);
        else
            for (std::size_t k = i; k <= j; ++k)
                out += format(k == i ? "%u" : ",%u", fracs[k]);
        i = j + 1;
    }
    return out;
}

// Runs one function at one fraction count and returns the printed summary. Means and extremes are
// printed only if some input was judged, since the division by s.ok and the records make no sense
// otherwise.
std::string sweep_all(const Unary &fn, unsigned frac, unsigned threads)
{
    const auto t0 = std::chrono::steady_clock::now();
    const Stats s = measure(fn, frac, Sampling{}, threads, format("sweep %s @%u --all", fn.name, frac));
    std::string out = format("sweep %s @%u: all %s inputs, %s\n", fn.name, frac, count(s.inputs).c_str(),
                          seconds(since(t0)).c_str());
    if (s.ok > 0) {
        out += format("max |error| %.2Lf units at x = %s (raw %d): result %d, exact %.2Lf\n", s.max_abs,
                   value(s.at, frac).c_str(), s.at, s.at_raw, s.at_exact);
        out += format("mean error %.3f units, mean |error| %.3f units, error range %.2Lf (raw %d) to %.2Lf (raw %d)\n",
                   s.sum / static_cast<double>(s.ok), s.sum_abs / static_cast<double>(s.ok), s.min_err, s.min_err_at,
                   s.max_err, s.max_err_at);
        out += format("result - floor(exact) from %lld (raw %d) to %lld (raw %d); magnitude above truncated exact "
                   "from %lld (raw %d) to %lld (raw %d)\n",
                   static_cast<long long>(s.min_floor), s.min_floor_at, static_cast<long long>(s.max_floor),
                   s.max_floor_at, static_cast<long long>(s.min_trunc), s.min_trunc_at,
                   static_cast<long long>(s.max_trunc), s.max_trunc_at);
    } else {
        out += "no input had a representable result\n";
    }
    out += format("judged %s, wrapped %s, underflowed %s, domain errors %s\n", count(s.ok).c_str(),
               count(s.wrapped).c_str(), count(s.underflow).c_str(), count(s.domain).c_str());
    out += format("wrong-way steps %s of %s monotone steps", count(s.wrong_way).c_str(), count(s.steps).c_str());
    out += s.wrong_way ? format(" (first from raw %d)\n", s.wrong_at) : std::string("\n");
    return out;
}

// Builds the whole report as Markdown: rows from the cache or fresh measurements first, then the
// tables, the check of the stated bounds and the seeded samples. *violations is set to the number
// of bounds that some measured row breaks. With cached_only nothing is measured, and gaps are
// shown as "not run".
std::string exhaustive_report(const ReportOptions &o, int *violations)
{
    const auto t_all = std::chrono::steady_clock::now();
    *violations = 0;
    std::vector<const Unary *> fns;
    for (const Unary &u : unary_functions())
        if (o.functions.empty() || std::find(o.functions.begin(), o.functions.end(), u.name) != o.functions.end())
            fns.push_back(&u);
    // This figure is for the text alone; the measuring functions receive o.threads as given.
    // hardware_concurrency may return 0 when it cannot tell, hence the minimum of 1.
    const unsigned hw = o.threads != 0 ? o.threads : std::max(1u, std::thread::hardware_concurrency());

    std::vector<UnaryRow> rows;
    std::vector<std::pair<std::string, UnaryRow>> cached;
    if (!o.cache.empty()) {
        std::string name;
        UnaryRow r{nullptr, 0, {}, 0};
        for (const std::string &line : o.cache_lines)
            if (parse_cache_line(line, &name, &r.frac, &r.s, &r.secs))
                cached.emplace_back(name, r);
    }
    double unary_secs = 0;
    for (const Unary *u : fns)
        for (unsigned f : o.fracs) {
            // Searched from the end, so that when a function was measured more than once the row
            // added last is used. Pair rows sit in the same list, but their "pair:" prefix matches
            // no function name.
            const auto hit = std::find_if(cached.rbegin(), cached.rend(), [&](const auto &c) {
                return c.first == u->name && c.second.frac == f;
            });
            if (hit != cached.rend()) {
                rows.push_back({u, f, hit->second.s, hit->second.secs});
                unary_secs += hit->second.secs;
                continue;
            }
            if (o.cached_only)
                continue;
            const auto t0 = std::chrono::steady_clock::now();
            const Stats s = measure(*u, f, Sampling{}, o.threads, o.progress ? format("%s @%u, every input", u->name, f) : "");
            rows.push_back({u, f, s, since(t0)});
            unary_secs += rows.back().secs;
            // Stored after each measurement and not at the end, so an interrupted run keeps the
            // rows it has finished.
            if (!o.cache.empty())
                append_cache(o, cache_line(u->name, f, s, rows.back().secs));
        }

    /* The tables show the headline counts among those measured (all of them if none is one);
     * the bounds below use every count. */
    std::vector<unsigned> shown;
    for (unsigned f : {0u, 8u, 16u, 24u, 30u, 31u})
        if (std::find(o.fracs.begin(), o.fracs.end(), f) != o.fracs.end())
            shown.push_back(f);
    if (shown.empty())
        shown = o.fracs;
    // Returns a pointer into rows, which is safe because rows no longer grows after the loop
    // above. Null means that the combination was neither measured nor cached.
    const auto row_at = [&](const Unary *u, unsigned f) -> const UnaryRow * {
        const auto it = std::find_if(rows.begin(), rows.end(), [&](const UnaryRow &r) { return r.fn == u && r.frac == f; });
        return it == rows.end() ? nullptr : &*it;
    };
    const std::string list = fracs_text(o.fracs);

    std::string out;
    /* Summary: largest error per function and frac. */
    out += "## One-argument functions: every input\n\n";
    out += format("Every one of the 2^32 arguments of each function at each fraction count %s%s, %s on %u "
               "threads in all.\n\n",
               list.c_str(), o.cached_only ? " that the cache holds" : "", seconds(unary_secs).c_str(), hw);
    // Lists the gaps by function over all requested fraction counts, including those the tables
    // below leave out.
    if (o.cached_only) {
        std::string missing;
        for (const Unary *u : fns) {
            std::vector<unsigned> lacking;
            for (unsigned f : o.fracs)
                if (row_at(u, f) == nullptr)
                    lacking.push_back(f);
            if (!lacking.empty())
                missing += format("%s%s %s", missing.empty() ? "" : "; ", u->name, fracs_text(lacking).c_str());
        }
        if (!missing.empty())
            out += "Not run over every input (read from the cache only, which lacks them): " + missing + ".\n\n";
    }
    // Header and ruler are built once, with a column per displayed count, and serve both of the
    // tables that follow.
    std::string head = "| function |", rule = "|---|";
    for (unsigned f : shown) {
        head += format(" frac %u |", f);
        rule += "---:|";
    }
    out += "Largest |error|, units of the last place:\n\n" + head + "\n" + rule + "\n";
    for (const Unary *u : fns) {
        out += format("| %s |", u->name);
        for (unsigned f : shown)
            out += format(" %s |", row_at(u, f) ? max_text(row_at(u, f)->s).c_str() : "not run");
        out += "\n";
    }
    out += "\nWrong-way steps (x to x + 1 where the true function is monotone and the result moves "
           "against it):\n\n" + head + "\n" + rule + "\n";
    for (const Unary *u : fns) {
        out += format("| %s |", u->name);
        for (unsigned f : shown)
            out += format(" %s |", row_at(u, f) ? count(row_at(u, f)->s.wrong_way).c_str() : "not run");
        out += "\n";
    }
    out += "\n| function | frac | max \\|error\\| | at x (raw) | result, exact | error range | result − floor(exact) "
           "| magnitude − trunc | judged | wrapped | below one unit | domain errors | wrong-way steps | time |\n";
    out += "|---|---:|---:|---|---|---|---|---|---:|---:|---:|---:|---:|---:|\n";
    for (const UnaryRow &r : rows) {
        const Stats &s = r.s;
        if (std::find(shown.begin(), shown.end(), r.frac) == shown.end())
            continue;
        if (s.ok)
            out += format("| %s | %u | %.2Lf | %s (%d) | %d, %.2Lf | %.2Lf .. %.2Lf | %lld .. %lld | %lld .. %lld | %s | %s | %s | %s | %s | %s |\n",
                       r.fn->name, r.frac, s.max_abs, value(s.at, r.frac).c_str(), s.at, s.at_raw, s.at_exact,
                       s.min_err, s.max_err, static_cast<long long>(s.min_floor), static_cast<long long>(s.max_floor),
                       static_cast<long long>(s.min_trunc), static_cast<long long>(s.max_trunc), count(s.ok).c_str(),
                       count(s.wrapped).c_str(), count(s.underflow).c_str(), count(s.domain).c_str(),
                       count(s.wrong_way).c_str(), seconds(r.secs).c_str());
        else
            out += format("| %s | %u | – | – | – | – | – | – | 0 | %s | %s | %s | %s | %s |\n", r.fn->name, r.frac,
                       count(s.wrapped).c_str(), count(s.underflow).c_str(), count(s.domain).c_str(),
                       count(s.wrong_way).c_str(), seconds(r.secs).c_str());
    }

    if (o.bounds != nullptr) {
        out += "\n## Stated bounds\n\n";
        out += "Each bound of tests/accuracy_bounds.txt against the range measured over every input "
               "(err: result − exact; floor: result − floor(exact); trunc: |result| − floor(|exact|), the "
               "magnitude above the truncated exact value):\n\n";
        out += "| function | fracs | measure | stated | measured | fracs measured | holds |\n|---|---|---|---|---|---:|---|\n";
        for (const Bound &b : *o.bounds) {
            double lo = 0, hi = 0;
            // ok starts true and any starts false, so a bound without a judged row is shown as a
            // dash and is not counted as broken.
            bool ok = true, any = false;
            double mlo = 0, mhi = 0;
            unsigned covered = 0;
            for (const UnaryRow &r : rows) {
                if (r.fn->name != b.fn || r.frac < b.frac_lo || r.frac > b.frac_hi)
                    continue;
                // Rows with nothing judged still count as covered: they were run, they just had no
                // result to compare.
                ++covered;
                if (r.s.ok == 0)
                    continue;
                // within is called first on purpose. With ok on the left, a failure in an earlier
                // row would skip the call and leave lo and hi at the previous row's range.
                ok = within(b, r.s, &lo, &hi) && ok;
                mlo = any ? std::min(mlo, lo) : lo;
                mhi = any ? std::max(mhi, hi) : hi;
                any = true;
            }
            // One broken bound counts once, however many fraction counts break it.
            if (!ok)
                ++*violations;
            out += format("| %s | %s | %s | %g .. %g | %s | %u of %u | %s |\n", b.fn.c_str(),
                       b.frac_lo == b.frac_hi ? format("%u", b.frac_lo).c_str() : format("%u–%u", b.frac_lo, b.frac_hi).c_str(),
                       b.measure.c_str(), b.min, b.max, any ? format("%.2f .. %.2f", mlo, mhi).c_str() : "–", covered,
                       b.frac_hi - b.frac_lo + 1, !any ? "–" : ok ? "yes" : "**no**");
        }
    }

    if (o.samples != 0) {
        out += "\n## Two-argument functions: seeded samples\n\n";
        // The rows are gathered apart from the output because the introduction above them quotes
        // the total time, which is known only after the last row.
        std::string body;
        GroupStats all_groups;
        double pairs_secs = 0;
        for (const Binary &b : binary_functions()) {
            for (unsigned f : shown) {
                auto t0 = std::chrono::steady_clock::now();
                GroupStats g;
                Stats s;
                // A negative time marks a row not yet found; a cached row brings its own time and
                // so suppresses the measurement.
                double secs = -1;
                const std::string key = pair_key(b, o.samples);
                if (!o.cache.empty()) {
                    std::string name;
                    Stats t;
                    unsigned lf = 0;
                    double ls = 0;
                    for (const std::string &line : o.cache_lines) {
                        // There is no early exit, so the last matching row wins. Its group lines
                        // follow it in the file, and clearing g here drops the groups of an
                        // earlier row with the same key.
                        if (parse_cache_line(line, &name, &lf, &t, &ls) && name == key && lf == f) {
                            s = t;
                            secs = ls;
                            g = GroupStats{};
                        }
                        // The same line is then tried as a group line. substr(5) removes "pair:",
                        // leaving NAME:SAMPLES to match after "group:". The slot number is
                        // range-checked before it is used as an index, and a line without its
                        // final "end" is ignored.
                        std::istringstream w(line);
                        std::string gk;
                        int gi = 0;
                        struct {
                            std::uint64_t ok;
                            long double max_abs, max_rel, max_ratio;
                        } gr{};
                        std::string end, more;
                        if (w >> gk >> lf >> gi && gk == "group:" + key.substr(5) && lf == f && gi >= 0 && gi < 64 &&
                            w >> gr.ok >> gr.max_abs >> gr.max_rel >> gr.max_ratio >> end && end == "end" && !(w >> more)) {
                            g.ok[gi] = gr.ok;
                            g.max_abs[gi] = gr.max_abs;
                            g.max_rel[gi] = gr.max_rel;
                            g.max_ratio[gi] = gr.max_ratio;
                        }
                    }
                }
                if (secs < 0 && o.cached_only) {
                    body += format("| %s | %u | %s | not run | | | | | | | | | |\n", b.name, f, b.domain);
                    continue;
                }
                if (secs < 0) {
                    s = measure_pairs(b, f, o.samples, o.threads, o.progress ? format("%s @%u, samples", b.name, f) : "",
                                      b.group != nullptr ? &g : nullptr);
                    secs = since(t0);
                    if (!o.cache.empty()) {
                        std::string line = cache_line(key, f, s, secs);
                        // Cuts the five characters of the ending so that the fields for pairs can
                        // be inserted and the line closed again.
                        line.resize(line.size() - 5); /* " end\n" */
                        line += format(" b %d ratio %.9Lf end\n", s.at_b, s.max_ratio);
                        // Empty groups are not written; reading starts from a cleared GroupStats,
                        // so they come back as zeros. The row and its groups go to append_cache as
                        // one text.
                        for (int i = 0; i < 64; ++i)
                            if (g.ok[i] != 0)
                                line += format("group:%s %u %d %llu %.9Lf %.9Lf %.9Lf end\n", key.substr(5).c_str(), f, i,
                                            static_cast<unsigned long long>(g.ok[i]), g.max_abs[i], g.max_rel[i],
                                            g.max_ratio[i]);
                        append_cache(o, line);
                    }
                }
                pairs_secs += secs;
                // The second operand is printed with its own fraction count, which for pow is 16
                // whatever f is.
                const unsigned yf = b.yfrac ? b.yfrac : f;
                body += format("| %s | %u | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", b.name, f, b.domain,
                            count(s.inputs).c_str(), max_text(s).c_str(),
                            s.ok ? (value(s.at, f) + ", " + value(s.at_b, yf)).c_str() : "–",
                            s.ok ? format("%.2Lf .. %.2Lf", s.min_err, s.max_err).c_str() : "–",
                            s.ok ? format("%.3f", s.sum_abs / static_cast<double>(s.ok)).c_str() : "–",
                            b.bound != nullptr ? ratio_text(s.max_ratio).c_str() : "–",
                            count(s.wrapped).c_str(), count(s.underflow).c_str(), count(s.domain).c_str(),
                            seconds(secs).c_str());
                // Only the sampler with a wide range of y feeds the table by octave, summed over
                // the displayed fraction counts.
                if (std::string(b.name) == "pow (any y)")
                    for (int i = 0; i < 64; ++i) {
                        all_groups.ok[i] += g.ok[i];
                        all_groups.max_abs[i] = std::max(all_groups.max_abs[i], g.max_abs[i]);
                        all_groups.max_rel[i] = std::max(all_groups.max_rel[i], g.max_rel[i]);
                        all_groups.max_ratio[i] = std::max(all_groups.max_ratio[i], g.max_ratio[i]);
                    }
            }
        }
        out += format("%s samples per row at each frac of the tables above, %s in all. \"max |error| ÷ bound\" "
                   "compares each error with the bound proven in quorvel.h: half a unit for mul, div and hypot "
                   "(hypot is correctly rounded: every sample within half a unit); 2 units for atan2; "
                   "2^-28 of the quotient plus half a unit for a reciprocal record; for pow, the exact power "
                   "times 2^d (1 + m), truncated, with |d| <= |y| (2^-(g+1) + 3 2^-31) + 2^-g and "
                   "|m| <= 3 2^-31 (g = 30 for |log2 x| < 2, one less per doubling, 26 from 16). A ratio "
                   "of at most 1 means every sample kept its bound.\n\n",
                   count(o.samples).c_str(), seconds(pairs_secs).c_str());
        out += "| function | frac | samples drawn | samples | max \\|error\\| | at (a, b) | error range | mean \\|error\\| "
               "| max \\|error\\| ÷ bound | wrapped | below one unit | domain errors | time |\n";
        out += "|---|---:|---|---:|---:|---|---|---:|---:|---:|---:|---:|---:|\n" + body;
        out += "\n### pow: error against |y · log2 x|\n\n";
        out += "The \"pow (any y)\" samples of every frac above, grouped by the octave of |y · log2 x| (the "
               "exponent 2^(y log2 x) is evaluated at); the relative error is over results of 2^30 units or more, "
               "in units of 2^-31. The error does not follow |y · log2 x| itself: the logarithm's error is "
               "absolute (2^-(g+1) plus 3 units of 2^-31) and y multiplies it, so the relative error grows with "
               "|y| · max(1, |log2 x|) · 2^-31, and x near 1 with a large |y| errs as much as any x of its "
               "octave (hence the large errors in the small octaves).\n\n";
        out += "| \\|y · log2 x\\| | judged | max \\|error\\|, units | max relative error, 2^-31 | max \\|error\\| ÷ bound |\n"
               "|---|---:|---:|---:|---:|\n";
        // Group i covers [2^(i-32), 2^(i-31)), the inverse of pow_group: group 32 is printed as
        // [2^0, 2^1). Empty octaves are left out.
        for (int i = 0; i < 64; ++i)
            if (all_groups.ok[i] != 0)
                out += format("| [2^%d, 2^%d) | %s | %.2Lf | %s | %s |\n", i - 32, i - 31, count(all_groups.ok[i]).c_str(),
                           all_groups.max_abs[i], all_groups.max_rel[i] > 0 ? format("%.1Lf", all_groups.max_rel[i]).c_str() : "–",
                           ratio_text(all_groups.max_ratio[i]).c_str());
    }
    out += format("\nThis run: %s (rows read from a cache count their own time above).\n", seconds(since(t_all)).c_str());
    return out;
}

/* ---- Seeded pairs of atan2 and hypot ------------------------------------------------------- */

namespace {

/* One judged pair: its error (units, or 0/1 for hypot's exact rule), where, what came back. */
struct PairWorst {
    double err = 0;
    std::int32_t a = 0, b = 0;
    unsigned frac = 0;
    std::int32_t got = 0;
    double exact = 0;
};

// The result of one chunk of pairs. The judge functions raise over and judged themselves; add
// deals with the list alone.
struct PairTally {
    std::vector<PairWorst> top; /* the five largest, largest first */
    std::uint64_t over = 0, judged = 0;
    void add(const PairWorst &w)
    {
        // Once the list is full, a pair must be strictly worse than the fifth to enter, so among
        // equals the earlier one stays.
        if (top.size() == 5 && w.err <= top.back().err)
            return;
        top.push_back(w);
        // The new pair is at the end and the sort is stable, so it lands after those of equal
        // error. Before the cut the list holds six at most.
        std::stable_sort(top.begin(), top.end(), [](const PairWorst &p, const PairWorst &q) { return p.err > q.err; });
        if (top.size() > 5)
            top.pop_back();
    }
    // Called in chunk order, which together with the treatment of ties makes the list independent
    // of how threads shared the work.
    void merge(const PairTally &o)
    {
        for (const PairWorst &w : o.top)
            add(w);
        over += o.over;
        judged += o.judged;
    }
};

/* |result - exact| in units, modulo 2^32: the nearest representative of the exact value's class
 * modulo 2^32 to the result, so that angles which wrap (frac 30 and 31) are judged against the
 * low 32 bits of their rounded value. */
double wrapped_error(std::int32_t got, double exact)
{
    const double m = 4294967296.0;
    // At frac 30 an angle of 3 is 3221225472 units and comes back as -1073741824. The difference
    // is -2^32, which fmod reduces to 0, so the wrap costs nothing. The two corrections that
    // follow fold a remainder such as 2^32 - 1 to -1, an error of one unit.
    double d = std::fmod(static_cast<double>(got) - std::fmod(exact, m), m);
    if (d > m / 2)
        d -= m;
    if (d < -m / 2)
        d += m;
    return std::fabs(d);
}

/* atan2 within 2 units of the double reference (within 2^-52 relative of the truth: below 2^-20
 * units at every frac, it moves no bound), errno untouched. */
void judge_atan2(std::int32_t y, std::int32_t x, unsigned frac, PairTally &t)
{
    const double unit = std::ldexp(1.0, static_cast<int>(frac));
    errno = 0;
    const std::int32_t got = qv_atan2x(y, x, frac);
    const double exact = std::atan2(static_cast<double>(y), static_cast<double>(x)) * unit;
    const double err = wrapped_error(got, exact);
    ++t.judged;
    // A result within 2 units still counts as over when the call touched errno, as atan2 must
    // leave it alone.
    if (err > 2.0 || errno != 0)
        ++t.over;
    // Each pair is offered, also those within the bound, so the report can show how close the
    // worst ones come.
    t.add({err, y, x, frac, got, exact});
}

/* The correctly rounded root of a 64-bit sum, by integer arithmetic only. */
std::uint64_t rounded_root(std::uint64_t s)
{
    // The double root is only a first guess: s may have more than 53 bits, so it can be off
    // slightly either way, and the two loops correct it in integers. s is at most 2^63 here, so (q
    // + 1)^2 fits in 64 bits. For s = 7, q = 2 and 7 - 4 = 3 > 2 rounds up to 3; for s = 6, 2 > 2
    // fails and it stays 2.
    std::uint64_t q = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(s)));
    while (q * q > s)
        --q;
    while ((q + 1) * (q + 1) <= s)
        ++q;
    /* floor root q: round up when s - q^2 > q, i.e. s > (q + 1/2)^2 - 1/4 */
    return s - q * q > q ? q + 1 : q;
}

/* hypot exactly: the correctly rounded root of a^2 + b^2, errno untouched. */
void judge_hypot(std::int32_t a, std::int32_t b, PairTally &t)
{
    // llabs widens first, so INT32_MIN becomes 2^31 without overflow. The sum of two such squares
    // is 2^63, which fits an unsigned 64-bit word.
    const std::uint64_t ua = static_cast<std::uint64_t>(std::llabs(a));
    const std::uint64_t ub = static_cast<std::uint64_t>(std::llabs(b));
    // The root reaches about 3037000500, above INT32_MAX, so result and expectation are compared
    // as unsigned words.
    const std::uint32_t want = static_cast<std::uint32_t>(rounded_root(ua * ua + ub * ub));
    errno = 0;
    const std::uint32_t got = static_cast<std::uint32_t>(qv_hypotx(a, b));
    ++t.judged;
    if (got != want || errno != 0) {
        ++t.over;
        // Each miss has the same weight of 1, so the list keeps the first five misses. Pairs that
        // agree are not added, and a run without misses prints no examples.
        t.add({1.0, a, b, 0, static_cast<std::int32_t>(got), static_cast<double>(want)});
    }
}

/* An edge-heavy 32-bit value: zero, extremes, powers of two and neighbours, small ones. */
template <class Rng> std::int32_t edge_value(Rng &rng)
{
    std::uint32_t v;
    // Half the draws go to the default case; the four special kinds take an eighth each.
    switch (rng.next32() % 8) {
    case 0: v = 0; break;
    // 2^31 or one or two below it. As a signed word that is INT32_MIN, INT32_MAX or INT32_MAX - 1
    // before the sign is applied.
    case 1: v = 0x80000000u - (rng.next32() % 3); break;
    case 2: v = (1u << (rng.next32() % 31)) + (rng.next32() % 3) - 1; break;
    case 3: v = rng.next32() % 16; break;
    default: {
        // Picks a length first and then the bits, so short numbers are as frequent as long ones.
        // For len = 31 the shift yields 0, and subtracting 1 gives a mask of all ones.
        const std::uint32_t len = rng.next32() % 32;
        v = rng.next32() & ((2u << len) - 1u);
    }
    }
    // Negated as an unsigned word, which is defined for 0x80000000 as well; it maps to itself.
    return static_cast<std::int32_t>(rng.next32() & 1 ? 0u - v : v);
}

/* Pair i of a seeded run, in four kinds by i mod 4: uniform; edges, axes, tiny and huge;
 * y = +-x and near it; magnitudes of every length. */
template <class Rng> void draw_pair(std::uint64_t i, Rng &rng, std::int32_t *py, std::int32_t *px)
{
    std::int32_t y, x;
    switch (i % 4) {
    case 0:
        y = static_cast<std::int32_t>(rng.next32());
        x = static_cast<std::int32_t>(rng.next32());
        break;
    case 1:
        y = edge_value(rng);
        x = edge_value(rng);
        break;
    case 2: {
        const std::uint32_t len = rng.next32() % 32;
        x = edge_value(rng) | static_cast<std::int32_t>(rng.next32() >> len);
        // In unsigned arithmetic -2 is 2^32 - 2, and adding it to a word wraps to the intended
        // neighbour. The sum below therefore needs no special case near the ends of the range.
        const std::uint32_t d = rng.next32() % 5 - 2; /* -2..2, wrapping */
        const std::uint32_t ux = static_cast<std::uint32_t>(x);
        y = static_cast<std::int32_t>((rng.next32() & 1 ? 0u - ux : ux) + d);
        break;
    }
    default:
        // The shift of 0 to 31 bits picks the length, and each sign is then flipped on a draw of
        // its own.
        y = static_cast<std::int32_t>(rng.next32() >> (rng.next32() % 32));
        x = static_cast<std::int32_t>(rng.next32() >> (rng.next32() % 32));
        if (rng.next32() & 1)
            y = static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(y));
        if (rng.next32() & 1)
            x = static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(x));
    }
    *py = y;
    *px = x;
}

/* The generator of a chunk of pairs: seeded by the chunk's first index, so a run gives the same
 * pairs however many threads share it. */
struct PairRng {
    // A counter whose successive values are mixed into random words. next32 advances it, so an
    // instance belongs to one chunk and must not be shared between threads.
    std::uint64_t s;
    std::uint32_t next32() { return static_cast<std::uint32_t>(mix(s++) >> 32); }
};

} // namespace

namespace {

/* The pair checks of the rows with accuracy "pairs", keyed by catalogue name: how a pair is
 * judged, the seed of its generator, and what the report says of it. */
struct PairFn {
    const char *name;
    // The pair's index is passed along because the atan2 check derives its fraction count from it.
    void (*judge)(std::uint64_t i, std::int32_t a, std::int32_t b, PairTally &t);
    std::uint64_t seed;
    const char *what;
    std::string (*worst)(const PairWorst &w);
};
// The two seeds differ by one, and pair_check adds them to twice the chunk number, so the
// functions never start a chunk from the same seed.
const PairFn kPairFns[] = {
    {"atan2x", [](std::uint64_t i, std::int32_t y, std::int32_t x, PairTally &t) { judge_atan2(y, x, static_cast<unsigned>(i % 32), t); },
     0, "(random, edge, y = +-x, every length) at frac 0 to 31 in turn, bound 2 units (angles modulo 2^32)",
     [](const PairWorst &w) {
         return format("  error %.4f units at atan2(%d, %d) frac %u: result %d, exact %.4f\n", w.err, w.a, w.b, w.frac,
                       w.got, w.exact);
     }},
    {"hypotx", [](std::uint64_t, std::int32_t a, std::int32_t b, PairTally &t) { judge_hypot(a, b, t); }, 1,
     "(random, edge, |a| = |b|, every length), each against the correctly rounded root",
     [](const PairWorst &w) { return format("  hypot(%d, %d) = %d, correctly rounded %.0f\n", w.a, w.b, w.got, w.exact); }},
};

/* The pair check of the row whose short name is `name`, null if none; a row with accuracy
 * "pairs" and no check here, or the reverse, is a fault of the catalogue. */
const PairFn *pair_fn(const std::string &name)
{
    // Built on the first call from the catalogue, pairing each short name with its check. The size
    // test at the end finds a check that no row asks for.
    static const std::vector<std::pair<std::string, const PairFn *>> rows = [] {
        std::vector<std::pair<std::string, const PairFn *>> r;
        const auto add = [&](const char *row, const char *accuracy) {
            if (std::strcmp(accuracy, "pairs") != 0)
                return;
            const PairFn *p = nullptr;
            for (const PairFn &f : kPairFns)
                if (std::strcmp(f.name, row) == 0)
                    p = &f;
            if (p == nullptr)
                catalogue_fault(std::string("qv_") + row + " says accuracy \"pairs\" but has no pair check");
            r.emplace_back(qvtool::short_name(row), p);
        };
#define QV_CATALOGUE_ROW(name, shape, domain, counterpart, goal, reference, accuracy, digest, fuzz) \
    add(#name, #accuracy);
#include "catalogue.def"
        if (r.size() != sizeof kPairFns / sizeof kPairFns[0])
            catalogue_fault("a pair check has no row with accuracy \"pairs\"");
        return r;
    }();
    for (const auto &[n, p] : rows)
        if (n == name)
            return p;
    return nullptr;
}

} // namespace

// The first call also builds and verifies the table of pair checks, so it can end the program if
// the catalogue and the table disagree.
bool has_pair_check(const std::string &name) { return pair_fn(name) != nullptr; }

// Draws n seeded pairs, judges them in chunks of 2^20 and returns the printed summary with up to
// five of the worst. *over receives the number of pairs that broke the rule. A name without a
// check gives an empty text and leaves *over unchanged.
std::string pair_check(const std::string &name, std::uint64_t n, unsigned threads, std::uint64_t *over)
{
    const PairFn *fn = pair_fn(name);
    if (fn == nullptr)
        return "";
    const auto t0 = std::chrono::steady_clock::now();
    constexpr std::uint64_t per_chunk = std::uint64_t{1} << 20;
    const std::uint64_t chunks = (n + per_chunk - 1) / per_chunk;
    std::vector<PairTally> parts(chunks);
    run_chunks(chunks, threads, format("sweep %s --pairs", name.c_str()), n, [&](std::uint64_t c) {
        PairTally &t = parts[c];
        // Seeded from the chunk number and not from the thread, so a chunk draws the same pairs
        // whoever runs it.
        PairRng rng{mix(c * 2 + fn->seed)};
        const std::uint64_t k1 = std::min(n, (c + 1) * per_chunk);
        for (std::uint64_t i = c * per_chunk; i < k1; ++i) {
            std::int32_t y = 0, x = 0;
            draw_pair(i, rng, &y, &x);
            fn->judge(i, y, x, t);
        }
    });
    PairTally all;
    for (const PairTally &p : parts)
        all.merge(p);
    *over = all.over;
    std::string out = format("sweep %s: %s seeded pairs %s, %s\n", name.c_str(), count(n).c_str(), fn->what,
                             seconds(since(t0)).c_str());
    out += format("judged %s, over the bound %s\n", count(all.judged).c_str(), count(all.over).c_str());
    for (const PairWorst &w : all.top)
        out += fn->worst(w);
    return out;
}

} // namespace qvexh
