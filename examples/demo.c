/* SPDX-License-Identifier: MIT */
/* A few results of the library, printed with plain printf. */
#include <stdio.h>

#include <quorvel.h>

int main(void)
{
    const uint32_t f = 16;
    qv_rdiv_t by3;
    qv_fixed_t a = qv_itox(10, f), b = qv_itox(3, f);
    /* Also fills by3, so it must run before the record is printed or passed to qv_rdivx. */
    qv_fixed_t inv3 = qv_invx(b, f, &by3);

    printf("quorvel %d.%d.%d (core level %d.%d), values with %u fraction bits\n", QUORVEL_VERSION_MAJOR,
           QUORVEL_VERSION_MINOR, QUORVEL_VERSION_PATCH, (int)qv_version, (int)qv_minor, (unsigned)f);
    printf("10 * 3      = raw %ld\n", (long)qv_mulx(a, b, f));
    /* 65536.0 is 2^16 and turns the raw word into its value, so it must change together with f. */
    printf("10 / 3      = raw %ld (%.6f)\n", (long)qv_divx(a, b, f), qv_divx(a, b, f) / 65536.0);
    printf("1 / 3       = raw %ld (record %ld / 2^%ld)\n", (long)inv3, (long)by3.mant,
           (long)by3.shift);
    printf("10 * (1/3)  = raw %ld via the record\n", (long)qv_rdivx(a, &by3));
    /* -163840 is -2.5 * 65536, a tie between -3 and -2, so the output shows which way qv_roundx
       breaks ties. */
    printf("round(-2.5) = %ld, floor = %ld, ceil = %ld\n", (long)qv_roundx(-163840, f),
           (long)qv_floorx(-163840, f), (long)qv_ceilx(-163840, f));
    return 0;
}
