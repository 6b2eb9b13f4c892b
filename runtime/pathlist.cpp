// ';'-separated lists of directories.
#include <cstring>

#include "runtime/memory.h"
#include "runtime/paths.h"
#include "runtime/text.h"
#include "runtime/textblock.h"

// Joins and picks apart ';' lists as plain text, handing back null or a new block that the caller
// releases with xzvFree.
char* xzvAppendPathList(const char* list, const char* addition) {
  if (addition == nullptr || addition[0] == '\0') return xzvStrClone(list);
  if (list == nullptr) list = "";  // no list yet: the same as an empty one
  return xjoinText({list, addition[0] == ';' ? "" : ";", addition});
}

char* xzvGetPathListItem(const char* list, int index) {
  if (list == nullptr || list[0] == '\0' || index < 0) return nullptr;
  const char* entry = list;
  // Each pass steps over one separator: in "a;b;c", index 2 lands on "c", while index 3 runs out
  // and gives null.
  for (int i = 0; i < index; ++i) {
    const char* separator = zvStrChr(entry, ';');
    if (separator == nullptr) return nullptr;
    entry = separator + 1;
  }
  if (entry[0] == '\0') return nullptr;  // nothing after a final ';'
  const char* end = zvStrChr(entry, ';');
  std::size_t length = end != nullptr ? static_cast<std::size_t>(end - entry) : std::strlen(entry);
  // An entry inside list may end at a ';' instead of a terminator, hence this temporary copy.
  char* text = xjoinText({std::string_view(entry, length)});
  char* exact = xzvGetExactName(text);
  xzvFree(text);
  return exact;
}
