/* SPDX-License-Identifier: MIT */
/*
 * Internal kernels and tables of quorvel, for the unit tests (which link the static archive of
 * the same objects): every internal header of src/detail/. None of these is exported from the
 * shared object: the sources are compiled with hidden visibility and only the declarations of
 * quorvel.h carry QV_API.
 */
#ifndef QUORVEL_INTERNAL_H
#define QUORVEL_INTERNAL_H

#include "quorvel.h"

#include "detail/angles.h"
#include "detail/arith.h"
#include "detail/common.h"
#include "detail/digits.h"
#include "detail/exp2.h"
#include "detail/log2.h"
#include "detail/pow.h"
#include "detail/recip.h"
#include "detail/reduce.h"
#include "detail/rsqrt.h"
#include "detail/saturate.h"
#include "detail/sin.h"

#endif /* QUORVEL_INTERNAL_H */
