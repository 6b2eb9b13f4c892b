// The options object of a table and a command line: making and releasing it,
// matching arguments to entries, applying the command line, the file
// arguments and the help switch.
#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <string>

#include "options/options.h"
#include "options/setup.h"
#include "options/traces.h"
#include "options/usage.h"
#include "options/values.h"
#include "runtime/diagnostics.h"
#include "runtime/exit.h"
#include "runtime/memory.h"
#include "runtime/paths.h"
#include "runtime/text.h"

// --- The options object ------------------------------------------------------

zvOptions* zv_current_options = nullptr;

namespace {

template <typename T>
T* allocZeroed(int count) {
  auto* block = static_cast<T*>(xzvMalloc(count * static_cast<int>(sizeof(T))));
  std::fill_n(block, count, T{});
  return block;
}

void setFileLabels(zvOptions* options, int num_file, const char* const* file_labels) {
  bool no_labels = file_labels == nullptr || num_file < 0 ||
                   (num_file == 1 && (file_labels[0] == nullptr || file_labels[0][0] == '\0'));
  options->num_file = no_labels ? 0 : num_file;
  options->file_labels = file_labels;
}

// What names an entry's setting in a message: "option -g".
std::string optionSubject(const char* flag) { return std::string("option ") + traceText(flag); }

void initOptions(zvOptions* options) {
  for (int i = 0; i < options->num_option; ++i) {
    const zvOption* entry = &options->table[i];
    const ValueConversion conversion =
        convertOptionText(entry, entry->default_value, 1, ValueOrigin::Given);
    if (conversion.result == kValueRefused)
      zvWarning("%s\n", describeRefusal(conversion, entry, "the default of " +
                                                              optionSubject(entry->flag))
                             .c_str());
  }
  traceOptionsInitialised();
}

// Every option the command line names, values included, is kept away from
// the setup file.
void markGivenOptions(zvOptions* options, int argc, char* const* argv) {
  options->given = allocZeroed<int>(std::max(options->num_option, 1));
  const int end = zvEndOfOptions(argc, argv, options, 1);
  for (int i = 1; i < end; ++i) {
    int found = flagEq(options, argv[i]);
    if (found >= 0) options->given[found] = 1;
  }
}

void readSetupOver(zvOptions* options) {
  traceSetupFileOfOptions(zv_setup_file);
  if (zv_setup_file == nullptr || zv_setup_file[0] == '\0') return;
  if (zvReadSetup(zv_setup_file, options) == 1) {
    traceSetupFileReadForOptions(zv_setup_file);
  } else {
    readFallbackSetup(options);
  }
}

void releaseStringValues(zvOptions* options) {
  for (int i = 0; i < options->num_option; ++i) {
    const zvOption* entry = &options->table[i];
    const int code = optionTypeCode(entry);
    if ((code != ZV_TYPE_STRING && code != ZV_TYPE_PATH) || entry->value == nullptr) continue;
    char*& text = optionVariable<char*>(entry);
    xzvFree(text);
    text = nullptr;
  }
}

}  // namespace

zvOptions* _zvGetOptions(int argc, char* const* argv, int num_option, zvOption* table,
                         int num_file, const char* const* file_labels) {
  auto* options = allocZeroed<zvOptions>(1);
  const char* program = (argc > 0 && argv != nullptr) ? argv[0] : nullptr;
  options->program_name = xzvStrClone(zvGetBaseName(program));
  options->help_number = 1;
  options->num_option = (table != nullptr && num_option > 0) ? num_option : 0;
  options->table = table;
  options->arg_index = 1;
  setFileLabels(options, num_file, file_labels);
  if (argc > 0) options->files = allocZeroed<char*>(argc);
  initOptions(options);
  markGivenOptions(options, argc, argv);
  if (zv_current_options == nullptr) {
    zv_current_options = options;
    zvAddExitCallback(optionsExitCB, options);
  }
  readSetupOver(options);
  return options;
}

void zvIgnoreUnknownOption(zvOptions* options, int flag) {
  if (options != nullptr) options->ignore_unknown = flag;
}

namespace {

// The object whose file arguments are kept as typed. The layout of
// zvOptions is shared with plugins, so the mark cannot live in it.
const zvOptions* typed_names_options = nullptr;

}  // namespace

void zvKeepTypedFileNames(zvOptions* options, int flag) {
  if (flag == 1) {
    typed_names_options = options;
  } else if (typed_names_options == options) {
    typed_names_options = nullptr;
  }
}

void freeOptions(zvOptions* options, int free_values) {
  if (options == nullptr) return;
  if (options == zv_current_options) zv_current_options = nullptr;
  if (options == typed_names_options) typed_names_options = nullptr;
  if (free_values == 1) releaseStringValues(options);
  if (options->table_owned == 1) xzvFree(options->table);
  xzvFree(options->program_name);
  for (int i = 0; options->files != nullptr && i < options->file_count; ++i)
    xzvFree(options->files[i]);
  xzvFree(options->files);
  xzvFree(options->given);
  xzvFree(options);
}

