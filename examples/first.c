/* SPDX-License-Identifier: MIT */
/* Temperature from a 12-bit sensor reading, in Q16 (16 fraction bits): the README's C example. */
#include <quorvel.h>
#include <stdio.h>

static const qv_fixed_t gain = QV_C(0.0625, 16);  /* degrees per count, a compile-time word */
static const qv_fixed_t offset = QV_C(-40.5, 16); /* degrees at count 0 */

int main(void)
{
    char text[QV_XTOA_SHORT_BUFSIZE];
    for (int32_t count = 0; count <= 4000; count += 1000) {
        qv_fixed_t t = qv_addx(qv_mulx(qv_itox(count, 16), gain, 16), offset);
        qv_fixed_t r = qv_sqrtx(qv_addx(t, qv_itox(50, 16)), 16); /* sqrt(t + 50) */
        qv_xtoa_short(text, t, 16);
        printf("count %4d: %s degrees", (int)count, text);
        qv_xtoa_short(text, r, 16);
        printf(", sqrt(t + 50) = %s\n", text);
    }
    return 0;
}
