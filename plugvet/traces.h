// The checker's traces, one function each, so that the code that traces
// reads as one call. Each prints its line when its level is on.
#pragma once

// The plugin directories the command line adds to the search path.
void tracePluginSearchPathOption(const char* path);
