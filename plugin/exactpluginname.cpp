// Turning a plugin name into the path of the file to load.
#include <string_view>

#include "plugin/pluginpath.h"
#include "plugin/searchpath.h"
#include "runtime/diagnostics.h"
#include "runtime/paths.h"
#include "runtime/platform.h"
#include "runtime/textblock.h"

namespace {

constexpr const char* kLabel = "xgetExactPluginName";

// dir/name followed by suffix when that is a plugin file, else nullptr.
char* findInPluginDir(const char* dir, const char* name, const char* suffix) {
  OwnedText formed = joinPluginPath({dir, ZV_DIR_SEP_TEXT, name, suffix});
  if (!formed) {
    zvDebug(100, kLabel, "too long, passed over: %s%c%s%s\n", dir, ZV_DIR_SEP, name, suffix);
    return nullptr;
  }
  OwnedText exact(xzvGetExactName(formed.get()));
  if (*suffix != '\0') {
    zvDebug(100, kLabel, "filename = %s, exactname = %s\n", formed.get(), exact.get());
  }
  if (*exact == '\0' || !isPluginCandidate(exact.get())) return nullptr;
  zvDebug(100, kLabel, "exactname = %s\n", exact.get());
  return exact.release();
}

// A full path names its file directly, with or without the suffix.
char* findFullPath(const char* path) {
  if (isPluginCandidate(path)) {
    zvDebug(100, kLabel, "%s is plugin candidate\n", path);
    return xzvStrClone(path);
  }
  OwnedText with_suffix = joinPluginPath({path, ZV_PLUGIN_SUFFIX});
  if (!with_suffix) return nullptr;
  zvDebug(80, kLabel, "added suffix: %s\n", with_suffix.get());
  if (!isPluginCandidate(with_suffix.get())) return nullptr;
  zvDebug(80, kLabel, "exact plugin name = %s\n", with_suffix.get());
  return with_suffix.release();
}

// The name with the suffix, for the loader's own search.
char* withSuffix(const char* name) { return xjoinText({name, ZV_PLUGIN_SUFFIX}); }

}  // namespace

char* xgetExactPluginName(const char* plugin_name) {
  zvDebug(100, kLabel, "plugin_name = %s\n", plugin_name != nullptr ? plugin_name : "(null)");
  const char* name = plugin_name;
  if (zvIsFullPath(name)) {
    if (char* found = findFullPath(name)) return found;
    name = zvGetBaseName(name);
  }
  if (name == nullptr || *name == '\0') return nullptr;
  for (int i = 0;; ++i) {
    OwnedText dir(xgetPluginDir(i));
    if (!dir) break;
    zvDebug(100, kLabel, "i = %d, path = %s\n", i, dir.get());
    if (char* found = findInPluginDir(dir.get(), name, ZV_PLUGIN_SUFFIX)) return found;
    if (char* found = findInPluginDir(dir.get(), name, "")) return found;
  }
  char* result = withSuffix(name);
  zvDebug(100, kLabel, "exactname = %s\n", result);
  return result;
}
