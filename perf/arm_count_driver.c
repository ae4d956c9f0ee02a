/* SPDX-License-Identifier: MIT */
/* ARM instruction-count driver: calls every exported function, and the soft-float libm function
 * a user would call instead, over a fixed argument set between two markers, for the
 * insn_count plugin to count (see perf/arm-count.sh).
 *
 * Marker ids: measurement k is bracketed by 2k and 2k + 1; measurement 0 is an empty loop whose
 * count is the markers' own overhead. Each measurement runs in a drv_ function, whose own
 * instructions (loop, argument loads, the branch to the callee) the plugin leaves out: a count
 * covers the PLT entry, the callee and all it calls, up to and including its return.
 *
 * stdout, one line per measurement: "m <k> <calls> <label>"; one line per table row:
 * "row <k of the function> <k of the counterpart or -1> <target>|<function>|<counterpart>". */
#define _GNU_SOURCE
#include "quorvel.h"

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <sys/syscall.h>
#include <unistd.h>

#define N 64
#define MARK_BASE 0x7EAD0000u

static int32_t xv[N], xpos[N], xsmall[N], yv[N], rnd[N], rnd2[N], nonzero[N], num[N], den[N];
static float fv[N], fpos[N], fsmall[N], fy[N], fr[N], fr2[N], fnum[N], fden[N];
static double dv[N];
static qv_rdiv_t rec;
static char text[64];

static volatile int32_t sink_i;
static volatile float sink_f;
static volatile double sink_d;
static volatile int64_t sink_l;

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

MEASURE(empty, "empty loop", (void)i)

MEASURE(itox, "qv_itox", sink_i = qv_itox(xsmall[i], 16))
MEASURE(xtoi, "qv_xtoi", sink_i = qv_xtoi(xv[i], 16))
MEASURE(floorx, "qv_floorx", sink_i = qv_floorx(xv[i], 16))
MEASURE(roundx, "qv_roundx", sink_i = qv_roundx(xv[i], 16))
MEASURE(ceilx, "qv_ceilx", sink_i = qv_ceilx(xv[i], 16))
MEASURE(xtox, "qv_xtox", sink_i = qv_xtox(xv[i], 16, 8))
MEASURE(addx, "qv_addx", sink_i = qv_addx(xv[i], yv[i]))
MEASURE(subx, "qv_subx", sink_i = qv_subx(xv[i], yv[i]))
MEASURE(mulx, "qv_mulx", sink_i = qv_mulx(rnd[i], rnd2[i], 16))
MEASURE(divx, "qv_divx", sink_i = qv_divx(num[i], den[i], 16))
MEASURE(invx, "qv_invx", sink_i = qv_invx(nonzero[i], 16, &rec))
MEASURE(rdivx, "qv_rdivx", sink_i = qv_rdivx(rnd[i], &rec))
MEASURE(ftox, "qv_ftox", sink_i = qv_ftox(fv[i], 16))
MEASURE(dtox, "qv_dtox", sink_i = qv_dtox(dv[i], 16))
MEASURE(xtof, "qv_xtof", sink_f = qv_xtof(xv[i], 16))
MEASURE(xtod, "qv_xtod", sink_d = qv_xtod(xv[i], 16))
MEASURE(sqrtx, "qv_sqrtx", sink_i = qv_sqrtx(xpos[i], 16))
MEASURE(isqrtx, "qv_isqrtx", sink_i = qv_isqrtx(xpos[i], 16, &rec))
MEASURE(exp2x, "qv_exp2x", sink_i = qv_exp2x(xsmall[i], 16))
MEASURE(expx, "qv_expx", sink_i = qv_expx(xsmall[i], 16))
MEASURE(exp10x, "qv_exp10x", sink_i = qv_exp10x(xsmall[i], 16))
MEASURE(log2x, "qv_log2x", sink_i = qv_log2x(xpos[i], 16))
MEASURE(logx, "qv_logx", sink_i = qv_logx(xpos[i], 16))
MEASURE(log10x, "qv_log10x", sink_i = qv_log10x(xpos[i], 16))
MEASURE(powx, "qv_powx", sink_i = qv_powx(xpos[i], 16, yv[i], 16))
MEASURE(sinx, "qv_sinx", sink_i = qv_sinx(xv[i], 16))
MEASURE(cosx, "qv_cosx", sink_i = qv_cosx(xv[i], 16))
MEASURE(itoa, "qv_itoa", sink_i = qv_itoa(text, rnd[i]))
MEASURE(xtoa, "qv_xtoa (6 digits)", sink_i = qv_xtoa(text, rnd[i], 16, 6))

