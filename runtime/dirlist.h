/* Directory listing: every entry, "." and ".." included. */
#ifndef ZV_RUNTIME_DIRLIST_H
#define ZV_RUNTIME_DIRLIST_H

#include "runtime/compiler.h"

ZV_BEGIN_DECLS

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
