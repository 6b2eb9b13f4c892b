// zvLoadPlugin: from a plugin name to a handle on its record.
#include <memory>

#include "plugin/handle.h"
#include "plugin/library.h"
#include "plugin/ownedtext.h"
#include "plugin/registry.h"
#include "plugin/searchpath.h"
#include "plugin/versioncheck.h"
#include "runtime/diagnostics.h"
#include "runtime/paths.h"
#include "runtime/platform.h"

namespace {

constexpr const char* kLabel = "zvLoadPlugin";

// The directory that was current when a library load began.
char plugin_saved_dir[256];

// Makes the plugin's own directory current while its library loads. A
// current directory too long for the save buffer is never left, so the
// process always ends up where it was.
class PluginDirSwitch {
 public:
  explicit PluginDirSwitch(const char* path) {
    if (!platformCurrentDir(plugin_saved_dir, sizeof plugin_saved_dir)) {
      zvDebug(80, kLabel, "current directory too long to save; loading from it\n");
      return;
    }
    zvDebug(80, kLabel, "current_dir = %s\n", plugin_saved_dir);
    OwnedText dir(xzvGetDirName(path));
    if (dir && *dir != '\0' && platformChangeDir(dir.get())) {
      changed_ = true;
      zvDebug(80, kLabel, "add plugin path: %s\n", dir.get());
    }
  }
  PluginDirSwitch(const PluginDirSwitch&) = delete;
  PluginDirSwitch& operator=(const PluginDirSwitch&) = delete;
  ~PluginDirSwitch() { restore(); }

  void restore() {
    if (!changed_) return;
    changed_ = false;
    if (!platformChangeDir(plugin_saved_dir)) {
      zvDebug(10, kLabel, "can't return to %s\n", plugin_saved_dir);
    }
  }

 private:
  bool changed_ = false;
};

struct LibraryCloser {
  void operator()(void* library) const { zvCloseLibrary(library); }
};
using LibraryHolder = std::unique_ptr<void, LibraryCloser>;

// Opens the library at path in its own directory, passes it through the
// version gate and takes its record. On success the library is handed to
// the caller; on failure it is closed.
zvPluginRec* openPluginRec(const char* path, void** library_out) {
  PluginDirSwitch dir_switch(path);
  zvDebug(100, kLabel, "call zvOpenLibrary for %s\n", path);
  LibraryHolder library(zvOpenLibrary(path));
  if (!library) return nullptr;
  zvDebug(100, kLabel, "get handle done\n");
  void* get_rec = zvGetSymbolAddress(library.get(), "zvGetPluginRec");
  if (get_rec == nullptr) {
    dir_switch.restore();
    return nullptr;
  }
  zvDebug(100, kLabel, "get symbol done\n");
  const bool accepted = checkPluginVersion(library.get());
  dir_switch.restore();
  if (!accepted) return nullptr;
  zvPluginRec* rec = reinterpret_cast<zvGetPluginRecFunc>(get_rec)();
  if (rec == nullptr) {
    zvDebug(10, kLabel, "zvGetPluginRec returned no record\n");
    return nullptr;
  }
  *library_out = library.release();
  return rec;
}

zvPlugin* makeHandle(zvPluginRec* rec, const char* name, void* library) {
  zvPlugin* plugin = allocPlugin(rec, name, library);
  if (plugin == nullptr) zvDebug(10, kLabel, "allocPlugin error\n");
  return plugin;
}

}  // namespace

zvPlugin* zvLoadPlugin(const char* name) {
  if (name == nullptr) return nullptr;
  if (zvPluginRec* rec = searchPluginRecList(currentPluginRegistry(), name)) {
    return makeHandle(rec, name, nullptr);
  }
  OwnedText resolved(xgetExactPluginName(name));
  if (!resolved) return nullptr;
  zvDebug(80, kLabel, "filename = %s\n", resolved.get());
  if (zvPluginRec* rec = searchPluginRecList(currentPluginRegistry(), resolved.get())) {
    return makeHandle(rec, resolved.get(), nullptr);
  }
  void* library = nullptr;
  zvPluginRec* rec = openPluginRec(resolved.get(), &library);
  if (rec == nullptr) return nullptr;
  if (rec->host_data != nullptr) {
    // The same library reached under another name: the record's first
    // load holds the library already, so this reference would never be
    // dropped.
    zvCloseLibrary(library);
    library = nullptr;
  }
  return makeHandle(rec, resolved.get(), library);
}
