// The plugin search list, the numbered plugin directories, the paths they
// form and the resolution of plugin names to files.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "plugin/loaderror.h"
#include "plugin/plugin.h"
#include "plugin/search.h"
#include "plugin/traces.h"
#include "runtime/diagnostics.h"
#include "runtime/directories.h"
#include "runtime/memory.h"
#include "runtime/paths.h"
#include "runtime/platform.h"

// --- Search list and plugin directories --------------------------------------

#ifndef ZV_PLUGIN_INSTALL_DIR
#error "ZV_PLUGIN_INSTALL_DIR must name the directory the build installs plugins into"
#endif
#ifndef ZV_PLUGIN_DIR_FROM_PROGRAM
#error "ZV_PLUGIN_DIR_FROM_PROGRAM must name the plugin directory relative to the programs'"
#endif

namespace {

char* plugin_search_path = nullptr;

}  // namespace

namespace {

// dir/relative with its "." parts dropped and each ".." taking out the
// part before it, so that the directory compares equal to the same
// directory named directly.
std::string joinNormalized(std::string_view dir, std::string_view relative) {
  const bool absolute = dir.starts_with('/');
  std::vector<std::string_view> kept;
  for (std::string_view path : {dir, relative}) {
    while (!path.empty()) {
      const std::size_t end = std::min(path.find('/'), path.size());
      const std::string_view part = path.substr(0, end);
      path.remove_prefix(std::min(end + 1, path.size()));
      if (part.empty() || part == ".") continue;
      if (part != "..") kept.push_back(part);
      else if (!kept.empty() && kept.back() != "..") kept.pop_back();
      else if (!absolute) kept.push_back(part);  // above the root is the root
    }
  }
  std::string joined = absolute ? "/" : "";
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) joined += '/';
    joined += kept[i];
  }
  return joined.empty() ? "." : joined;
}

// The installed plugins seen from the installed program. The configured
// directory only holds them when the tree was installed under the prefix
// it was configured with; a prefix given at install time, or a package
// unpacked elsewhere, keeps them here.
std::string pluginDirBesideProgram() {
  return joinNormalized(zvGetApplicationLibDir(), ZV_PLUGIN_DIR_FROM_PROGRAM);
}

std::string makeDefaultPluginSearchPath() {
  const std::string candidates[] = {"~/zv_plugins", "~/.zv_plugins", pluginDirBesideProgram(),
                                    ZV_PLUGIN_INSTALL_DIR, "/usr/lib/zv/plugins"};
  // A directory named twice would be scanned twice, and its plugins
  // offered twice.
  std::vector<std::string_view> kept;
  std::string list;
  for (const std::string& dir : candidates) {
    if (std::find(kept.begin(), kept.end(), dir) != kept.end()) continue;
    kept.push_back(dir);
    list += (list.empty() ? "" : ";") + dir;
  }
  return list;
}

}  // namespace

const char* defaultPluginSearchPath() {
  static const std::string list = makeDefaultPluginSearchPath();
  return list.c_str();
}

namespace {

// list then addition, without making an empty entry of their own: an empty
// entry stands for the current directory, which only the user may ask
// for. The one ';' that ends a list, and the one that begins an addition
// to an empty list, separate nothing and are dropped.
char* xjoinSearchLists(const char* list, const char* addition) {
  std::string_view head = list;
  if (head.ends_with(';')) head.remove_suffix(1);
  if (head.empty()) return xzvStrClone(addition[0] == ';' ? addition + 1 : addition);
  OwnedText cut(xjoinText({head}));
  return xzvAppendPathList(cut.get(), addition);
}

}  // namespace

