// Bounded printf-style formatting into a caller's buffer.
#include "options/formattext.h"

#include <cstdarg>
#include <cstdio>

char* formatText(char* buffer, int size, const char* format, ...) {
  if (buffer == nullptr || size < 1) return buffer;
  va_list arguments;
  va_start(arguments, format);
  int written = std::vsnprintf(buffer, static_cast<std::size_t>(size), format, arguments);
  va_end(arguments);
  if (written < 0) buffer[0] = '\0';
  return buffer;
}
