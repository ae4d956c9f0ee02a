/* The plain C loop that python/bench/bench_sin.py times beside the package's vectorised qv_sinx.
 * SPDX-License-Identifier: MIT */
#include "quorvel.h"

#include <stddef.h>

__attribute__((visibility("default"))) void qvpy_bench_sin(const qv_fixed_t *x, qv_fixed_t *y,
                                                           size_t n, uint32_t frac);

void qvpy_bench_sin(const qv_fixed_t *x, qv_fixed_t *y, size_t n, uint32_t frac)
{
    size_t i;
    for (i = 0; i < n; ++i)
        y[i] = qv_sinx(x[i], frac);
}
