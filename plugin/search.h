// The plugin search list, the numbered plugin directories and the
// resolution of plugin names to files. zvGetPluginSearchPath and
// zvAppendPluginSearchPath, defined in search.cpp, are declared in
// plugin/plugin.h.
#pragma once

// The list used when ZV_PLUGIN_PATH is not defined.
const char* defaultPluginSearchPath();
// Frees the search list; the next use makes it again.
void freePluginSearchPath();
// Plugin directory number i as a new text: the program's directory (0 or
// less), its "plugins" subdirectory (1), then the elements of the search
// list; NULL after the last.
char* xgetPluginDir(int i);
// Whether path names a regular file, after following links.
bool isPluginCandidate(const char* path);
// While one lives, isPluginCandidate takes path as a candidate without
// asking the system again: a scan that has just found it one loads it at
// once, and the load asks first thing.
class KnownPluginCandidate {
 public:
  explicit KnownPluginCandidate(const char* path);
  KnownPluginCandidate(const KnownPluginCandidate&) = delete;
  KnownPluginCandidate& operator=(const KnownPluginCandidate&) = delete;
  ~KnownPluginCandidate();
};
// The file to load for a plugin name, as a new text; NULL only for a NULL
// or empty name. A name found nowhere comes back with the suffix added,
// for the loader's own search.
char* xgetExactPluginName(const char* plugin_name);
