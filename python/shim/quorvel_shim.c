/* The vectorised calls of the Python package: one array loop per row, expanded from the catalogue.
 * SPDX-License-Identifier: MIT
 *
 * Every row of catalogue.def becomes one function with the same C signature,
 *
 *   size_t qvpy_NAME(size_t n, const void *const *in, const ptrdiff_t *step,
 *                    void *const *out, int32_t *err, size_t width)
 *
 * which calls qv_NAME for the elements i = 0..n-1: argument k of element i is read at
 * (const char *)in[k] + i * step[k] (a step of 0 repeats one value), results go to the dense
 * arrays out[0], out[1], ... Each call runs with errno = 0 and err[i] receives what the call
 * left in errno: 0 where it left it untouched (the library never clears errno), else EDOM,
 * EINVAL or ERANGE. err may be null. The caller's errno is restored at the end. No element
 * stops the loop: every element is computed.
 *
 * The table qvpy_rows lists every function with its shape and a signature the Python side
 * reads, so that it needs no list of its own:
 *   inputs   name:type, type one of i32 (int32_t), u32 (uint32_t count, any value), int (C int),
 *            f32, f64, str (NUL-terminated bytes, step = the stride between texts),
 *            rec (a qv_rdiv_t as two i32 inputs: mant, shift);
 *   outputs  name:type, type one of i32, f32, f64; text (two outputs: the int32 return values
 *            and a char buffer of width bytes per element); rec (two i32 outputs mant and
 *            shift, read as the record's first contents). A trailing "?" marks an output the
 *            caller may leave null (a null record is passed to the library then). The output
 *            named value is the result.
 * For a shape with a text output, out[1] = null asks for the buffer width the elements need:
 * the function returns it and calls nothing. Every other call returns 0.
 *
 * A row whose shape has no QVPY_DEFINE_ and QVPY_SIG_ macro here stops the build (python/
 * CMakeLists.txt names it; the compiler then reports the undeclared QVPY_SIG_ name): a new shape
 * needs its loop below, nothing on the Python side unless it brings a new type token.
 */
#include "quorvel.h"

#include <errno.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#define QVPY_EXPORT __attribute__((visibility("default")))

typedef size_t (*qvpy_call)(size_t n, const void *const *in, const ptrdiff_t *step,
                            void *const *out, int32_t *err, size_t width);

/* Argument k of element i. */
#define QVPY_ARG(T, k) (*(const T *)((const char *)in[k] + (ptrdiff_t)i * step[k]))
#define QVPY_OUT(T, k) (((T *)out[k])[i])

/* The common frame: errno is read through its address once (a call per access otherwise). */
#define QVPY_LOOP(...)                                                                             \
    do {                                                                                           \
        int *const qvpy_e = &errno;                                                                \
        const int qvpy_saved = *qvpy_e;                                                            \
        size_t i;                                                                                  \
        if (err)                                                                                   \
            memset(err, 0, n * sizeof *err);                                                       \
        *qvpy_e = 0;                                                                               \
        for (i = 0; i < n; ++i) {                                                                  \
            __VA_ARGS__;                                                                           \
            if (*qvpy_e) {                                                                         \
                if (err)                                                                           \
                    err[i] = (int32_t)*qvpy_e;                                                     \
                *qvpy_e = 0;                                                                       \
            }                                                                                      \
        }                                                                                          \
        *qvpy_e = qvpy_saved;                                                                      \
    } while (0)

#define QVPY_FUNCTION(name)                                                                        \
    static size_t qvpy_##name(size_t n, const void *const *in, const ptrdiff_t *step,              \
                              void *const *out, int32_t *err, size_t width)

/* The widest buffer any element of a text shape needs, for the caller's allocation. */
static size_t qvpy_width_of_places(size_t n, const void *const *in, const ptrdiff_t *step, int k)
{
    size_t i, widest = QV_XTOA_FIXED_BUFSIZE(0);
    for (i = 0; i < n; ++i) {
        const int places = QVPY_ARG(int, k);
        /* The larger of QV_XTOA_BUFSIZE and QV_XTOA_FIXED_BUFSIZE, in size_t: no int overflow. */
        const size_t need = places > 0 ? (size_t)places + 13u : 12u;
        if (need > widest)
            widest = need;
    }
    return widest;
}

/* ---- One loop per shape ----------------------------------------------------------------------- */

