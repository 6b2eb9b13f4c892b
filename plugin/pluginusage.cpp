// Printing the option lines of a plugin instance.
#include "options/usage.h"
#include "plugin/plugin.h"

void zvPrintPluginUsage(zvPlugin* plugin) {
  zvOptions* options = zvGetPluginOptions(plugin);
  if (options == nullptr) return;
  zvPrintOptions(options);
  // The plugin owns the options object, so it goes back to the instance and is not freed here.
  zvSetPluginOptions(plugin, options);
}

int zvPrintPluginUsageByName(const char* name) {
  zvPlugin* plugin = zvLoadPlugin(name);
  if (plugin == nullptr) return ZV_FALSE;
  // When no instance can be made, nothing is printed, yet the handle is still released and the
  // result stays ZV_TRUE.
  if (zvInitPluginInstance(plugin)) {
    zvPrintPluginUsage(plugin);
    zvFreePluginInstance(plugin);
  }
  freePlugin(plugin, ZV_TRUE);
  return ZV_TRUE;
}
