// The value-taking flags of the plugins the directory scan accepts, read
// from each plugin's options object by the process that examines it.
#include "plugin/valueflags.h"

#include <algorithm>
#include <cstring>

#include "plugin/registry.h"
#include "runtime/memory.h"

namespace {

// Bounds on what a plugin's options object may make the host read: a
// table longer than this, or a flag that does not end within it, is not
// read further.
constexpr int kMaxOptions = 1024;
constexpr std::size_t kMaxFlagBytes = 256;

bool isRecorded(const zvPluginRegistry* registry, const char* flag) {
  for (int i = 0; i < registry->num_value_flag; ++i) {
    if (std::strcmp(registry->value_flags[i], flag) == 0) return true;
  }
  return false;
}

void addFlag(std::vector<std::string>& flags, const char* flag) {
  if (flag == nullptr || flag[0] == '\0' || strnlen(flag, kMaxFlagBytes) == kMaxFlagBytes) return;
  if (std::find(flags.begin(), flags.end(), flag) == flags.end()) flags.emplace_back(flag);
}

void addTable(std::vector<std::string>& flags, const zvOptions* options) {
  if (options->table == nullptr) return;
  const int count = options->num_option < kMaxOptions ? options->num_option : kMaxOptions;
  for (int i = 0; i < count; ++i) {
    const zvOption& entry = options->table[i];
    if ((entry.type & 0xFF) == ZV_TYPE_BOOLEAN) continue;
    addFlag(flags, entry.flag);
    addFlag(flags, entry.long_flag);
  }
}

}  // namespace

std::vector<std::string> pluginValueFlags(zvPlugin* plugin) {
  std::vector<std::string> flags;
  if (plugin == nullptr || plugin->rec->get_options == nullptr) return flags;
  // A record already at its instance limit keeps it; asking would only
  // trace a refusal.
  if (!zvIsPluginInstantiatable(plugin)) return flags;
  if (!zvInitPluginInstance(plugin)) return flags;
  if (zvOptions* options = zvGetPluginOptions(plugin)) {
    addTable(flags, options);
    // Handed back unchanged, as the object of every instance is.
    zvSetPluginOptions(plugin, options);
  }
  zvFreePluginInstance(plugin);
  return flags;
}

void recordPluginValueFlag(zvPluginRegistry* registry, const char* flag) {
  if (registry == nullptr || isRecorded(registry, flag)) return;
  const int count = registry->num_value_flag;
  const int bytes = static_cast<int>(sizeof(char*)) * (count + 1);
  registry->value_flags = static_cast<char**>(xzvRealloc(registry->value_flags, bytes));
  registry->value_flags[count] = xzvStrClone(flag);
  registry->num_value_flag = count + 1;
}

void freePluginValueFlags(zvPluginRegistry* registry) {
  if (registry == nullptr) return;
  for (int i = 0; i < registry->num_value_flag; ++i) xzvFree(registry->value_flags[i]);
  xzvFree(registry->value_flags);
  registry->value_flags = nullptr;
  registry->num_value_flag = 0;
}

int zvIsPluginValueFlag(const char* flag) {
  if (flag == nullptr) return ZV_FALSE;
  zvPluginRegistry* registry = getPluginRegistry();
  zvSearchPluginFile(registry, 0);
  return isRecorded(registry, flag) ? ZV_TRUE : ZV_FALSE;
}
