/* SPDX-License-Identifier: MIT */
/* The float-like idioms of quorvel.hpp must reject what has no exact meaning. Built once as it
 * stands, where every expression is accepted and must compile cleanly, and once per
 * QV_REJECT_<case>, which swaps exactly one expression for its rejected twin; that build must
 * fail (for the cases with a message of their own, with that message). */
#include "quorvel.hpp"

using A = qv::fixed<16>;
using B = qv::fixed<15>;

int use(A a, A a2, B b, double runtime)
{
    int sum = 0;

    /* Floating-point operands: no operator takes one. */
#if defined(QV_REJECT_float_add)
    sum += (a + 1.5).raw();
#else
    sum += (a + 1).raw();
#endif

#if defined(QV_REJECT_float_multiply)
    sum += (2.0f * a).raw();
#else
    sum += (2 * a).raw();
#endif

#if defined(QV_REJECT_float_divide)
    sum += (a / 2.0).raw();
#else
    sum += (a / 2).raw();
#endif

#if defined(QV_REJECT_float_compound)
    a += 0.5;
#else
    a += A(0.5);
#endif

#if defined(QV_REJECT_float_compare)
    sum += a < 0.5;
#else
    sum += a < 0;
#endif

    /* Neither bool nor a character is a number. */
#if defined(QV_REJECT_bool_operand)
    sum += (a * true).raw();
#else
    sum += (a * 1).raw();
#endif

#if defined(QV_REJECT_char_operand)
    sum += (a + 'x').raw();
#else
    sum += (a + 120).raw();
#endif

    /* A floating constant: only a compile-time value, only where it fits. */
#if defined(QV_REJECT_runtime_constant)
    sum += A(runtime).raw();
#else
    sum += A::from_double(runtime).raw();
#endif

#if defined(QV_REJECT_integer_range)
    constexpr A whole_constant(40000); /* a constant whole number beyond the format */
#else
    constexpr A whole_constant(32767);
#endif
    sum += whole_constant.raw();

#if defined(QV_REJECT_wide_operand)
    sum += (a + (1LL << 40)).raw(); /* would lose the high bits */
#else
    sum += (a + (1 << 14)).raw();
#endif

#if defined(QV_REJECT_int128_operand) /* built with -std=gnu++20, where __int128 is integral */
    __extension__ typedef __int128 wide_int;
    sum += (a + wide_int{1}).raw();
#endif

#if defined(QV_REJECT_unsigned_operand)
    sum += (a * 3u).raw();
#else
    sum += (a * 3).raw();
#endif

#if defined(QV_REJECT_constant_range)
    constexpr A big(32768.0);
#else
    constexpr A big(32767.0);
#endif

    /* The named constants fit their format or do not compile. */
#if defined(QV_REJECT_pi_range)
    sum += qv::pi_v<30>.raw();
#else
    sum += qv::pi_v<29>.raw();
#endif

    /* Mixed formats: the count must be in range. */
#if defined(QV_REJECT_mul_count)
    sum += qv::mul<31>(qv::fixed<8>(1), qv::fixed<16>(1)).raw(); /* count -7 */
#else
    sum += qv::mul<24>(qv::fixed<8>(1), qv::fixed<16>(1)).raw(); /* count 0 */
#endif

#if defined(QV_REJECT_div_count)
    sum += qv::div<16>(qv::fixed<8>(1), qv::fixed<25>(1)).raw(); /* count 33 */
#else
    sum += qv::div<16>(qv::fixed<8>(1), qv::fixed<24>(1)).raw(); /* count 32 */
#endif

    /* Helpers and saturation take one format. */
#if defined(QV_REJECT_helper_format)
    sum += qv::max(a, b).raw();
#else
    sum += qv::max(a, b.to<16>()).raw();
#endif

#if defined(QV_REJECT_sat_format)
    sum += qv::mul_sat(a2, b).raw();
#else
    sum += qv::mul_sat(a, a2).raw();
#endif

    return sum + big.raw();
}
