// Opening files by name, where "-", "stdin" and "stdout" name the recorded
// standard streams.
#include "runtime/files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "runtime/diagnostics.h"
#include "runtime/fileinfo.h"
#include "runtime/paths.h"
#include "runtime/recordedstreams.h"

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
    zvWarning("Can't open file: %s (error code = %d)\n", name, error);
  }
  return stream;
}

int zvCloseFile(FILE* stream) {
  if (stream == nullptr) return EOF;
  if (stream == recordedStdin() || stream == recordedStdout()) return 0;
  return std::fclose(stream);
}
