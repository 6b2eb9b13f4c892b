// Setup files: the setup file's name, reading one over the options the
// command line does not name, and writing the labelled options. A file is
// replaced in one step (a complete temporary beside it, renamed over it), so
// two runs that end together, or a run killed while writing, never leave a
// mixed or cut file behind. The setup file itself is only ever a regular
// file: read, a device or pipe in its place could hold the run for ever.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "options/options.h"
#include "options/setup.h"
#include "options/traces.h"
#include "options/values.h"
#include "runtime/diagnostics.h"
#include "runtime/directories.h"
#include "runtime/files.h"
#include "runtime/memory.h"
#include "runtime/paths.h"
#include "runtime/platform.h"
#include "runtime/text.h"
#include "runtime/textline.h"

// --- The setup file's name ---------------------------------------------------

char* zv_setup_file = nullptr;

namespace {

// dir, the separator and base, as a new text.
char* xjoinPath(const char* dir, const char* base) {
  const int size = static_cast<int>(std::strlen(dir) + std::strlen(base) + 2);
  traceSetupNameParts(size, dir, base);
  return xjoinText({dir, ZV_DIR_SEP_TEXT, base});
}

}  // namespace

void zvSetSetup(const char* filename) {
  xzvFree(zv_setup_file);
  zv_setup_file = nullptr;
  if (filename == nullptr || filename[0] == '\0') return;
  traceSetupNaming(filename);
  const char* base = zvGetBaseName(filename);
  if (zvIsFullPath(filename) || base == nullptr) {
    zv_setup_file = xzvStrClone(filename);
  } else if (const char* dir = zvGetApplicationDir(nullptr); dir[0] != '\0') {
    zv_setup_file = xjoinPath(dir, base);
  } else {
    // No home to keep settings in: none are read or written, rather than
    // placed beside the program or in the current directory.
    return;
  }
  traceSetupNamed(zv_setup_file);
}

int isSetupFileName(const char* filename) {
  if (zv_setup_file == nullptr) return 0;
  const char* base = zvGetBaseName(filename);
  const char* setup_base = zvGetBaseName(zv_setup_file);
  return base != nullptr && setup_base != nullptr && std::strcmp(base, setup_base) == 0;
}

// --- Reading -----------------------------------------------------------------

namespace {

constexpr int kNameSize = 128;
constexpr int kValueSize = 8192;
// A line holds as much as a value: a long path saved at the end of one run
// must come back whole in the next, not as the first part of its line.
constexpr int kLineSize = kValueSize;

// The first entry whose key is name, or -1.
int entryForKey(const zvOptions* options, const char* name) {
  for (int j = 0; j < options->num_option; ++j) {
    const zvOption* entry = &options->table[j];
    if (entry->label == nullptr || entry->label[0] == '\0') continue;
    char* key = xzvGetOptionLabel(entry, 0);
    bool equal = key != nullptr && std::strcmp(key, name) == 0;
    xzvFree(key);
    if (equal) return j;
  }
  return -1;
}

// Whether a path or path list holds an entry that is relative: one that
// names another place in every directory a later run starts in. "~/" is
// the home, the same everywhere.
bool holdsRelativePath(const char* list) {
  for (const char* entry = list; entry != nullptr;) {
    const char* end = zvStrChr(entry, ';');
    const bool empty = entry[0] == '\0' || entry == end;
    const bool home = entry[0] == '~' && (entry[1] == '/' || entry[1] == '\\' ||
                                          entry[1] == '\0' || entry + 1 == end);
    if (!empty && !home && !zvIsFullPath(entry)) return true;
    entry = end != nullptr ? end + 1 : nullptr;
  }
  return false;
}

// A relative path is passed over with a warning, as a refused value is.
bool refusesRelativePath(const zvOption* entry, const char* name, const char* value,
                         const char* file) {
  if (optionTypeCode(entry) != ZV_TYPE_PATH) return false;
  OwnedText chosen(xzvCutOptionValue(value));
  if (!holdsRelativePath(chosen.get())) return false;
  zvWarning("Relative path for %s in %s: %s\n", name, file, chosen.get());
  return true;
}

// A value the entry cannot take is passed over, with a warning that names
// the key and the file: the entry keeps its value, and the next save
// writes that instead.
void applySetupLine(zvOptions* options, const char* name, const char* value, const char* file) {
  int j = entryForKey(options, name);
  if (j < 0) return;
  traceSetupEntry(j);
  if (options->given != nullptr && options->given[j] == 1) {
    traceSetupKeyAlreadyGiven(name);
    return;
  }
  traceSetupValueConverting();
  const zvOption* entry = &options->table[j];
  if (refusesRelativePath(entry, name, value, file)) return;
  const ValueConversion conversion = convertOptionText(entry, value, 0, ValueOrigin::SetupFile);
  if (conversion.result == kValueRefused) {
    const std::string subject = std::string(name) + " in " + file;
    zvWarning("%s\n", describeRefusal(conversion, entry, subject).c_str());
  }
}

void readSetupLines(std::FILE* stream, zvOptions* options, const char* file) {
  char line[kLineSize];
  char name[kNameSize];
  char value[kValueSize];
  while (zvFGetNLine(line, kLineSize, stream) != -1) {
    name[0] = value[0] = '\0';
    zvGetNameValue(line, name, value);
    traceSetupLine(name, value);
    if (value[0] != '\0') applySetupLine(options, name, value, file);
  }
}

void warnCantOpen(const char* path, int error) {
  zvWarning("Can't open file: %s (error code = %d)\n", path, error);  // fixed text
}

void warnNotRegular(const char* path) {
  zvWarning("The setup file %s is not a regular file; it is passed over\n", path);
}

// Reads the setup file, or its copy beside the program, at exact. Only a
// regular file is read: a device or pipe put in its place would be read
// for ever. A missing one is a first run, no fault.
int readRegularSetup(const char* exact, zvOptions* options) {
  std::FILE* stream = nullptr;
  switch (platformOpenRegularFile(exact, false, &stream)) {
    case RegularOpen::kOpened: break;
    case RegularOpen::kNotRegular: warnNotRegular(exact); return 0;
    case RegularOpen::kFailed: warnCantOpen(exact, errno); [[fallthrough]];
    case RegularOpen::kMissing:
      traceSetupNotOpened(exact);
      return 0;
  }
  readSetupLines(stream, options, exact);
  std::fclose(stream);
  return 1;
}

}  // namespace

