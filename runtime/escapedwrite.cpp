// Writing a value with exactly the escapes that the line reader and the
// name-value splitter undo.
#include <cstdio>

#include "runtime/text.h"
#include "runtime/textline.h"

namespace {

// The byte to write after a backslash for c, or 0 when c is written as is.
int escapeFor(int c) {
  switch (c) {
    case '\n': return 'n';
    case '#':
    case '\'':
    case '"':
    case '\\': return c;
    default: return 0;
  }
}

}  // namespace

int zvFPutEscapedString(const char* text, FILE* stream) {
  if (text == nullptr || stream == nullptr) return -1;
  int count = 0;
  int previous = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    const int c = static_cast<unsigned char>(*p);
    // The trail byte of a two-byte character is never escaped, even when it
    // has the value of the backslash.
    const bool completes_pair = zvIsMbPair(previous, c) != 0;
    const int escape = completes_pair ? 0 : escapeFor(c);
    previous = completes_pair ? 0 : c;
    if (escape != 0) {
      std::putc('\\', stream);
      std::putc(escape, stream);
      count += 2;
    } else {
      std::putc(c, stream);
      ++count;
    }
  }
  return count;
}
