// Bounded printf-style formatting into a caller's buffer.
#include "options/formattext.h"

#include <cstdarg>
#include <cstdio>

// Wraps vsnprintf so that a buffer of at least one byte comes back terminated; formatText only
// forwards its arguments to formatTextV.
char* formatTextV(char* buffer, int size, const char* format, va_list arguments) {
  if (buffer == nullptr || size < 1) return buffer;
  // A negative result means a formatting error; a text too long is merely cut.
  if (format == nullptr ||
      std::vsnprintf(buffer, static_cast<std::size_t>(size), format, arguments) < 0)
    buffer[0] = '\0';
  return buffer;
}

char* formatText(char* buffer, int size, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  formatTextV(buffer, size, format, arguments);
  va_end(arguments);
  return buffer;
}
