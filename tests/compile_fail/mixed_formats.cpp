/* SPDX-License-Identifier: MIT */
/* Mixing two formats must not compile. Built once as it stands, where every expression uses one
 * format and must compile cleanly, and once per QV_REJECT_<case>, which swaps exactly one of
 * those expressions for its mixed-format twin; that build must fail. A failure of the plain
 * build therefore shows up as a failing test instead of hiding the rejected cases. */
#include "quorvel.hpp"

using A = qv::fixed<16>;
#if defined(QV_REJECT_format_range)
using B = qv::fixed<32>; /* no 32nd fraction bit */
#else
using B = qv::fixed<15>;
#endif

int use(A a, A a2, B b)
{
    int sum = 0;

#if defined(QV_REJECT_add)
    sum += (a + b).raw();
#else
    sum += (a + a2).raw();
#endif

#if defined(QV_REJECT_multiply)
    sum += (a * b).raw();
#else
    sum += (a * a2).raw();
#endif

#if defined(QV_REJECT_compound)
    a /= b;
#else
    a /= a2;
#endif

#if defined(QV_REJECT_compare)
    sum += a < b;
#else
    sum += a < a2;
#endif

#if defined(QV_REJECT_equal)
    sum += a == b;
#else
    sum += a == a2;
#endif

#if defined(QV_REJECT_assign)
    a = b;
#else
    a = b.to<16>();
#endif

#if defined(QV_REJECT_raw_int)
    a = 3; /* a raw word is not a value */
#else
    a = A::from_raw(3);
#endif

#if defined(QV_REJECT_function)
    const A s = qv::sqrt(b);
#else
    const A s = qv::sqrt(a);
#endif

#if defined(QV_REJECT_divisor)
    const qv::divisor<16> d(b);
#else
    const qv::divisor<15> d(b);
#endif

    return sum + s.raw() + d.divide(a).raw() + qv::pow(a, b).raw();
}
