// Whether a plugin file could hold anyone's code. A library that users
// besides its owner may write, or one in a directory where they may add or
// swap files, is refused before it is opened, the check ssh and sudo make
// of the files they trust. A sticky directory such as /tmp is refused too:
// others cannot replace a file there, but they can add plugins that a scan
// would load. So is a directory that belongs to another user, or one
// inside a directory where others may rename entries.
#include <cstring>
#include <initializer_list>
#include <set>
#include <string>
#include <string_view>

#include "plugin/load.h"
#include "plugin/loaderror.h"
#include "runtime/memory.h"
#include "runtime/paths.h"
#include "runtime/platform.h"

namespace {

// The directory whose real path a scan resolved last, and that path. A
// scan test-loads the files of one directory after another; resolving a
// full path asks the system about each of its parts, so within a scan the
// directory is resolved once and of each file it is only asked whether it
// is a link itself.
struct ScanDir {
  bool active = false;
  std::string found;
  std::string real;
};
ScanDir scan_dir;

// The real path of a file of the directory the scan resolved last.
bool realPathInScanDir(const char* path, char* real, int size) {
  const std::string_view whole(path);
  const std::size_t cut = whole.rfind(ZV_DIR_SEP);
  if (cut == std::string_view::npos) return platformRealPath(path, real, size);
  const std::string_view base = whole.substr(cut + 1);
  // A link, a missing file and a name of dots go the whole way.
  if (base.empty() || base == "." || base == ".." || !platformExistsAsNoLink(path))
    return platformRealPath(path, real, size);
  const std::string dir(whole.substr(0, cut == 0 ? 1 : cut));
  if (dir != scan_dir.found) {
    char resolved[ZV_PATH_SIZE];
    if (!platformRealPath(dir.c_str(), resolved, sizeof resolved))
      return platformRealPath(path, real, size);
    scan_dir.found = dir;
    scan_dir.real = resolved;
  }
  std::string joined = scan_dir.real;
  if (joined.back() != ZV_DIR_SEP) joined += ZV_DIR_SEP;
  joined += base;
  if (joined.size() >= static_cast<std::size_t>(size)) return false;
  std::memcpy(real, joined.c_str(), joined.size() + 1);
  return true;
}

bool realPathOf(const char* path, char* real, int size) {
  return scan_dir.active ? realPathInScanDir(path, real, size)
                         : platformRealPath(path, real, size);
}

bool refusedAsWritable(const char* path) {
  switch (platformOthersWhoMayChange(path)) {
    case PlatformOthers::kNobody: return false;
    case PlatformOthers::kOwner: setPluginLoadError(ZV_LOAD_FOREIGN_OWNER, "%s", path); break;
    case PlatformOthers::kWriters: setPluginLoadError(ZV_LOAD_WRITABLE, "%s", path); break;
  }
  return true;
}

// The directories above a plugin directory whose entries nobody else may
// change, as far as the scan has seen them; a file others could rename
// away and put back is no safer than one they could write.
std::set<std::string> guarded_parents;

// The directory above an absolute path; the root is its own.
std::string parentOf(std::string_view path) {
  const std::size_t cut = path.rfind(ZV_DIR_SEP);
  if (cut == std::string_view::npos || cut == 0) return ZV_DIR_SEP_TEXT;
  return std::string(path.substr(0, cut));
}

bool refusedForAParent(const char* dir) {
  if (dir == nullptr || dir[0] != ZV_DIR_SEP) return false;
  for (std::string checked = parentOf(dir);; checked = parentOf(checked)) {
    if (scan_dir.active && guarded_parents.count(checked) != 0) return false;
    if (platformDirOpenToOthers(checked.c_str())) {
      setPluginLoadError(ZV_LOAD_WRITABLE, "%s", checked.c_str());
      return true;
    }
    if (scan_dir.active) guarded_parents.insert(checked);
    if (checked == ZV_DIR_SEP_TEXT) return false;
  }
}

}  // namespace

PluginScanPaths::PluginScanPaths() { scan_dir.active = true; }

PluginScanPaths::~PluginScanPaths() {
  scan_dir = ScanDir{};
  guarded_parents.clear();
}

bool pluginFileIsGuarded(const char* path) {
  // A bare name goes to the loader's own search of the system's library
  // directories, which are the system's to guard.
  if (!zvIsFullPath(path)) return true;
  char real[ZV_PATH_SIZE];
  // What does not exist the loader reports itself.
  if (!realPathOf(path, real, sizeof real)) return true;
  // The file where its links lead, the directory it lies in, and the one
  // it was found in, where a link could be swapped; without links the last
  // two are one, and are asked once.
  OwnedText real_dir(xzvGetDirName(real));
  OwnedText found_dir(xzvGetDirName(path));
  const char* previous = nullptr;
  for (const char* checked :
       std::initializer_list<const char*>{real, real_dir.get(), found_dir.get()}) {
    const bool asked =
        previous != nullptr && checked != nullptr && std::strcmp(previous, checked) == 0;
    if (!asked && refusedAsWritable(checked)) return false;
    previous = checked;
  }
  return !refusedForAParent(real_dir.get()) && !refusedForAParent(found_dir.get());
}
