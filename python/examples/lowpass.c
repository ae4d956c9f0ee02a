/* A second-order low-pass filter in fixed point: the firmware half of python/examples/lowpass.py.
 * SPDX-License-Identifier: MIT
 *
 *   quorvel_lowpass B0 B1 B2 A1 A2 < samples
 *
 * The coefficients are raw words with 28 fraction bits, as the Python design rounded them; each
 * input line holds one sample per channel (raw words with 16 fraction bits, up to 8 channels) and
 * each output line the filtered samples, so that the script compares them word for word:
 *
 *   y[n] = b0 x[n] + b1 x[n-1] + b2 x[n-2] - a1 y[n-1] - a2 y[n-2]
 *
 * every product rounded to 16 fraction bits by qv_mulx (count 28), the sum wrapping (qv_addx,
 * qv_subx): the same calls, in the same order, as the Python model's Fixed operations. */
#include "quorvel.h"

#include <stdio.h>
#include <stdlib.h>

#define CHANNELS 8
#define COEF_FRAC 28

int main(int argc, char **argv)
{
    qv_fixed_t c[5];
    qv_fixed_t x1[CHANNELS] = {0}, x2[CHANNELS] = {0}, y1[CHANNELS] = {0}, y2[CHANNELS] = {0};
    char line[512];
    int k;
    if (argc != 6) {
        fprintf(stderr, "usage: %s B0 B1 B2 A1 A2 < samples\n", argv[0]);
        return 2;
    }
    for (k = 0; k < 5; ++k)
        c[k] = (qv_fixed_t)strtol(argv[k + 1], NULL, 10);
    while (fgets(line, sizeof line, stdin)) {
        char *p = line, *end;
        int ch = 0;
        for (;;) {
            const long v = strtol(p, &end, 10);
            qv_fixed_t x, y;
            if (end == p || ch == CHANNELS)
                break;
            p = end;
            x = (qv_fixed_t)v;
            y = qv_mulx(c[0], x, COEF_FRAC);
            y = qv_addx(y, qv_mulx(c[1], x1[ch], COEF_FRAC));
            y = qv_addx(y, qv_mulx(c[2], x2[ch], COEF_FRAC));
            y = qv_subx(y, qv_mulx(c[3], y1[ch], COEF_FRAC));
            y = qv_subx(y, qv_mulx(c[4], y2[ch], COEF_FRAC));
            x2[ch] = x1[ch];
            x1[ch] = x;
            y2[ch] = y1[ch];
            y1[ch] = y;
            printf(ch ? " %ld" : "%ld", (long)y);
            ++ch;
        }
        putchar('\n');
    }
    return 0;
}
