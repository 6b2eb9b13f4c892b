// What a handle tells about its plugin.
#include "plugin/plugin.h"
#include "runtime/diagnostics.h"

const char* zvGetPluginName(zvPlugin* plugin) {
  if (plugin == nullptr || plugin->host == nullptr) return nullptr;
  return plugin->host->name;
}

const char* zvGetPluginDescription(zvPlugin* plugin) {
  return plugin != nullptr ? plugin->rec->description : nullptr;
}

const char* zvGetPluginInformation(zvPlugin* plugin) {
  return plugin != nullptr ? plugin->rec->information : nullptr;
}

int zvGetPluginVersion(zvPlugin* plugin, int* version, int* revision) {
  if (plugin == nullptr) return ZV_FALSE;
  if (version != nullptr) *version = plugin->rec->version_id / 1000;
  if (revision != nullptr) *revision = plugin->rec->version_id % 1000;
  return ZV_TRUE;
}

int zvGetPluginVersionId(zvPlugin* plugin) {
  return plugin != nullptr ? plugin->rec->version_id : -1;
}

int zvGetPluginPriority(zvPlugin* plugin) {
  if (plugin == nullptr) return 5;
  zvDebug(100, "zvGetPluginPriority", "priority = %d\n", plugin->rec->priority);
  return plugin->rec->priority;
}

int zvIsPluginFlagSet(zvPlugin* plugin, int mask) {
  if (plugin == nullptr) return ZV_FALSE;
  return (plugin->rec->plugin_flags & static_cast<unsigned>(mask)) != 0 ? ZV_TRUE : ZV_FALSE;
}
