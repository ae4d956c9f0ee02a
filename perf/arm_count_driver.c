/* SPDX-License-Identifier: MIT */
/* ARM instruction-count driver: calls every function of tools/common/catalogue.def, and the float
 * counterpart the row names, over a fixed argument set from the row's domain, between two
 * markers for the insn_count plugin to count (see perf/arm-count.sh). A new function needs only
 * its catalogue row; a new shape or domain needs its few lines below.
 *
 * Marker ids: measurement k is bracketed by 2k and 2k + 1; measurement 0 is an empty loop whose
 * count is the markers' own overhead. Each measurement runs in a drv_ function, whose own
 * instructions (loop, argument loads, the branch to the callee) the plugin leaves out: a count
 * covers the PLT entry (none when linked statically), the callee and all it calls, up to and
 * including its return. The arguments are values with 16 fraction bits.
 *
 * stdout, one line per measurement: "m <k> <calls> <label>"; one line per catalogue row:
 * "row <k of the function> <k of the counterpart or -1> <goal>|<name>|<counterpart>|<domain>",
 * "ref <k>|<label>" for the reference measurements outside the catalogue, and
 * "elem <k> <elements> <goal>|<label>" for a measurement whose count is divided per element. */
#define _GNU_SOURCE
#include "quorvel.h"
#include "quorvel_inline.h"

#include "catalogue_float.h"

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

#define N 64
#define FRAC 16
#define MARK_BASE 0x7EAD0000u

/* One argument set per domain: the raw words a and b, the same values as floats and doubles,
 * and for the record shapes a record per argument. */
struct args {
    int32_t a[N], b[N];
    float fa[N], fb[N], finv[N];
    double da[N];
    qv_rdiv_t rec[N];
    char txt[N][24]; /* the value of a as decimal text, for the parsing shapes */
};

enum domain_id { D_any, D_integer, D_positive, D_angle, D_unit, D_exp2_arg, D_exp_arg, D_exp10_arg,
                 D_factors, D_divisor, D_quotient, D_power, D_count };
static struct args dom[D_count];
static qv_rdiv_t out_rec;
static char text[64];

static volatile int32_t sink_i;
static volatile float sink_f;
static volatile double sink_d;
static volatile int64_t sink_l;
static int32_t ovf_word; /* the stored word of the _ovf functions */

static int measurements;

__attribute__((noinline, noipa)) static void drv_mark(unsigned id)
{
    syscall(SYS_close, (long)(MARK_BASE + id));
}

/* One measurement: a drv_ function running BODY for i = 0..N-1 between its two markers. */
#define MEASURE(fname, label, body)                                                         \
    __attribute__((noinline, noipa)) static void drv_loop_##fname(void)                     \
    {                                                                                       \
        for (int i = 0; i < N; ++i) {                                                       \
            body;                                                                           \
        }                                                                                   \
    }                                                                                       \
    __attribute__((noinline, noipa)) static int drv_run_##fname(void)                       \
    {                                                                                       \
        const int k = measurements++;                                                       \
        drv_mark(2u * (unsigned)k);                                                         \
        drv_loop_##fname();                                                                 \
        drv_mark(2u * (unsigned)k + 1u);                                                    \
        printf("m %d %d %s\n", k, N, label);                                                \
        return k;                                                                           \
    }

/* A row without a float counterpart names "none": its counterpart call becomes 0 and is never
 * run. */
#define none(...) ((void)s, 0)

/* The calls of each shape: the function on the domain's words, the counterpart on the same
 * values as floats (tools/common/catalogue.def lists the shapes). */
