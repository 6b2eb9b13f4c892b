// Whether a plugin file could hold anyone's code. A library that users
// besides its owner may write, or one in a directory where they may add or
// swap files, is refused before it is opened, the check ssh and sudo make
// of the files they trust. A sticky directory such as /tmp is refused too:
// others cannot replace a file there, but they can add plugins that a scan
// would load.
#include <initializer_list>

#include "plugin/load.h"
#include "plugin/loaderror.h"
#include "runtime/memory.h"
#include "runtime/paths.h"
#include "runtime/platform.h"

namespace {

bool refusedAsWritable(const char* path) {
  if (!platformWritableByOthers(path)) return false;
  setPluginLoadError(ZV_LOAD_WRITABLE, "%s", path);
  return true;
}

}  // namespace

bool pluginFileIsGuarded(const char* path) {
  // A bare name goes to the loader's own search of the system's library
  // directories, which are the system's to guard.
  if (!zvIsFullPath(path)) return true;
  char real[ZV_PATH_SIZE];
  // What does not exist the loader reports itself.
  if (!platformRealPath(path, real, sizeof real)) return true;
  // The file where its links lead, the directory it lies in, and the one
  // it was found in, where a link could be swapped.
  OwnedText real_dir(xzvGetDirName(real));
  OwnedText found_dir(xzvGetDirName(path));
  for (const char* checked :
       std::initializer_list<const char*>{real, real_dir.get(), found_dir.get()}) {
    if (refusedAsWritable(checked)) return false;
  }
  return true;
}
