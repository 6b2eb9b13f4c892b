// Plugin identity: the base name without its suffix.
#include <cstring>
#include <string_view>

#include "plugin/ownedtext.h"
#include "plugin/registry.h"
#include "runtime/paths.h"

namespace {

// The base name of name with its suffix cut off, as a new text. The whole
// base name is kept, so long names that share a prefix stay different.
OwnedText pluginIdentity(const char* name) {
  const char* base = zvGetBaseName(name);
  OwnedText identity(xzvStrClone(base != nullptr ? base : ""));
  zvRemoveSuffix(identity.get(), nullptr);
  return identity;
}

}  // namespace

bool eqPluginName(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return false;
  return std::strcmp(pluginIdentity(a).get(), pluginIdentity(b).get()) == 0;
}
