/* FNV-1a 64 over a byte buffer, for the Python replay of the same-bits digest (a C loop for speed).
 * SPDX-License-Identifier: MIT */
#include <stddef.h>
#include <stdint.h>

__attribute__((visibility("default"))) uint64_t qvpy_fnv1a(const unsigned char *p, size_t n,
                                                           uint64_t h);

uint64_t qvpy_fnv1a(const unsigned char *p, size_t n, uint64_t h)
{
    size_t i;
    for (i = 0; i < n; ++i) {
        h ^= p[i];
        h *= 0x100000001b3ull;
    }
    return h;
}
