// New blocks for texts whose length is computed, not copied.
#pragma once

#include <climits>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <string_view>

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

// The parts one after another, as a new text of exactly their length.
inline char* xjoinText(std::initializer_list<std::string_view> parts) {
  std::size_t length = 0;
  for (std::string_view part : parts) length += part.size();
  char* text = xallocText(length);
  char* end = text;
  for (std::string_view part : parts) {
    std::memcpy(end, part.data(), part.size());
    end += part.size();
  }
  *end = '\0';
  return text;
}
