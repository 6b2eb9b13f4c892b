// Why the last zvOpenFilePlugin failed, in words for the user: the host's
// own reasons first (load refusals, a plugin of the wrong kind or device),
// then the plugin's own (get_error_text after a refused setter or open),
// then what the error code alone says.
#include "pluginio/openfailure.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "pluginio/iorec.h"
#include "runtime/compiler.h"
#include "runtime/memory.h"
#include "runtime/paths.h"

namespace {

char failed_plugin[256];
char failure_reason[1024];

void setReason(const char* format, ...) ZV_PRINTF(1, 2);
void setReason(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::vsnprintf(failure_reason, sizeof failure_reason, format, args);
  va_end(args);
}

// The plugin as users name it: a path's base name without ".so".
void keepPluginName(const char* name) {
  const char* base = zvGetBaseName(name);
  std::snprintf(failed_plugin, sizeof failed_plugin, "%s", base != nullptr ? base : name);
  constexpr std::string_view kSuffix = ".so";
  const std::string_view kept = failed_plugin;
  if (kept.size() > kSuffix.size() && kept.ends_with(kSuffix))
    failed_plugin[kept.size() - kSuffix.size()] = '\0';
}

// The plugin's file types as "a, b or c".
void listFileTypes(zvPlugin* plugin, char* list, std::size_t size) {
  int count = 0;
  while (zvGetPluginFileTypeByIndex(plugin, count) != nullptr) ++count;
  std::size_t used = 0;
  list[0] = '\0';
  for (int i = 0; i < count && used < size; ++i) {
    const char* separator = i == 0 ? "" : i + 1 == count ? " or " : ", ";
    const int n = std::snprintf(list + used, size - used, "%s%s", separator,
                                zvGetPluginFileTypeByIndex(plugin, i));
    used += n > 0 ? static_cast<std::size_t>(n) : 0;
  }
}

// A plugin of another kind or device than asked for; false when it fits.
bool explainMisfit(zvPlugin* plugin, const char* name, bool writing, int device_type) {
  if (writing ? zvIsOutputPlugin(plugin) != ZV_TRUE : zvIsInputPlugin(plugin) != ZV_TRUE) {
    setReason("%s is not an %s plugin", name, writing ? "output" : "input");
    return true;
  }
  const int own_device = zvGetPluginDeviceType(plugin);
  if (own_device == device_type) return false;
  if (own_device == ZV_PLUGIN_DEVICE_FILE) {
    setReason("%s %s files, not an audio device", name, writing ? "writes" : "reads");
  } else {
    setReason("%s %s an audio device, not files", name, writing ? "plays on" : "records from");
  }
  return true;
}

// What the plugin says of its last refusal; false when it says nothing.
bool explainByPlugin(zvPlugin* plugin) {
  auto* entry = ioRec(plugin)->get_error_text;
  if (entry == nullptr || plugin->instance == nullptr) return false;
  const char* text = entry(plugin->instance);
  if (text == nullptr || text[0] == '\0') return false;
  setReason("%s", text);
  return true;
}

// What the code says, with the value the plugin refused.
void explainByCode(zvPlugin* plugin, const char* name, const zvWaveInfo* wave, int error) {
  char types[256];
  switch (error) {
    case ZV_PLUGIN_ERROR_INSTANTIATABLE:
      return setReason("%s allows no further instance", name);
    case ZV_PLUGIN_ERROR_INIT_INSTANCE:
      return setReason("%s could not make an instance", name);
    case ZV_PLUGIN_ERROR_FILE_TYPE:
      listFileTypes(plugin, types, sizeof types);
      if (wave == nullptr) return setReason("%s refused the file type", name);
      return setReason("%s has no file type %s; it has %s", name,
                       wave->file_type[0] != '\0' ? wave->file_type : wave->file_desc, types);
    case ZV_PLUGIN_ERROR_SAMP_BIT:
      if (wave == nullptr) break;
      return setReason("%s refused %d bits", name, static_cast<int>(wave->samp_bit));
    case ZV_PLUGIN_ERROR_NUM_CHANNEL:
      if (wave == nullptr) break;
      return setReason("%s refused a channel count of %d", name, static_cast<int>(wave->num_channel));
    case ZV_PLUGIN_ERROR_SAMP_FREQ:
      if (wave == nullptr) break;
      return setReason("%s refused a sampling rate of %g Hz", name, wave->samp_freq);
    default:
      break;
  }
  setReason("%s gave no reason", name);
}

}  // namespace

void clearOpenFailure() {
  failed_plugin[0] = '\0';
  failure_reason[0] = '\0';
}

void recordOpenFailure(const char* name, zvPlugin* plugin, const char* mode, int device_type,
                       const zvWaveInfo* wave_info, int error) {
  clearOpenFailure();
  if (name == nullptr) return setReason("no plugin takes this file's name");
  keepPluginName(plugin != nullptr ? zvGetPluginName(plugin) : name);
  const char* shown = failed_plugin;
  if (mode == nullptr || mode[0] == '\0') return setReason("no mode was given");
  if (plugin == nullptr) {
    char* load_reason = xzvDescribePluginLoadError();
    setReason("%s", load_reason);
    xzvFree(load_reason);
    return;
  }
  if (explainMisfit(plugin, shown, mode[0] == 'w', device_type)) return;
  if (explainByPlugin(plugin)) return;
  explainByCode(plugin, shown, wave_info, error);
}

const char* zvGetOpenFailurePlugin(void) { return failed_plugin; }

const char* zvGetOpenFailureReason(void) { return failure_reason; }
