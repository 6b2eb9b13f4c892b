// The plugins a scan refused, kept until they are told.
// zvSetPluginRefusalsTold, defined in refusals.cpp, is declared in
// plugin/plugin.h.
#pragma once

#include "plugin/plugin.h"

// Keeps the refusal of the load just made of path, unless the file is no
// plugin library at all.
void notePluginRefusal(const char* path);
// Tells each kept refusal once per run, when the program asked for that,
// and forgets them.
void tellPluginRefusals();
