// Allocation that ends the process instead of returning NULL, so that no
// caller tests for it, and the texts made from it.
#include <climits>
#include <cstdlib>
#include <cstring>

#include "runtime/diagnostics.h"
#include "runtime/memory.h"

namespace {
// Funnels each allocation made here through xzvMalloc or xzvRealloc, and text lengths first
// through xallocText, which adds the terminator. Sizes below 1 become 1, since the C library may
// answer a zero request with null, which would look like failure. Callers skip the null test
// because zvError ends the process when memory runs out.
int adjustedSize(int size) { return size > 0 ? size : 1; }
}  // namespace

void* xzvMalloc(int size) {
  size = adjustedSize(size);
  void* block = std::malloc(static_cast<std::size_t>(size));
  if (block == nullptr) zvError(-1, "Can't malloc %d bytes\n", size);  // fixed text
  return block;
}

void* xzvRealloc(void* block, int size) {
  if (block == nullptr) return xzvMalloc(size);
  size = adjustedSize(size);
  void* resized = std::realloc(block, static_cast<std::size_t>(size));
  if (resized == nullptr) zvError(-1, "Can't realloc %d bytes\n", size);  // fixed text
  return resized;
}

void xzvFree(void* block) { std::free(block); }

char* xzvStrClone(const char* text) {
  if (text == nullptr) return nullptr;
  std::size_t length = std::strlen(text);
  char* copy = xallocText(length);
  std::memcpy(copy, text, length + 1);
  return copy;
}

char* xallocText(std::size_t length) {
  // INT_MAX itself is refused too: 2147483647 plus the terminator no longer fits the int that
  // xzvMalloc takes.
  if (length >= static_cast<std::size_t>(INT_MAX))
    zvError(-1, "Can't malloc %zu bytes\n", length + 1);  // fixed text
  return static_cast<char*>(xzvMalloc(static_cast<int>(length + 1)));
}

char* xjoinText(std::initializer_list<std::string_view> parts) {
  std::size_t length = 0;
  for (std::string_view part : parts) length += part.size();
  char* text = xallocText(length);
  char* end = text;
  for (std::string_view part : parts) {
    // Views need not be terminated, so their sizes bound the copy.
    std::memcpy(end, part.data(), part.size());
    end += part.size();
  }
  *end = '\0';
  return text;
}
