// Option values: numbers from option texts, the chosen piece of a value
// list, label pieces, and one table that says for each type code how a text
// becomes the variable's value, how the value reads in the usage and how it
// is written to a setup file.
#include "options/values.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <utility>

#include "options/traces.h"
#include "runtime/diagnostics.h"
#include "runtime/memory.h"
#include "runtime/platform.h"
#include "runtime/text.h"
#include "runtime/textline.h"
#include "zv/pluginoptions.h"

// --- Numbers -----------------------------------------------------------------

// A number option takes a text only when all of it, blanks aside, is a
// decimal number its variable can hold: "5x", "0x10", "nan" or "1e999"
// read as some prefix or a clamped value would hide the user's mistake.
// The host reads numbers with the very functions plugins get from
// <zv/pluginoptions.h>, so that a value means the same to both.

namespace {

// Why text, which a number variable did not take, was refused: a decimal
// number all the same is one out of its variable's range.
ValueRefusal numberRefusal(const char* text, bool integer) {
  const char* begin = text;
  const char* end = text + std::strlen(text);
  zvPluginOptionsTrim_(&begin, &end);
  return zvPluginOptionsIsDecimal_(begin, end, integer ? 1 : 0) ? ValueRefusal::OutOfRange
                                                                 : ValueRefusal::NotANumber;
}

// text, blanks aside, as a decimal integer of T.
template <typename T>
ValueRefusal parseInteger(const char* text, T* value) {
  long long parsed = 0;
  if (!zvPluginOptionsInteger_(text, text + std::strlen(text), std::numeric_limits<T>::min(),
                               std::numeric_limits<T>::max(), &parsed))
    return numberRefusal(text, true);
  *value = static_cast<T>(parsed);
  return ValueRefusal::None;
}

// A value too small for a double comes out as the nearest one, which is a
// fine reading of it; one too large has none.
ValueRefusal parseDouble(const char* text, double* value) {
  if (!zvPluginOptionsReal_(text, text + std::strlen(text), value))
    return numberRefusal(text, false);
  return ValueRefusal::None;
}

// A gain's unit, in any case, after the number and any blanks.
bool endsWithDecibels(std::string_view text) {
  return text.size() >= 2 && zvStrCaseCmp(std::string(text.substr(text.size() - 2)).c_str(),
                                          "db") == 0;
}

// A factor, or decibels taken as the factor 10^(dB/20). That factor is
// the one its 15 significant digits write, the most a double keeps
// through a decimal: "-6dB" is then the very gain "0.501187233627272" is.
ValueRefusal parseGain(const char* text, double* value) {
  const char* begin = text;
  const char* end = text + std::strlen(text);
  zvPluginOptionsTrim_(&begin, &end);
  const std::string_view view(begin, static_cast<std::size_t>(end - begin));
  if (!endsWithDecibels(view)) return parseDouble(text, value);
  const std::string number(view.substr(0, view.size() - 2));
  double decibels = 0.0;
  const ValueRefusal refusal = parseDouble(number.c_str(), &decibels);
  if (refusal != ValueRefusal::None) return refusal;
  const double factor = std::pow(10.0, decibels / 20.0);
  if (std::isinf(factor)) return ValueRefusal::OutOfRange;
  char digits[32];
  std::snprintf(digits, sizeof digits, "%.15g", factor);
  *value = std::strtod(digits, nullptr);
  return ValueRefusal::None;
}

ValueRefusal parseFloat(const char* text, float* value) {
  double parsed = 0.0;
  const ValueRefusal refusal = parseDouble(text, &parsed);
  if (refusal != ValueRefusal::None) return refusal;
  if (std::fabs(parsed) > FLT_MAX) return ValueRefusal::OutOfRange;
  *value = static_cast<float>(parsed);
  return ValueRefusal::None;
}

}  // namespace

// --- Value choices and labels ------------------------------------------------

namespace {

// The chosen piece of a value list, as plugins read it, whole however long:
// whether it fits is the variable's matter.
std::string chosenText(const char* text) {
  const char* begin = nullptr;
  const char* end = nullptr;
  zvPluginOptionsChoice_(text, &begin, &end);
  return std::string(begin, end);
}

}  // namespace

char* xzvCutOptionValue(const char* text) {
  if (text == nullptr) return nullptr;
  return xzvStrClone(chosenText(text).c_str());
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
  traceOptionLabel(text);
  return xzvStrClone(text);
}

// --- The type codes ----------------------------------------------------------

namespace {

// The longest text a variable of a text type code holds.
constexpr std::size_t longestText(int code) {
  return code == ZV_TYPE_PATH ? ZV_PATH_SIZE - 1 : ZV_OPTION_VALUE_SIZE - 1;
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
  formatText(text, sizeof text, "%f", number);  // fixed text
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
    std::fputs("  ", stream);  // fixed text
  } else {
    zvFPutEscapedString(text, stream);
  }
}

// What one type code does with an entry's variable. store leaves the
// variable alone when it refuses the text, and says why.
struct OptionTypeOps {
  ValueRefusal (*store)(const zvOption* entry, const char* text, int init_flag);
  void (*show)(const zvOption* entry, char* buffer, int size);
  void (*save)(const zvOption* entry, std::FILE* stream);
};

