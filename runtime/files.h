/* Files by name: opening them, with "-", "stdin" and "stdout" naming the
   recorded standard streams; whether a name exists, whether it is a
   directory and its size; directory listings. */
#ifndef ZV_RUNTIME_FILES_H
#define ZV_RUNTIME_FILES_H

#include <stdint.h>
#include <stdio.h>

#include "runtime/compiler.h"

ZV_BEGIN_DECLS

FILE* zvOpenFile(const char* name, const char* mode);
/* Leaves the recorded standard input and output open (and returns 0). */
int zvCloseFile(FILE* stream);

/* 1 when the attributes of path could be read; is_dir and size optional. */
int zvGetFileInfo(const char* path, int* is_dir, uint64_t* size);
int zvExists(const char* path);
/* 1 for an existing name that is not a directory. */
int zvIsFile(const char* path);

/* A directory listing: every entry, "." and ".." included. */
typedef struct zvDirEntry {
  char d_name[1024];
  unsigned short d_namlen;
} zvDirEntry;

typedef struct zvDir zvDir;

/* NULL for a NULL name; a missing directory shows at the first read. */
zvDir* zvOpenDir(const char* name);
/* The next entry, or NULL at the end, on error or for a NULL listing. */
zvDirEntry* zvReadDir(zvDir* listing);
/* 0, or -1 for NULL. */
int zvCloseDir(zvDir* listing);

ZV_END_DECLS

#endif
