// Applying a command line to an options object.
#include "options/options.h"
#include "options/optionvariable.h"
#include "options/usage.h"
#include "runtime/diagnostics.h"

namespace {

// "-s" turns a switch to the opposite of 1, "+s" keeps it at 1; since the
// setup file leaves named options alone, that is relative to the default.
void applySwitch(const zvOption* entry, const char* argument) {
  if (entry->value == nullptr) return;
  int& variable = optionVariable<int>(entry);
  bool was_on = variable == 1;
  if (argument[0] == '+') {
    variable = was_on ? 1 : 0;
  } else {
    variable = was_on ? 0 : 1;
  }
}

// Arguments consumed after the flag (0 or 1), or -1 for a missing value or
// an unknown type code.
int setOptionValue(const zvOption* entry, const char* argument, const char* next) {
  int consumed = 0;
  if (optionTypeCode(entry) == ZV_TYPE_BOOLEAN) {
    applySwitch(entry, argument);
  } else {
    consumed = convertOptionValue(entry, next, 0);
  }
  zvDebug(40, "setOptionValue", "done\n");
  return consumed;
}

bool helpRequested() {
  return zv_help_message[0] != '\0' && zv_help_switch != nullptr && *zv_help_switch == 1;
}

// Applies argv[i]; returns the number of arguments it consumed after it.
int applyArgument(zvOptions* options, int argc, char* const* argv, int i) {
  int found = flagEq(options, argv[i]);
  if (found < 0) return getArgFile(options, argv[i]);
  const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
  int consumed = setOptionValue(&options->table[found], argv[i], next);
  if (consumed == -1) zvPrintUsage();
  return consumed;
}

}  // namespace

int zvGetOptionsValue(int argc, char* const* argv, zvOptions* options) {
  if (options == nullptr) return 0;
  while (argc > 0 && argv != nullptr) {
    int i = options->arg_index;
    zvDebug(40, "zvGetOptionValue", "in: argc = %d, i = %d\n", argc, i);
    if (i < 0 || i >= argc || argv[i] == nullptr) break;
    options->arg_index = i + applyArgument(options, argc, argv, i) + 1;
    if (helpRequested()) zvPrintHelpAndUsage("%s", zv_help_message);
  }
  zvDebug(40, "zvGetOptionsValue", "zvGetOptionValue done\n");
  return 1;
}

int zvUpdateOptionsValue(int argc, char* const* argv, zvOptions* options) {
  if (argc <= 0 || argv == nullptr || options == nullptr) return 0;
  for (int i = 0; i < argc && argv[i] != nullptr;) {
    int consumed = 0;
    int found = flagEq(options, argv[i]);
    if (found >= 0) {
      const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
      consumed = setOptionValue(&options->table[found], argv[i], next);
      if (consumed < 0) consumed = 0;
    }
    i += consumed + 1;
  }
  return 1;
}
