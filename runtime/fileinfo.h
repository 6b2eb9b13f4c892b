/* Whether a name exists, whether it is a directory, and its size. */
#ifndef ZV_RUNTIME_FILEINFO_H
#define ZV_RUNTIME_FILEINFO_H

#include <stdint.h>

#include "runtime/compiler.h"

ZV_BEGIN_DECLS

/* 1 when the attributes of path could be read; is_dir and size optional. */
int zvGetFileInfo(const char* path, int* is_dir, uint64_t* size);
int zvExists(const char* path);
/* 1 for an existing name that is not a directory. */
int zvIsFile(const char* path);

ZV_END_DECLS

#endif
