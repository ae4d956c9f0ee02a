/* SPDX-License-Identifier: MIT */
/* A plain C99 program against the installed library: the headers must compile as strict C99
 * and the library, shared or static, must resolve its calls. */
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <quorvel.h>
#include <quorvel_inline.h>

int main(void)
{
    qv_rdiv_t rec;
    qv_fixed_t three = qv_itox(3, 16);
    int bad = 0;

    /* The core interface level stays 1.4 while the release moves on (printed below). */
    if (qv_version != 1 || qv_minor != 4)
        bad |= 1;
    if (qv_mulx(three, qv_itox(5, 16), 16) != qv_itox(15, 16))
        bad |= 2;
    if (qvi_mulx(three, qvi_itox(-5, 16), 16) != qv_mulx(three, qv_itox(-5, 16), 16))
        bad |= 2;
    if (qv_invx(three, 16, &rec) != 21845 || rec.mant != 715827883 || rec.shift != 31)
        bad |= 4;
    if (qv_rdivx(655360, &rec) != 218453)
        bad |= 8;
    errno = 0;
    if (qv_invx(0, 16, NULL) != 0 || errno != EDOM)
        bad |= 16;
    printf("consumer: %s, release %d.%d.%d\n", bad ? "FAILED" : "ok", QUORVEL_VERSION_MAJOR,
           QUORVEL_VERSION_MINOR, QUORVEL_VERSION_PATCH);
    return bad;
}