int readSetupFile(const char* filename, zvOptions* options) {
  char* exact = xzvGetExactName(filename);
  std::FILE* stream = zvOpenFile(exact, "r");
  if (stream == nullptr) {
    traceSetupNotOpened(exact);
    xzvFree(exact);
    return 0;
  }
  readSetupLines(stream, options, exact);
  xzvFree(exact);
  zvCloseFile(stream);
  return 1;
}

int zvReadSetup(const char* filename, zvOptions* options) {
  if (filename == nullptr || filename[0] == '\0' || options == nullptr) return 0;
  traceSetupReading(filename);
  const bool setup_file = isSetupFileName(filename) == 1;
  const char* name = setup_file ? zv_setup_file : filename;
  traceSetupReadingAs(name, zv_setup_file);
  if (!setup_file) return readSetupFile(name, options);
  OwnedText exact(xzvGetExactName(name));
  return readRegularSetup(exact.get(), options);
}

int readFallbackSetup(zvOptions* options) {
  const char* base = zvGetBaseName(zv_setup_file);
  if (base == nullptr) return 0;
  OwnedText path(xjoinText({zvGetDefaultDir(), ZV_DIR_SEP_TEXT, base}));
  if (!zvExists(path.get())) return 0;
  return readRegularSetup(path.get(), options);
}

// --- Writing -----------------------------------------------------------------

