/* SPDX-License-Identifier: MIT */
/* The QV_C literals of qv_c_literals.h, expanded by a C99 compiler as static initializers. */
#include "quorvel.h"
#include "qv_c_literals.h"

#include <stddef.h>

extern const qv_fixed_t qv_c_table_c[];
extern const double qv_c_values_c[];
extern const unsigned qv_c_fracs_c[];
extern const size_t qv_c_count_c;

#define QV_C_LITERAL(value, frac) QV_C(value, frac),
const qv_fixed_t qv_c_table_c[] = {QV_C_LITERALS};
#undef QV_C_LITERAL
#define QV_C_LITERAL(value, frac) (value),
const double qv_c_values_c[] = {QV_C_LITERALS};
#undef QV_C_LITERAL
#define QV_C_LITERAL(value, frac) (frac),
const unsigned qv_c_fracs_c[] = {QV_C_LITERALS};
#undef QV_C_LITERAL
const size_t qv_c_count_c = sizeof qv_c_table_c / sizeof qv_c_table_c[0];
