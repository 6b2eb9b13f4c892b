// Base names, suffixes, full paths and the separator helpers under them.
#include <cstring>

#include "runtime/memory.h"
#include "runtime/pathsep.h"
#include "runtime/paths.h"
#include "runtime/platform.h"
#include "runtime/text.h"

// Splits paths at the last separator, on which the trimming, cutting, joining and base-name
// functions all rest. The suffix functions look only within the base name, so the dot in
// "a.d/file" starts no suffix. Edits happen in place, and zvGetBaseName returns a pointer into its
// argument, so a later change to that path shows in the result.
char* lastSeparator(const char* text) {
  char* slash = zvStrRChr(text, '/');
  char* backslash = zvStrRChr(text, '\\');
  if (slash == nullptr) return backslash;
  if (backslash == nullptr) return slash;
  return slash > backslash ? slash : backslash;
}

bool endsInSeparator(const char* text) {
  const char* separator = lastSeparator(text);
  return separator != nullptr && separator[1] == '\0';
}

void removeTrailingSeparator(char* path) {
  char* separator = lastSeparator(path);
  if (separator != nullptr && separator[1] == '\0' && separator != path) *separator = '\0';
}

void cutAtLastSeparator(char* path) {
  char* separator = lastSeparator(path);
  if (separator == nullptr) return;
  // "a/b/" loses just its final separator and becomes "a/b".
  separator[separator == path ? 1 : 0] = '\0';
}

bool appendPathPart(char* buf, int size, const char* part) {
  // Length of the uncut result, taken before buf grows: "/a" and "b" want 3, then 4 with the
  // separator.
  std::size_t wanted = std::strlen(buf) + std::strlen(part);
  if (!endsInSeparator(buf)) {
    zvStrCat(buf, size, ZV_DIR_SEP_TEXT);
    ++wanted;
  }
  zvStrCat(buf, size, part);
  return std::strlen(buf) == wanted;
}

char* zvGetBaseName(const char* path) {
  if (path == nullptr || path[0] == '\0') return nullptr;
  char* separator = lastSeparator(path);
  if (separator == nullptr) return const_cast<char*>(path);
  return separator[1] != '\0' ? separator + 1 : nullptr;
}

char* xzvGetBaseName(const char* path) { return xzvStrClone(zvGetBaseName(path)); }

namespace {

// The last '.' of the base name of path, or nullptr.
char* suffixOf(const char* path) { return zvStrRChr(zvGetBaseName(path), '.'); }

}  // namespace

int zvRemoveSuffix(char* path, char* suffix) {
  if (path == nullptr) return 0;
  char* dot = suffixOf(path);
  // Copied before the cut below empties it: "a.tar.gz" gives ".gz" and leaves "a.tar".
  zvStrCopy(suffix, 256, dot);
  if (dot != nullptr) *dot = '\0';
  return 1;
}

int zvEqSuffix(const char* a, const char* b) {
  const char* dot_a = suffixOf(a);
  const char* dot_b = suffixOf(b);
  // Two names without suffixes do not count as equal.
  return dot_a != nullptr && dot_b != nullptr && zvStrCaseCmp(dot_a + 1, dot_b + 1) == 0;
}

int zvIsFullPath(const char* path) {
  return path != nullptr && (path[0] == '/' || path[0] == '\\');
}
