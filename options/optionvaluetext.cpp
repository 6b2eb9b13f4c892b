// The current value of an option as the usage shows it.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "options/formattext.h"
#include "options/optionvariable.h"
#include "options/usage.h"
#include "runtime/diagnostics.h"
#include "runtime/text.h"

namespace {

// "%f" with trailing zeros removed, keeping one digit after the point:
// 1.000000 gives 1.0, 1.250000 gives 1.25. The scratch buffer holds the
// widest double "%f" can print.
void writeTrimmedNumber(double number, char* buffer, int size) {
  char text[400];
  formatText(text, sizeof text, "%f", number);
  // For 1.000000 the loop stops at end 2, just after the point, and the step back to 3 recovers a
  // zero that is still in text. For 1.250000 it stops after the 5 and nothing is added back. Texts
  // such as inf have no zeros to lose and pass unchanged.
  std::size_t end = std::strlen(text);
  while (end > 0 && text[end - 1] == '0') --end;
  if (end > 0 && text[end - 1] == '.') ++end;  // keep one digit after the point
  text[end] = '\0';
  zvStrCopy(buffer, size, text);
}

// Needs size of at least 1, which optionValueToString checks. With size 8 and a text of 20
// characters, 7 are copied and the terminator goes to index 7.
void writeCharArray(const zvOption* entry, char* buffer, int size) {
  std::size_t keep = std::min(charArrayLength(entry), static_cast<std::size_t>(size - 1));
  std::memcpy(buffer, entry->value, keep);
  buffer[keep] = '\0';
}

}  // namespace

// Returns 1 when buffer holds the text. On 0 nothing was written to it, so the caller must not
// read it as a result.
int optionValueToString(const zvOption* entry, char* buffer, int size) {
  if (entry == nullptr || entry->value == nullptr || buffer == nullptr || size < 1) return 0;
  switch (optionTypeCode(entry)) {
    case ZV_TYPE_BOOLEAN:
      // Any nonzero value shows as True, not just 1.
      zvStrCopy(buffer, size, optionVariable<int>(entry) != 0 ? "True" : "False");
      return 1;
    case ZV_TYPE_STRING:
      zvStrCopy(buffer, size, optionVariable<char*>(entry));
      return 1;
    case ZV_TYPE_INT:
      formatText(buffer, size, "%d", optionVariable<int>(entry));
      return 1;
    case ZV_TYPE_SHORT:
      formatText(buffer, size, "%d", static_cast<int>(optionVariable<std::int16_t>(entry)));
      return 1;
    case ZV_TYPE_LONG:
    case ZV_TYPE_LONG_ALT:
      // The variable is read as exactly 32 bits and then widened, because "%ld" expects a long,
      // whose size differs between platforms.
      formatText(buffer, size, "%ld", static_cast<long>(optionVariable<std::int32_t>(entry)));
      return 1;
    case ZV_TYPE_FLOAT:
      writeTrimmedNumber(optionVariable<float>(entry), buffer, size);
      return 1;
    case ZV_TYPE_DOUBLE:
      writeTrimmedNumber(optionVariable<double>(entry), buffer, size);
      return 1;
    case ZV_TYPE_CHAR:
      formatText(buffer, size, "%c", optionVariable<char>(entry));
      return 1;
    case ZV_TYPE_CHAR_ARRAY:
      writeCharArray(entry, buffer, size);
      return 1;
    default:
      zvWarning("Unknown option data type.\n");
      return 0;
  }
}
