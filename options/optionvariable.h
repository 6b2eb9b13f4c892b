// Typed access to the variable an option entry points to, for the code
// that converts, writes and prints option values.
#pragma once

#include <cstdint>
#include <cstring>

#include "zv/option.h"

// The type code: the low 8 bits of the entry's type.
inline int optionTypeCode(const zvOption* entry) { return entry->type & 0xFF; }

template <typename T>
T& optionVariable(const zvOption* entry) {
  return *static_cast<T*>(entry->value);
}

// Length of a ZV_TYPE_CHAR_ARRAY text, never reading past the array's
// ZV_OPTION_VALUE_SIZE bytes even when the program left it unterminated.
inline std::size_t charArrayLength(const zvOption* entry) {
  const char* text = static_cast<const char*>(entry->value);
  const void* end = std::memchr(text, '\0', ZV_OPTION_VALUE_SIZE - 1);
  return end != nullptr ? static_cast<std::size_t>(static_cast<const char*>(end) - text)
                        : ZV_OPTION_VALUE_SIZE - 1;
}

// A trace argument for a text that may be NULL.
inline const char* traceText(const char* text) { return text != nullptr ? text : "(null)"; }
