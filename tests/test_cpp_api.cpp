/* SPDX-License-Identifier: MIT */
/* The typed C++ interface: every wrapper against the C call it wraps (raw result and errno) for
 * every format F = 0..31, the inline constexpr operations against their C twins, the prepared
 * divisor, and the text helpers. */
#include "quorvel.hpp"
#include "quorvel_io.hpp"
#include "cpp_api_util.h"

#include <gtest/gtest.h>

#include <bit>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <iomanip>
#include <limits>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

using qvtest::expect_same;
using qvtest::for_each_format;
using qvtest::kErrnoSentinel;
using qvtest::raw_inputs;
using qvtest::Rng;

namespace {

/* ---- Compile-time properties ------------------------------------------------------------ */

using X16 = qv::fixed<16>;

/* One raw word, passable wherever a qv_fixed_t goes. */
static_assert(sizeof(X16) == sizeof(qv_fixed_t) && alignof(X16) == alignof(qv_fixed_t));
// These properties let the wrapper be copied as plain bytes and keep a C-compatible layout, so a
// virtual function or a user-written copy constructor would break the build here.
static_assert(std::is_trivially_copyable_v<X16> && std::is_standard_layout_v<X16>);
static_assert(qv::fixed<0>::frac_bits == 0 && qv::fixed<31>::frac_bits == 31);
/* A raw integer or another format never becomes a fixed<F> silently; an integer is a whole
 * number, and another format converted, only through the explicit constructors. */
static_assert(!std::is_convertible_v<std::int32_t, X16>);
static_assert(!std::is_convertible_v<double, X16>);
// Read with the next line: changing format must be written out, because the constructor exists but
// is explicit.
static_assert(std::is_constructible_v<X16, qv::fixed<15>>);
static_assert(!std::is_convertible_v<qv::fixed<15>, X16>);
// A divisor accepts only a value of its own format, since F is the count its record is computed
// with.
static_assert(!std::is_constructible_v<qv::divisor<16>, qv::fixed<15>>);

/* The constexpr operations work in constant expressions (values checked against C below). */
static_assert(X16().raw() == 0);
static_assert(X16::from_int(3) + X16::from_int(2) == X16::from_int(5));
static_assert((X16::from_int(3) - X16::from_int(5)).raw() == -131072);
// Signed overflow is not allowed in a constant expression, so this compiles only if negation
// avoids it. The same holds for the addition that wraps below.
static_assert((-X16::from_raw(INT32_MIN)).raw() == INT32_MIN);
static_assert((X16::from_raw(INT32_MAX) + X16::from_raw(1)).raw() == INT32_MIN);
static_assert(X16::from_int(-1) < X16::from_int(0) && X16::from_int(2) >= X16::from_int(2));
// 32768 * 65536 is 2^31, one past the largest word, so it wraps to INT32_MIN.
static_assert(X16::from_int(32768).raw() == INT32_MIN);
static_assert(X16::from_raw(-98304).floor() == -2 && X16::from_raw(-98304).round() == -1 &&
              X16::from_raw(-98304).ceil() == -1);
static_assert(X16::from_raw(-98304).to<15>().raw() == -49152);
// Dropping all 16 bits rounds -1.5 with the tie going up, giving -1, while the step to 15 bits
// above is exact.
static_assert(X16::from_raw(-98304).to<0>().raw() == -1);
static_assert(X16::from_raw(0x10000).to<31>().raw() == INT32_MIN);
// The compound operators need a variable to modify, so they run inside a lambda evaluated at
// compile time: 65536 + 131072 - 1 = 196607.
static_assert([] {
    X16 a = X16::from_int(1);
    a += X16::from_int(2);
    a -= X16::from_raw(1);
    return a.raw();
}() == 196607);

/* ---- Members and operators ---------------------------------------------------------------- */

TEST(CppFixed, MembersMatchTheCFunctions)
{
    // F has to be a template argument because it selects the type, so the body is a generic lambda
    // instantiated per format. The same F then goes to the C calls as an ordinary count.
    for_each_format([]<unsigned F>() {
        using X = qv::fixed<F>;
        for (const std::int32_t r : raw_inputs(F, 1, 40)) {
            const X x = X::from_raw(r);
            ASSERT_EQ(x.raw(), r);
            // Both sides are passed as lambdas, so the helper can run each one itself and look at
            // errno as well as at the result.
            expect_same("from_int", F, r, [&] { return X::from_int(r).raw(); },
                        [&] { return qv_itox(r, F); });
            expect_same("floor", F, r, [&] { return x.floor(); }, [&] { return qv_floorx(r, F); });
            expect_same("round", F, r, [&] { return x.round(); }, [&] { return qv_roundx(r, F); });
            expect_same("ceil", F, r, [&] { return x.ceil(); }, [&] { return qv_ceilx(r, F); });
            // Comparing bit patterns is stricter than ==, which would treat 0.0 and -0.0 as equal.
            expect_same("to_double", F, r, [&] { return std::bit_cast<std::uint64_t>(x.to_double()); },
                        [&] { return std::bit_cast<std::uint64_t>(qv_xtod(r, F)); });
            expect_same("to_float", F, r, [&] { return std::bit_cast<std::uint32_t>(x.to_float()); },
                        [&] { return std::bit_cast<std::uint32_t>(qv_xtof(r, F)); });
            // There is no C negate to compare with, so 0 - r stands in; for INT32_MIN both must
            // wrap back to INT32_MIN.
            expect_same("negate", F, r, [&] { return (-x).raw(); }, [&] { return qv_subx(0, r); });
        }
    });
}

TEST(CppFixed, FromFloatingMatchesTheCFunctions)
{
    const double inf = std::numeric_limits<double>::infinity();
    // The list mixes signed zeros, ties, values too small to show in a format, values outside the
    // 32-bit range, infinities and NaN. Errors must therefore match as well as results.
    const double values[] = {0.0,   -0.0,   0.5,     -0.5,   1.5,    -2.5,          3.14159265,
                             1e-12, -1e-12, 65535.5, 1e10,   -1e10,  2147483647.5, -2147483648.5,
                             inf,   -inf,   std::numeric_limits<double>::quiet_NaN()};
    for_each_format([&]<unsigned F>() {
        using X = qv::fixed<F>;
        for (const double d : values) {
            // The conversion happens once, so both sides get the same float even where it rounds:
            // 2147483647.5 becomes 2147483648.
            const float s = static_cast<float>(d);
            // This number only labels a failure. Infinity and NaN are replaced by 0 because
            // converting them to an integer is undefined.
            const auto arg = static_cast<std::int64_t>(std::isfinite(d) ? d : 0.0);
            expect_same("from_double", F, arg, [&] { return X::from_double(d).raw(); },
                        [&] { return qv_dtox(d, F); });
            expect_same("from_float", F, arg, [&] { return X::from_float(s).raw(); },
                        [&] { return qv_ftox(s, F); });
        }
    });
}

TEST(CppFixed, OperatorsMatchTheCFunctions)
{
    for_each_format([]<unsigned F>() {
        using X = qv::fixed<F>;
        const std::vector<std::int32_t> in = raw_inputs(F, 2, 12);
        // Each ordered pair is tried, so an operand also meets itself, which the equality checks
        // need.
        for (const std::int32_t ra : in)
            for (const std::int32_t rb : in) {
                const X a = X::from_raw(ra), b = X::from_raw(rb);
                // Packs both operands into one label for failure messages, ra in the upper half. A
                // negative rb is sign-extended and flips those upper bits, but the pair stays
                // distinct.
                const std::int64_t arg = (static_cast<std::int64_t>(ra) << 32) ^ rb;
                expect_same("+", F, arg, [&] { return (a + b).raw(); }, [&] { return qv_addx(ra, rb); });
                expect_same("-", F, arg, [&] { return (a - b).raw(); }, [&] { return qv_subx(ra, rb); });
                expect_same("*", F, arg, [&] { return (a * b).raw(); },
                            [&] { return qv_mulx(ra, rb, F); });
                expect_same("/", F, arg, [&] { return (a / b).raw(); },
                            [&] { return qv_divx(ra, rb, F); });
                // c is reset from a before each compound operator, since the previous one changed
                // it. Checking the value of the assignment expression covers what the operator
                // returns too.
                X c = a;
                EXPECT_EQ((c += b).raw(), qv_addx(ra, rb));
                c = a;
                EXPECT_EQ((c -= b).raw(), qv_subx(ra, rb));
                c = a;
                EXPECT_EQ((c *= b).raw(), qv_mulx(ra, rb, F));
                c = a;
                EXPECT_EQ((c /= b).raw(), qv_divx(ra, rb, F));
                /* The order is that of the raw words. */
                EXPECT_EQ(a <=> b, ra <=> rb) << ra << " " << rb;
                EXPECT_EQ(a == b, ra == rb);
                EXPECT_EQ(a != b, ra != rb);
                EXPECT_EQ(a < b, ra < rb);
            }
    });
}

/* to<G> from every format to a spread of targets (both ends, the middle, neighbours of each),
 * narrowing and widening, against qv_xtox. */
TEST(CppFixed, ToOtherFormatsMatchesXtox)
{
    for_each_format([]<unsigned F>() {
        const std::vector<std::int32_t> in = raw_inputs(F, 3, 6);
        // The target formats are a parameter pack, and the comma fold runs the inner lambda once
        // per G, in order. Adding a target means adding a number to the sequence at the end.
        [&]<unsigned... G>(std::integer_sequence<unsigned, G...>) {
            ([&] {
                for (const std::int32_t r : in) {
                    // The word template is required because the type depends on F; without it the
                    // < would be parsed as less-than.
                    const qv::fixed<G> y = qv::fixed<F>::from_raw(r).template to<G>();
                    EXPECT_EQ(y.raw(), qv_xtox(r, F, G)) << r << " from " << F << " to " << G;
                }
            }(), ...);
        }(std::integer_sequence<unsigned, 0, 1, 2, 15, 16, 17, 29, 30, 31>{});
    });
}

/* ---- Free functions ------------------------------------------------------------------------ */

TEST(CppFunctions, MatchTheCFunctions)
{
    for_each_format([]<unsigned F>() {
        using X = qv::fixed<F>;
        // Pairs a wrapper with its C function under one signature, so a single loop covers them
        // all. A new unary function needs only a row in the table.
        struct Unary {
            const char *name;
            X (*wrap)(X);
            qv_fixed_t (*plain)(qv_fixed_t, std::uint32_t);
        };
        // Rows whose C function takes a third argument use a captureless lambda, which converts to
        // a plain function pointer and passes a null record.
        const Unary fns[] = {
            {"sqrt", qv::sqrt<F>, qv_sqrtx},
            {"rsqrt", qv::rsqrt<F>, [](qv_fixed_t x, std::uint32_t f) { return qv_isqrtx(x, f, nullptr); }},
            {"inverse", qv::inverse<F>, [](qv_fixed_t x, std::uint32_t f) { return qv_invx(x, f, nullptr); }},
            {"exp", qv::exp<F>, qv_expx},
            {"exp2", qv::exp2<F>, qv_exp2x},
            {"exp10", qv::exp10<F>, qv_exp10x},
            {"log", qv::log<F>, qv_logx},
            {"log2", qv::log2<F>, qv_log2x},
            {"log10", qv::log10<F>, qv_log10x},
            {"sin", qv::sin<F>, qv_sinx},
            {"cos", qv::cos<F>, qv_cosx},
        };
        /* Unqualified calls find the qv functions by argument-dependent lookup. */
        EXPECT_EQ(sqrt(X::from_int(0)).raw(), qv_sqrtx(0, F));
        for (const std::int32_t r : raw_inputs(F, 4, 24))
            for (const Unary &fn : fns)
                expect_same(fn.name, F, r, [&] { return fn.wrap(X::from_raw(r)).raw(); },
                            [&] { return fn.plain(r, F); });
    });
}

/* The exponent may have any format; the result keeps the base's. */
TEST(CppFunctions, PowMatchesPowx)
{
    for_each_format([]<unsigned F>() {
        const std::vector<std::int32_t> bases = raw_inputs(F, 5, 4);
        [&]<unsigned... G>(std::integer_sequence<unsigned, G...>) {
            ([&] {
                // Exponents are drawn for G and bases for F, because each raw word is read in its
                // own format.
                for (const std::int32_t rx : bases)
                    for (const std::int32_t ry : raw_inputs(G, 6, 2)) {
                        const qv::fixed<F> x = qv::fixed<F>::from_raw(rx);
                        const qv::fixed<G> y = qv::fixed<G>::from_raw(ry);
                        // Both formats are folded into the one label the helper takes: F = 16 with
                        // G = 8 is reported as 1608.
                        expect_same("pow", F * 100 + G, (static_cast<std::int64_t>(rx) << 32) ^ ry,
                                    [&] { return qv::pow(x, y).raw(); },
                                    [&] { return qv_powx(rx, F, ry, G); });
                    }
            }(), ...);
        }(std::integer_sequence<unsigned, 0, 1, 8, 16, 30, 31>{});
    });
}

/* ---- Prepared divisor ----------------------------------------------------------------------- */

template <unsigned F, unsigned G>
void expect_divides_like_rdivx(const qv::divisor<F> &d, const qv_rdiv_t &rec)
{
    // The dividend's format G is independent of the divisor's F. The record stands for a plain
    // number, so qv_rdivx needs neither format and the quotient stays in G.
    for (const std::int32_t ra : raw_inputs(G, 8, 4)) {
        EXPECT_EQ(d.divide(qv::fixed<G>::from_raw(ra)).raw(), qv_rdivx(ra, &rec))
            << ra << " with F=" << F << " G=" << G;
    }
}

TEST(CppDivisor, RecordsAndQuotientsMatchTheCFunctions)
{
    for_each_format([]<unsigned F>() {
        using X = qv::fixed<F>;
        for (const std::int32_t r : raw_inputs(F, 7, 16)) {
            /* The C record starts as the wrapper's does, since an error leaves it untouched. */
            qv_rdiv_t inv = {0, 0}, isq = {0, 0};
            errno = kErrnoSentinel;
            const qv::divisor<F> by_x(X::from_raw(r));
            // errno is saved right after each construction, before the sentinel is written again,
            // so each wrapper's error can be compared with that of its own C call.
            const int err_x = errno;
            errno = kErrnoSentinel;
            const qv::divisor<F> by_root = qv::divisor<F>::inverse_sqrt_of(X::from_raw(r));
            const int err_root = errno;
            errno = kErrnoSentinel;
            // The returned reciprocal is ignored here; only the record and errno matter.
            qv_invx(r, F, &inv);
            EXPECT_EQ(err_x, errno) << r << " F=" << F;
            errno = kErrnoSentinel;
            qv_isqrtx(r, F, &isq);
            EXPECT_EQ(err_root, errno) << r << " F=" << F;
            // Records are compared field by field even after an error, when both sides must still
            // hold the initial zeros.
            EXPECT_EQ(by_x.record().mant, inv.mant) << r << " F=" << F;
            EXPECT_EQ(by_x.record().shift, inv.shift) << r << " F=" << F;
            EXPECT_EQ(by_root.record().mant, isq.mant) << r << " F=" << F;
            EXPECT_EQ(by_root.record().shift, isq.shift) << r << " F=" << F;
            // Three dividend formats are tried: the divisor's own and the two extremes, 0 and 31.
            expect_divides_like_rdivx<F, F>(by_x, inv);
            expect_divides_like_rdivx<F, 0>(by_x, inv);
            expect_divides_like_rdivx<F, 31>(by_root, isq);
        }
    });
}

/* Dividing by zero through a divisor reports EDOM once and then yields 0, not garbage. */
TEST(CppDivisor, ZeroGivesEdomAndZeroQuotients)
{
    errno = kErrnoSentinel;
    const qv::divisor<16> d(X16::from_int(0));
    EXPECT_EQ(errno, EDOM);
    // The sentinel is set again after the constructor's EDOM, so the final check shows that the
    // divisions themselves report nothing.
    errno = kErrnoSentinel;
    EXPECT_EQ(d.divide(X16::from_int(7)).raw(), 0);
    // A dividend of another format, at the most negative word, must also give 0: the zero record
    // multiplies it by 0.
    EXPECT_EQ(d.divide(qv::fixed<3>::from_raw(INT32_MIN)).raw(), 0);
    EXPECT_EQ(errno, kErrnoSentinel);
}

/* ---- Text ---------------------------------------------------------------------------------- */

TEST(CppText, ToStringMatchesXtoa)
{
    for_each_format([]<unsigned F>() {
        using X = qv::fixed<F>;
        for (const std::int32_t r : raw_inputs(F, 9, 8)) {
            for (const int nd : {-1, 0, 1, 6, 12}) {
                // The buffer is sized for 12 digits, the largest count in the loop above; a larger
                // count there needs a larger size here.
                char buf[QV_XTOA_BUFSIZE(12)];
                errno = kErrnoSentinel;
                const std::string w = qv::to_string(X::from_raw(r), nd);
                // Saved before the C call, which starts from a fresh sentinel so that the two
                // errors can be compared.
                const int werr = errno;
                errno = kErrnoSentinel;
                const int n = qv_xtoa(buf, r, F, nd);
                EXPECT_EQ(werr, errno) << r << " F=" << F << " nd=" << nd;
                // A negative return from qv_xtoa means there is no text, and the wrapper must then
                // give an empty string. Otherwise n is the length, so the comparison does not
                // depend on a terminator.
                EXPECT_EQ(w, n < 0 ? std::string() : std::string(buf, static_cast<std::size_t>(n)))
                    << r << " F=" << F << " nd=" << nd;
            }
            char sbuf[QV_XTOA_SHORT_BUFSIZE];
            const int sn = qv_xtoa_short(sbuf, r, F);
            // Without a digit count the wrapper must give the short form, not a default number of
            // digits.
            EXPECT_EQ(qv::to_string(X::from_raw(r)), std::string(sbuf, static_cast<std::size_t>(sn)));
        }
    });
}

/* With std::scientific the stream's precision selects the digits after the point; width applies
 * to the whole. */
TEST(CppText, StreamUsesPrecisionAndWidth)
{
    // 205887 / 65536 is about 3.14159, and the other value is the smallest negative step, -2^-31.
    const X16 pi = X16::from_raw(205887);
    const qv::fixed<31> small = qv::fixed<31>::from_raw(-1);
    std::ostringstream os;
    // The first value uses the stream's default precision of 6. A precision set later stays in
    // force, while setw applies to the next item only, so just the last value is padded.
    os << std::scientific << pi << '|' << std::setprecision(2) << small << '|'
       << std::setprecision(0) << pi << '|' << std::setw(12) << std::setfill('_') << pi;
    const std::string pi0 = qv::to_string(pi, 0);
    // Padding goes on the left, the stream's default alignment. The text of pi0 must not exceed 12
    // characters, or the unsigned subtraction would wrap to a huge fill count.
    const std::string expected = qv::to_string(pi, 6) + '|' + qv::to_string(small, 2) + '|' + pi0 +
                                 '|' + std::string(12 - pi0.size(), '_') + pi0;
    EXPECT_EQ(os.str(), expected);
}

} // namespace
