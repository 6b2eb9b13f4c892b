// Recording why zvLoadPlugin refused a plugin. The codes, their texts and
// the queries are declared in plugin/plugin.h; loaderror.cpp defines them.
#pragma once

#include "plugin/plugin.h"
#include "runtime/compiler.h"

// Forgets the reason of an earlier load.
void clearPluginLoadError();
// Records the reason of the load under way, with a detail formatted like
// printf (cut at 1023 bytes). A later call replaces it.
void setPluginLoadError(zvLoadError code, const char* format, ...) ZV_PRINTF(2, 3);
