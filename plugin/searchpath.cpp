// The plugin search list and the numbered plugin directories.
#include "plugin/searchpath.h"

#include "plugin/plugin.h"
#include "runtime/diagnostics.h"
#include "runtime/directories.h"
#include "runtime/fileinfo.h"
#include "runtime/memory.h"
#include "runtime/paths.h"
#include "runtime/platform.h"
#include "runtime/textblock.h"

#ifndef ZV_PLUGIN_INSTALL_DIR
#error "ZV_PLUGIN_INSTALL_DIR must name the directory the build installs plugins into"
#endif

namespace {

// NULL until the first query. The text is owned here and replaced whole, so a pointer from
// zvGetPluginSearchPath goes stale after a successful append or a free.
char* plugin_search_path = nullptr;

}  // namespace

const char* defaultPluginSearchPath() {
  return "~/zv_plugins;~/.zv_plugins;" ZV_PLUGIN_INSTALL_DIR ";/usr/lib/zv/plugins";
}

const char* zvGetPluginSearchPath(void) {
  if (plugin_search_path == nullptr) {
    const char* variable = platformGetEnv(ZV_PLUGIN_PATH);
    // A variable that is defined but empty still displaces the default list. Later changes to the
    // environment go unseen while this copy exists.
    plugin_search_path = xzvStrClone(variable != nullptr ? variable : defaultPluginSearchPath());
  }
  return plugin_search_path;
}

int zvAppendPluginSearchPath(const char* pathlist) {
  if (pathlist == nullptr || *pathlist == '\0') {
    zvDebug(80, "zvAppendPluginSearchPath", "list not updated\n");
    return ZV_FALSE;
  }
  zvDebug(80, "zvAppendPluginSearchPath", "pathlist = %s\n", pathlist);
  // The getter fills the list first, so an append made before any query extends the environment's
  // or default list.
  char* joined = xzvAppendPathList(zvGetPluginSearchPath(), pathlist);
  if (joined == nullptr) {
    zvDebug(80, "zvAppendPluginSearchPath", "list not updated\n");
    return ZV_FALSE;
  }
  zvDebug(80, "zvAppendPluginSearchPath", "olist = %s\n", joined);
  // Freed only now, since joined was formed from the old text; the failure return above leaves
  // that list in force.
  xzvFree(plugin_search_path);
  plugin_search_path = joined;
  return ZV_TRUE;
}

void freePluginSearchPath() {
  xzvFree(plugin_search_path);
  // The NULL makes the next query read the environment again; appended elements are lost.
  plugin_search_path = nullptr;
}

char* xgetPluginDir(int i) {
  if (i <= 0) return xzvStrClone(zvGetApplicationLibDir());
  if (i == 1) {
    // Formed in full: a directory too long for a plugin path only makes
    // its candidates too long, and those are passed over.
    return xjoinText({zvGetApplicationLibDir(), ZV_DIR_SEP_TEXT, "plugins"});
  }
  // Numbers 0 and 1 are taken above, so i = 2 asks for item 0 of the list.
  return xzvGetPathListItem(zvGetPluginSearchPath(), i - 2);
}

bool isPluginCandidate(const char* path) {
  zvDebug(100, "isPluginCandidate", "filename: %s\n", path != nullptr ? path : "");
  return zvIsFile(path) == 1;
}
