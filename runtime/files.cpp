// Files by name: opening them (with "-", "stdin" and "stdout" naming the
// recorded standard streams), their information, and directory listings.
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>

#include "runtime/diagnostics.h"
#include "runtime/files.h"
#include "runtime/memory.h"
#include "runtime/paths.h"
#include "runtime/platform.h"
#include "runtime/text.h"
#include "runtime/traces.h"

// --- Opening files -----------------------------------------------------------

namespace {

bool isNamed(const char* base, const char* name) {
  return base != nullptr && std::strcmp(base, name) == 0;
}

// Whether base names a recorded standard stream in mode; stream receives
// that stream (none when none was recorded).
bool standardStreamFor(const char* base, const char* mode, std::FILE** stream) {
  if ((mode[0] == 'r' && isNamed(base, "-")) || isNamed(base, "stdin")) {
    *stream = recordedStdin();
    return true;
  }
  if ((mode[0] == 'w' && isNamed(base, "-")) || isNamed(base, "stdout")) {
    *stream = recordedStdout();
    return true;
  }
  return false;
}

}  // namespace

FILE* zvOpenFile(const char* name, const char* mode) {
  if (name == nullptr || name[0] == '\0' || mode == nullptr || mode[0] == '\0') return nullptr;
  std::FILE* stream = nullptr;
  if (standardStreamFor(zvGetBaseName(name), mode, &stream)) return stream;
  int is_dir = 0;
  errno = 0;
  // A directory opens as a stream here but yields no bytes; it is no file.
  if (zvGetFileInfo(name, &is_dir, nullptr) && is_dir) {
    errno = EISDIR;
  } else {
    stream = std::fopen(name, mode);
  }
  if (stream == nullptr) {
    int error = errno;
    zvWarning("Can't open file: %s (error code = %d)\n", name, error);  // fixed text
  }
  return stream;
}

int zvCloseFile(FILE* stream) {
  if (stream == nullptr) return EOF;
  if (stream == recordedStdin() || stream == recordedStdout()) return 0;
  return std::fclose(stream);
}

// --- File information --------------------------------------------------------

int zvGetFileInfo(const char* path, int* is_dir, uint64_t* size) {
  if (path == nullptr || path[0] == '\0') return 0;
  bool directory = false;
  std::uint64_t bytes = 0;
  const bool found = platformFileInfo(path, &directory, &bytes);
  traceFileInfo(found);
  if (!found) return 0;

  if (is_dir != nullptr) *is_dir = directory ? 1 : 0;
  if (size != nullptr) *size = bytes;
  return 1;
}

int zvExists(const char* path) { return zvGetFileInfo(path, nullptr, nullptr); }

int zvIsFile(const char* path) {
  int is_dir = 0;
  return zvGetFileInfo(path, &is_dir, nullptr) && !is_dir ? 1 : 0;
}

// --- Directory listing -------------------------------------------------------

static_assert(sizeof(zvDirEntry) == 1026);
static_assert(offsetof(zvDirEntry, d_name) == 0);
static_assert(offsetof(zvDirEntry, d_namlen) == 1024);

// The name is kept whole, however long: the system alone says whether it
// can be listed.
struct zvDir {
  char* name;            // owned
  PlatformDir* handle;   // nullptr until the first read
  const char* match;     // the platform's name of the current entry
  bool finished;         // the search ended or could not start
  zvDirEntry entry;
};

zvDir* zvOpenDir(const char* name) {
  if (name == nullptr) return nullptr;
  zvDir* listing = new (xzvMalloc(static_cast<int>(sizeof(zvDir)))) zvDir{};
  listing->name = xzvStrClone(name);
  return listing;
}

namespace {

bool startSearch(zvDir* listing) {
  listing->handle = platformOpenDir(listing->name);
  return listing->handle != nullptr;
}

}  // namespace

zvDirEntry* zvReadDir(zvDir* listing) {
  if (listing == nullptr || listing->finished) return nullptr;
  if (listing->handle == nullptr && !startSearch(listing)) {
    listing->finished = true;
    return nullptr;
  }
  listing->match = platformReadDir(listing->handle);
  if (listing->match == nullptr) {
    listing->finished = true;
    return nullptr;
  }
  zvStrCopy(listing->entry.d_name, sizeof listing->entry.d_name, listing->match);
  listing->entry.d_namlen = static_cast<unsigned short>(std::strlen(listing->entry.d_name));
  return &listing->entry;
}

int zvCloseDir(zvDir* listing) {
  if (listing == nullptr) return -1;
  platformCloseDir(listing->handle);
  xzvFree(listing->name);
  listing->~zvDir();
  xzvFree(listing);
  return 0;
}
