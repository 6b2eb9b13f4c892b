// Bounded copy and append, and ASCII case-insensitive comparison.
#include <cstring>

#include "runtime/text.h"

// Copying and appending cut the text to fit size bytes, terminator included, and return the
// destination without telling that anything was cut: "abcdef" copied into 4 bytes leaves "abc". A
// null source counts as empty, here and in the comparison. zvStrCat measures the destination
// first, so that must already be terminated.
char* zvStrCopy(char* destination, int size, const char* source) {
  if (destination == nullptr || size < 1) return nullptr;
  std::size_t keep = source != nullptr ? std::strlen(source) : 0;
  if (keep > static_cast<std::size_t>(size - 1)) keep = static_cast<std::size_t>(size - 1);
  std::memcpy(destination, source != nullptr ? source : "", keep);
  destination[keep] = '\0';
  return destination;
}

char* zvStrCat(char* destination, int size, const char* source) {
  if (destination == nullptr) return nullptr;
  if (source == nullptr || source[0] == '\0') return destination;
  if (size < 1) return destination;
  std::size_t length = std::strlen(destination);
  if (length + 1 >= static_cast<std::size_t>(size)) {
    destination[size - 1] = '\0';  // full already: nothing fits
    return destination;
  }
  // With size 8 and "abc" in place, 4 bytes remain beside the terminator.
  std::size_t room = static_cast<std::size_t>(size) - length - 1;
  std::size_t keep = std::strlen(source);
  if (keep > room) keep = room;
  std::memcpy(destination + length, source, keep);
  destination[length + keep] = '\0';
  return destination;
}

namespace {
// Folding by hand keeps the result independent of the locale.
int foldAscii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }
}  // namespace

int zvStrCaseCmp(const char* a, const char* b) {
  if (a == nullptr) a = "";
  if (b == nullptr) b = "";
  const auto* x = reinterpret_cast<const unsigned char*>(a);
  const auto* y = reinterpret_cast<const unsigned char*>(b);
  for (;; ++x, ++y) {
    int difference = foldAscii(*x) - foldAscii(*y);
    // Testing one string's end is enough: with no difference, both end here.
    if (difference != 0 || *x == '\0') return difference;
  }
}
