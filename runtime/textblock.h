// New blocks for texts whose length is computed, not copied.
#pragma once

#include <climits>
#include <cstddef>

#include "runtime/diagnostics.h"
#include "runtime/memory.h"

// A block for length bytes and a terminator. A length beyond what the
// allocators can count ends the process as a failed allocation does,
// rather than wrapping into a block that is too small.
inline char* xallocText(std::size_t length) {
  if (length >= static_cast<std::size_t>(INT_MAX))
    zvError(-1, "Can't malloc %zu bytes\n", length + 1);
  return static_cast<char*>(xzvMalloc(static_cast<int>(length + 1)));
}
