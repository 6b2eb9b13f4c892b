// File arguments: stored while the command line is applied, handed out one
// at a time afterwards.
#include "options/options.h"
#include "options/usage.h"
#include "runtime/diagnostics.h"
#include "runtime/memory.h"
#include "runtime/paths.h"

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
  zvDebug(20, "getArgFile", "options->files[%d] = %s\n", slot, text);
}

}  // namespace

int getArgFile(zvOptions* options, const char* argument) {
  zvDebug(40, "getArgFile", "in\n");
  if (argument[0] == '-' && argument[1] != '\0') {
    if (options->ignore_unknown == 1) return 0;
    zvUsageError("Unknown option %s", argument);
  }
  // "-" names the standard input and stays as it is.
  storeFile(options, argument[0] == '-' ? xzvStrClone(argument) : xzvGetExactName(argument));
  return 0;
}

const char* zvGetFile(zvOptions* options) {
  if (options == nullptr) return nullptr;
  zvDebug(20, "zvGetFile", "options->file_index = %d, options->num_file = %d\n",
          options->file_index, options->num_file);
  int index = options->file_index;
  if (options->files == nullptr || index < 0 || index >= options->file_count ||
      options->files[index] == nullptr)
    return nullptr;
  options->file_index = index + 1;
  return options->files[index];
}
