/* Path text: base names, suffixes, full paths, exact names and path lists.
   Both '/' and the backslash separate parts when a path is read; joins write
   '/'. */
#ifndef ZV_RUNTIME_PATHS_H
#define ZV_RUNTIME_PATHS_H

#include "runtime/compiler.h"

ZV_BEGIN_DECLS

/* Pointer into path at its base name; NULL when path is NULL, empty or ends
   in a separator. */
char* zvGetBaseName(const char* path);
char* xzvGetBaseName(const char* path);
/* Cuts the suffix off the base name in place; suffix (256 bytes, optional)
   receives it with its dot. 0 only for a NULL path. */
int zvRemoveSuffix(char* path, char* suffix);
/* 1 when both base names have suffixes equal after ASCII case folding. */
int zvEqSuffix(const char* a, const char* b);
/* 1 for a path that begins with '/' or a backslash. */
int zvIsFullPath(const char* path);

/* The full path for name ("~", ".", "..", relative names); never NULL. */
char* xzvGetExactName(const char* name);
/* The directory part of the exact name of name. */
char* xzvGetDirName(const char* name);
/* list, ';' and addition, as a new text. */
char* xzvAppendPathList(const char* list, const char* addition);
/* Exact name of entry index of a ';'-separated list, or NULL. */
char* xzvGetPathListItem(const char* list, int index);

ZV_END_DECLS

#endif
