// Path text: separators, base names, suffixes, full paths, exact names for
// names given relative to the current or home directory, and ';'-separated
// path lists.
#include <cstring>

#include "runtime/directories.h"
#include "runtime/memory.h"
#include "runtime/paths.h"
#include "runtime/platform.h"
#include "runtime/text.h"
#include "runtime/traces.h"

// --- Separators, base names and suffixes -------------------------------------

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
  separator[separator == path ? 1 : 0] = '\0';
}

bool appendPathPart(char* buf, int size, const char* part) {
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
  zvStrCopy(suffix, 256, dot);
  if (dot != nullptr) *dot = '\0';
  return 1;
}

int zvEqSuffix(const char* a, const char* b) {
  const char* dot_a = suffixOf(a);
  const char* dot_b = suffixOf(b);
  return dot_a != nullptr && dot_b != nullptr && zvStrCaseCmp(dot_a + 1, dot_b + 1) == 0;
}

int zvIsFullPath(const char* path) {
  return path != nullptr && (path[0] == '/' || path[0] == '\\');
}

// --- Exact names -------------------------------------------------------------

namespace {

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

// The relative forms, resolved against the current directory as a new
// text. It has room for the directory, a separator and the whole name, so
// no name is ever cut into another.
char* xrelativeName(const char* name) {
  const char* current = zvGetCurrentDir();
  const int size = static_cast<int>(std::strlen(current) + std::strlen(name) + 2);
  auto* buf = static_cast<char*>(xzvMalloc(size));
  zvStrCopy(buf, size, current);
  const char* rest = nullptr;
  if (std::strcmp(name, "..") == 0) {
    cutAtLastSeparator(buf);
  } else if (startsWithDotsAndSeparator(name, "..", &rest)) {
    cutAtLastSeparator(buf);
    appendPathPart(buf, size, rest);
  } else if (std::strcmp(name, ".") == 0) {
    // the current directory itself
  } else if (startsWithDotsAndSeparator(name, ".", &rest)) {
    appendPathPart(buf, size, rest);
  } else {
    appendPathPart(buf, size, name);
  }
  return buf;
}

}  // namespace

char* xzvGetExactName(const char* name) {
  if (name == nullptr || name[0] == '\0') return xzvStrClone(zvGetCurrentDir());
  if (name[0] == '~') return xtildeName(name + 1);
  if (zvIsFullPath(name)) return xzvStrClone(name);
  return xrelativeName(name);
}

char* xzvGetDirName(const char* name) {
  char* exact = xzvGetExactName(name);
  char* separator = lastSeparator(exact);
  if (separator == nullptr) {
    traceDirSeparatorNotFound(exact);
    xzvFree(exact);
    return xzvStrClone(kRootDir);
  }
  traceDirSeparatorFound(separator);
  cutAtLastSeparator(exact);
  return exact;
}

// --- Path lists --------------------------------------------------------------

char* xzvAppendPathList(const char* list, const char* addition) {
  if (addition == nullptr || addition[0] == '\0') return xzvStrClone(list);
  if (list == nullptr) list = "";  // no list yet: the same as an empty one
  return xjoinText({list, addition[0] == ';' ? "" : ";", addition});
}

char* xzvGetPathListItem(const char* list, int index) {
  if (list == nullptr || index < 0) return nullptr;
  // Empty entries ("a;;b", a leading or final ';') are nothing: taken as
  // the current directory they would let a stray ';' load whatever lies
  // there. Only "." names the current directory.
  int seen = 0;
  for (const char* entry = list;;) {
    const char* end = zvStrChr(entry, ';');
    const std::size_t length =
        end != nullptr ? static_cast<std::size_t>(end - entry) : std::strlen(entry);
    if (length > 0 && seen++ == index) {
      OwnedText text(xjoinText({std::string_view(entry, length)}));
      return xzvGetExactName(text.get());
    }
    if (end == nullptr) return nullptr;
    entry = end + 1;
  }
}