void optionsExitCB(void* data) {
  // A program may have released its object before ending; the callback
  // then has nothing left to release.
  if (data != nullptr && data == zv_current_options) freeOptions(zv_current_options, 1);
}

// --- Matching arguments to entries -------------------------------------------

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

namespace {

// "--" ends the options, as with every Unix program, unless a table has
// an entry of that name.
bool isEndOfOptions(const zvOptions* options, const char* argument) {
  return std::strcmp(argument, "--") == 0 && flagEq(options, argument) < 0;
}

}  // namespace

int zvEndOfOptions(int argc, char* const* argv, const zvOptions* options, int first) {
  int i = first;
  for (; i < argc && argv != nullptr && argv[i] != nullptr; ++i) {
    const int found = flagEq(options, argv[i]);
    if (found >= 0) {
      // A value is the flag's whatever it looks like: "-O --" names a file.
      if (optionTypeCode(&options->table[found]) != ZV_TYPE_BOOLEAN) ++i;
    } else if (isEndOfOptions(options, argv[i])) {
      return i;
    }
  }
  return std::min(i, std::max(argc, 0));
}

int flagEq(const zvOptions* options, const char* argument) {
  if (options == nullptr || argument == nullptr) return -1;
  traceFlagLookup(argument);
  if (options->table == nullptr) return -1;
  for (int i = 0; i < options->num_option; ++i) {
    if (names(options->table[i], argument)) return i;
  }
  return -1;
}

// --- Applying the command line -----------------------------------------------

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

bool takesText(const zvOption* entry) {
  const int code = optionTypeCode(entry);
  return code == ZV_TYPE_STRING || code == ZV_TYPE_CHAR_ARRAY || code == ZV_TYPE_PATH;
}

bool takesNumber(const zvOption* entry) {
  switch (optionTypeCode(entry)) {
    case ZV_TYPE_INT:
    case ZV_TYPE_SHORT:
    case ZV_TYPE_LONG:
    case ZV_TYPE_FLOAT:
    case ZV_TYPE_DOUBLE:
    case ZV_TYPE_LONG_ALT:
    case ZV_TYPE_GAIN: return true;
    default: return false;
  }
}

// Applies next to entry; the result counts the arguments consumed after
// the flag (0 or 1), or is -1 for a missing value or an unknown type code,
// or kValueRefused for a value the variable cannot take.
ValueConversion setOptionValue(const zvOption* entry, const char* argument, const char* next) {
  ValueConversion conversion{0};
  if (optionTypeCode(entry) == ZV_TYPE_BOOLEAN) {
    applySwitch(entry, argument);
  } else if (next != nullptr && next[0] == '\0' && (takesText(entry) || entry->value == nullptr)) {
    // An empty argument is the empty text (a shell's ''), not a missing
    // value. An entry without a variable only names a plugin's option,
    // and the plugin judges the value.
    convertOptionValue(entry, next, 0);
    conversion.result = 1;
  } else if (next != nullptr && next[0] == '\0' && takesNumber(entry)) {
    // No text is no number: refused as one, named as the shell's ''.
    conversion = {kValueRefused, ValueRefusal::NotANumber, "''"};
  } else {
    conversion = convertOptionText(entry, next, 0, ValueOrigin::Given);
  }
  traceOptionValueSet();
  return conversion;
}

bool helpRequested() {
  return zv_help_message[0] != '\0' && zv_help_switch != nullptr && *zv_help_switch == 1;
}

void takeFile(zvOptions* options, const char* argument);

// Everything after "--" is a file, whatever it begins with.
int takeFilesAfter(zvOptions* options, int argc, char* const* argv, int i) {
  int taken = 0;
  for (int j = i + 1; j < argc && argv[j] != nullptr; ++j, ++taken) takeFile(options, argv[j]);
  return taken;
}

// Applies argv[i]; returns the number of arguments it consumed after it.
int applyArgument(zvOptions* options, int argc, char* const* argv, int i) {
  int found = flagEq(options, argv[i]);
  if (found < 0 && isEndOfOptions(options, argv[i])) return takeFilesAfter(options, argc, argv, i);
  if (found < 0) return getArgFile(options, argv[i]);
  const zvOption* entry = &options->table[found];
  const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
  const ValueConversion conversion = setOptionValue(entry, argv[i], next);
  if (conversion.result == kValueRefused)
    zvUsageError("%s", describeRefusal(conversion, entry, optionSubject(argv[i])).c_str());
  if (conversion.result == -1) zvPrintUsage();
  return conversion.result;
}

}  // namespace

