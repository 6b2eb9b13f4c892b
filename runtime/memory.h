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

#endif
