// plugvet -list: every plugin file on the search path, in search order.
#pragma once

#include <vector>

#include "plugvet/report.h"

// Loads each file a scan would test-load and reports it. A file whose name
// an earlier loaded file has is not loaded: a lookup takes the earlier one,
// and the registry would hand back its record.
std::vector<PluginReport> listSearchPath();