int zvGetOptionsValue(int argc, char* const* argv, zvOptions* options) {
  if (options == nullptr) return 0;
  while (argc > 0 && argv != nullptr) {
    int i = options->arg_index;
    traceArgumentTaking(argc, i);
    if (i < 0 || i >= argc || argv[i] == nullptr) break;
    options->arg_index = i + applyArgument(options, argc, argv, i) + 1;
    // The GNU long form (--help) answers, with status 0; -h ends as a
    // usage does.
    if (helpRequested())
      printHelpAndUsageAndExit(std::strncmp(argv[i], "--", 2) == 0 ? 0 : 1, zv_help_message);
  }
  traceArgumentsTaken();
  return 1;
}

int zvUpdateOptionsValue(int argc, char* const* argv, zvOptions* options) {
  if (argc <= 0 || argv == nullptr || options == nullptr) return 0;
  // What follows "--" is files, never a plugin's options.
  const int end = zvEndOfOptions(argc, argv, options, 0);
  for (int i = 0; i < end && argv[i] != nullptr;) {
    int consumed = 0;
    int found = flagEq(options, argv[i]);
    if (found >= 0) {
      const zvOption* entry = &options->table[found];
      const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
      const ValueConversion conversion = setOptionValue(entry, argv[i], next);
      // A refused value was still this flag's: it keeps the value it had
      // and never counts as an argument of its own.
      if (conversion.result == kValueRefused) {
        zvWarning("%s\n", describeRefusal(conversion, entry, optionSubject(argv[i])).c_str());
        consumed = 1;
      } else {
        consumed = std::max(conversion.result, 0);
      }
    }
    i += consumed + 1;
  }
  return 1;
}

// --- File arguments ----------------------------------------------------------

namespace {

// Stores text (owned) in slot file_count. The array grows with every file,
// so the slot after the last file is always NULL whatever argc a caller
// passes.
void storeFile(zvOptions* options, char* text) {
  int slot = options->file_count;
  bool fresh = options->files == nullptr;
  int slots = slot + 2;
  options->files =
      static_cast<char**>(xzvRealloc(options->files, slots * static_cast<int>(sizeof(char*))));
  if (fresh) {
    for (int i = 0; i < slots; ++i) options->files[i] = nullptr;
  }
  xzvFree(options->files[slot]);
  options->files[slot] = text;
  options->files[slot + 1] = nullptr;
  options->file_count = slot + 1;
  traceFileTaken(slot, text);
}

void takeFile(zvOptions* options, const char* argument) {
  // "-" names the standard input and stays as it is.
  const bool as_typed = std::strcmp(argument, "-") == 0 || options == typed_names_options;
  storeFile(options, as_typed ? xzvStrClone(argument) : xzvGetExactName(argument));
}

}  // namespace

int getArgFile(zvOptions* options, const char* argument) {
  traceFileArgument();
  if (argument[0] == '-' && argument[1] != '\0') {
    if (options->ignore_unknown == 1) return 0;
    zvUsageError("Unknown option %s", argument);  // fixed text
  }
  takeFile(options, argument);
  return 0;
}

namespace {

void dropFiles(zvOptions* options) {
  for (int i = 0; options->files != nullptr && i < options->file_count; ++i) {
    xzvFree(options->files[i]);
    options->files[i] = nullptr;
  }
  options->file_count = 0;
  options->file_index = 0;
}

bool isUnknownOption(const zvOptions* options, const char* argument) {
  return argument[0] == '-' && argument[1] != '\0' && options->ignore_unknown == 1;
}

}  // namespace

int zvRetakeFiles(int argc, char* const* argv, zvOptions* options,
                  int (*takes_value)(const char* option, void* data), void* data) {
  if (options == nullptr) return 0;
  dropFiles(options);
  for (int i = 1; i < argc && argv != nullptr && argv[i] != nullptr; ++i) {
    const int found = flagEq(options, argv[i]);
    if (found < 0 && isEndOfOptions(options, argv[i])) {
      takeFilesAfter(options, argc, argv, i);
      break;
    }
    if (found >= 0) {
      // The first parse took a value after every entry but a switch.
      if (optionTypeCode(&options->table[found]) != ZV_TYPE_BOOLEAN) ++i;
    } else if (isUnknownOption(options, argv[i])) {
      if (takes_value != nullptr && takes_value(argv[i], data) == 1) ++i;
    } else {
      getArgFile(options, argv[i]);
    }
  }
  return 1;
}

const char* zvGetFile(zvOptions* options) {
  if (options == nullptr) return nullptr;
  traceFileAsked(options->file_index, options->num_file);
  int index = options->file_index;
  if (options->files == nullptr || index < 0 || index >= options->file_count ||
      options->files[index] == nullptr)
    return nullptr;
  options->file_index = index + 1;
  return options->files[index];
}

// --- The help switch ---------------------------------------------------------

int* zv_help_switch = nullptr;
char zv_help_message[ZV_OPTION_VALUE_SIZE] = "";

void zvSetHelpMessage(int* help_switch, const char* format, ...) {
  zv_help_switch = help_switch;
  va_list arguments;
  va_start(arguments, format);
  formatTextV(zv_help_message, sizeof zv_help_message, format, arguments);
  va_end(arguments);
}
