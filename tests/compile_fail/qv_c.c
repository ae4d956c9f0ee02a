/* SPDX-License-Identifier: MIT */
/* QV_C in a static initializer, compiled as C99 and as C++: accepted as it stands; each
 * QV_REJECT_<case> puts in one value that does not fit its format, which must not compile. */
#include "quorvel.h"

/* In C++ a static const with a non-constant initializer would be initialized at run time. */
#ifdef __cplusplus
#define QV_TEST_CONSTANT constexpr
#else
#define QV_TEST_CONSTANT const
#endif

static QV_TEST_CONSTANT qv_fixed_t table[] = {
    QV_C(1.5, 16), QV_C(-32768.0, 16), QV_C(32767.99999, 16), QV_C(-1, 31), QV_C(0.9999999997, 31),
#if defined(QV_REJECT_too_large)
    QV_C(32768.0, 16),
#elif defined(QV_REJECT_too_small)
    QV_C(-1.0000000003, 31),
#elif defined(QV_REJECT_nan)
    QV_C(0.0 / 0.0, 8),
#endif
};

int qv_c_table_size(void);
int qv_c_table_size(void)
{
    return table[0] == 98304 && sizeof table / sizeof table[0] >= 5;
}