// A switch is on only at 1, which is what a stored setup file says and
// reads back. The usage shows it the same way, so that a variable a program
// set to any other number is shown as the False it will be saved as.
const char* switchText(const zvOption* entry) {
  return optionVariable<int>(entry) == 1 ? "True" : "False";  // fixed text
}

constexpr OptionTypeOps kBooleanOps = {
    [](const zvOption* entry, const char* text, int) {
      optionVariable<int>(entry) = zvPluginOptionsIsOn_(text, text + std::strlen(text)) ? 1 : 0;
      return ValueRefusal::None;
    },
    [](const zvOption* entry, char* buffer, int size) {
      zvStrCopy(buffer, size, switchText(entry));
    },
    [](const zvOption* entry, std::FILE* stream) { std::fputs(switchText(entry), stream); },
};

// An owned text of the options machinery. While defaults are applied the
// variable holds the program's static value, which is not ours to release.
void replaceOwnedText(const zvOption* entry, const char* text, int init_flag) {
  char*& variable = optionVariable<char*>(entry);
  if (init_flag != 1) xzvFree(variable);
  variable = xzvStrClone(text);
}

void showOwnedText(const zvOption* entry, char* buffer, int size) {
  zvStrCopy(buffer, size, optionVariable<char*>(entry));
}

void saveOwnedText(const zvOption* entry, std::FILE* stream) {
  saveText(stream, optionVariable<char*>(entry));
}

constexpr OptionTypeOps kStringOps = {
    [](const zvOption* entry, const char* text, int init_flag) {
      replaceOwnedText(entry, text, init_flag);
      traceStringStored(init_flag, optionVariable<char*>(entry));
      return ValueRefusal::None;
    },
    showOwnedText,
    saveOwnedText,
};

// A file or directory name, kept whole up to what the system takes.
constexpr OptionTypeOps kPathOps = {
    [](const zvOption* entry, const char* text, int init_flag) {
      if (std::strlen(text) > longestText(ZV_TYPE_PATH)) return ValueRefusal::TooLong;
      replaceOwnedText(entry, text, init_flag);
      tracePathStored(init_flag, optionVariable<char*>(entry));
      return ValueRefusal::None;
    },
    showOwnedText,
    saveOwnedText,
};

// A number of type T read by parse: stored only when the whole text is one.
template <typename T, ValueRefusal (*parse)(const char*, T*)>
ValueRefusal storeNumber(const zvOption* entry, const char* text) {
  T value{};
  const ValueRefusal refusal = parse(text, &value);
  if (refusal == ValueRefusal::None) optionVariable<T>(entry) = value;
  return refusal;
}

constexpr OptionTypeOps kIntOps = {
    [](const zvOption* entry, const char* text, int) {
      return storeNumber<int, parseInteger<int>>(entry, text);
    },
    [](const zvOption* entry, char* buffer, int size) {
      formatText(buffer, size, "%d", optionVariable<int>(entry));  // fixed text
    },
    [](const zvOption* entry, std::FILE* stream) {
      std::fprintf(stream, "%d", optionVariable<int>(entry));  // fixed text
    },
};

constexpr OptionTypeOps kShortOps = {
    [](const zvOption* entry, const char* text, int) {
      return storeNumber<std::int16_t, parseInteger<std::int16_t>>(entry, text);
    },
    [](const zvOption* entry, char* buffer, int size) {
      // fixed text
      formatText(buffer, size, "%d", static_cast<int>(optionVariable<std::int16_t>(entry)));
    },
    [](const zvOption* entry, std::FILE* stream) {
      // fixed text
      std::fprintf(stream, "%d", static_cast<int>(optionVariable<std::int16_t>(entry)));
    },
};

// A "long" of the option table is 32 bits, whatever the platform's long.
constexpr OptionTypeOps kLongOps = {
    [](const zvOption* entry, const char* text, int) {
      const ValueRefusal refusal =
          storeNumber<std::int32_t, parseInteger<std::int32_t>>(entry, text);
      if (refusal == ValueRefusal::None) {
        traceLongStored(text, optionVariable<std::int32_t>(entry));
      }
      return refusal;
    },
    [](const zvOption* entry, char* buffer, int size) {
      // fixed text
      formatText(buffer, size, "%ld", static_cast<long>(optionVariable<std::int32_t>(entry)));
    },
    [](const zvOption* entry, std::FILE* stream) {
      // fixed text
      std::fprintf(stream, "%ld", static_cast<long>(optionVariable<std::int32_t>(entry)));
    },
};

// Floating-point values show without trailing zeros.
template <typename T, ValueRefusal (*parse)(const char*, T*)>
constexpr OptionTypeOps kRealOps = {
    [](const zvOption* entry, const char* text, int) { return storeNumber<T, parse>(entry, text); },
    [](const zvOption* entry, char* buffer, int size) {
      showTrimmedNumber(optionVariable<T>(entry), buffer, size);
    },
    [](const zvOption* entry, std::FILE* stream) {
      std::fprintf(stream, "%f", static_cast<double>(optionVariable<T>(entry)));  // fixed text
    },
};

