// Every trace of the folder, with its label, level and text.
#include "plugvet/traces.h"

#include "runtime/diagnostics.h"

void tracePluginSearchPathOption(const char* path) {
  // fixed text, sic: as designed (no function has this name)
  zvDebug(10, "zvMain", "plugin_search_path: %s\n", path);
}
