// What plugvet tells of one plugin: its name and file, what its record
// says, and whether it was loaded, refused (and why) or passed over for an
// earlier plugin of its name.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "plugin/plugin.h"

enum class PluginStatus { kLoaded, kRefused, kShadowed };

struct PluginReport {
  // The plugin name: the file's base name without its suffix.
  std::string name;
  // The file; for a name that was not found, the name as given.
  std::string path;
  PluginStatus status = PluginStatus::kRefused;
  // The load-error code and its text with the detail; ZV_LOAD_OK and
  // nothing for a plugin that was not refused.
  int code = ZV_LOAD_OK;
  std::optional<std::string> reason;
  // The file a lookup of the name takes; nothing when none is known.
  std::optional<std::string> lookup;
  // From the record, for a loaded plugin only.
  std::optional<std::string> kind;
  std::optional<int> version_id;
  // For an I/O plugin only.
  std::optional<int> device_type;
  std::vector<std::string> file_types;
  std::optional<std::string> description;
  std::optional<std::string> information;
};

// The plugin name of a path: its base name without the suffix.
std::string pluginNameOf(const std::string& path);
// The report of a loaded handle.
PluginReport loadedReport(zvPlugin* plugin);
// The report of what the last zvLoadPlugin refused, named as given.
PluginReport refusedReport(const std::string& given);
// "1.3" for 1003.
std::string versionText(int version_id);
