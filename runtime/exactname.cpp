// Full paths for names given relative to the current or home directory, and
// the directory part of such a name.
#include <cstring>

#include "runtime/diagnostics.h"
#include "runtime/directories.h"
#include "runtime/memory.h"
#include "runtime/pathsep.h"
#include "runtime/paths.h"
#include "runtime/platform.h"
#include "runtime/text.h"
#include "runtime/textblock.h"

namespace {

constexpr int kNameSize = 256;

bool isSeparatorChar(char c) { return c == '/' || c == '\\'; }

// first, ZV_DIR_SEP (unless first already ends in one) and second, as a new
// text of exactly their length.
char* xjoinExact(const char* first, const char* second) {
  return xjoinText({first, endsInSeparator(first) ? "" : ZV_DIR_SEP_TEXT, second});
}

// "~/rest" is rest under the home directory; "~rest" is the base name of
// rest (or rest itself when it has none) under the current directory.
char* xtildeName(const char* rest) {
  if (isSeparatorChar(rest[0])) return xjoinExact(zvGetHomeDir(), rest + 1);
  const char* base = zvGetBaseName(rest);
  return xjoinExact(zvGetCurrentDir(), base != nullptr ? base : rest);
}

// Whether name is dots followed by a separator; the rest follows it.
bool startsWithDotsAndSeparator(const char* name, const char* dots, const char** rest) {
  std::size_t length = std::strlen(dots);
  if (std::strncmp(name, dots, length) != 0 || !isSeparatorChar(name[length])) return false;
  *rest = name + length + 1;
  return true;
}

// The relative forms, resolved against the current directory into buf
// (kNameSize bytes), cut where they do not fit.
void relativeName(char* buf, const char* name) {
  zvStrCopy(buf, kNameSize, zvGetCurrentDir());
  const char* rest = nullptr;
  if (std::strcmp(name, "..") == 0) {
    cutAtLastSeparator(buf);
  } else if (startsWithDotsAndSeparator(name, "..", &rest)) {
    cutAtLastSeparator(buf);
    appendPathPart(buf, kNameSize, rest);
  } else if (std::strcmp(name, ".") == 0) {
    // the current directory itself
  } else if (startsWithDotsAndSeparator(name, ".", &rest)) {
    appendPathPart(buf, kNameSize, rest);
  } else {
    appendPathPart(buf, kNameSize, name);
  }
}

}  // namespace

char* xzvGetExactName(const char* name) {
  if (name == nullptr || name[0] == '\0') return xzvStrClone(zvGetCurrentDir());
  if (name[0] == '~') return xtildeName(name + 1);
  if (zvIsFullPath(name)) return xzvStrClone(name);
  char buf[kNameSize];
  relativeName(buf, name);
  return xzvStrClone(buf);
}

char* xzvGetDirName(const char* name) {
  char* exact = xzvGetExactName(name);
  char* separator = lastSeparator(exact);
  if (separator == nullptr) {
    zvDebug(80, "xzvGetDirName", "dir separator not found: %s\n", exact);
    xzvFree(exact);
    return xzvStrClone(kRootDir);
  }
  zvDebug(80, "xzvGetDirName", "dir separator found: %s\n", separator);
  cutAtLastSeparator(exact);
  return exact;
}
