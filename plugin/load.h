// Loading's internals: the version gate and the handles with the host data
// they share. zvLoadPlugin, zvFreePlugin and freePlugin, defined in
// load.cpp, are declared in plugin/plugin.h.
#pragma once

#include "plugin/plugin.h"

// Whether the library was built for a plugin system this host accepts.
bool checkPluginVersion(void* library);

// A new handle on rec. The first handle on a record makes its host data
// (named name), runs the plugin's init and registers the record with
// library; NULL when init refuses, the host data then released again and
// library closed.
zvPlugin* allocPlugin(zvPluginRec* rec, const char* name, void* library);
// Releases the record's host data, calling the plugin's free first when
// call_free is true. False for a NULL record.
bool freePluginRecHost(zvPluginRec* rec, bool call_free);

// Whether the host may take rec into use (recordcheck.cpp): its host_data
// is NULL or the registry's own, its texts and lists end within sane
// bounds, and its kind's entries are there. A refusal is recorded as the
// load error, with the field named.
bool checkPluginRecord(zvPluginRec* rec);

// Whether the file at path may be loaded (filemodes.cpp): neither the file
// nor its directory is writable by users besides the owner. A refusal is
// recorded as the load error, with the path that others may write.
bool pluginFileIsGuarded(const char* path);
// While one lives, as it does through a scan of the plugin directories,
// pluginFileIsGuarded resolves the links of each directory once instead of
// those of every file's whole path.
class PluginScanPaths {
 public:
  PluginScanPaths();
  PluginScanPaths(const PluginScanPaths&) = delete;
  PluginScanPaths& operator=(const PluginScanPaths&) = delete;
  ~PluginScanPaths();
};
