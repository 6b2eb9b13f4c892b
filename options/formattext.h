// Bounded printf-style formatting into a caller's buffer.
#pragma once

#include <cstdarg>

#include "runtime/compiler.h"

// Formats into buffer, keeping at most size-1 bytes and always terminating
// (nothing happens for a NULL buffer or a size below 1). Returns buffer.
char* formatText(char* buffer, int size, const char* format, ...) ZV_PRINTF(3, 4);
// The same over an argument list; a NULL format gives the empty text.
char* formatTextV(char* buffer, int size, const char* format, va_list arguments)
    ZV_PRINTF(3, 0);