#define QVPY_SIG_X_FRAC "x:i32 frac:u32 -> value:i32"
#define QVPY_DEFINE_X_FRAC(name)                                                                   \
    QVPY_FUNCTION(name)                                                                            \
    {                                                                                              \
        (void)width;                                                                               \
        QVPY_LOOP(QVPY_OUT(int32_t, 0) = qv_##name(QVPY_ARG(int32_t, 0), QVPY_ARG(uint32_t, 1)));  \
        return 0;                                                                                  \
    }

#define QVPY_SIG_X_FRAC_TO_INT "x:i32 frac:u32 -> value:i32"
#define QVPY_DEFINE_X_FRAC_TO_INT QVPY_DEFINE_X_FRAC

#define QVPY_SIG_INT_FRAC "n:i32 frac:u32 -> value:i32"
#define QVPY_DEFINE_INT_FRAC QVPY_DEFINE_X_FRAC

#define QVPY_SIG_X_FRAC_FRAC "x:i32 from_frac:u32 to_frac:u32 -> value:i32"
#define QVPY_DEFINE_X_FRAC_FRAC(name)                                                              \
    QVPY_FUNCTION(name)                                                                            \
    {                                                                                              \
        (void)width;                                                                               \
        QVPY_LOOP(QVPY_OUT(int32_t, 0) = qv_##name(QVPY_ARG(int32_t, 0), QVPY_ARG(uint32_t, 1),   \
                                                   QVPY_ARG(uint32_t, 2)));                        \
        return 0;                                                                                  \
    }

#define QVPY_SIG_X_X "a:i32 b:i32 -> value:i32"
#define QVPY_DEFINE_X_X(name)                                                                      \
    QVPY_FUNCTION(name)                                                                            \
    {                                                                                              \
        (void)width;                                                                               \
        QVPY_LOOP(QVPY_OUT(int32_t, 0) = qv_##name(QVPY_ARG(int32_t, 0), QVPY_ARG(int32_t, 1)));   \
        return 0;                                                                                  \
    }

#define QVPY_SIG_X_X_FRAC "a:i32 b:i32 frac:u32 -> value:i32"
#define QVPY_DEFINE_X_X_FRAC(name)                                                                 \
    QVPY_FUNCTION(name)                                                                            \
    {                                                                                              \
        (void)width;                                                                               \
        QVPY_LOOP(QVPY_OUT(int32_t, 0) = qv_##name(QVPY_ARG(int32_t, 0), QVPY_ARG(int32_t, 1),     \
                                                   QVPY_ARG(uint32_t, 2)));                        \
        return 0;                                                                                  \
    }

#define QVPY_SIG_X_Y_SCALE "a:i32 b:i32 frac:u32 -> value:i32"
#define QVPY_DEFINE_X_Y_SCALE QVPY_DEFINE_X_X_FRAC

/* The record, when asked for, starts as what the output arrays hold (the producers leave it
 * untouched on an error, so the caller's fill shows there). */
