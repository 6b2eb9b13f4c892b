/* Allocation that never returns NULL: running out of memory ends the process
   with status -1. Blocks from every x-function are released with xzvFree. */
#ifndef ZV_RUNTIME_MEMORY_H
#define ZV_RUNTIME_MEMORY_H

#include "runtime/compiler.h"

ZV_BEGIN_DECLS

/* size bytes, or 1 byte when size is 0 or less; not cleared. */
void* xzvMalloc(int size);
/* Resizes block (or allocates when block is NULL), keeping its contents. */
void* xzvRealloc(void* block, int size);
/* Releases a block from any x-function; NULL does nothing. */
void xzvFree(void* block);
/* A new copy of text, or NULL for NULL. */
char* xzvStrClone(const char* text);

ZV_END_DECLS

#ifdef __cplusplus
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <string_view>

// A block for length bytes and a terminator. A length beyond what the
// allocators can count ends the process as a failed allocation does,
// rather than wrapping into a block that is too small.
char* xallocText(std::size_t length);
// The parts one after another, as a new text of exactly their length.
char* xjoinText(std::initializer_list<std::string_view> parts);

struct XzvFree {
  void operator()(void* block) const { xzvFree(block); }
};
// A text from an x-function, released with xzvFree.
using OwnedText = std::unique_ptr<char, XzvFree>;
#endif

#endif