#define CALL_X_FRAC(f, s) sink_i = f(s->a[i], FRAC)
#define CP_X_FRAC(c, s) sink_f = c(s->fa[i])
#define CALL_X_FRAC_TO_INT(f, s) sink_i = f(s->a[i], FRAC)
#define CP_X_FRAC_TO_INT(c, s) sink_f = c(s->fa[i])
#define CALL_INT_FRAC(f, s) sink_i = f(s->a[i], FRAC)
#define CP_INT_FRAC(c, s) sink_f = c((float)s->a[i])
#define CALL_X_FRAC_FRAC(f, s) sink_i = f(s->a[i], FRAC, 8)
#define CP_X_FRAC_FRAC(c, s) sink_f = c(s->fa[i])
#define CALL_X_X(f, s) sink_i = f(s->a[i], s->b[i])
#define CP_X_X(c, s) sink_f = c(s->fa[i], s->fb[i])
#define CALL_X_X_FRAC(f, s) sink_i = f(s->a[i], s->b[i], FRAC)
#define CP_X_X_FRAC(c, s) sink_f = c(s->fa[i], s->fb[i])
#define CALL_X_Y_SCALE(f, s) sink_i = f(s->a[i], s->b[i], FRAC)
/* The _ovf forms: the flag to one sink, the word to another (both must be written). */
#define CALL_X_X_OVF(f, s) sink_i = f(s->a[i], s->b[i], &ovf_word)
#define CP_X_X_OVF CP_X_X
#define CALL_X_Y_SCALE_OVF(f, s) sink_i = f(s->a[i], s->b[i], FRAC, &ovf_word)
#define CP_X_Y_SCALE_OVF CP_X_Y_SCALE
#define CALL_X_FRAC_FRAC_OVF(f, s) sink_i = f(s->a[i], FRAC, 8, &ovf_word)
#define CP_X_FRAC_FRAC_OVF CP_X_FRAC_FRAC
#define CP_X_Y_SCALE(c, s) sink_f = c(s->fa[i], s->fb[i])
#define CALL_X_FRAC_REC(f, s) sink_i = f(s->a[i], FRAC, &out_rec)
#define CP_X_FRAC_REC(c, s) sink_f = c(s->fa[i])
#define CALL_X_REC(f, s) sink_i = f(s->a[i], &s->rec[i])
#define CP_X_REC(c, s) sink_f = c(s->fa[i], s->finv[i])
#define CALL_FLOAT_FRAC(f, s) sink_i = f(s->fa[i], FRAC)
#define CP_FLOAT_FRAC(c, s) sink_i = c(s->fa[i], FRAC)
#define CALL_DOUBLE_FRAC(f, s) sink_i = f(s->da[i], FRAC)
#define CP_DOUBLE_FRAC(c, s) sink_i = c(s->da[i], FRAC)
#define CALL_X_FRAC_TO_FLOAT(f, s) sink_f = f(s->a[i], FRAC)
#define CP_X_FRAC_TO_FLOAT(c, s) sink_f = c(s->a[i], FRAC)
#define CALL_X_FRAC_TO_DOUBLE(f, s) sink_d = f(s->a[i], FRAC)
#define CP_X_FRAC_TO_DOUBLE(c, s) sink_d = c(s->a[i], FRAC)
#define CALL_X_FRAC_Y_FRAC(f, s) sink_i = f(s->a[i], FRAC, s->b[i], FRAC)
#define CP_X_FRAC_Y_FRAC(c, s) sink_f = c(s->fa[i], s->fb[i])
#define CALL_INT_TO_TEXT(f, s) sink_i = f(text, s->a[i])
#define CP_INT_TO_TEXT(c, s) sink_i = c(text, sizeof text, s->a[i])
#define CALL_X_FRAC_N_TO_TEXT(f, s) sink_i = f(text, s->a[i], FRAC, 6)
#define CALL_X_FRAC_TO_TEXT(f, s) sink_i = f(text, s->a[i], FRAC)
#define CP_X_FRAC_TO_TEXT(c, s) sink_i = c(text, sizeof text, s->fa[i])
#define CALL_TEXT_FRAC(f, s) sink_i = f(s->txt[i], NULL, FRAC)
#define CP_TEXT_FRAC(c, s) sink_f = c(s->txt[i], NULL)
#define CP_X_FRAC_N_TO_TEXT(c, s) sink_i = c(text, sizeof text, s->fa[i], 6)

