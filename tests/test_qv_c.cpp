/* SPDX-License-Identifier: MIT */
/* QV_C: the word of qv_dtox for a table of literals, expanded as C99 static initializers
 * (qv_c_table.c) and as C++ constant expressions. */
#include "quorvel.h"
#include "qv_c_literals.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

extern "C" {
extern const qv_fixed_t qv_c_table_c[];
extern const double qv_c_values_c[];
extern const unsigned qv_c_fracs_c[];
extern const std::size_t qv_c_count_c;
}

namespace {

#define QV_C_LITERAL(value, frac) QV_C(value, frac),
constexpr qv_fixed_t kTableCxx[] = {QV_C_LITERALS};
#undef QV_C_LITERAL

/* A few words known by hand, checked at compile time. */
static_assert(QV_C(1.5, 16) == 98304 && QV_C(-2.5, 0) == -3 && QV_C(0.49999999999999994, 0) == 1);
static_assert(QV_C(-1.0, 31) == INT32_MIN && QV_C(32767.99999, 16) == INT32_MAX);

TEST(QvC, SameWordAsDtoxInCAndCxx)
{
    ASSERT_EQ(qv_c_count_c, std::size(kTableCxx));
    for (std::size_t i = 0; i < qv_c_count_c; ++i) {
        const qv_fixed_t want = qv_dtox(qv_c_values_c[i], qv_c_fracs_c[i]);
        EXPECT_EQ(qv_c_table_c[i], want) << "C, row " << i << ": " << qv_c_values_c[i];
        EXPECT_EQ(kTableCxx[i], want) << "C++, row " << i << ": " << qv_c_values_c[i];
    }
}

} // namespace