#define QVPY_SIG_X_FRAC_REC "x:i32 frac:u32 -> value:i32 record:rec?"
#define QVPY_DEFINE_X_FRAC_REC(name)                                                               \
    QVPY_FUNCTION(name)                                                                            \
    {                                                                                              \
        (void)width;                                                                               \
        if (out[1] && out[2]) {                                                                    \
            QVPY_LOOP({                                                                            \
                qv_rdiv_t r = {QVPY_OUT(int32_t, 1), QVPY_OUT(int32_t, 2)};                        \
                QVPY_OUT(int32_t, 0) = qv_##name(QVPY_ARG(int32_t, 0), QVPY_ARG(uint32_t, 1), &r); \
                QVPY_OUT(int32_t, 1) = r.mant;                                                     \
                QVPY_OUT(int32_t, 2) = r.shift;                                                    \
            });                                                                                    \
        } else {                                                                                   \
            QVPY_LOOP(QVPY_OUT(int32_t, 0) =                                                       \
                          qv_##name(QVPY_ARG(int32_t, 0), QVPY_ARG(uint32_t, 1), NULL));           \
        }                                                                                          \
        return 0;                                                                                  \
    }

#define QVPY_SIG_X_REC "a:i32 record:rec -> value:i32"
#define QVPY_DEFINE_X_REC(name)                                                                    \
    QVPY_FUNCTION(name)                                                                            \
    {                                                                                              \
        (void)width;                                                                               \
        QVPY_LOOP({                                                                                \
            const qv_rdiv_t r = {QVPY_ARG(int32_t, 1), QVPY_ARG(int32_t, 2)};                      \
            QVPY_OUT(int32_t, 0) = qv_##name(QVPY_ARG(int32_t, 0), &r);                            \
        });                                                                                        \
        return 0;                                                                                  \
    }

#define QVPY_SIG_FLOAT_FRAC "v:f32 frac:u32 -> value:i32"
#define QVPY_DEFINE_FLOAT_FRAC(name)                                                               \
    QVPY_FUNCTION(name)                                                                            \
    {                                                                                              \
        (void)width;                                                                               \
        QVPY_LOOP(QVPY_OUT(int32_t, 0) = qv_##name(QVPY_ARG(float, 0), QVPY_ARG(uint32_t, 1)));    \
        return 0;                                                                                  \
    }

#define QVPY_SIG_DOUBLE_FRAC "v:f64 frac:u32 -> value:i32"
#define QVPY_DEFINE_DOUBLE_FRAC(name)                                                              \
    QVPY_FUNCTION(name)                                                                            \
    {                                                                                              \
        (void)width;                                                                               \
        QVPY_LOOP(QVPY_OUT(int32_t, 0) = qv_##name(QVPY_ARG(double, 0), QVPY_ARG(uint32_t, 1)));   \
        return 0;                                                                                  \
    }

#define QVPY_SIG_X_FRAC_TO_FLOAT "x:i32 frac:u32 -> value:f32"
#define QVPY_DEFINE_X_FRAC_TO_FLOAT(name)                                                          \
    QVPY_FUNCTION(name)                                                                            \
    {                                                                                              \
        (void)width;                                                                               \
        QVPY_LOOP(QVPY_OUT(float, 0) = qv_##name(QVPY_ARG(int32_t, 0), QVPY_ARG(uint32_t, 1)));    \
        return 0;                                                                                  \
    }

#define QVPY_SIG_X_FRAC_TO_DOUBLE "x:i32 frac:u32 -> value:f64"
#define QVPY_DEFINE_X_FRAC_TO_DOUBLE(name)                                                         \
    QVPY_FUNCTION(name)                                                                            \
    {                                                                                              \
        (void)width;                                                                               \
        QVPY_LOOP(QVPY_OUT(double, 0) = qv_##name(QVPY_ARG(int32_t, 0), QVPY_ARG(uint32_t, 1)));   \
        return 0;                                                                                  \
    }

#define QVPY_SIG_X_FRAC_Y_FRAC "x:i32 xfrac:u32 y:i32 yfrac:u32 -> value:i32"
#define QVPY_DEFINE_X_FRAC_Y_FRAC(name)                                                            \
    QVPY_FUNCTION(name)                                                                            \
    {                                                                                              \
        (void)width;                                                                               \
        QVPY_LOOP(QVPY_OUT(int32_t, 0) = qv_##name(QVPY_ARG(int32_t, 0), QVPY_ARG(uint32_t, 1),    \
                                                   QVPY_ARG(int32_t, 2), QVPY_ARG(uint32_t, 3)));  \
        return 0;                                                                                  \
    }

#define QVPY_SIG_INT_TO_TEXT "n:i32 -> value:text"
#define QVPY_DEFINE_INT_TO_TEXT(name)                                                              \
    QVPY_FUNCTION(name)                                                                            \
    {                                                                                              \
        char *const text = (char *)out[1];                                                         \
        if (!text)                                                                                 \
            return QV_ITOA_BUFSIZE;                                                                \
        QVPY_LOOP(QVPY_OUT(int32_t, 0) = qv_##name(text + i * width, QVPY_ARG(int32_t, 0)));       \
        return 0;                                                                                  \
    }

#define QVPY_SIG_X_FRAC_N_TO_TEXT "x:i32 frac:u32 places:int -> value:text"
#define QVPY_DEFINE_X_FRAC_N_TO_TEXT(name)                                                         \
    QVPY_FUNCTION(name)                                                                            \
    {                                                                                              \
        char *const text = (char *)out[1];                                                         \
        if (!text)                                                                                 \
            return qvpy_width_of_places(n, in, step, 2);                                           \
        QVPY_LOOP(QVPY_OUT(int32_t, 0) = qv_##name(text + i * width, QVPY_ARG(int32_t, 0),         \
                                                   QVPY_ARG(uint32_t, 1), QVPY_ARG(int, 2)));      \
        return 0;                                                                                  \
    }

/* The shortest text that reads back: f(char *str, x, frac). */
#ifdef QV_XTOA_SHORT_BUFSIZE
#define QVPY_SHORT_WIDTH QV_XTOA_SHORT_BUFSIZE
#else
#define QVPY_SHORT_WIDTH QV_XTOA_FIXED_BUFSIZE(10)
#endif
#define QVPY_SIG_X_FRAC_TO_TEXT "x:i32 frac:u32 -> value:text"
#define QVPY_DEFINE_X_FRAC_TO_TEXT(name)                                                           \
    QVPY_FUNCTION(name)                                                                            \
    {                                                                                              \
        char *const text = (char *)out[1];                                                         \
        if (!text)                                                                                 \
            return QVPY_SHORT_WIDTH;                                                               \
        QVPY_LOOP(QVPY_OUT(int32_t, 0) =                                                           \
                      qv_##name(text + i * width, QVPY_ARG(int32_t, 0), QVPY_ARG(uint32_t, 1)));   \
        return 0;                                                                                  \
    }

#define QVPY_SIG_TEXT_FRAC "text:str frac:u32 -> value:i32 end:i32?"
#define QVPY_DEFINE_TEXT_FRAC(name)                                                                \
    QVPY_FUNCTION(name)                                                                            \
    {                                                                                              \
        (void)width;                                                                               \
        QVPY_LOOP({                                                                                \
            const char *const s = &QVPY_ARG(char, 0);                                              \
            char *end = NULL;                                                                      \
            QVPY_OUT(int32_t, 0) = qv_##name(s, &end, QVPY_ARG(uint32_t, 1));                      \
            if (out[1])                                                                            \
                QVPY_OUT(int32_t, 1) = (int32_t)(end - s);                                         \
        });                                                                                        \
        return 0;                                                                                  \
    }

/* The overflow-reporting forms: the wrapping result through the last pointer, a flag returned
 * (nonzero exactly when the operation wrapped). Outputs: the flag, then the value. */
#define QVPY_SIG_X_X_OVF "a:i32 b:i32 -> overflow:i32 value:i32"
#define QVPY_DEFINE_X_X_OVF(name)                                                                  \
    QVPY_FUNCTION(name)                                                                            \
    {                                                                                              \
        (void)width;                                                                               \
        QVPY_LOOP(QVPY_OUT(int32_t, 0) = qv_##name(QVPY_ARG(int32_t, 0), QVPY_ARG(int32_t, 1),     \
                                                   &QVPY_OUT(int32_t, 1)));                        \
        return 0;                                                                                  \
    }

#define QVPY_SIG_X_Y_SCALE_OVF "a:i32 b:i32 frac:u32 -> overflow:i32 value:i32"
#define QVPY_DEFINE_X_Y_SCALE_OVF(name)                                                            \
    QVPY_FUNCTION(name)                                                                            \
    {                                                                                              \
        (void)width;                                                                               \
        QVPY_LOOP(QVPY_OUT(int32_t, 0) = qv_##name(QVPY_ARG(int32_t, 0), QVPY_ARG(int32_t, 1),     \
                                                   QVPY_ARG(uint32_t, 2), &QVPY_OUT(int32_t, 1))); \
        return 0;                                                                                  \
    }

#define QVPY_SIG_X_FRAC_FRAC_OVF "x:i32 from_frac:u32 to_frac:u32 -> overflow:i32 value:i32"
#define QVPY_DEFINE_X_FRAC_FRAC_OVF QVPY_DEFINE_X_Y_SCALE_OVF

/* ---- The rows ------------------------------------------------------------------------------------
 * Only the first two columns are read, so columns added after them change nothing here. */

#define QV_CATALOGUE_ROW(name, shape, ...) QVPY_DEFINE_##shape(name)
#include "catalogue.def"

struct qvpy_row {
    const char *name;      /* without the qv_ prefix */
    const char *shape;     /* the catalogue's shape */
    const char *signature; /* the QVPY_SIG_ text above */
    qvpy_call call;
};

QVPY_EXPORT extern const struct qvpy_row qvpy_rows[];
QVPY_EXPORT extern const int qvpy_row_count;
/* The layout of the call and of qvpy_rows; the Python side refuses another. */
QVPY_EXPORT extern const int qvpy_abi;

#define QV_CATALOGUE_ROW(name, shape, ...) {#name, #shape, QVPY_SIG_##shape, qvpy_##name},
const struct qvpy_row qvpy_rows[] = {
#include "catalogue.def"
};
const int qvpy_row_count = (int)(sizeof qvpy_rows / sizeof qvpy_rows[0]);
const int qvpy_abi = 1;
