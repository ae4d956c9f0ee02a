/* SPDX-License-Identifier: MIT */
/* The literals of the QV_C table test, QV_C_LITERAL(value, frac): ties, edges of the range, the
 * largest double below 0.5, long literals and integers, at several counts. Shared by the C99
 * table (qv_c_table.c) and its C++ twin (test_qv_c.cpp). */
#define QV_C_LITERALS                                                                          \
    QV_C_LITERAL(1.5, 16)                                                                      \
    QV_C_LITERAL(-1.5, 16)                                                                     \
    QV_C_LITERAL(0.75, 16)                                                                     \
    QV_C_LITERAL(3.14159265358979323846, 16)                                                   \
    QV_C_LITERAL(-3.14159265358979323846, 29)                                                  \
    QV_C_LITERAL(2.5, 0)                                                                       \
    QV_C_LITERAL(-2.5, 0)                                                                      \
    QV_C_LITERAL(0.49999999999999994, 0)                                                       \
    QV_C_LITERAL(-0.49999999999999994, 0)                                                      \
    QV_C_LITERAL(8388609.0, 0)                                                                 \
    QV_C_LITERAL(2147483647.4, 0)                                                              \
    QV_C_LITERAL(-2147483648.4, 0)                                                             \
    QV_C_LITERAL(32767.99999, 16)                                                              \
    QV_C_LITERAL(-32768.0, 16)                                                                 \
    QV_C_LITERAL(1.52587890625e-05, 16)                                                        \
    QV_C_LITERAL(7.62939453125e-06, 16)                                                        \
    QV_C_LITERAL(-7.62939453125e-06, 16)                                                       \
    QV_C_LITERAL(0.1, 31)                                                                      \
    QV_C_LITERAL(-1.0, 31)                                                                     \
    QV_C_LITERAL(0.9999999995343387, 31)                                                       \
    QV_C_LITERAL(1e-10, 31)                                                                    \
    QV_C_LITERAL(0.0, 8)                                                                       \
    QV_C_LITERAL(-0.0, 8)                                                                      \
    QV_C_LITERAL(123, 8)                                                                       \
    QV_C_LITERAL(-7, 24)                                                                       \
    QV_C_LITERAL(1.0000000000000002, 30)                                                       \
    QV_C_LITERAL(1.99999999906867743, 30)                                                      \
    QV_C_LITERAL(0.333333333333333333, 24)                                                     \
    QV_C_LITERAL(-0.6666666666666666, 1)                                                       \
    QV_C_LITERAL(1e5, 12)
