/* SPDX-License-Identifier: MIT */
/* The C twin of strict.cpp: quorvel.h and quorvel_inline.h in a C99 translation unit built with
 * -Wpedantic -Wconversion -Wsign-conversion -Wshadow -Werror. */
#include "quorvel.h"
#include "quorvel_inline.h"

static const qv_fixed_t gain = QV_C(0.75, 16);

int quorvel_strict_c(qv_fixed_t x);
int quorvel_strict_c(qv_fixed_t x)
{
    char text[QV_XTOA_SHORT_BUFSIZE];
    qv_fixed_t r;
    const int wrapped = qv_mulx_ovf(x, gain, 16, &r);
    return qv_xtoa_short(text, r, 16) + wrapped;
}