namespace {

void writeSetupLines(std::FILE* stream, const zvOptions* options) {
  for (int i = 0; i < options->num_option; ++i) {
    const zvOption* entry = &options->table[i];
    if (entry->label == nullptr || entry->label[0] == '\0') continue;
    char* key = xzvGetOptionLabel(entry, 0);
    if (key != nullptr && key[0] != '\0') {
      std::fprintf(stream, "%s ", key);  // fixed text
      writeOptionValue(stream, entry);
      std::fputc('\n', stream);
    }
    xzvFree(key);
  }
}

bool namesStandardStream(const char* path) {
  const char* base = zvGetBaseName(path);
  return base != nullptr && (std::strcmp(base, "-") == 0 || std::strcmp(base, "stdout") == 0 ||
                             std::strcmp(base, "stdin") == 0);
}

// Writes the lines to stream, which is not closed. A stream that refuses
// them (a full device, a closed pipe) must not pass for a saved setup; an
// error left from earlier output is not ours.
bool writeLinesTo(std::FILE* stream, const zvOptions* options) {
  std::clearerr(stream);
  writeSetupLines(stream, options);
  return std::fflush(stream) == 0 && std::ferror(stream) == 0;
}

// Writes in place: for the standard streams, devices and pipes, which a
// rename would replace instead of writing to.
bool writeInPlace(const char* path, const zvOptions* options) {
  std::FILE* stream = zvOpenFile(path, "w");
  if (stream == nullptr) return false;
  bool written = writeLinesTo(stream, options);
  zvCloseFile(stream);
  return written;
}

// Writes a regular file in place, for a file a rename cannot replace as
// it is; whatever has taken its place meanwhile is left alone.
bool writeRegularInPlace(const char* path, const zvOptions* options) {
  std::FILE* stream = nullptr;
  switch (platformOpenRegularFile(path, true, &stream)) {
    case RegularOpen::kOpened: break;
    case RegularOpen::kNotRegular: warnNotRegular(path); return false;
    case RegularOpen::kMissing:
    case RegularOpen::kFailed: warnCantOpen(path, errno); return false;
  }
  bool written = writeLinesTo(stream, options);
  written = std::fclose(stream) == 0 && written;
  return written;
}

enum class Replacement { Done, Failed, NoTemporary };

// Writes a complete temporary beside path and renames it over path. On any
// failure the temporary is removed and path stays as it was.
Replacement replaceFileAt(const char* path, const zvOptions* options) {
  int temp_size = static_cast<int>(std::strlen(path)) + 16;
  auto* temp = static_cast<char*>(xzvMalloc(temp_size));
  std::FILE* stream = platformCreateTempFileBeside(path, temp, temp_size);
  if (stream == nullptr) {
    xzvFree(temp);
    return Replacement::NoTemporary;
  }
  writeSetupLines(stream, options);
  bool written = std::ferror(stream) == 0;
  written = platformSyncFile(stream) && written;
  written = std::fclose(stream) == 0 && written;
  written = written && platformReplaceFile(temp, path);
  if (!written) {
    warnCantOpen(path, errno);
    std::remove(temp);
  }
  xzvFree(temp);
  return written ? Replacement::Done : Replacement::Failed;
}

// Whether the file at path holds exactly the lines a save would write. A
// run that changed no setting then leaves it alone, and costs no sync.
bool holdsTheLines(const char* path, const zvOptions* options) {
  std::FILE* saved = nullptr;
  if (platformOpenRegularFile(path, false, &saved) != RegularOpen::kOpened) return false;
  char* lines = nullptr;
  std::size_t size = 0;
  std::FILE* memory = open_memstream(&lines, &size);
  bool same = memory != nullptr;
  if (same) {
    writeSetupLines(memory, options);
    same = std::fclose(memory) == 0;
  }
  std::string held;
  char chunk[4096];
  for (std::size_t n; same && held.size() <= size &&
                      (n = std::fread(chunk, 1, sizeof chunk, saved)) > 0;)
    held.append(chunk, n);
  same = same && std::ferror(saved) == 0 && held.size() == size &&
         std::memcmp(held.data(), lines, size) == 0;
  std::fclose(saved);
  std::free(lines);
  return same;
}

// A replaced file is a new one: the names it had besides path still
// name the old one.
void warnOtherLinks(const char* path, std::uint64_t links) {
  if (links == 2) {
    zvWarning("%s was saved as a new file; its other hard link keeps the old settings\n", path);
  } else {
    zvWarning("%s was saved as a new file; its %llu other hard links keep the old settings\n",
              path, static_cast<unsigned long long>(links - 1));
  }
}

// Saves into path, which is no link. The file is replaced in one step,
// so that a run killed while saving never leaves it cut or empty: a file
// the user protected stays untouched, and one whose owner or directory
// forbids a temporary beside it is written in place.
bool saveSetupFile(const char* path, const zvOptions* options) {
  if (!platformWritableOrMissing(path)) {
    warnCantOpen(path, errno);
    return false;
  }
  if (holdsTheLines(path, options)) return true;
  const std::uint64_t links = platformLinkCount(path);
  switch (replaceFileAt(path, options)) {
    case Replacement::Done:
      if (links > 1) warnOtherLinks(path, links);
      return true;
    case Replacement::Failed: return false;
    case Replacement::NoTemporary: break;
  }
  return writeRegularInPlace(path, options);
}

// Saves into the file path reaches through its links, creating it where
// a dangling link points. With regular_only, a target that exists and is
// no regular file is passed over.
bool saveBehindLinks(const char* path, const zvOptions* options, bool regular_only) {
  char target[4096];
  if (!platformFollowLinks(path, target, sizeof target)) {
    warnCantOpen(path, errno);
    return false;
  }
  if (regular_only && zvExists(target) && !platformIsRegularFile(target)) {
    warnNotRegular(path);
    return false;
  }
  return saveSetupFile(target, options);
}

// The setup file is only ever a regular file; a file named otherwise may
// also be a standard stream, a device or a pipe.
bool writeSetupFile(const char* exact, const zvOptions* options, bool setup_file) {
  if (setup_file) return saveBehindLinks(exact, options, true);
  if (namesStandardStream(exact) || platformIsSpecialFile(exact))
    return writeInPlace(exact, options);
  return saveBehindLinks(exact, options, false);
}

}  // namespace

int zvWriteSetup(const char* filename, zvOptions* options) {
  if (filename == nullptr || filename[0] == '\0' || options == nullptr) return 0;
  const bool setup_file = isSetupFileName(filename) == 1;
  const char* name = setup_file ? zv_setup_file : filename;
  char* exact = xzvGetExactName(name);
  traceSetupWriting(exact);
  bool written = writeSetupFile(exact, options, setup_file);
  if (written) {
    traceSetupWritten();
  } else {
    zvMessage("Can't open setup file: %s\n", exact);  // fixed text
  }
  xzvFree(exact);
  return written ? 1 : 0;
}

int zvSaveSetup(void) { return zvWriteSetup(zv_setup_file, zv_current_options); }
