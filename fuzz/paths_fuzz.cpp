// Arbitrary names through the exact-name expansion and arbitrary lists
// through the path-list join and split: every answer is a full path, a
// plain relative name comes back whole under the current directory, and a
// list never has more entries than its separators allow.
//
// Input: a list, a zero byte, then the text appended to it; the list is
// also expanded as a single name.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/harness.h"
#include "runtime/directories.h"
#include "runtime/memory.h"
#include "runtime/paths.h"

namespace {

// A relative name that is no '~', "." or ".." form: never cut, however long.
bool isPlainRelative(const char* name) {
  return name[0] != '\0' && name[0] != '~' && name[0] != '.' && !zvIsFullPath(name);
}

void checkExactName(const char* name) {
  char* exact = xzvGetExactName(name);
  fuzz::check(exact != nullptr && zvIsFullPath(exact));
  if (isPlainRelative(name)) {
    const std::string current = zvGetCurrentDir();
    const std::string separator = current.ends_with('/') ? "" : "/";
    fuzz::check(exact == current + separator + name);
  }
  xzvFree(exact);
  xzvFree(xzvGetDirName(name));
  xzvFree(xzvGetBaseName(name));
}

std::size_t separators(const std::string& list) {
  std::size_t count = 0;
  for (char c : list) count += c == ';' ? 1 : 0;
  return count;
}

// Every entry of list is a full path; returns how many there are.
std::size_t checkEntries(const char* list) {
  std::size_t count = 0;
  while (char* entry = xzvGetPathListItem(list, static_cast<int>(count))) {
    fuzz::check(zvIsFullPath(entry));
    xzvFree(entry);
    ++count;
  }
  return count;
}

void checkList(const std::string& list, const std::string& addition) {
  fuzz::check(checkEntries(list.c_str()) <= separators(list) + 1);
  char* joined = xzvAppendPathList(list.c_str(), addition.c_str());
  fuzz::check(joined != nullptr);
  const std::string text = joined;
  fuzz::check(text.compare(0, list.size(), list) == 0);
  fuzz::check(checkEntries(joined) <= separators(text) + 1);
  xzvFree(joined);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::TwoTexts texts = fuzz::twoTextsOf(data, size);
  checkExactName(texts.first.c_str());
  checkList(texts.first, texts.second);
  return 0;
}
