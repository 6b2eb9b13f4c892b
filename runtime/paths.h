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
/* Exact name of entry index of a ';'-separated list, or NULL; empty
   entries are passed over and not counted. */
char* xzvGetPathListItem(const char* list, int index);

ZV_END_DECLS

#ifdef __cplusplus
// Separator handling shared by the path and directory code. Both '/' and
// the backslash are read as separators, found with zvStrRChr so that the
// trail byte of a two-byte character never counts as one.

// Stands in for a directory the platform cannot give, or a name has not.
inline constexpr const char* kRootDir = "/";

// The later of the last '/' and the last backslash, or nullptr.
char* lastSeparator(const char* text);
// Whether the last byte of text is a separator.
bool endsInSeparator(const char* text);
// Removes one separator from the end of path. A lone root separator stays:
// "/" is the root, while an empty text would name no directory at all.
void removeTrailingSeparator(char* path);
// Cuts path at its last separator, keeping a leading one, so that the parent
// of "/x" is "/". Unchanged when path has no separator.
void cutAtLastSeparator(char* path);
// Appends ZV_DIR_SEP (unless buf already ends in a separator) and then
// part, bounded to size bytes; false when the result was cut.
bool appendPathPart(char* buf, int size, const char* part);
#endif

#endif
