// Paths formed by the plugin search and scan.
#include "plugin/pluginpath.h"

#include <cstring>

#include "plugin/searchpath.h"

OwnedText joinPluginPath(std::initializer_list<std::string_view> parts) {
  std::size_t length = 0;
  for (std::string_view part : parts) length += part.size();
  if (length > ZV_PLUGIN_PATH_MAX) return nullptr;
  OwnedText path(static_cast<char*>(xzvMalloc(static_cast<int>(length) + 1)));
  char* end = path.get();
  for (std::string_view part : parts) {
    std::memcpy(end, part.data(), part.size());
    end += part.size();
  }
  *end = '\0';
  return path;
}