MEASURE(fmul, "float multiply", sink_f = fr[i] * fr2[i])
MEASURE(fdiv, "float divide", sink_f = fnum[i] / fden[i])
MEASURE(ldiv, "64-bit division helper", sink_l = ((int64_t)num[i] << 16) / den[i])
MEASURE(f2i, "(int32_t)(f * 65536.0f)", sink_i = (int32_t)(fsmall[i] * 65536.0f))
MEASURE(i2f, "x / 65536.0f", sink_f = (float)xv[i] / 65536.0f)
MEASURE(sqrtf, "sqrtf", sink_f = sqrtf(fpos[i]))
MEASURE(rsqrtf, "1.0f / sqrtf", sink_f = 1.0f / sqrtf(fpos[i]))
MEASURE(exp2f, "exp2f", sink_f = exp2f(fsmall[i]))
MEASURE(expf, "expf", sink_f = expf(fsmall[i]))
MEASURE(exp10f, "exp10f", sink_f = exp10f(fsmall[i]))
MEASURE(log2f, "log2f", sink_f = log2f(fpos[i]))
MEASURE(logf, "logf", sink_f = logf(fpos[i]))
MEASURE(log10f, "log10f", sink_f = log10f(fpos[i]))
MEASURE(powf, "powf", sink_f = powf(fpos[i], fy[i]))
MEASURE(sinf, "sinf", sink_f = sinf(fv[i]))
MEASURE(cosf, "cosf", sink_f = cosf(fv[i]))
MEASURE(snprintf_d, "snprintf(\"%d\")", sink_i = snprintf(text, sizeof text, "%d", rnd[i]))
MEASURE(snprintf_e, "snprintf(\"%.*e\", 6)",
        sink_i = snprintf(text, sizeof text, "%.*e", 6, (double)fr[i]))

/* A fixed argument set: a seeded generator, values at 16 fraction bits in each domain. */
static uint32_t lcg = 12345u;
static uint32_t next(void)
{
    lcg = lcg * 1664525u + 1013904223u;
    return lcg;
}
/* Uniform in [lo, hi) as a raw value with 16 fraction bits. */
static int32_t uniform(double lo, double hi)
{
    return (int32_t)((lo + (hi - lo) * (next() >> 8) / 16777216.0) * 65536.0);
}

static void fill(void)
{
    for (int i = 0; i < N; ++i) {
        xv[i] = uniform(-8.0, 8.0);        /* angles, plain values */
        xsmall[i] = uniform(-10.0, 10.0);  /* exponents */
        xpos[i] = uniform(0.01, 30000.0);  /* roots, logarithm and power bases */
        yv[i] = uniform(-2.0, 2.0);        /* power exponents */
        rnd[i] = (int32_t)next();
        rnd2[i] = (int32_t)(next() >> (next() % 24));
        nonzero[i] = (int32_t)(next() >> (next() % 24)) | 1;
        /* division: quotients that fit, |num / den| < 2^14 */
        num[i] = uniform(-1000.0, 1000.0);
        den[i] = (int32_t)(exp2(uniform(-4.0, 10.0) / 65536.0) * 65536.0) * (next() & 1 ? -1 : 1);
        fv[i] = (float)xv[i] / 65536.0f;
        fsmall[i] = (float)xsmall[i] / 65536.0f;
        fpos[i] = (float)xpos[i] / 65536.0f;
        fy[i] = (float)yv[i] / 65536.0f;
        fr[i] = (float)rnd[i] / 65536.0f;
        fr2[i] = (float)nonzero[i] / 65536.0f;
        fnum[i] = (float)num[i] / 65536.0f;
        fden[i] = (float)den[i] / 65536.0f;
        dv[i] = (double)xv[i] / 65536.0;
    }
}

