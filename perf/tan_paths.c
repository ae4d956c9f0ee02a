/* SPDX-License-Identifier: MIT */
/* ARM instruction counts of qv_tanx per path: 2048 calls on each of its two paths (the tangent
 * path where the angle lies within pi/4 of a multiple of pi, the cotangent path elsewhere) at
 * frac 16, each call between two markers of the insn_count plugin, then 64 empty marker pairs
 * (their own cost). perf/tan-paths.sh builds and runs it and prints the means and their ratio. */
#define _GNU_SOURCE
#include "quorvel.h"

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <sys/syscall.h>
#include <unistd.h>

#define MARK_BASE 0x7EAD0000u
#define M 2048

static volatile int32_t sink;
static uint64_t state = 0x9E3779B97F4A7C15u;
static int32_t arg[2][M]; /* [0] the tangent path, [1] the cotangent path */
static int count[2];

static uint32_t next(void)
{
    state = state * 6364136223846793005u + 1442695040888963407u;
    return (uint32_t)(state >> 32);
}

__attribute__((noinline, noipa)) static void drv_mark(unsigned id)
{
    syscall(SYS_close, (long)(MARK_BASE + id));
}

__attribute__((noinline, noipa)) static void drv_run(void)
{
    for (int p = 0; p < 2; ++p)
        for (int i = 0; i < M; ++i) {
            drv_mark(0);
            sink = qv_tanx(arg[p][i], 16);
            drv_mark(1);
        }
    for (int i = 0; i < 64; ++i) {
        drv_mark(0);
        drv_mark(1);
    }
}

int main(void)
{
    const double pi = 3.141592653589793;
    /* uniform angles in [-pi, pi], sorted by path: w, the distance in quarter turns from the
     * nearest multiple of pi, below 1/2 takes the tangent path (the few next to 1/2 skipped) */
    while (count[0] < M || count[1] < M) {
        const int32_t x = (int32_t)lrint(ldexp((double)next() / 4294967296.0 * 2 * pi - pi, 16));
        const double v = fmod(fabs(ldexp(x, -16)) * 2 / pi, 2.0);
        const double f = v - floor(v);
        const double w = v >= 1.0 ? 1 - f : f;
        if (fabs(w - 0.5) < 1e-6)
            continue;
        const int p = w >= 0.5;
        if (count[p] < M)
            arg[p][count[p]++] = x;
    }
    drv_run();
    return 0;
}
