/* Compiler attributes used by the support library's declarations. */
#ifndef ZV_RUNTIME_COMPILER_H
#define ZV_RUNTIME_COMPILER_H

#include "zv/export.h"

/* Lets the compiler check every call of a printf-style function. */
#define ZV_PRINTF(format_index, first_arg) \
  __attribute__((format(printf, format_index, first_arg)))
#define ZV_NORETURN __attribute__((noreturn))
#define ZV_LIKELY(x) __builtin_expect(!!(x), 1)
#define ZV_UNLIKELY(x) __builtin_expect(!!(x), 0)

#endif