namespace {

// Whether a list entry names the same directory wherever the program
// runs: a full path, or one from the home directory.
bool namesFixedDirectory(std::string_view entry) {
  return entry.starts_with('~') || zvIsFullPath(std::string(entry).c_str()) == ZV_TRUE;
}

// Calls take with each entry of a ';'-separated list that is not empty.
template <typename Take>
void forEachListEntry(std::string_view list, Take take) {
  while (!list.empty()) {
    const std::size_t end = std::min(list.find(';'), list.size());
    if (end > 0) take(list.substr(0, end));
    list.remove_prefix(std::min(end + 1, list.size()));
  }
}

// The variable's directories, then the installation's own: setting the
// variable adds places to look in, and the shipped plugins are still
// found. An entry relative to the current directory would make plugins of
// whatever directory the program is started from; it is passed over.
std::string listFromVariable(const char* variable) {
  std::vector<std::string> kept;
  forEachListEntry(variable, [&kept](std::string_view entry) {
    if (!namesFixedDirectory(entry)) {
      zvWarning("Plugin directory %.*s in %s is not a full path and is passed over\n",
                static_cast<int>(entry.size()), entry.data(), ZV_PLUGIN_PATH);
      return;
    }
    if (std::find(kept.begin(), kept.end(), entry) == kept.end()) kept.emplace_back(entry);
  });
  const std::string shipped = pluginDirBesideProgram();
  if (std::find(kept.begin(), kept.end(), shipped) == kept.end()) kept.push_back(shipped);
  std::string list;
  for (const std::string& dir : kept) list += (list.empty() ? "" : ";") + dir;
  return list;
}

// pathlist with each relative entry made absolute against the current
// directory, as it is when given.
std::string absoluteEntries(const char* pathlist) {
  std::string list;
  forEachListEntry(pathlist, [&list](std::string_view entry) {
    std::string dir(entry);
    if (!namesFixedDirectory(entry)) {
      const OwnedText exact(xzvGetExactName(dir.c_str()));
      if (!exact || *exact == '\0') return;
      dir = exact.get();
    }
    list += (list.empty() ? "" : ";") + dir;
  });
  return list;
}

}  // namespace

const char* zvGetPluginSearchPath(void) {
  if (plugin_search_path == nullptr) {
    const char* variable = platformGetEnv(ZV_PLUGIN_PATH);
    plugin_search_path = xzvStrClone(variable != nullptr ? listFromVariable(variable).c_str()
                                                         : defaultPluginSearchPath());
  }
  return plugin_search_path;
}

int zvAppendPluginSearchPath(const char* pathlist) {
  if (pathlist == nullptr || *pathlist == '\0') {
    traceSearchPathUnchanged();
    return ZV_FALSE;
  }
  traceSearchPathAppending(pathlist);
  const std::string absolute = absoluteEntries(pathlist);
  if (absolute.empty()) {
    traceSearchPathUnchanged();
    return ZV_FALSE;
  }
  char* joined = xjoinSearchLists(zvGetPluginSearchPath(), absolute.c_str());
  if (joined == nullptr) {
    traceSearchPathUnchanged();
    return ZV_FALSE;
  }
  traceSearchPathAppended(joined);
  xzvFree(plugin_search_path);
  plugin_search_path = joined;
  return ZV_TRUE;
}

void freePluginSearchPath() {
  xzvFree(plugin_search_path);
  plugin_search_path = nullptr;
}

char* xgetPluginDir(int i) {
  if (i <= 0) return xzvStrClone(zvGetApplicationLibDir());
  if (i == 1) {
    return xjoinText({zvGetApplicationLibDir(), ZV_DIR_SEP_TEXT, "plugins"});
  }
  return xzvGetPathListItem(zvGetPluginSearchPath(), i - 2);
}

namespace {

// Whether dir, expanded as the directories are, is an entry of list.
bool listHolds(const std::string& list, const char* dir) {
  for (int i = 0;; ++i) {
    OwnedText entry(xzvGetPathListItem(list.c_str(), i));
    if (!entry) return false;
    if (std::strcmp(entry.get(), dir) == 0) return true;
  }
}

// Why plugin directory i (2 or more) is searched.
const char* listEntryReason(const char* dir) {
  if (pluginDirBesideProgram() == dir) return "the installation's own plugins";
  const char* variable = platformGetEnv(ZV_PLUGIN_PATH);
  if (variable != nullptr) {
    if (listHolds(variable, dir)) return "named by ZV_PLUGIN_PATH";
  } else if (listHolds(defaultPluginSearchPath(), dir)) {
    return "on the default list";
  }
  return "added by -path";
}

}  // namespace

