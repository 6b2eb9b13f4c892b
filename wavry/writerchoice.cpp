#include "wavry/writerchoice.h"

#include <cstring>
#include <string_view>

#include "plugin/plugin.h"
#include "pluginio/pluginio.h"
#include "runtime/diagnostics.h"
#include "runtime/memory.h"
#include "runtime/platform.h"
#include "runtime/text.h"
#include "zv/pluginio.h"

namespace {

constexpr int kLowestPriority = 4;

// Whether what the scan learned of a file lets it be a writer of files of
// this priority; only such files are loaded.
bool mayBeWriter(const zvPluginFileInfo& known, int priority) {
  return known.priority == priority && known.writes == ZV_TRUE &&
         known.device_type == ZV_PLUGIN_DEVICE_FILE;
}

// Calls visit on each writer of files, in the order the automatic choice
// tries them, until it returns true; the name of that writer, or "".
template <typename Visit>
std::string firstWriter(Visit visit) {
  for (int priority = 0; priority <= kLowestPriority; ++priority) {
    for (int i = 0;; ++i) {
      char* path = xzvSearchPluginFile(i);
      if (path == nullptr) break;
      zvPluginFileInfo known;
      const bool learned = zvGetPluginFileInfo(i, &known) == ZV_TRUE;
      if (learned && !mayBeWriter(known, priority)) {
        xzvFree(path);
        continue;
      }
      // A later file of a name listed before gives the first one's record.
      OwnedText first(learned ? xzvSearchPluginFile(known.first_index) : nullptr);
      zvPlugin* plugin = zvLoadPlugin(first ? first.get() : path);
      bool found = false;
      if (plugin != nullptr && zvGetPluginPriority(plugin) == priority &&
          zvIsOutputPlugin(plugin) && zvGetPluginDeviceType(plugin) == ZV_PLUGIN_DEVICE_FILE)
        found = visit(plugin);
      std::string name = found ? std::string(path) : std::string();
      if (plugin != nullptr) zvFreePlugin(plugin);
      xzvFree(path);
      if (found) return name;
    }
  }
  return {};
}

bool hasType(zvPlugin* plugin, const char* file_type) {
  return zvFindPluginRecFileTypeIndex(zvGetPluginRecord(plugin), file_type) >= 0;
}

// The extension of the name's last part, without its dot; "" when it has
// none ("out", ".hidden", "dir.d/out").
std::string_view extensionOf(std::string_view name) {
  const std::size_t slash = name.find_last_of('/');
  const std::string_view base = slash == std::string_view::npos ? name : name.substr(slash + 1);
  const std::size_t dot = base.find_last_of('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return base.substr(dot + 1);
}

// The index of the writer's type whose filter is "*.extension", or -1.
int typeOfExtension(zvPlugin* plugin, std::string_view extension) {
  const auto* rec = reinterpret_cast<const zvIoPluginRec*>(zvGetPluginRecord(plugin));
  if (rec->file_filter_list == nullptr) return -1;
  const std::string filter = "*." + std::string(extension);
  for (int i = 0; rec->file_filter_list[i] != nullptr; ++i) {
    if (zvStrCaseCmp(rec->file_filter_list[i], filter.c_str()) == 0) return i;
  }
  return -1;
}

// Why a writer that lists the extension did not take the name: what it
// says when asked for that type, such as the libraries it cannot load.
std::string whyRefused(std::string_view extension) {
  std::string why;
  firstWriter([&](zvPlugin* plugin) {
    const int index = typeOfExtension(plugin, extension);
    if (index < 0) return false;
    if (zvSetPluginFileType(plugin, zvGetPluginFileTypeByIndex(plugin, index)) == 1) return false;
    const char* reason = zvGetPluginErrorText(plugin);
    if (reason != nullptr) why = reason;
    return reason != nullptr;
  });
  return why;
}

// Names that get WAV whatever they are called: the standard output, and
// a device or pipe, which has no type of its own.
bool takesAnyFormat(const char* name) {
  return std::strcmp(name, "-") == 0 || platformIsStandardOutput(name) ||
         platformIsSpecialFile(name);
}

[[noreturn]] void refuse(std::string_view extension) {
  const std::string why = whyRefused(extension);
  const std::string because = why.empty() ? std::string() : " (" + why + ")";
  zvError(1, "No writer takes .%.*s files%s; name another type, or choose one with -OF or -op\n",
          static_cast<int>(extension.size()), extension.data(), because.c_str());
}

}  // namespace

std::string fileWriterFor(const char* name, const char* file_type) {
  char* claimed = xzvFindSuitablePlugin(ZV_PLUGIN_DEVICE_FILE, name, "w");
  const std::string by_name = claimed != nullptr ? claimed : "";
  xzvFree(claimed);
  // "help" lists the types of the writer the name chooses.
  const bool typed = file_type[0] != '\0' && std::strcmp(file_type, "help") != 0;
  if (!by_name.empty() && !typed) return by_name;
  if (typed) {
    const std::string with_type =
        firstWriter([&](zvPlugin* plugin) { return hasType(plugin, file_type); });
    if (!with_type.empty()) return with_type;
  }
  if (!by_name.empty()) return by_name;
  const std::string_view extension = extensionOf(name);
  if (extension.empty() || takesAnyFormat(name)) return "output_wav";
  refuse(extension);
}
