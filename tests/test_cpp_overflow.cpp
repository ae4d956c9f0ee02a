/* SPDX-License-Identifier: MIT */
/* The C++ layer's overflow detection (checked_ and overflowing_ against the _ovf functions, the
 * same bits at compile time and at run time) and its float-style idioms: casts, bool, ++/--,
 * n / a, conversion between formats, from_string read as an optional, div<R> with count 32. */
#include "quorvel.hpp"
#include "cpp_api_util.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>

using qvtest::for_each_format;
using qvtest::raw_inputs;

namespace {

using q16 = qv::fixed<16>;
using q0 = qv::fixed<0>;

/* ---- Compile time: the flags and the values of the header's cases ---- */
static_assert(!qv::checked_mul(q16(200), q16(200)).has_value());
// 200 * 200 = 40000 is past the top of q16, just under 32768, so that product is empty, while 400
// fits and comes back as a value.
static_assert(*qv::checked_mul(q16(200), q16(2)) == q16(400));
static_assert(*qv::checked_add(q16(1.5), q16(2)) == q16(3.5));
// The value beside a set flag is the wrapped result, not a clamped one: INT32_MAX + 1 reads
// INT32_MIN.
static_assert(qv::overflowing_add(q16::from_raw(INT32_MAX), q16::from_raw(1)).overflow &&
              qv::overflowing_add(q16::from_raw(INT32_MAX), q16::from_raw(1)).value.raw() == INT32_MIN);
// INT32_MIN - (-1) is INT32_MIN + 1 and fits, although negating the operand first is also fine
// only because it is not INT32_MIN; the next line goes one unit below the range.
static_assert(!qv::overflowing_sub(q16::from_raw(INT32_MIN), q16::from_raw(-1)).overflow);
static_assert(qv::overflowing_sub(q16::from_raw(INT32_MIN), q16::from_raw(1)).overflow);
// Two separate reasons for an empty quotient: a zero divisor, and 20000 / 0.5 = 40000, which q16
// cannot hold.
static_assert(!qv::checked_div(q16(1), q16()).has_value() && !qv::checked_div(q16(20000), q16(0.5)).has_value());
static_assert(*qv::checked_div(q16(3), q16(4)) == q16(0.75));
// 40000 is an ordinary q0 value but too large for q16; -32768 is the lowest q16 value, raw
// INT32_MIN, and must still convert.
static_assert(!qv::checked_to<16>(q0(40000)).has_value() && *qv::checked_to<16>(q0(-32768)) == q16(-32768));
static_assert(*qv::checked_to<0>(q16(2.5)) == q0(3)); /* narrowing rounds, never overflows */

/* ---- Float-style idioms ---- */
static_assert(static_cast<double>(q16(0.75)) == 0.75 && static_cast<float>(q16(-1.5)) == -1.5f);
// Truncation differs from a floor for negative values: -1.5 gives -1, not -2. For the unsigned
// char, 300 - 256 leaves 44.
static_assert(static_cast<int>(q16(-1.5)) == -1 && static_cast<int>(q16(2.75)) == 2 &&
              static_cast<long long>(q16::from_raw(INT32_MIN)) == -32768 &&
              static_cast<unsigned char>(q16(300)) == 44); /* toward zero, then the low bits */
// The test is on the raw bits, so one unit (2^-16) is true even though its integer part is 0.
static_assert(static_cast<bool>(q16::from_raw(1)) && !static_cast<bool>(q16()));
static_assert([] {
    q16 a(1.25);
    ++a;
    a++;
    --a;
    return a;
}() == q16(2.25));
// Signed overflow is not allowed in a constant expression, so the fact that this compiles also
// shows that the increment wraps by defined arithmetic.
static_assert([] {
    qv::fixed<31> a = qv::fixed<31>::from_raw(5);
    ++a; /* one unit is 2^31 there: the sign flips */
    return a.raw();
}() == INT32_MIN + 5);
static_assert(1 / q16(4) == q16(0.25) && 3 / q16(-2) == q16(-1.5));
// 1.5 * 2^30 = 1610612736. Going down from 30 to 16 fraction bits divides the raw value by 2^14,
// so 3 rounds to 0.
static_assert(qv::fixed<30>(q16(1.5)).raw() == 1610612736 && q16(qv::fixed<30>::from_raw(3)).raw() == 0);
/* div<R> with the count R - A + B = 32: a 2^32 fits the 64-bit dividend. */
static_assert(qv::div<16>(qv::fixed<8>(1.5), qv::fixed<24>(0.25)) == q16(6));
/* The same bits as at run time (run-time check below). */
constexpr std::int32_t kDiv32 = qv::div<16>(qv::fixed<8>::from_raw(-12345), qv::fixed<24>::from_raw(7777777)).raw();

/* Every operation at compile time over the raw inputs of one format, to compare with the calls
 * at run time: the value and the flag of each overflowing_ function. */
constexpr std::array<std::int32_t, 12> kRaws = {0, 1, -1, 2, INT32_MAX, INT32_MIN, INT32_MIN + 1, 65536,
                                                -98304, 1 << 30, 123456789, -987654321};
// Slots 0 to 3 hold add, sub, mul and div, and slot 4 the format conversion. The run-time arrays
// in expect_rows_like_run_time use the same order and must change with it.
struct Row {
    std::int32_t value[5];
    bool flag[5];
};
// Covers every ordered pair of kRaws, 12 * 12 = 144 rows, with the pair (i, j) at i * 12 + j. Zero
// divisors are included.
template <unsigned F>
constexpr std::array<Row, kRaws.size() * kRaws.size()> compile_time_rows()
{
    using X = qv::fixed<F>;
    std::array<Row, kRaws.size() * kRaws.size()> rows{};
    for (std::size_t i = 0; i < kRaws.size(); ++i)
        for (std::size_t j = 0; j < kRaws.size(); ++j) {
            const X a = X::from_raw(kRaws[i]), b = X::from_raw(kRaws[j]);
            const qv::overflowing_result<F> r[4] = {qv::overflowing_add(a, b), qv::overflowing_sub(a, b),
                                                    qv::overflowing_mul(a, b), qv::overflowing_div(a, b)};
            Row &row = rows[i * kRaws.size() + j];
            for (int k = 0; k < 4; ++k) {
                row.value[k] = r[k].value.raw();
                row.flag[k] = r[k].overflow;
            }
            // Widening by one fraction bit doubles the raw value, so 1 << 30 overflows and 65536
            // becomes 131072. Format 31 has no wider neighbour and narrows to 0 instead. The
            // result depends on a alone and repeats for each b.
            const auto w = qv::overflowing_to<F == 31 ? 0 : F + 1>(a);
            row.value[4] = w.value.raw();
            row.flag[4] = w.overflow;
        }
    return rows;
}

template <unsigned F>
void expect_rows_like_run_time()
{
    using X = qv::fixed<F>;
    // constexpr forces the table to be computed by the compiler; as a plain variable it could be
    // filled at run time, and the comparison would lose its point.
    static constexpr auto rows = compile_time_rows<F>();
    for (std::size_t i = 0; i < kRaws.size(); ++i)
        for (std::size_t j = 0; j < kRaws.size(); ++j) {
            const X a = X::from_raw(kRaws[i]), b = X::from_raw(kRaws[j]);
            const Row &row = rows[i * kRaws.size() + j];
            std::int32_t r = 0;
            int flags[5];
            std::int32_t values[5];
            // The comma operator finishes the call before r is copied, so each value is saved
            // before the next call overwrites r.
            flags[0] = qv_addx_ovf(a.raw(), b.raw(), &r), values[0] = r;
            flags[1] = qv_subx_ovf(a.raw(), b.raw(), &r), values[1] = r;
            flags[2] = qv_mulx_ovf(a.raw(), b.raw(), F, &r), values[2] = r;
            flags[3] = qv_divx_ovf(a.raw(), b.raw(), F, &r), values[3] = r;
            // The target format has to be the same expression as in compile_time_rows, or slot 4
            // would compare two different conversions.
            flags[4] = qv_xtox_ovf(a.raw(), F, F == 31 ? 0 : F + 1, &r), values[4] = r;
            const qv::overflowing_result<F> run[4] = {qv::overflowing_add(a, b), qv::overflowing_sub(a, b),
                                                      qv::overflowing_mul(a, b), qv::overflowing_div(a, b)};
            for (int k = 0; k < 5; ++k) {
                EXPECT_EQ(row.value[k], values[k]) << "op " << k << " F=" << F << " " << kRaws[i] << ", " << kRaws[j];
                EXPECT_EQ(row.flag[k], flags[k] != 0) << "op " << k << " F=" << F << " " << kRaws[i] << ", " << kRaws[j];
                // run has only four entries; the conversion is checked between the compile-time
                // table and the C function alone.
                if (k < 4) {
                    EXPECT_EQ(run[k].value.raw(), values[k]);
                    EXPECT_EQ(run[k].overflow, flags[k] != 0);
                }
            }
        }
}

TEST(CppOverflow, CompileTimeMatchesTheCFunctions)
{
    // The format is part of the type, so F has to reach the body as a template argument and not as
    // a function parameter.
    for_each_format([]<unsigned F>() { expect_rows_like_run_time<F>(); });
}

TEST(CppOverflow, CheckedIsEmptyExactlyWhereItWraps)
{
    for_each_format([]<unsigned F>() {
        using X = qv::fixed<F>;
        const std::vector<std::int32_t> in = raw_inputs(F, 71, 12);
        for (const std::int32_t ra : in)
            for (const std::int32_t rb : in) {
                const X a = X::from_raw(ra), b = X::from_raw(rb);
                const std::optional<X> c = qv::checked_mul(a, b);
                EXPECT_EQ(c.has_value(), !qv::overflowing_mul(a, b).overflow);
                if (c) {
                    EXPECT_EQ(*c, a * b);
                }
                const std::optional<X> d = qv::checked_div(a, b);
                // The zero divisor is named on its own, so the expectation for it does not depend
                // on the flag that overflowing_div returns.
                EXPECT_EQ(d.has_value(), rb != 0 && !qv::overflowing_div(a, b).overflow);
                if (d) {
                    EXPECT_EQ(*d, a / b);
                }
            }
    });
}

TEST(CppIdioms, RunTimeAgreesWithCompileTime)
{
    // volatile keeps the operands unknown to the compiler, so the division below cannot be folded
    // into a constant.
    volatile std::int32_t a = -12345, b = 7777777;
    EXPECT_EQ(qv::div<16>(qv::fixed<8>::from_raw(a), qv::fixed<24>::from_raw(b)).raw(), kDiv32);
    EXPECT_EQ(kDiv32, qv_divx(-12345, 7777777, 32));
    q16 x = q16::from_raw(a);
    // -12345 / 65536 is about -0.19, which truncates to 0 where a floor would give -1; the bool
    // cast below is still true.
    EXPECT_EQ(static_cast<int>(x), 0);
    EXPECT_EQ(static_cast<double>(x), qv_xtod(a, 16));
    EXPECT_TRUE(static_cast<bool>(x));
    ++x;
    EXPECT_EQ(x.raw(), -12345 + 65536);
    // The integer 7 enters in the divisor's format as 7 << 16. x is now raw 53191, about 0.81, so
    // the quotient is near 8.62.
    EXPECT_EQ((7 / x).raw(), qv_divx(7 << 16, x.raw(), 16));
}

TEST(CppIdioms, FromStringReadsAsAnOptional)
{
    const auto r = qv::from_string<16>("23.75");
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(*r, q16(23.75));
    EXPECT_EQ(r->raw(), 1556480);
    // The trailing x makes the whole read fail although a number precedes it, so value_or must
    // return the fallback and not the 23.75 already read.
    const auto bad = qv::from_string<16>("23.75x");
    EXPECT_FALSE(bad.has_value());
    EXPECT_EQ(bad.value_or(q16(-1)), q16(-1));
    EXPECT_EQ(r.value_or(q16(-1)), q16(23.75));
}

} // namespace

