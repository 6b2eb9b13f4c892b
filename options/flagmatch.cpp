// Which entry of a table a command-line argument names.
#include <cstring>

#include "options/options.h"
#include "options/optionvariable.h"
#include "runtime/diagnostics.h"

namespace {

bool isFlag(const char* flag, const char* argument) {
  return flag != nullptr && std::strcmp(flag, argument) == 0;
}

// "+s" names the switch "-s": both texts compared without their first byte.
bool isPlusFlag(const char* flag, const char* argument) {
  return flag != nullptr && flag[0] != '\0' && std::strcmp(flag + 1, argument + 1) == 0;
}

bool names(const zvOption& entry, const char* argument) {
  if (isFlag(entry.flag, argument) || isFlag(entry.long_flag, argument)) return true;
  // The whole type, reserved bits included, must say boolean.
  return entry.type == ZV_TYPE_BOOLEAN && argument[0] == '+' &&
         (isPlusFlag(entry.flag, argument) || isPlusFlag(entry.long_flag, argument));
}

}  // namespace

int flagEq(const zvOptions* options, const char* argument) {
  if (options == nullptr || argument == nullptr) return -1;
  zvDebug(40, "flagEq", "flag = %s\n", argument);
  if (options->table == nullptr) return -1;
  for (int i = 0; i < options->num_option; ++i) {
    if (names(options->table[i], argument)) return i;
  }
  return -1;
}