char* xzvGetPluginDir(int i, char** reason) {
  char* dir = xgetPluginDir(i);
  if (dir == nullptr || reason == nullptr) return dir;
  const char* why = i <= 0    ? "the program's directory"
                    : i == 1 ? "the program's plugins subdirectory"
                             : listEntryReason(dir);
  *reason = xzvStrClone(why);
  return dir;
}

namespace {

// The path of the live KnownPluginCandidate; empty when there is none.
std::string known_candidate;

}  // namespace

bool isPluginCandidate(const char* path) {
  tracePluginCandidateAsked(path);
  if (path != nullptr && !known_candidate.empty() && known_candidate == path) return true;
  // Only a regular file can be a library: opening a pipe or socket would
  // wait for a writer that never comes.
  return platformIsRegularFile(path);
}

KnownPluginCandidate::KnownPluginCandidate(const char* path) { known_candidate = path; }

KnownPluginCandidate::~KnownPluginCandidate() { known_candidate.clear(); }

// --- From a plugin name to a file --------------------------------------------

namespace {

// dir/name followed by suffix when that is a plugin file, else nullptr.
// The path is formed whole: one too long for the system is simply no file.
char* findInPluginDir(const char* dir, const char* name, const char* suffix) {
  OwnedText formed(xjoinText({dir, ZV_DIR_SEP_TEXT, name, suffix}));
  OwnedText exact(xzvGetExactName(formed.get()));
  if (*suffix != '\0') traceExactNameFormed(formed.get(), exact.get());
  if (*exact == '\0' || !isPluginCandidate(exact.get())) return nullptr;
  traceExactName(exact.get());
  return exact.release();
}

// A full path names its file directly, with or without the suffix.
char* findFullPath(const char* path) {
  if (isPluginCandidate(path)) {
    traceFullPathCandidate(path);
    return xzvStrClone(path);
  }
  OwnedText with_suffix(xjoinText({path, ZV_PLUGIN_SUFFIX}));
  traceSuffixAdded(with_suffix.get());
  if (!isPluginCandidate(with_suffix.get())) return nullptr;
  traceExactPluginName(with_suffix.get());
  return with_suffix.release();
}

// The name with the suffix, for the loader's own search.
char* withSuffix(const char* name) { return xjoinText({name, ZV_PLUGIN_SUFFIX}); }

// The plugin directories in the order they are searched, for a refusal
// that names them.
std::string searchedPluginDirs() {
  std::string dirs;
  for (int i = 0;; ++i) {
    OwnedText dir(xgetPluginDir(i));
    if (!dir) break;
    dirs += (dirs.empty() ? "" : ", ") + std::string(dir.get());
  }
  return dirs;
}

}  // namespace

char* xgetExactPluginName(const char* plugin_name) {
  traceExactNameAsked(plugin_name);
  const char* name = plugin_name;
  if (zvIsFullPath(name)) {
    if (char* found = findFullPath(name)) return found;
    name = zvGetBaseName(name);
  }
  if (name == nullptr || *name == '\0') {
    setPluginLoadError(ZV_LOAD_NO_NAME, "%s", "");
    return nullptr;
  }
  for (int i = 0;; ++i) {
    OwnedText dir(xgetPluginDir(i));
    if (!dir) break;
    traceExactNameDir(i, dir.get());
    if (char* found = findInPluginDir(dir.get(), name, ZV_PLUGIN_SUFFIX)) return found;
    if (char* found = findInPluginDir(dir.get(), name, "")) return found;
  }
  setPluginLoadError(ZV_LOAD_NOT_FOUND, "looked in %s", searchedPluginDirs().c_str());
  char* result = withSuffix(name);
  traceExactName(result);
  return result;
}
