// The name of the process's setup file.
#include <cstring>

#include "options/setup.h"
#include "runtime/diagnostics.h"
#include "runtime/directories.h"
#include "runtime/memory.h"
#include "runtime/paths.h"
#include "runtime/platform.h"
#include "runtime/textblock.h"

// Holds the one setup file path that reading and writing share, and tells whether another name
// refers to it. zvSetSetup replaces the path with a newly allocated text, so pointers taken from
// it earlier become invalid.
char* zv_setup_file = nullptr;

namespace {

// dir, the separator and base, as a new text.
char* xjoinPath(const char* dir, const char* base) {
  const int size = static_cast<int>(std::strlen(dir) + std::strlen(base) + 2);
  zvDebug(100, "zvSetSetup", "size = %d, appdir = %s, basename = %s\n", size, dir, base);
  return xjoinText({dir, ZV_DIR_SEP_TEXT, base});
}

}  // namespace

void zvSetSetup(const char* filename) {
  // The old text is freed before filename is read, so filename must not point into it.
  xzvFree(zv_setup_file);
  zv_setup_file = nullptr;
  if (filename == nullptr || filename[0] == '\0') return;
  zvDebug(20, "zvSetSetup", "filename = %s\n", filename);
  const char* base = zvGetBaseName(filename);
  if (zvIsFullPath(filename) || base == nullptr) {
    zv_setup_file = xzvStrClone(filename);
  } else {
    zv_setup_file = xjoinPath(zvGetApplicationDir(nullptr), base);
  }
  zvDebug(80, "zvSetSetup", "zv_setup_file = %s\n", zv_setup_file);
}

// Directories are ignored: with /a/b/app.cfg stored, both app.cfg and /c/app.cfg match, but
// App.cfg does not.
int isSetupFileName(const char* filename) {
  if (zv_setup_file == nullptr) return 0;
  const char* base = zvGetBaseName(filename);
  const char* setup_base = zvGetBaseName(zv_setup_file);
  return base != nullptr && setup_base != nullptr && std::strcmp(base, setup_base) == 0;
}
