// Writing the labelled options to a setup file. A file is replaced in one
// step (a complete temporary beside it, renamed over it), so two runs that
// end together, or a run killed while writing, never leave a mixed or cut
// file behind.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "options/options.h"
#include "options/optionvariable.h"
#include "options/setup.h"
#include "runtime/diagnostics.h"
#include "runtime/files.h"
#include "runtime/memory.h"
#include "runtime/paths.h"
#include "runtime/platform.h"
#include "runtime/textline.h"

namespace {

constexpr const char* kLabel = "zvWriteSetup";

// A text value with the escapes the reader undoes; two blanks for none, so
// that the line reads back as an empty value.
void writeText(std::FILE* stream, const char* text) {
  if (text == nullptr || text[0] == '\0') {
    std::fputs("  ", stream);
  } else {
    zvFPutEscapedString(text, stream);
  }
}

void writeCharArray(std::FILE* stream, const zvOption* entry) {
  char text[ZV_OPTION_VALUE_SIZE];
  std::size_t length = charArrayLength(entry);
  std::memcpy(text, entry->value, length);
  text[length] = '\0';
  writeText(stream, text);
}

// One byte goes through the escapes too: a '#', quotation mark or line feed
// written bare would break the line. A zero byte writes nothing.
void writeChar(std::FILE* stream, char c) {
  const char text[] = {c, '\0'};
  if (c != '\0') zvFPutEscapedString(text, stream);
}

void writeValue(std::FILE* stream, const zvOption* entry) {
  if (entry->value == nullptr) return;
  switch (optionTypeCode(entry)) {
    case ZV_TYPE_BOOLEAN:
      std::fputs(optionVariable<int>(entry) == 1 ? "True" : "False", stream);
      break;
    case ZV_TYPE_STRING:
      writeText(stream, optionVariable<char*>(entry));
      break;
    case ZV_TYPE_INT:
      std::fprintf(stream, "%d", optionVariable<int>(entry));
      break;
    case ZV_TYPE_SHORT:
      std::fprintf(stream, "%d", static_cast<int>(optionVariable<std::int16_t>(entry)));
      break;
    case ZV_TYPE_LONG:
    case ZV_TYPE_LONG_ALT:
      std::fprintf(stream, "%ld", static_cast<long>(optionVariable<std::int32_t>(entry)));
      break;
    case ZV_TYPE_FLOAT:
      std::fprintf(stream, "%f", static_cast<double>(optionVariable<float>(entry)));
      break;
    case ZV_TYPE_DOUBLE:
      std::fprintf(stream, "%f", optionVariable<double>(entry));
      break;
    case ZV_TYPE_CHAR:
      writeChar(stream, optionVariable<char>(entry));
      break;
    case ZV_TYPE_CHAR_ARRAY:
      writeCharArray(stream, entry);
      break;
    default:
      break;
  }
}

void writeSetupLines(std::FILE* stream, const zvOptions* options) {
  for (int i = 0; i < options->num_option; ++i) {
    const zvOption* entry = &options->table[i];
    if (entry->label == nullptr || entry->label[0] == '\0') continue;
    char* key = xzvGetOptionLabel(entry, 0);
    if (key != nullptr && key[0] != '\0') {
      std::fprintf(stream, "%s ", key);
      writeValue(stream, entry);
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

// Writes in place: for the standard streams and for devices and pipes,
// which a rename would replace instead of writing to.
bool writeInPlace(const char* path, const zvOptions* options) {
  std::FILE* stream = zvOpenFile(path, "w");
  if (stream == nullptr) return false;
  // A stream that refuses the lines (a full device, a closed pipe) must not
  // pass for a saved setup; an error left from earlier output is not ours.
  std::clearerr(stream);
  writeSetupLines(stream, options);
  bool written = std::fflush(stream) == 0 && std::ferror(stream) == 0;
  zvCloseFile(stream);
  return written;
}

// Writes a complete temporary beside path and renames it over path. On any
// failure the temporary is removed and path stays as it was.
bool replaceFileAt(const char* path, const zvOptions* options) {
  int temp_size = static_cast<int>(std::strlen(path)) + 16;
  auto* temp = static_cast<char*>(xzvMalloc(temp_size));
  std::FILE* stream = platformCreateTempFileBeside(path, temp, temp_size);
  if (stream == nullptr) {
    int error = errno;
    zvWarning("Can't open file: %s (error code = %d)\n", path, error);
    xzvFree(temp);
    return false;
  }
  writeSetupLines(stream, options);
  bool written = std::ferror(stream) == 0;
  written = platformSyncFile(stream) && written;
  written = std::fclose(stream) == 0 && written;
  written = written && platformReplaceFile(temp, path);
  if (!written) std::remove(temp);
  xzvFree(temp);
  return written;
}

// Replaces the file path names; through a symbolic link, the file it
// points to, so that the link stays.
bool replaceSetupFile(const char* path, const zvOptions* options) {
  char target[4096];
  return replaceFileAt(platformResolveLinks(path, target, sizeof target) ? target : path, options);
}

// A relative name whose exact name was cut to the path limit names another
// file; writing there could overwrite something unrelated.
bool exactNameIsWhole(const char* name, const char* exact) {
  const char* base = zvGetBaseName(name);
  if (base == nullptr) return true;
  std::size_t base_length = std::strlen(base), exact_length = std::strlen(exact);
  return exact_length >= base_length &&
         std::strcmp(exact + exact_length - base_length, base) == 0;
}

bool writeSetupFile(const char* name, const char* exact, const zvOptions* options) {
  if (namesStandardStream(exact) || platformIsSpecialFile(exact)) return writeInPlace(exact, options);
  if (!exactNameIsWhole(name, exact)) return false;
  return replaceSetupFile(exact, options);
}

}  // namespace

int zvWriteSetup(const char* filename, zvOptions* options) {
  if (filename == nullptr || filename[0] == '\0' || options == nullptr) return 0;
  const char* name = isSetupFileName(filename) ? zv_setup_file : filename;
  char* exact = xzvGetExactName(name);
  zvDebug(40, kLabel, "exactname = %s\n", exact);
  bool written = writeSetupFile(name, exact, options);
  if (written) {
    zvDebug(40, kLabel, "done\n");
  } else {
    zvMessage("Can't open setup file: %s\n", exact);
  }
  xzvFree(exact);
  return written ? 1 : 0;
}

int zvSaveSetup(void) { return zvWriteSetup(zv_setup_file, zv_current_options); }
