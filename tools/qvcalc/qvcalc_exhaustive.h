/* qvcalc_exhaustive.h: accuracy of a one-argument function over every 2^32 input (or a strided
 * sample of them), on all cores, against a double reference rechecked in long double.
 * SPDX-License-Identifier: MIT
 *
 * The interface is a function pointer, its reference and the direction in which the true
 * function moves. Which functions are measured, and how, comes from the accuracy column of
 * catalogue.def: unary_functions() holds the rows "every", binary_functions() the samplers of the
 * rows "samples", pair_check() the rows "pairs"; qvcalc_exhaustive.cpp keeps their references
 * (and samplers) by catalogue name, and the catalogue test checks those tables against the rows.
 */
#ifndef QVCALC_EXHAUSTIVE_H
#define QVCALC_EXHAUSTIVE_H

#include "bounds.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qvexh {

/* The library call: the result for raw input x with frac fraction bits; errno set on failure. */
using Call = std::int32_t (*)(std::int32_t x, std::uint32_t frac);
/* The true value in units of 2^-frac of the result; NaN outside the domain. The double one must
 * be within 1e-5 units of the truth wherever the exact result fits 32 bits; the long double
 * one is the judge wherever a value comes near a record or a classification border. */
using RefD = double (*)(std::int32_t x, unsigned frac);
using RefL = long double (*)(std::int32_t x, unsigned frac);
/* Direction of the true function from raw input x to x + 1: +1 rising, -1 falling, 0 where it
 * is not monotone over that step (an extremum or pole in between, or outside the domain). */
using Dir = int (*)(std::int32_t x, unsigned frac);

struct Unary {
    const char *name;
    Call call;
    RefD ref;
    RefL ref_ld;
    Dir dir;
};

/* What a run found, judged as qvcalc's report judges one result: a domain error (errno set or
 * no true value); wrapped (the exact value, or the distance to it, is 2^31 units or more);
 * below one unit (result 0 for a nonzero exact value under one unit); otherwise an error
 * raw - exact in units of the last place. */
struct Stats {
    std::uint64_t inputs = 0, ok = 0, wrapped = 0, underflow = 0, domain = 0;
    /* Steps x -> x + 1 with both results judged (or below one unit) where the true function is
     * monotone, and those whose result moves against it. */
    std::uint64_t steps = 0, wrong_way = 0;
    std::int32_t wrong_at = 0; /* the smallest x of a wrong-way step */
    long double max_abs = -1;  /* largest |error| (-1: nothing judged) */
    std::int32_t at = 0, at_raw = 0;
    std::int32_t at_b = 0; /* the second argument there (two-argument functions) */
    long double at_exact = 0;
    long double min_err = 0, max_err = 0; /* signed error range */
    std::int32_t min_err_at = 0, max_err_at = 0;
    /* raw - floor(exact), and the magnitude offset |raw| - floor(|exact|) taken with the sign
     * of the exact value (so a result truncated toward zero is 0 here); integers. */
    std::int64_t min_floor = 0, max_floor = 0, min_trunc = 0, max_trunc = 0;
    std::int32_t min_floor_at = 0, max_floor_at = 0, min_trunc_at = 0, max_trunc_at = 0;
    /* |error| / max(1, |exact| 2^-30): the error in units or in 2^-30 of the result, whichever
     * is larger (a bound "within 2 units or 2^-29 of the result" is scaled <= 2). */
    long double max_scaled = 0;
    std::int32_t max_scaled_at = 0;
    double sum = 0, sum_abs = 0;
    /* Two-argument functions with a proven bound: the largest |error| / bound seen. */
    long double max_ratio = 0;
};

/* Which inputs: every one (stride 1), or pairs x, x + 1 at x = INT32_MIN + offset + k stride. */
struct Sampling {
    std::uint64_t stride = 1;
    std::uint64_t offset = 0;
};

/* Runs fn at frac over the sampled inputs on `threads` threads (0: every core). With a non-empty
 * label, a progress line goes to stderr every few seconds. */
Stats measure(const Unary &fn, unsigned frac, const Sampling &s, unsigned threads,
              const std::string &label);

/* Folds b into a (counts added, records kept, the smaller input winning a tie). */
void merge(Stats &a, const Stats &b);

/* Judges the given inputs only (directed cases), on the calling thread. */
Stats measure_inputs(const Unary &fn, unsigned frac, const std::vector<std::int32_t> &xs);

/* ---- Two-argument functions, on seeded samples ---- */