/* ---- The math functions in constant expressions: the bits of the C functions ---------------- */
namespace {

constexpr auto kSqrt2 = qv::sqrt(q16(2));
// The exact root times 2^16 is about 92681.9, and sin(1) times 2^16 about 55146.6, so these lines
// pin the functions' own bits and not the nearest value.
static_assert(kSqrt2.raw() == 92681);
static_assert(qv::sin(q16(1)).raw() == 55146 && qv::sqrt(q16(-1)).raw() == -1);

/* Compile-time results of every math function over the raw inputs of one format. */
constexpr std::size_t kMath = 18;
// The column order must match rt in expect_math_like_run_time. An entry dropped from either list
// would leave a trailing 0 without a compile error.
template <unsigned F>
constexpr std::array<std::array<std::int32_t, kMath>, kRaws.size()> compile_time_math()
{
    using X = qv::fixed<F>;
    std::array<std::array<std::int32_t, kMath>, kRaws.size()> r{};
    for (std::size_t i = 0; i < kRaws.size(); ++i) {
        // y is the input five places on, wrapping at the end: 0 pairs with INT32_MIN, and 65536
        // with 0.
        const X x = X::from_raw(kRaws[i]), y = X::from_raw(kRaws[(i + 5) % kRaws.size()]);
        // pow gets a non-negative base. INT32_MIN has no positive counterpart, and negating it
        // would not be a constant expression, so INT32_MAX stands in.
        const X abs_x = X::from_raw(kRaws[i] == INT32_MIN ? INT32_MAX : kRaws[i] < 0 ? -kRaws[i] : kRaws[i]);
        // The remainder keeps the exponent of pow within 999 / 256, just under 4 in magnitude, and
        // keeps the sign: -98304 % 1000 = -304, which is -1.1875 with 8 fraction bits.
        r[i] = {qv::sqrt(x).raw(),  qv::rsqrt(x).raw(), qv::inverse(x).raw(), qv::exp(x).raw(),
                qv::exp2(x).raw(),  qv::exp10(x).raw(), qv::log(x).raw(),     qv::log2(x).raw(),
                qv::log10(x).raw(), qv::sin(x).raw(),   qv::cos(x).raw(),     qv::atan(x).raw(),
                qv::asin(x).raw(),  qv::acos(x).raw(),  qv::tan(x).raw(),     qv::atan2(y, x).raw(),
                qv::hypot(x, y).raw(), qv::pow(abs_x, qv::fixed<8>::from_raw(kRaws[i] % 1000)).raw()};
    }
    return r;
}

template <unsigned F>
void expect_math_like_run_time()
{
    using X = qv::fixed<F>;
    static constexpr auto ct = compile_time_math<F>();
    for (std::size_t i = 0; i < kRaws.size(); ++i) {
        const std::int32_t x = kRaws[i], y = kRaws[(i + 5) % kRaws.size()];
        const std::int32_t ax = x == INT32_MIN ? INT32_MAX : x < 0 ? -x : x;
        // qv_hypotx takes no format: scaling both inputs scales the result equally, so the raw
        // values suffice.
        const std::int32_t rt[kMath] = {
            qv_sqrtx(x, F),  qv_isqrtx(x, F, nullptr), qv_invx(x, F, nullptr), qv_expx(x, F),
            qv_exp2x(x, F),  qv_exp10x(x, F),          qv_logx(x, F),          qv_log2x(x, F),
            qv_log10x(x, F), qv_sinx(x, F),            qv_cosx(x, F),          qv_atanx(x, F),
            qv_asinx(x, F),  qv_acosx(x, F),           qv_tanx(x, F),          qv_atan2x(y, x, F),
            qv_hypotx(x, y), qv_powx(ax, F, x % 1000, 8)};
        for (std::size_t k = 0; k < kMath; ++k)
            EXPECT_EQ(ct[i][k], rt[k]) << "function " << k << " F=" << F << " x=" << x;
        // Index 9 is the qv_sinx entry. x is not a constant here, so this call takes the wrapper's
        // run-time route.
        EXPECT_EQ(qv::sin(X::from_raw(x)).raw(), rt[9]); /* and the run-time wrapper */
    }
}

TEST(CppConstexprMath, SameBitsAsAtRunTime)
{
    for_each_format([]<unsigned F>() { expect_math_like_run_time<F>(); });
}

} // namespace
