// One line of the usage for an option entry: flags, value name and current
// value in a padded left column, then the description.
#include <cstdio>

#include "options/formattext.h"
#include "options/options.h"
#include "options/optionvariable.h"
#include "options/usage.h"
#include "runtime/diagnostics.h"
#include "runtime/memory.h"
#include "runtime/text.h"

namespace {

// Builds one usage line in fixed stack buffers and prints it. printOptionUsage gathers the value
// name and the flags, lets switchColumn or valueColumn join them with the current state, and pads
// the result to the caller's width. An entry without a flag or description prints nothing and
// gives 0.
constexpr int kTextSize = ZV_OPTION_VALUE_SIZE;
// Flags, name and value can each nearly fill a kTextSize buffer, so a joined column may be cut
// here.
constexpr int kColumnSize = 256;

bool isEmpty(const char* text) { return text == nullptr || text[0] == '\0'; }

void valueName(const zvOption* entry, char* name) {
  char* label = xzvGetOptionLabel(entry, 0);
  zvStrCopy(name, kTextSize, label != nullptr ? label : "???");
  xzvFree(label);
}

void flagsText(const zvOption* entry, char* flags) {
  if (isEmpty(entry->long_flag)) {
    zvStrCopy(flags, kTextSize, entry->flag);
  } else {
    formatText(flags, kTextSize, "%s %s", entry->flag, entry->long_flag);
  }
}

void switchColumn(const zvOption* entry, const char* flags, const char* name, char* column) {
  if (isEmpty(entry->label)) {
    zvStrCopy(column, kColumnSize, flags);
  } else if (entry->value == nullptr) {
    formatText(column, kColumnSize, "%s  (%s)", flags, name);
  } else {
    const char* state = optionVariable<int>(entry) != 0 ? "True" : "False";
    formatText(column, kColumnSize, "%s  (%s[%s])", flags, name, state);
  }
}

// The current value is shown only for entries that have a default.
void valueColumn(const zvOption* entry, const char* flags, const char* name, char* column) {
  char value[kTextSize] = "";
  // default_value is only tested for presence; the text shown comes from the variable, as in "-n
  // count[5]".
  if (entry->value != nullptr && entry->default_value != nullptr &&
      optionValueToString(entry, value, kTextSize) == 1 && value[0] != '\0') {
    formatText(column, kColumnSize, "%s %s[%s]", flags, name, value);
  } else {
    formatText(column, kColumnSize, "%s %s", flags, name);
  }
}

}  // namespace

int printOptionUsage(const zvOption* entry, int width) {
  if (entry == nullptr || isEmpty(entry->flag) || isEmpty(entry->description)) return 0;
  char name[kTextSize], flags[kTextSize], column[kColumnSize];
  valueName(entry, name);
  flagsText(entry, flags);
  if (optionTypeCode(entry) == ZV_TYPE_BOOLEAN) {
    switchColumn(entry, flags, name, column);
  } else {
    valueColumn(entry, flags, name, column);
  }
  // width is a minimum: with 20, a column of 25 characters is printed whole and pushes the colon
  // right.
  std::fprintf(zvGetStdout(), "    %-*s: %s\n", width, column, entry->description);
  return 1;
}
