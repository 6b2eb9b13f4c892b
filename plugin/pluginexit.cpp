// The end of the plugin host when the program ends through zvExit.
#include "plugin/registry.h"
#include "plugin/searchpath.h"
#include "runtime/diagnostics.h"
#include "runtime/memory.h"

void pluginExitCB(void* /*data*/) {
  if (zvPluginRegistry* registry = detachPluginRegistry()) {
    zvFreeAllPluginRecList(registry);
    freePluginFileList(registry);
    xzvFree(registry);
  }
  freePluginSearchPath();
  zvDebug(80, "pluginExitCB", "done\n");
}
