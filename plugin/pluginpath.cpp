// Paths formed by the plugin search and scan.
#include "plugin/pluginpath.h"

#include "plugin/searchpath.h"
#include "runtime/textblock.h"

OwnedText joinPluginPath(std::initializer_list<std::string_view> parts) {
  std::size_t length = 0;
  for (std::string_view part : parts) length += part.size();
  if (length > ZV_PLUGIN_PATH_MAX) return nullptr;
  return OwnedText(xjoinText(parts));
}