/* The label of a text function names its digit count. */
#define LABEL_X_FRAC_N_TO_TEXT(name) "qv_" #name " (6 digits)"
#define LABEL_(shape, name) LABEL_##shape(name)
#define LABEL_X_FRAC(name) "qv_" #name
#define LABEL_X_FRAC_TO_INT LABEL_X_FRAC
#define LABEL_INT_FRAC LABEL_X_FRAC
#define LABEL_X_FRAC_FRAC LABEL_X_FRAC
#define LABEL_X_X LABEL_X_FRAC
#define LABEL_X_X_FRAC LABEL_X_FRAC
#define LABEL_X_Y_SCALE LABEL_X_FRAC
#define LABEL_X_X_OVF LABEL_X_FRAC
#define LABEL_X_Y_SCALE_OVF LABEL_X_FRAC
#define LABEL_X_FRAC_FRAC_OVF LABEL_X_FRAC
#define LABEL_X_FRAC_REC LABEL_X_FRAC
#define LABEL_X_REC LABEL_X_FRAC
#define LABEL_FLOAT_FRAC LABEL_X_FRAC
#define LABEL_DOUBLE_FRAC LABEL_X_FRAC
#define LABEL_X_FRAC_TO_FLOAT LABEL_X_FRAC
#define LABEL_X_FRAC_TO_DOUBLE LABEL_X_FRAC
#define LABEL_X_FRAC_Y_FRAC LABEL_X_FRAC
#define LABEL_INT_TO_TEXT LABEL_X_FRAC
#define LABEL_TEXT_FRAC LABEL_X_FRAC
#define LABEL_X_FRAC_TO_TEXT LABEL_X_FRAC

