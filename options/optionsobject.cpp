// Making and releasing the options object of a table and a command line.
#include <algorithm>
#include <cstring>

#include "options/options.h"
#include "options/optionvariable.h"
#include "options/setup.h"
#include "runtime/diagnostics.h"
#include "runtime/exitcallbacks.h"
#include "runtime/memory.h"
#include "runtime/paths.h"

// Builds the options object from a table and a command line, and releases it again. Creation goes
// in a fixed order: defaults are converted into the variables the table points to, the command
// line is scanned only to mark in given which options it names, and then the setup file is read
// over the unmarked ones. The object made while zv_current_options is null becomes the current one
// and is registered for release at exit. Freeing it earlier clears that pointer, which turns the
// exit callback into a no-op.
zvOptions* zv_current_options = nullptr;

namespace {

// Every element is set to T{}, so pointers start null and counters at zero; freeOptions depends on
// this for members that were not filled in.
template <typename T>
T* allocZeroed(int count) {
  auto* block = static_cast<T*>(xzvMalloc(count * static_cast<int>(sizeof(T))));
  std::fill_n(block, count, T{});
  return block;
}

// A single null or empty label counts as no labels: one label "" gives num_file 0, while two
// labels of which the first is "" stay 2. The array is kept by pointer, so it must outlive the
// object.
void setFileLabels(zvOptions* options, int num_file, const char* const* file_labels) {
  bool no_labels = file_labels == nullptr || num_file < 0 ||
                   (num_file == 1 && (file_labels[0] == nullptr || file_labels[0][0] == '\0'));
  options->num_file = no_labels ? 0 : num_file;
  options->file_labels = file_labels;
}

void initOptions(zvOptions* options) {
  for (int i = 0; i < options->num_option; ++i) {
    const zvOption* entry = &options->table[i];
    convertOptionValue(entry, entry->default_value, 1);
  }
  zvDebug(40, "initOptions", "done\n");
}

// Every option the command line names, values included, is kept away from
// the setup file.
void markGivenOptions(zvOptions* options, int argc, char* const* argv) {
  // An empty table still gets one element, which avoids a request for zero bytes.
  options->given = allocZeroed<int>(std::max(options->num_option, 1));
  for (int i = 1; i < argc && argv != nullptr && argv[i] != nullptr; ++i) {
    int found = flagEq(options, argv[i]);
    if (found >= 0) options->given[found] = 1;
  }
}

void readSetupOver(zvOptions* options) {
  zvDebug(50, "_zvGetOptions", "zv_setup_file = %s\n", traceText(zv_setup_file));
  if (zv_setup_file == nullptr || zv_setup_file[0] == '\0') return;
  // Anything but 1 means the file could not be opened, and only then is the fallback copy tried.
  if (zvReadSetup(zv_setup_file, options) == 1) {
    zvDebug(50, "_zvGetOptions", "zvReadSetup OK: %s\n", zv_setup_file);
  } else {
    readFallbackSetup(options);
  }
}

void releaseStringValues(zvOptions* options) {
  for (int i = 0; i < options->num_option; ++i) {
    const zvOption* entry = &options->table[i];
    if (optionTypeCode(entry) != ZV_TYPE_STRING || entry->value == nullptr) continue;
    // The reference reaches the program's own pointer, so the reset below also shows there, and a
    // second entry sharing the variable finds null instead of a freed block.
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
  // A null table or a negative count becomes zero options, so the loops over the table never touch
  // it.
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

void freeOptions(zvOptions* options, int free_values) {
  if (options == nullptr) return;
  if (options == zv_current_options) zv_current_options = nullptr;
  if (free_values == 1) releaseStringValues(options);
  // The table goes only after releaseStringValues has walked it, and only when the object owns it.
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
