// Converting a value text into the variable of an option entry.
#include <cstring>

#include "options/numbertext.h"
#include "options/options.h"
#include "options/optionvariable.h"
#include "runtime/diagnostics.h"
#include "runtime/memory.h"
#include "runtime/text.h"

namespace {

// Turns an option's text into the typed variable its entry points to. convertOptionValue sends an
// empty or null text to clearValue; otherwise it has xzvCutOptionValue pick a piece, which
// storeValue parses by type code. The result is 0 for a switch, 1 for other known types and -1 for
// no text or an unknown type.
constexpr const char* kLabel = "convertOptionValue";

// Only the first byte is tested for 'T', so "True" and "Txyz" both count as true, while "true",
// "on" and "10" are false.
bool isTrueText(const char* text) {
  return text[0] == 'T' || std::strcmp(text, "1") == 0 || std::strcmp(text, "ON") == 0 ||
         std::strcmp(text, "On") == 0;
}

void storeString(const zvOption* entry, const char* text, int init_flag) {
  char*& variable = optionVariable<char*>(entry);
  // While defaults are applied the variable holds the program's static
  // value, which is not ours to release.
  if (init_flag != 1) xzvFree(variable);
  // The variable needs its own copy, because convertOptionValue frees the chosen piece afterwards.
  variable = xzvStrClone(text);
  zvDebug(40, kLabel, "ZV_TYPE_STRING: init_flag = %d, value = %s\n", init_flag,
          traceText(variable));
}

void storeLong(const zvOption* entry, const char* text) {
  // The variable is accessed as 32 bits even where the platform's long is wider; the cast below
  // only suits %ld.
  std::int32_t& variable = optionVariable<std::int32_t>(entry);
  variable = parseInt32(text);
  zvDebug(40, kLabel, "ZV_TYPE_LONG: string = %s, value = %ld\n", text,
          static_cast<long>(variable));
}

// Stores the chosen piece of a value text; the result is that of
// convertOptionValue.
int storeValue(const zvOption* entry, const char* text, int init_flag) {
  int code = optionTypeCode(entry);
  // Without a variable the type code is not checked, so an unknown one gives 1 here, without a
  // warning.
  if (entry->value == nullptr) return code == ZV_TYPE_BOOLEAN ? 0 : 1;
  switch (code) {
    case ZV_TYPE_BOOLEAN:
      optionVariable<int>(entry) = isTrueText(text) ? 1 : 0;
      return 0;
    case ZV_TYPE_STRING:
      storeString(entry, text, init_flag);
      return 1;
    case ZV_TYPE_INT:
      optionVariable<int>(entry) = parseInt32(text);
      return 1;
    case ZV_TYPE_SHORT:
      // Clamped, not wrapped: "70000" stores 32767.
      optionVariable<std::int16_t>(entry) = parseInt16(text);
      return 1;
    case ZV_TYPE_LONG:
    case ZV_TYPE_LONG_ALT:
      storeLong(entry, text);
      return 1;
    case ZV_TYPE_FLOAT:
      optionVariable<float>(entry) = parseFloat(text);
      return 1;
    case ZV_TYPE_DOUBLE:
      optionVariable<double>(entry) = parseDouble(text);
      return 1;
    case ZV_TYPE_CHAR:
      optionVariable<char>(entry) = text[0];
      return 1;
    case ZV_TYPE_CHAR_ARRAY:
      // The entry passes no array size, so the variable must have room for ZV_OPTION_VALUE_SIZE
      // bytes.
      zvStrCopy(static_cast<char*>(entry->value), ZV_OPTION_VALUE_SIZE, text);
      return 1;
    default:
      zvWarning("Unknown option data type.\n");
      return -1;
  }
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

}  // namespace

int convertOptionValue(const zvOption* entry, const char* text, int init_flag) {
  if (entry == nullptr) return -1;
  zvDebug(40, kLabel, "in\n");
  if (text == nullptr || text[0] == '\0') {
    zvDebug(40, kLabel, "value is NULL\n");
    // The result is -1 even when a text variable was emptied, so -1 does not mean that the
    // variable is unchanged.
    clearValue(entry, init_flag);
    zvDebug(40, kLabel, "done\n");
    return -1;
  }
  zvDebug(40, kLabel, "value = %s\n", text);
  char* chosen = xzvCutOptionValue(text);
  zvDebug(60, kLabel, "string = %s\n", chosen);
  int result = storeValue(entry, chosen, init_flag);
  xzvFree(chosen);
  zvDebug(40, kLabel, "done\n");
  return result;
}