/* a op b with a's fraction count frac and b's yfrac; errno set on failure. */
using Call2 = std::int32_t (*)(std::int32_t a, std::int32_t b, unsigned frac, unsigned yfrac);
/* The true value in units of the result's last place, NaN where there is none. */
using Ref2 = long double (*)(std::int32_t a, std::int32_t b, unsigned frac, unsigned yfrac);
/* Sample i (the same on every run and however the work is split): a and b from 64 random bits. */
using Draw = void (*)(std::uint64_t bits, unsigned frac, std::int32_t *a, std::int32_t *b);
/* Optional: the group (0..63) sample (a, b) is also counted in, -1 for none. */
using Group = int (*)(std::int32_t a, std::int32_t b, unsigned frac, unsigned yfrac);
/* Optional: the proven bound of |error| in units for sample (a, b) with exact value e. */
using Bound2 = long double (*)(std::int32_t a, std::int32_t b, unsigned frac, unsigned yfrac, long double e);

struct Binary {
    const char *name;    /* e.g. "rdiv (inv)" */
    const char *domain;  /* how the samples are drawn, for the table */
    Call2 call;
    Ref2 ref;
    Draw draw;
    unsigned yfrac;      /* 0: the same as frac */
    Group group;         /* may be null */
    Bound2 bound;        /* may be null */
};

struct GroupStats {
    std::uint64_t ok[64] = {};
    long double max_abs[64] = {};
    /* The largest |error| / |exact| in units of 2^-31, over exact values of 2^30 units or more
     * (where the final truncation weighs least). */
    long double max_rel[64] = {};
    long double max_ratio[64] = {}; /* |error| / proven bound */
};

/* n samples of fn at frac on `threads` threads; groups is filled when fn has a Group. */
Stats measure_pairs(const Binary &fn, unsigned frac, std::uint64_t n, unsigned threads, const std::string &label,
                    GroupStats *groups);
const std::vector<Binary> &binary_functions();

/* The one-argument functions with accuracy "every", in catalogue order (the report's). */
const std::vector<Unary> &unary_functions();
const Unary *find_unary(const std::string &name);

/* The stated bounds (bounds.h describes the file and the measures). */
using qvtool::Bound;
using qvtool::read_bounds;
/* The measured range of b's measure in s, and whether it lies within the bound. */
bool within(const Bound &b, const Stats &s, double *lo, double *hi);

/* ---- Reports, for qvcalc ---- */

struct ReportOptions {
    std::vector<unsigned> fracs{0, 8, 16, 24, 30, 31};
    std::vector<std::string> functions;   /* one-argument functions; empty: all */
    std::uint64_t samples = 100000000;    /* per two-argument row; 0 leaves them out */
    unsigned threads = 0;                 /* 0: every core */
    bool progress = true;                 /* progress lines on stderr */
    const std::vector<Bound> *bounds = nullptr; /* also check these */
    /* A file of measured rows ("function frac" and the figures, one line each): rows found
     * there are read instead of measured, rows measured are appended, so that a long run can
     * be resumed and its results reused. Empty: none. Keep one per build of the library. */
    std::string cache;
    std::vector<std::string> cache_lines; /* its lines, read by read_cache before the run */
    bool cached_only = false; /* rows not in the cache are left out, not measured */
    bool *cache_failed = nullptr; /* set when a measured row could not be appended */
};

/* The cache file's first line: rows follow, each ending in " end", so that a row cut short is
 * never read as measured. */
extern const char *const kCacheHeader;
/* The lines of a cache (none when it does not exist yet); false with a message when it cannot be
 * read, has a line longer than any row, or is not a cache. */
bool read_cache(const std::string &path, std::vector<std::string> *lines, std::string *error);
/* Appends measured rows (the header first into a new file); reports a failure on stderr and
 * sets *o.cache_failed. */
void append_cache(const ReportOptions &o, const std::string &rows);

/* One cache line of fn at frac, and back (false for a line that is not one). */
std::string cache_line(const std::string &fn, unsigned frac, const Stats &s, double secs);
bool parse_cache_line(const std::string &line, std::string *fn, unsigned *frac, Stats *s, double *secs);

/* The Markdown sections of the exhaustive report: the one-argument functions over every input at
 * each frac, the two-argument functions on seeded samples, pow's error against |y log2 x|, the
 * wrong-way steps, the bounds (when given) and the time taken. *violations is the number of
 * bounds broken. */
std::string exhaustive_report(const ReportOptions &o, int *violations);

/* "0-7,9,16-31": fraction counts with runs of three or more shown as ranges. */
std::string fracs_text(const std::vector<unsigned> &fracs);

/* The lines of `qvcalc sweep FUNC -f N --all`. */
std::string sweep_all(const Unary &fn, unsigned frac, unsigned threads);

/* Seeded pairs of the two-argument angle functions, the lines of `qvcalc sweep atan2 --pairs N`
 * (and hypot): atan2 at frac 0 to 31 in turn within 2 units, hypot the correctly rounded root;
 * uniform, edge, |a| = |b| and every-length pairs, the same on every run and thread count.
 * *over is the count of pairs outside the bound, with the five worst listed. */
bool has_pair_check(const std::string &name);
std::string pair_check(const std::string &name, std::uint64_t n, unsigned threads, std::uint64_t *over);

} // namespace qvexh

#endif
