// Option values: numbers from option texts, the chosen piece of a value
// list, label pieces, and one table that says for each type code how a text
// becomes the variable's value, how the value reads in the usage and how it
// is written to a setup file.
#include "options/values.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>

#include "runtime/diagnostics.h"
#include "runtime/memory.h"
#include "runtime/text.h"
#include "runtime/textline.h"

// --- Numbers -----------------------------------------------------------------

// Numbers from option texts are clamped to the range of the variable's
// type, so a large setting never wraps around to another value.

namespace {

template <typename T>
T parseClamped(const char* text) {
  // strtol already saturates at the range of long.
  long value = std::strtol(text, nullptr, 10);
  return static_cast<T>(
      std::clamp<long>(value, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
}

std::int32_t parseInt32(const char* text) { return parseClamped<std::int32_t>(text); }

std::int16_t parseInt16(const char* text) { return parseClamped<std::int16_t>(text); }

const char* skipDigits(const char* p) {
  while (*p >= '0' && *p <= '9') ++p;
  return p;
}

// The length of the longest decimal number at the start of text: blanks,
// sign, digits, point, digits, exponent. strtod alone would also take hex
// numbers, "inf" and "nan", which no option value means.
std::size_t decimalPrefixLength(const char* text) {
  const char* p = text;
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  if (*p == '+' || *p == '-') ++p;
  const char* integer_end = skipDigits(p);
  const char* end = integer_end;
  std::ptrdiff_t fraction_digits = 0;
  if (*end == '.') {
    end = skipDigits(integer_end + 1);
    fraction_digits = end - integer_end - 1;
  }
  if (integer_end == p && fraction_digits == 0) return 0;  // no digit at all
  if (*end == 'e' || *end == 'E') {
    const char* exponent = end + 1;
    if (*exponent == '+' || *exponent == '-') ++exponent;
    if (*exponent >= '0' && *exponent <= '9') end = skipDigits(exponent);
  }
  return static_cast<std::size_t>(end - text);
}

// Value of the longest decimal number the text begins with (0 without one);
// hex numbers, infinities and NaN are not decimal numbers.
double parseDouble(const char* text) {
  std::string decimal(text, decimalPrefixLength(text));
  errno = 0;
  double value = std::strtod(decimal.c_str(), nullptr);
  // An overflowing text gives an infinity.
  if (errno == ERANGE && std::isinf(value)) value = std::copysign(DBL_MAX, value);
  return value;
}

float parseFloat(const char* text) {
  double value = parseDouble(text);
  if (std::isfinite(value) && std::fabs(value) > FLT_MAX) value = std::copysign(FLT_MAX, value);
  return static_cast<float>(value);
}

}  // namespace

// --- Value choices and labels ------------------------------------------------

namespace {

// Where the chosen piece begins: after a leading '@', after the first "|@",
// else at the beginning.
const char* chosenPiece(const char* text) {
  if (text[0] == '@') return text + 1;
  for (const char* bar = zvStrChr(text, '|'); bar != nullptr; bar = zvStrChr(bar + 1, '|')) {
    if (bar[1] == '@') return bar + 2;
  }
  return text;
}

}  // namespace

char* xzvCutOptionValue(const char* text) {
  if (text == nullptr) return nullptr;
  char piece[ZV_OPTION_VALUE_SIZE];
  zvStrCopy(piece, sizeof piece, chosenPiece(text));
  if (char* bar = zvStrChr(piece, '|')) *bar = '\0';
  return xzvStrClone(piece);
}

namespace {

// The start of piece n of label, or nullptr when it has fewer pieces.
const char* labelPiece(const char* label, int n) {
  const char* piece = label;
  for (int skipped = 0; skipped < n; ++skipped) {
    const char* bar = zvStrChr(piece, '|');
    if (bar == nullptr) return (n == 1 && piece == label) ? label : nullptr;
    piece = bar + 1;
  }
  return piece;
}

}  // namespace

char* xzvGetOptionLabel(const zvOption* entry, int n) {
  if (entry == nullptr || n < 0 || entry->label == nullptr || entry->label[0] == '\0')
    return nullptr;
  const char* piece = labelPiece(entry->label, n);
  if (piece == nullptr) return nullptr;
  char text[ZV_OPTION_VALUE_SIZE];
  zvStrCopy(text, sizeof text, piece);
  if (char* bar = zvStrChr(text, '|')) *bar = '\0';
  zvDebug(50, "xzvGetOptionLabel", "label = %s\n", text);
  return xzvStrClone(text);
}

// --- The type codes ----------------------------------------------------------

namespace {

constexpr const char* kConvertLabel = "convertOptionValue";

bool isTrueText(const char* text) {
  return text[0] == 'T' || std::strcmp(text, "1") == 0 || std::strcmp(text, "ON") == 0 ||
         std::strcmp(text, "On") == 0;
}

// Length of a ZV_TYPE_CHAR_ARRAY text, never reading past the array's
// ZV_OPTION_VALUE_SIZE bytes even when the program left it unterminated.
std::size_t charArrayLength(const zvOption* entry) {
  const char* text = static_cast<const char*>(entry->value);
  const void* end = std::memchr(text, '\0', ZV_OPTION_VALUE_SIZE - 1);
  return end != nullptr ? static_cast<std::size_t>(static_cast<const char*>(end) - text)
                        : ZV_OPTION_VALUE_SIZE - 1;
}

// "%f" with trailing zeros removed, keeping one digit after the point:
// 1.000000 gives 1.0, 1.250000 gives 1.25. The scratch buffer holds the
// widest double "%f" can print.
void showTrimmedNumber(double number, char* buffer, int size) {
  char text[400];
  formatText(text, sizeof text, "%f", number);
  std::size_t end = std::strlen(text);
  while (end > 0 && text[end - 1] == '0') --end;
  if (end > 0 && text[end - 1] == '.') ++end;  // keep one digit after the point
  text[end] = '\0';
  zvStrCopy(buffer, size, text);
}

// A text value with the escapes the line reader undoes; two blanks for none,
// so that the line reads back as an empty value.
void saveText(std::FILE* stream, const char* text) {
  if (text == nullptr || text[0] == '\0') {
    std::fputs("  ", stream);
  } else {
    zvFPutEscapedString(text, stream);
  }
}

// What one type code does with an entry's variable. store returns what
// convertOptionValue returns for a text that reached it.
struct OptionTypeOps {
  int (*store)(const zvOption* entry, const char* text, int init_flag);
  void (*show)(const zvOption* entry, char* buffer, int size);
  void (*save)(const zvOption* entry, std::FILE* stream);
};

constexpr OptionTypeOps kBooleanOps = {
    [](const zvOption* entry, const char* text, int) {
      optionVariable<int>(entry) = isTrueText(text) ? 1 : 0;
      return 0;
    },
    [](const zvOption* entry, char* buffer, int size) {
      zvStrCopy(buffer, size, optionVariable<int>(entry) != 0 ? "True" : "False");
    },
    [](const zvOption* entry, std::FILE* stream) {
      std::fputs(optionVariable<int>(entry) == 1 ? "True" : "False", stream);
    },
};

constexpr OptionTypeOps kStringOps = {
    [](const zvOption* entry, const char* text, int init_flag) {
      char*& variable = optionVariable<char*>(entry);
      // While defaults are applied the variable holds the program's static
      // value, which is not ours to release.
      if (init_flag != 1) xzvFree(variable);
      variable = xzvStrClone(text);
      zvDebug(40, kConvertLabel, "ZV_TYPE_STRING: init_flag = %d, value = %s\n", init_flag,
              traceText(variable));
      return 1;
    },
    [](const zvOption* entry, char* buffer, int size) {
      zvStrCopy(buffer, size, optionVariable<char*>(entry));
    },
    [](const zvOption* entry, std::FILE* stream) { saveText(stream, optionVariable<char*>(entry)); },
};

constexpr OptionTypeOps kIntOps = {
    [](const zvOption* entry, const char* text, int) {
      optionVariable<int>(entry) = parseInt32(text);
      return 1;
    },
    [](const zvOption* entry, char* buffer, int size) {
      formatText(buffer, size, "%d", optionVariable<int>(entry));
    },
    [](const zvOption* entry, std::FILE* stream) {
      std::fprintf(stream, "%d", optionVariable<int>(entry));
    },
};

constexpr OptionTypeOps kShortOps = {
    [](const zvOption* entry, const char* text, int) {
      optionVariable<std::int16_t>(entry) = parseInt16(text);
      return 1;
    },
    [](const zvOption* entry, char* buffer, int size) {
      formatText(buffer, size, "%d", static_cast<int>(optionVariable<std::int16_t>(entry)));
    },
    [](const zvOption* entry, std::FILE* stream) {
      std::fprintf(stream, "%d", static_cast<int>(optionVariable<std::int16_t>(entry)));
    },
};

// A "long" of the option table is 32 bits, whatever the platform's long.
constexpr OptionTypeOps kLongOps = {
    [](const zvOption* entry, const char* text, int) {
      std::int32_t& variable = optionVariable<std::int32_t>(entry);
      variable = parseInt32(text);
      zvDebug(40, kConvertLabel, "ZV_TYPE_LONG: string = %s, value = %ld\n", text,
              static_cast<long>(variable));
      return 1;
    },
    [](const zvOption* entry, char* buffer, int size) {
      formatText(buffer, size, "%ld", static_cast<long>(optionVariable<std::int32_t>(entry)));
    },
    [](const zvOption* entry, std::FILE* stream) {
      std::fprintf(stream, "%ld", static_cast<long>(optionVariable<std::int32_t>(entry)));
    },
};

// Floating-point values read with their own clamping and show without
// trailing zeros.
template <typename T, T (*parse)(const char*)>
constexpr OptionTypeOps kRealOps = {
    [](const zvOption* entry, const char* text, int) {
      optionVariable<T>(entry) = parse(text);
      return 1;
    },
    [](const zvOption* entry, char* buffer, int size) {
      showTrimmedNumber(optionVariable<T>(entry), buffer, size);
    },
    [](const zvOption* entry, std::FILE* stream) {
      std::fprintf(stream, "%f", static_cast<double>(optionVariable<T>(entry)));
    },
};

constexpr OptionTypeOps kCharOps = {
    [](const zvOption* entry, const char* text, int) {
      optionVariable<char>(entry) = text[0];
      return 1;
    },
    [](const zvOption* entry, char* buffer, int size) {
      formatText(buffer, size, "%c", optionVariable<char>(entry));
    },
    // One byte goes through the escapes too: a '#', quotation mark or line
    // feed written bare would break the line. A zero byte writes nothing.
    [](const zvOption* entry, std::FILE* stream) {
      const char text[] = {optionVariable<char>(entry), '\0'};
      if (text[0] != '\0') zvFPutEscapedString(text, stream);
    },
};

constexpr OptionTypeOps kCharArrayOps = {
    [](const zvOption* entry, const char* text, int) {
      zvStrCopy(static_cast<char*>(entry->value), ZV_OPTION_VALUE_SIZE, text);
      return 1;
    },
    [](const zvOption* entry, char* buffer, int size) {
      std::size_t keep = std::min(charArrayLength(entry), static_cast<std::size_t>(size - 1));
      std::memcpy(buffer, entry->value, keep);
      buffer[keep] = '\0';
    },
    [](const zvOption* entry, std::FILE* stream) {
      char text[ZV_OPTION_VALUE_SIZE];
      std::size_t length = charArrayLength(entry);
      std::memcpy(text, entry->value, length);
      text[length] = '\0';
      saveText(stream, text);
    },
};

// Indexed by type code; ZV_TYPE_NONE has no variable to work on.
constexpr const OptionTypeOps* kTypeOps[] = {
    nullptr,   &kBooleanOps, &kStringOps, &kIntOps, &kShortOps, &kLongOps,
    &kRealOps<float, parseFloat>, &kRealOps<double, parseDouble>,
    &kCharOps, &kCharArrayOps, &kLongOps,
};
static_assert(std::size(kTypeOps) == ZV_TYPE_LONG_ALT + 1);

// The entry's operations, or nullptr for an unknown type code.
const OptionTypeOps* typeOps(const zvOption* entry) {
  const int code = optionTypeCode(entry);
  return code < static_cast<int>(std::size(kTypeOps)) ? kTypeOps[code] : nullptr;
}

// No value: a text variable is emptied, every other one is left alone.
void clearValue(const zvOption* entry, int init_flag) {
  if (entry->value == nullptr) return;
  if (optionTypeCode(entry) == ZV_TYPE_STRING) {
    char*& variable = optionVariable<char*>(entry);
    if (init_flag != 1) xzvFree(variable);
    variable = nullptr;
  } else if (optionTypeCode(entry) == ZV_TYPE_CHAR_ARRAY) {
    static_cast<char*>(entry->value)[0] = '\0';
  }
}

// Stores the chosen piece of a value text; the result is that of
// convertOptionValue.
int storeValue(const zvOption* entry, const char* text, int init_flag) {
  if (entry->value == nullptr) return optionTypeCode(entry) == ZV_TYPE_BOOLEAN ? 0 : 1;
  const OptionTypeOps* ops = typeOps(entry);
  if (ops == nullptr) {
    zvWarning("Unknown option data type.\n");
    return -1;
  }
  return ops->store(entry, text, init_flag);
}

}  // namespace

int convertOptionValue(const zvOption* entry, const char* text, int init_flag) {
  if (entry == nullptr) return -1;
  zvDebug(40, kConvertLabel, "in\n");
  if (text == nullptr || text[0] == '\0') {
    zvDebug(40, kConvertLabel, "value is NULL\n");
    clearValue(entry, init_flag);
    zvDebug(40, kConvertLabel, "done\n");
    return -1;
  }
  zvDebug(40, kConvertLabel, "value = %s\n", text);
  char* chosen = xzvCutOptionValue(text);
  zvDebug(60, kConvertLabel, "string = %s\n", chosen);
  int result = storeValue(entry, chosen, init_flag);
  xzvFree(chosen);
  zvDebug(40, kConvertLabel, "done\n");
  return result;
}

int optionValueToString(const zvOption* entry, char* buffer, int size) {
  if (entry == nullptr || entry->value == nullptr || buffer == nullptr || size < 1) return 0;
  const OptionTypeOps* ops = typeOps(entry);
  if (ops == nullptr) {
    zvWarning("Unknown option data type.\n");
    return 0;
  }
  ops->show(entry, buffer, size);
  return 1;
}

void writeOptionValue(std::FILE* stream, const zvOption* entry) {
  if (entry->value == nullptr) return;
  if (const OptionTypeOps* ops = typeOps(entry)) ops->save(entry, stream);
}