/* Per row: the function's measurement and the counterpart's. */
#define QV_CATALOGUE_ROW(name, shape, domain, counterpart, goal, ...)                          \
    MEASURE(name, LABEL_(shape, name), const struct args *s = &dom[D_##domain];               \
            CALL_##shape(qv_##name, s))                                                       \
    MEASURE(cp_##name, #counterpart, const struct args *s = &dom[D_##domain];                 \
            CP_##shape(counterpart, s))
#include "catalogue.def"

MEASURE(empty, "empty loop", (void)i)
/* Reference: the 64-bit division the word division replaces, on the division's arguments. */
MEASURE(ldiv, "64-bit division helper",
        sink_l = ((int64_t)dom[D_quotient].a[i] << FRAC) / dom[D_quotient].b[i])

/* C dot products of Q16 pairs with the inline multiply (quorvel_inline.h): the sum of the
 * rounded products, wrapping. The plain loop, and the same loop taking four pairs per step (GCC
 * then adds the parts of four products into the sum with shifted operands, and the loop's
 * compare and branch are shared). Not drv_ functions: their loops are what is counted. */
#define DOT_N 256
struct q16_pair {
    qv_fixed_t a, b;
};
static struct q16_pair pairs[DOT_N];

__attribute__((noinline, noipa)) static qv_fixed_t dot_q16(const struct q16_pair *v, int n)
{
    uint32_t sum = 0;
    for (int i = 0; i < n; ++i)
        sum += (uint32_t)qvi_mulx(v[i].a, v[i].b, 16);
    return (qv_fixed_t)sum;
}

__attribute__((noinline, noipa)) static qv_fixed_t dot_q16_by4(const struct q16_pair *v, int n)
{
    uint32_t sum = 0;
    for (int i = 0; i + 4 <= n; i += 4) {
        sum += (uint32_t)qvi_mulx(v[i].a, v[i].b, 16);
        sum += (uint32_t)qvi_mulx(v[i + 1].a, v[i + 1].b, 16);
        sum += (uint32_t)qvi_mulx(v[i + 2].a, v[i + 2].b, 16);
        sum += (uint32_t)qvi_mulx(v[i + 3].a, v[i + 3].b, 16);
    }
    return (qv_fixed_t)sum;
}

MEASURE(dot, "C dot product of 256 Q16 pairs, inline multiply", sink_i = dot_q16(pairs, DOT_N))
MEASURE(dot4, "the same loop, four pairs per step", sink_i = dot_q16_by4(pairs, DOT_N))

/* ---- Arguments: a fixed seeded set per domain (tools/common/catalogue.def describes each) ---- */

static uint32_t lcg = 12345u;
static uint32_t next(void)
{
    lcg = lcg * 1664525u + 1013904223u;
    return lcg;
}
/* Uniform in [0, 1). */
static double unit(void)
{
    return (next() >> 8) / 16777216.0;
}
static int32_t raw(double v)
{
    const double r = floor(ldexp(v, FRAC));
    return r >= 2147483647.0 ? INT32_MAX : r <= -2147483648.0 ? INT32_MIN : (int32_t)r;
}
static double uniform(double lo, double hi)
{
    return lo + (hi - lo) * unit();
}
/* A raw magnitude spread evenly in log over 1 .. 2^31 - 1. */
static int32_t log_raw(void)
{
    const double r = floor(pow(2147483647.0, unit()));
    return r < 1 ? 1 : (int32_t)r;
}

static void fill(void)
{
    const double top = 31 - FRAC, ln2 = 0.6931471805599453, lg2 = 0.3010299956639812;
    for (int i = 0; i < N; ++i) {
        dom[D_any].a[i] = (int32_t)next();
        dom[D_any].b[i] = (int32_t)next();
        dom[D_integer].a[i] = (int32_t)(next() >> (FRAC + 1)) - (1 << (30 - FRAC));
        dom[D_positive].a[i] = log_raw();
        dom[D_angle].a[i] = raw(uniform(-3.141592653589793, 3.141592653589793));
        dom[D_unit].a[i] = raw(uniform(-1.0, 1.0));
        dom[D_exp2_arg].a[i] = raw(uniform(-FRAC, top));
        dom[D_exp_arg].a[i] = raw(uniform(-FRAC, top) * ln2);
        dom[D_exp10_arg].a[i] = raw(uniform(-FRAC, top) * lg2);
        const double fmax = ldexp(1.0, (31 - FRAC) / 2);
        dom[D_factors].a[i] = raw(uniform(-fmax, fmax));
        dom[D_factors].b[i] = raw(uniform(-fmax, fmax));
        dom[D_divisor].a[i] = (int32_t)next();
        dom[D_divisor].b[i] = next() & 1 ? -log_raw() : log_raw();
        /* quotients that fit: |a / b| below 2^(30 - FRAC) */
        const int32_t qb = next() & 1 ? -log_raw() : log_raw();
        dom[D_quotient].b[i] = qb;
        dom[D_quotient].a[i] = raw(ldexp((double)qb, -FRAC) * uniform(-ldexp(1.0, 30 - FRAC),
                                                                     ldexp(1.0, 30 - FRAC)));
        dom[D_power].a[i] = log_raw();
        dom[D_power].b[i] = raw(uniform(-4.0, 4.0));
    }
    for (int i = 0; i < DOT_N; ++i) {
        const double fmax = ldexp(1.0, (31 - FRAC) / 2);
        pairs[i].a = raw(uniform(-fmax, fmax));
        pairs[i].b = raw(uniform(-fmax, fmax));
    }
    for (int d = 0; d < D_count; ++d)
        for (int i = 0; i < N; ++i) {
            struct args *s = &dom[d];
            s->fa[i] = (float)ldexp(s->a[i], -FRAC);
            s->fb[i] = (float)ldexp(s->b[i], -FRAC);
            s->da[i] = ldexp(s->a[i], -FRAC);
            snprintf(s->txt[i], sizeof s->txt[i], "%.6f", s->da[i]);
            s->finv[i] = s->b[i] != 0 ? 1.0f / s->fb[i] : 0.0f;
            if (s->b[i] != 0)
                qv_invx(s->b[i], FRAC, &s->rec[i]);
            else
                s->rec[i].mant = 0, s->rec[i].shift = 0;
        }
}

int main(void)
{
    fill();
    drv_run_empty();
    const int ldiv = drv_run_ldiv();
    printf("ref %d|(64-bit division helper)\n", ldiv);
    /* The dot products must give the sum of the exported multiply's results. */
    uint32_t sum = 0;
    for (int i = 0; i < DOT_N; ++i)
        sum += (uint32_t)qv_mulx(pairs[i].a, pairs[i].b, 16);
    if (dot_q16(pairs, DOT_N) != (qv_fixed_t)sum || dot_q16_by4(pairs, DOT_N) != (qv_fixed_t)sum) {
        fprintf(stderr, "arm_count_driver: the dot products differ from qv_mulx\n");
        return 1;
    }
    printf("elem %d %d 0|%s\n", drv_run_dot(), DOT_N, "C dot product of 256 Q16 pairs, per pair");
    printf("elem %d %d 8|%s\n", drv_run_dot4(), DOT_N, "the same, four pairs per loop step");
#define QV_CATALOGUE_ROW(name, shape, domain, counterpart, goal, ...)                          \
    {                                                                                         \
        const int fn = drv_run_##name();                                                      \
        const int cp = strcmp(#counterpart, "none") != 0 ? drv_run_cp_##name() : -1;          \
        printf("row %d %d %d|%s|%s|%s\n", fn, cp, goal, LABEL_(shape, name), #counterpart,    \
               #domain);                                                                      \
    }
#include "catalogue.def"
    return 0;
}
