// Separator handling shared by the path and directory code. Both '/' and
// the backslash are read as separators, found with zvStrRChr so that the
// trail byte of a two-byte character never counts as one.
#pragma once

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
