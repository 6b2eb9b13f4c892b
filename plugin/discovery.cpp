// The scan of the plugin directories and the plugin file list it keeps.
#include <cstring>
#include <string>
#include <vector>

#include "plugin/load.h"
#include "plugin/refusals.h"
#include "plugin/scanner.h"
#include "plugin/registry.h"
#include "plugin/search.h"
#include "plugin/valueflags.h"
#include "runtime/diagnostics.h"
#include "runtime/files.h"
#include "runtime/memory.h"
#include "runtime/paths.h"
#include "runtime/platform.h"

namespace {

constexpr const char* kLabel = "zvSearchPluginFile";  // fixed text
// The list starts with room for this many paths and grows by as many.
constexpr int kFileListStep = 8;

void appendPluginFile(zvPluginRegistry* registry, const char* path) {
  const int count = registry->num_plugin_file;
  if (count > 0 && count % kFileListStep == 0) {
    const int bytes = static_cast<int>(sizeof(char*)) * (count + kFileListStep);
    registry->plugin_files = static_cast<char**>(xzvRealloc(registry->plugin_files, bytes));
  }
  registry->plugin_files[count] = xzvStrClone(path);
  registry->num_plugin_file = count + 1;
}

// A test load; a plugin that loads stays registered for the rest of the
// run, and the flags of its options that take a value are recorded.
bool loadsAsPlugin(zvPluginRegistry* registry, const char* path) {
  zvPlugin* plugin = zvLoadPlugin(path);
  if (plugin == nullptr) {
    // fixed text, sic: as designed (no function has this name)
    zvDebug(80, "zvIsPluginFile", "zvLoadPlugin failed: %s\n", path);
    notePluginRefusal(path);
    return false;
  }
  recordPluginValueFlags(registry, plugin);
  freePlugin(plugin, ZV_TRUE);
  return true;
}

// Calls visit with the entry's path when it may be a plugin file: a
// regular file with the plugin suffix.
template <typename Visit>
void visitEntry(const char* dir, const char* name, Visit& visit) {
  zvDebug(80, kLabel, "dp->d_name = %s\n", name);  // fixed text
  if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return;
  // Formed whole: a path too long for the system is no candidate.
  OwnedText path(xjoinText({dir, ZV_DIR_SEP_TEXT, name}));
  zvDebug(80, kLabel, "found file = %s\n", path.get());  // fixed text
  if (!isPluginCandidate(path.get())) {
    zvDebug(80, "isPluginCandidate", "not plugin candidate: %s\n", path.get());  // fixed text
    return;
  }
  if (!zvEqSuffix(path.get(), ZV_PLUGIN_SUFFIX)) return;
  const KnownPluginCandidate known(path.get());
  visit(path.get());
}

// Every plugin file of the plugin directories, directory by directory in
// search order.
template <typename Visit>
void visitPluginFiles(Visit visit) {
  for (int i = 0;; ++i) {
    OwnedText dir(xgetPluginDir(i));
    if (!dir) break;
    zvDebug(80, kLabel, "path = %s\n", dir.get());  // fixed text
    zvDir* listing = zvOpenDir(dir.get());
    while (zvDirEntry* entry = zvReadDir(listing)) visitEntry(dir.get(), entry->d_name, visit);
    zvDebug(80, kLabel, "zvReadDir returns NULL: %s\n", dir.get());  // fixed text
    zvCloseDir(listing);
    zvDebug(80, kLabel, "%s dir search finished\n", dir.get());  // fixed text
  }
}

// Whether the file, examined in a process of its own first, loads here.
bool passesExamination(zvPluginRegistry* registry, const char* path,
                       const PluginExamination& examination) {
  if (!examination.tookDownItsProcess()) return loadsAsPlugin(registry, path);
  recordExaminationRefusal(examination);
  // fixed text, sic: as designed (no function has this name)
  zvDebug(80, "zvIsPluginFile", "zvLoadPlugin failed: %s\n", path);
  notePluginRefusal(path);
  return false;
}

void scanPluginDirs(zvPluginRegistry* registry) {
  registry->plugin_files =
      static_cast<char**>(xzvMalloc(static_cast<int>(sizeof(char*)) * kFileListStep));
  registry->num_plugin_file = 0;
  std::vector<std::string> paths;
  visitPluginFiles([&paths](const char* path) { paths.emplace_back(path); });
  // A plugin that crashes or hangs in its constructor, init or instance
  // does so there, and is refused; what passed is loaded here.
  const std::vector<PluginExamination> examinations = examinePluginFiles(paths);
  PluginScanPaths scan_paths;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const char* path = paths[i].c_str();
    if (!passesExamination(registry, path, examinations[i])) continue;
    // fixed text
    zvDebug(50, kLabel, "num_plugin_file = %d, buf = %s\n", registry->num_plugin_file, path);
    appendPluginFile(registry, path);
  }
  tellPluginRefusals();
}

}  // namespace

void freePluginFileList(zvPluginRegistry* registry) {
  if (registry == nullptr) return;
  for (int i = 0; i < registry->num_plugin_file; ++i) xzvFree(registry->plugin_files[i]);
  xzvFree(registry->plugin_files);
  registry->plugin_files = nullptr;
  registry->num_plugin_file = 0;
  freePluginValueFlags(registry);
}

const char* zvSearchPluginFile(zvPluginRegistry* registry, int index) {
  zvDebug(80, kLabel, "in: index = %d\n", index);  // fixed text
  if (registry == nullptr) return nullptr;
  if (index < 0) {
    freePluginFileList(registry);
    return nullptr;
  }
  if (registry->plugin_files == nullptr) scanPluginDirs(registry);
  // fixed text
  zvDebug(80, kLabel, "index = %d, num_plugin_file = %d\n", index, registry->num_plugin_file);
  if (index >= registry->num_plugin_file) return nullptr;
  zvDebug(80, kLabel, "plugin file = %s\n", registry->plugin_files[index]);  // fixed text
  return registry->plugin_files[index];
}

char* xzvSearchPluginFile(int index) {
  return xzvStrClone(zvSearchPluginFile(getPluginRegistry(), index));
}

void zvForEachPluginFile(void (*visit)(const char* path, void* data), void* data) {
  if (visit == nullptr) return;
  visitPluginFiles([visit, data](const char* path) { visit(path, data); });
}
