// Comparing a plugin's kind and interface version with a wanted one.
#include <cstdio>
#include <cstring>

#include "plugin/plugin.h"
#include "runtime/diagnostics.h"

namespace {

constexpr const char* kLabel = "zvEqPluginType";

// A type text read as "kind version.revision".
struct PluginType {
  char kind[192];
  int version;
  int revision;
  // 3 for all three parts, 1 for a bare kind, anything else for neither.
  int parts;
};

PluginType readPluginType(const char* text) {
  PluginType type{};
  type.parts = std::sscanf(text, "%191s %d.%d", type.kind, &type.version, &type.revision);
  return type;
}

}  // namespace

int zvEqPluginType(zvPlugin* plugin, const char* type) {
  if (plugin == nullptr || type == nullptr || plugin->rec->plugin_type == nullptr) {
    return ZV_FALSE;
  }
  const char* own_text = plugin->rec->plugin_type;
  const PluginType own = readPluginType(own_text);
  if (own.parts == 1) return std::strcmp(own_text, type) == 0 ? ZV_TRUE : ZV_FALSE;
  if (own.parts != 3) return ZV_FALSE;
  zvDebug(100, kLabel, "buf = %s, version = %d, revision = %d\n", own.kind, own.version,
          own.revision);
  const PluginType wanted = readPluginType(type);
  if (wanted.parts == 1) return std::strcmp(own.kind, wanted.kind) == 0 ? ZV_TRUE : ZV_FALSE;
  if (wanted.parts != 3) return ZV_FALSE;
  zvDebug(100, kLabel, "t_buf = %s, t_version = %d, t_revision = %d\n", wanted.kind,
          wanted.version, wanted.revision);
  const bool equal = std::strcmp(own.kind, wanted.kind) == 0 && own.version == wanted.version &&
                     own.revision == wanted.revision;
  return equal ? ZV_TRUE : ZV_FALSE;
}
