// The flags that plugins found by the directory scan declare with a value.
// A program that passes options it does not know over to its plugins must
// pass such a flag over together with its value, or take the value for a
// file. The functions are defined in valueflags.cpp.
#pragma once

#include <string>
#include <vector>

#include "plugin/hostdata.h"

// The value-taking flags of plugin's options, each once. The options are
// an instance's, so one is made and destroyed for it when the record
// allows one more; a plugin without options costs nothing.
std::vector<std::string> pluginValueFlags(zvPlugin* plugin);
// Records one flag, as a plugin's options would.
void recordPluginValueFlag(zvPluginRegistry* registry, const char* flag);
// Forgets every recorded flag; the next scan records them again.
void freePluginValueFlags(zvPluginRegistry* registry);
