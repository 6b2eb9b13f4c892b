// Joining the parts of a path that the plugin search or scan looks at.
#pragma once

#include <initializer_list>
#include <string_view>

#include "plugin/ownedtext.h"

// The parts joined as a new text, or nullptr when the result would be
// longer than ZV_PLUGIN_PATH_MAX bytes.
OwnedText joinPluginPath(std::initializer_list<std::string_view> parts);
