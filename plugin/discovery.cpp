// The scan of the plugin directories and the plugin file list it keeps.
#include <cstring>
#include <string>
#include <vector>

#include "plugin/load.h"
#include "plugin/refusals.h"
#include "plugin/scanner.h"
#include "plugin/registry.h"
#include "plugin/search.h"
#include "plugin/traces.h"
#include "plugin/valueflags.h"
#include "runtime/files.h"
#include "runtime/memory.h"
#include "runtime/paths.h"
#include "runtime/platform.h"

namespace {

// The list starts with room for this many paths and grows by as many.
constexpr int kFileListStep = 8;

// Appends path with what the scan learned of it. A later file of a name
// already listed gives, when loaded, the record of the first.
void appendPluginFile(zvPluginRegistry* registry, const char* path,
                      const PluginExamination& examination) {
  const int count = registry->num_plugin_file;
  if (count > 0 && count % kFileListStep == 0) {
    const int bytes = static_cast<int>(sizeof(char*)) * (count + kFileListStep);
    registry->plugin_files = static_cast<char**>(xzvRealloc(registry->plugin_files, bytes));
    const int info_bytes = static_cast<int>(sizeof(zvPluginFileInfo)) * (count + kFileListStep);
    registry->plugin_file_info =
        static_cast<zvPluginFileInfo*>(xzvRealloc(registry->plugin_file_info, info_bytes));
  }
  zvPluginFileInfo info = {examination.priority, examination.device_type,
                           examination.reads ? ZV_TRUE : ZV_FALSE,
                           examination.writes ? ZV_TRUE : ZV_FALSE, count};
  for (int i = 0; i < count; ++i) {
    if (eqPluginName(registry->plugin_files[i], path)) {
      info = registry->plugin_file_info[i];
      break;
    }
  }
  if (info.first_index == count) {
    for (const std::string& flag : examination.value_flags) {
      recordPluginValueFlag(registry, flag.c_str());
    }
  }
  registry->plugin_files[count] = xzvStrClone(path);
  registry->plugin_file_info[count] = info;
  registry->num_plugin_file = count + 1;
}

void traceRefusal(const char* path) {
  tracePluginRefused(path);
  notePluginRefusal(path);
}

// A test load in this process, for a file no scanning process could be
// asked about, or whose refusal may no longer hold (its modes, which the
// cache's key does not cover, may have been mended): a plugin that loads
// stays registered for the rest of the run.
bool loadsAsPlugin(const char* path, PluginExamination* examination) {
  zvPlugin* plugin = zvLoadPlugin(path);
  if (plugin == nullptr) {
    traceRefusal(path);
    return false;
  }
  describeLoadedPlugin(plugin, examination);
  freePlugin(plugin, ZV_TRUE);
  return true;
}

// Calls visit with the entry's path when it may be a plugin file: a
// regular file with the plugin suffix.
template <typename Visit>
void visitEntry(const char* dir, const char* name, Visit& visit) {
  traceDirEntry(name);
  if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return;
  // Formed whole: a path too long for the system is no candidate.
  OwnedText path(xjoinText({dir, ZV_DIR_SEP_TEXT, name}));
  traceFoundFile(path.get());
  if (!isPluginCandidate(path.get())) {
    traceNotCandidate(path.get());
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
    traceSearchDir(dir.get());
    zvDir* listing = zvOpenDir(dir.get());
    while (zvDirEntry* entry = zvReadDir(listing)) visitEntry(dir.get(), entry->d_name, visit);
    traceSearchDirListed(dir.get());
    zvCloseDir(listing);
    traceSearchDirFinished(dir.get());
  }
}

// Whether the file, examined in a process of its own first, is accepted.
// An accepted file is not loaded here; the modes of its file and
// directories, which the cache's key does not cover, are checked again.
bool passesExamination(const char* path, PluginExamination& examination) {
  if (examination.outcome == PluginExamination::Outcome::kAccepted) {
    if (pluginFileIsGuarded(path)) return true;
    traceRefusal(path);
    return false;
  }
  if (!examination.tookDownItsProcess()) return loadsAsPlugin(path, &examination);
  recordExaminationRefusal(examination);
  traceRefusal(path);
  return false;
}

void scanPluginDirs(zvPluginRegistry* registry) {
  registry->plugin_files =
      static_cast<char**>(xzvMalloc(static_cast<int>(sizeof(char*)) * kFileListStep));
  registry->plugin_file_info = static_cast<zvPluginFileInfo*>(
      xzvMalloc(static_cast<int>(sizeof(zvPluginFileInfo)) * kFileListStep));
  registry->num_plugin_file = 0;
  std::vector<std::string> paths;
  visitPluginFiles([&paths](const char* path) { paths.emplace_back(path); });
  // A plugin that crashes or hangs in its constructor, init or instance
  // does so there, and is refused; what passed is loaded here only when
  // it is used.
  std::vector<PluginExamination> examinations = examinePluginFiles(paths);
  PluginScanPaths scan_paths;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const char* path = paths[i].c_str();
    if (!passesExamination(path, examinations[i])) continue;
    tracePluginFileListed(registry->num_plugin_file, path);
    appendPluginFile(registry, path, examinations[i]);
  }
  tellPluginRefusals();
}

}  // namespace

void freePluginFileList(zvPluginRegistry* registry) {
  if (registry == nullptr) return;
  for (int i = 0; i < registry->num_plugin_file; ++i) xzvFree(registry->plugin_files[i]);
  xzvFree(registry->plugin_files);
  xzvFree(registry->plugin_file_info);
  registry->plugin_files = nullptr;
  registry->plugin_file_info = nullptr;
  registry->num_plugin_file = 0;
  freePluginValueFlags(registry);
}

const char* zvSearchPluginFile(zvPluginRegistry* registry, int index) {
  tracePluginFileAsked(index);
  if (registry == nullptr) return nullptr;
  if (index < 0) {
    freePluginFileList(registry);
    return nullptr;
  }
  if (registry->plugin_files == nullptr) scanPluginDirs(registry);
  tracePluginFileCount(index, registry->num_plugin_file);
  if (index >= registry->num_plugin_file) return nullptr;
  tracePluginFileGiven(registry->plugin_files[index]);
  return registry->plugin_files[index];
}

char* xzvSearchPluginFile(int index) {
  return xzvStrClone(zvSearchPluginFile(getPluginRegistry(), index));
}

int zvGetPluginFileInfo(int index, zvPluginFileInfo* info) {
  zvPluginRegistry* registry = getPluginRegistry();
  const char* path = zvSearchPluginFile(registry, index);
  if (path == nullptr || info == nullptr || searchPluginRecList(registry, path) != nullptr)
    return ZV_FALSE;
  *info = registry->plugin_file_info[index];
  return ZV_TRUE;
}

void zvForEachPluginFile(void (*visit)(const char* path, void* data), void* data) {
  if (visit == nullptr) return;
  visitPluginFiles([visit, data](const char* path) { visit(path, data); });
}
