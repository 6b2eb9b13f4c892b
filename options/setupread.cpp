// Reading a setup file over the options the command line does not name.
#include <cstdio>
#include <cstring>

#include "options/options.h"
#include "options/optionvariable.h"
#include "options/setup.h"
#include "runtime/diagnostics.h"
#include "runtime/directories.h"
#include "runtime/fileinfo.h"
#include "runtime/files.h"
#include "runtime/memory.h"
#include "runtime/paths.h"
#include "runtime/pathsep.h"
#include "runtime/platform.h"
#include "runtime/text.h"
#include "runtime/textline.h"

namespace {

// Reads name-value lines from a setup file into the variables of the option table. zvReadSetup and
// readFallbackSetup differ only in how they choose the path; both hand it to readSetupFile, which
// passes each line to applySetupLine. The given marks must be in place before reading, since they
// are what keeps command line values from being overwritten.
constexpr const char* kLabel = "zvReadSetup";
constexpr int kLineSize = 512;
constexpr int kNameSize = 128;
constexpr int kValueSize = 8192;
constexpr int kPathSize = 256;

// The first entry whose key is name, or -1.
int entryForKey(const zvOptions* options, const char* name) {
  for (int j = 0; j < options->num_option; ++j) {
    const zvOption* entry = &options->table[j];
    // An entry without a label has no key, so no line can set it.
    if (entry->label == nullptr || entry->label[0] == '\0') continue;
    char* key = xzvGetOptionLabel(entry, 0);
    bool equal = key != nullptr && std::strcmp(key, name) == 0;
    xzvFree(key);
    if (equal) return j;
  }
  return -1;
}

void applySetupLine(zvOptions* options, const char* name, const char* value) {
  int j = entryForKey(options, name);
  // A name that matches no entry is skipped silently.
  if (j < 0) return;
  zvDebug(100, kLabel, "j = %d\n", j);
  // Without a given array no option counts as named, and every matching line is applied.
  if (options->given != nullptr && options->given[j] == 1) {
    zvDebug(80, kLabel, "%s: already updated\n", name);
    return;
  }
  zvDebug(100, kLabel, "call zvConvertOptionValue\n");
  convertOptionValue(&options->table[j], value, 0);
}

void readSetupLines(std::FILE* stream, zvOptions* options) {
  char line[kLineSize];
  char name[kNameSize];
  char value[kValueSize];
  while (zvFGetNLine(line, kLineSize, stream) != -1) {
    // Cleared for each line, so that one without a name or value cannot pick up the previous
    // line's.
    name[0] = value[0] = '\0';
    zvGetNameValue(line, name, value);
    zvDebug(100, kLabel, "name = %s, value = %s\n", name, value);
    // A line with no value leaves the variable as it was. When a key occurs twice, the later line
    // is converted over the earlier one.
    if (value[0] != '\0') applySetupLine(options, name, value);
  }
}

}  // namespace

// Returns 1 once the file was opened, even if no line matched an option.
int readSetupFile(const char* filename, zvOptions* options) {
  char* exact = xzvGetExactName(filename);
  std::FILE* stream = zvOpenFile(exact, "r");
  if (stream == nullptr) {
    zvDebug(80, kLabel, "can't open %s\n", exact);
    xzvFree(exact);
    return 0;
  }
  xzvFree(exact);
  readSetupLines(stream, options);
  zvCloseFile(stream);
  return 1;
}

int zvReadSetup(const char* filename, zvOptions* options) {
  if (filename == nullptr || filename[0] == '\0' || options == nullptr) return 0;
  zvDebug(80, kLabel, "filename = %s\n", filename);
  // A bare name equal to the setup file's base name is thus read from the stored full path.
  const char* name = isSetupFileName(filename) ? zv_setup_file : filename;
  zvDebug(80, kLabel, "filename = %s, zv_setup_file = %s\n", name, traceText(zv_setup_file));
  return readSetupFile(name, options);
}

int readFallbackSetup(zvOptions* options) {
  const char* base = zvGetBaseName(zv_setup_file);
  if (base == nullptr) return 0;
  char path[kPathSize];
  zvStrCopy(path, kPathSize, zvGetDefaultDir());
  // A cut path would name some other file.
  if (!appendPathPart(path, kPathSize, base) || !zvExists(path)) return 0;
  // Calls readSetupFile directly: this path shares the setup file's base name, so zvReadSetup
  // would redirect it to zv_setup_file again.
  return readSetupFile(path, options);
}