static void row(int fn, int ref, const char *target, const char *name, const char *ref_name)
{
    printf("row %d %d %s|%s|%s\n", fn, ref, target, name, ref_name);
}

int main(void)
{
    fill();
    drv_run_empty();
#define R(f) const int f = drv_run_##f()
    R(itox); R(xtoi); R(floorx); R(roundx); R(ceilx); R(xtox); R(addx); R(subx);
    R(mulx); R(divx); R(invx); R(rdivx); R(ftox); R(dtox); R(xtof); R(xtod);
    R(sqrtx); R(isqrtx); R(exp2x); R(expx); R(exp10x); R(log2x); R(logx); R(log10x);
    R(powx); R(sinx); R(cosx); R(itoa); R(xtoa);
    R(fmul); R(fdiv); R(ldiv); R(f2i); R(i2f); R(sqrtf); R(rsqrtf); R(exp2f); R(expf);
    R(exp10f); R(log2f); R(logf); R(log10f); R(powf); R(sinf); R(cosf); R(snprintf_d);
    R(snprintf_e);
#undef R
    /* Target "<= n", "~helper" (within 10% of the helper's count) or "-" (none set). */
    row(itox, -1, "-", "qv_itox", "");
    row(xtoi, -1, "-", "qv_xtoi", "");
    row(floorx, -1, "-", "qv_floorx", "");
    row(roundx, -1, "-", "qv_roundx", "");
    row(ceilx, -1, "-", "qv_ceilx", "");
    row(xtox, -1, "-", "qv_xtox", "");
    row(addx, -1, "-", "qv_addx", "");
    row(subx, -1, "-", "qv_subx", "");
    row(mulx, fmul, "<= 16", "qv_mulx", "float multiply");
    row(divx, fdiv, "<= 110", "qv_divx", "float divide");
    row(ldiv, -1, "-", "(64-bit division helper)", "");
    row(invx, fdiv, "-", "qv_invx", "float divide");
    row(rdivx, fmul, "-", "qv_rdivx", "float multiply");
    row(ftox, f2i, "-", "qv_ftox", "(int32_t)(f * 65536.0f)");
    row(dtox, -1, "-", "qv_dtox", "");
    row(xtof, i2f, "-", "qv_xtof", "x / 65536.0f");
    row(xtod, -1, "-", "qv_xtod", "");
    row(sqrtx, sqrtf, "<= 60", "qv_sqrtx", "sqrtf");
    row(isqrtx, rsqrtf, "<= 60", "qv_isqrtx", "1.0f / sqrtf");
    row(exp2x, exp2f, "<= 70", "qv_exp2x", "exp2f");
    row(expx, expf, "<= 70", "qv_expx", "expf");
    row(exp10x, exp10f, "<= 70", "qv_exp10x", "exp10f");
    row(log2x, log2f, "<= 80", "qv_log2x", "log2f");
    row(logx, logf, "<= 80", "qv_logx", "logf");
    row(log10x, log10f, "<= 80", "qv_log10x", "log10f");
    row(powx, powf, "<= 160", "qv_powx", "powf");
    row(sinx, sinf, "<= 70", "qv_sinx", "sinf");
    row(cosx, cosf, "<= 70", "qv_cosx", "cosf");
    row(itoa, snprintf_d, "-", "qv_itoa", "snprintf(\"%d\")");
    row(xtoa, snprintf_e, "<= 300", "qv_xtoa (6 digits)", "snprintf(\"%.*e\", 6)");
    return 0;
}