constexpr OptionTypeOps kCharOps = {
    [](const zvOption* entry, const char* text, int) {
      optionVariable<char>(entry) = text[0];
      return ValueRefusal::None;
    },
    [](const zvOption* entry, char* buffer, int size) {
      formatText(buffer, size, "%c", optionVariable<char>(entry));  // fixed text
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
      if (std::strlen(text) > longestText(ZV_TYPE_CHAR_ARRAY)) return ValueRefusal::TooLong;
      zvStrCopy(static_cast<char*>(entry->value), ZV_OPTION_VALUE_SIZE, text);
      return ValueRefusal::None;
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
    &kCharOps, &kCharArrayOps, &kLongOps, &kPathOps,
};
static_assert(std::size(kTypeOps) == ZV_TYPE_PATH + 1);
constexpr const OptionTypeOps* kGainOps = &kRealOps<double, parseGain>;

// The entry's operations, or nullptr for an unknown type code.
const OptionTypeOps* typeOps(const zvOption* entry) {
  const int code = optionTypeCode(entry);
  if (code == ZV_TYPE_GAIN) return kGainOps;
  return code < static_cast<int>(std::size(kTypeOps)) ? kTypeOps[code] : nullptr;
}

bool holdsOwnedText(const zvOption* entry) {
  const int code = optionTypeCode(entry);
  return code == ZV_TYPE_STRING || code == ZV_TYPE_PATH;
}

// No value: a text variable is emptied, every other one is left alone.
void clearValue(const zvOption* entry, int init_flag) {
  if (entry->value == nullptr) return;
  if (holdsOwnedText(entry)) {
    char*& variable = optionVariable<char*>(entry);
    if (init_flag != 1) xzvFree(variable);
    variable = nullptr;
  } else if (optionTypeCode(entry) == ZV_TYPE_CHAR_ARRAY) {
    static_cast<char*>(entry->value)[0] = '\0';
  }
}

// Stores text; the result is that of convertOptionValue.
ValueConversion storeValue(const zvOption* entry, std::string text, int init_flag) {
  if (entry->value == nullptr) return {optionTypeCode(entry) == ZV_TYPE_BOOLEAN ? 0 : 1};
  const OptionTypeOps* ops = typeOps(entry);
  if (ops == nullptr) {
    zvWarning("Unknown option data type.\n");  // fixed text
    return {-1};
  }
  const ValueRefusal refusal = ops->store(entry, text.c_str(), init_flag);
  if (refusal != ValueRefusal::None) return {kValueRefused, refusal, std::move(text)};
  return {optionTypeCode(entry) == ZV_TYPE_BOOLEAN ? 0 : 1};
}

// A path given on the command line or as a program's default is a name as
// it stands; every other text, and every setup-file value, may be a list
// of choices.
std::string judgedText(const zvOption* entry, const char* text, ValueOrigin origin) {
  if (optionTypeCode(entry) == ZV_TYPE_PATH && origin == ValueOrigin::Given) return text;
  return chosenText(text);
}

}  // namespace

ValueConversion convertOptionText(const zvOption* entry, const char* text, int init_flag,
                                  ValueOrigin origin) {
  if (entry == nullptr) return {-1};
  traceConversionStarted();
  if (text == nullptr || text[0] == '\0') {
    traceConversionOfNothing();
    clearValue(entry, init_flag);
    traceConversionDone();
    return {-1};
  }
  traceConversionText(text);
  std::string judged = judgedText(entry, text, origin);
  traceConversionJudgedText(judged.c_str());
  ValueConversion conversion = storeValue(entry, std::move(judged), init_flag);
  traceConversionDone();
  return conversion;
}

int convertOptionValue(const zvOption* entry, const char* text, int init_flag) {
  return convertOptionText(entry, text, init_flag, ValueOrigin::Given).result;
}

std::string describeRefusal(const ValueConversion& refused, const zvOption* entry,
                            const std::string& subject) {
  char text[200];
  switch (refused.refusal) {
    case ValueRefusal::NotANumber:
      return "Invalid number for " + subject + ": " + refused.judged;
    case ValueRefusal::OutOfRange:
      return "Number out of range for " + subject + ": " + refused.judged;
    case ValueRefusal::TooLong:
      formatText(text, sizeof text, ": %zu bytes, at most %zu", refused.judged.size(),
                 longestText(optionTypeCode(entry)));
      return "Text too long for " + subject + text;
    case ValueRefusal::None: break;
  }
  return "";
}

int optionValueToString(const zvOption* entry, char* buffer, int size) {
  if (entry == nullptr || entry->value == nullptr || buffer == nullptr || size < 1) return 0;
  const OptionTypeOps* ops = typeOps(entry);
  if (ops == nullptr) {
    zvWarning("Unknown option data type.\n");  // fixed text
    return 0;
  }
  ops->show(entry, buffer, size);
  return 1;
}

void writeOptionValue(std::FILE* stream, const zvOption* entry) {
  if (entry->value == nullptr) return;
  if (const OptionTypeOps* ops = typeOps(entry)) ops->save(entry, stream);
}
