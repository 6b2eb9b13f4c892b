// What --version shows: the programs share the project's version, and the
// plugin system version tells which plugins they load.
#include <cstdio>

#include "plugin/plugin.h"
#include "runtime/diagnostics.h"

void zvPrintProgramVersion(const char* program) {
  std::fprintf(zvGetStdout(), "%s %s\nplugin system version %d\n", program, ZV_PROGRAM_VERSION,
               ZV_PLUGIN_SYSTEM_VERSION);
}
