/* Compiles the catalogue and its float counterparts as C99: every row names a function of the header.
 * SPDX-License-Identifier: MIT
 *
 * The ARM count driver is C; a row it could not expand, or a counterpart helper that is not C99,
 * fails this build instead of that driver's. Nothing to run. */
#include "quorvel.h"
#include "catalogue_float.h"

typedef void (*any_function)(void);

struct catalogue_entry {
    const char *name, *shape, *domain, *counterpart;
    any_function fn;
    int goal;
    const char *reference, *accuracy, *digest, *fuzz;
};

#define QV_CATALOGUE_ROW(name, shape, domain, counterpart, goal, reference, accuracy, digest, fuzz) \
    {#name, #shape, #domain, #counterpart, (any_function)qv_##name, goal, #reference, #accuracy, #digest, #fuzz},
const struct catalogue_entry quorvel_catalogue_c[] = {
#include "catalogue.def"
};

/* Each helper once, so that -Wunused-function sees them used and the compiler checks the calls. */
float quorvel_catalogue_c_helpers(float a, float b, char *buf)
{
    return flt_add(a, b) + flt_sub(a, b) + flt_mul(a, b) + flt_div(a, b) + flt_recip(a) + flt_rsqrt(a) +
           (float)flt_to_fixed(a, 16) + flt_from_fixed(flt_to_fixed(b, 16), 16) +
           (float)flt_snprintf_d(buf, 16, 42) + (float)flt_snprintf_e(buf, 32, a, 6) +
           (float)flt_snprintf_f(buf, 32, a, 4) + flt_strtof(buf, 0);
}
