// Whether a name exists, whether it is a directory, and its size.
#include "runtime/fileinfo.h"

#include "runtime/diagnostics.h"
#include "runtime/platform.h"

// One platform query serves all three functions. The outputs are written only after it succeeds,
// so a caller's preset values survive a failure.
int zvGetFileInfo(const char* path, int* is_dir, uint64_t* size) {
  if (path == nullptr || path[0] == '\0') return 0;
  bool directory = false;
  std::uint64_t bytes = 0;
  if (!platformFileInfo(path, &directory, &bytes)) {
    zvDebug(50, "zvGetFileInfo", "GetFileAttributesEx failed\n");
    return 0;
  }
  zvDebug(50, "zvGetFileInfo", "GetFileAttributesEx OK\n");
  if (is_dir != nullptr) *is_dir = directory ? 1 : 0;
  if (size != nullptr) *size = bytes;
  return 1;
}

int zvExists(const char* path) { return zvGetFileInfo(path, nullptr, nullptr); }

int zvIsFile(const char* path) {
  int is_dir = 0;
  // A failed query gives 0 whatever is_dir holds, so a name that cannot be queried is no file.
  return zvGetFileInfo(path, &is_dir, nullptr) && !is_dir ? 1 : 0;
}
