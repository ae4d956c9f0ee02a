/*
 * quorvel: decimal text of integers and fixed-point values.
 */
#include "quorvel_internal.h"

#include <cerrno>
#include <cstdint>

extern "C" {

/* Placeholder until the text conversions land. */
int qv_itoa(char *, int32_t) { return -1; }
int qv_xtoa(char *, qv_fixed_t, uint32_t, int) { return -1; }

} // extern "C"
