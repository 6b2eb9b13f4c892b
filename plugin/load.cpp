// Loading: from a plugin name to a handle on its record, the version gate
// every library passes before its record is read, and the handles with the
// host data they share.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "plugin/library.h"
#include "plugin/loaderror.h"
#include "plugin/load.h"
#include "plugin/registry.h"
#include "plugin/search.h"
#include "runtime/diagnostics.h"
#include "runtime/memory.h"
#include "runtime/paths.h"
#include "runtime/platform.h"
#include "zv/plugin.h"

// --- Loading -----------------------------------------------------------------

namespace {

constexpr const char* kLabel = "zvLoadPlugin";  // fixed text

// The directory that was current when a library load began.
char plugin_saved_dir[ZV_PATH_SIZE];

// Makes the plugin's own directory current while its library loads. A
// current directory the system cannot name (longer than its path limit)
// is never left, so the process always ends up where it was.
class PluginDirSwitch {
 public:
  explicit PluginDirSwitch(const char* path) {
    if (!platformCurrentDir(plugin_saved_dir, sizeof plugin_saved_dir)) {
      zvDebug(80, kLabel, "current directory too long to save; loading from it\n");
      return;
    }
    zvDebug(80, kLabel, "current_dir = %s\n", plugin_saved_dir);  // fixed text
    OwnedText dir(xzvGetDirName(path));
    if (dir && *dir != '\0' && platformChangeDir(dir.get())) {
      changed_ = true;
      zvDebug(80, kLabel, "add plugin path: %s\n", dir.get());  // fixed text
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

// A name the plugin directories do not hold went to the loader's own
// search: when that fails too, the plugin was not found. Otherwise the
// file is there and the loader's text says why it is no library.
void recordOpenFailure() {
  const char* loader_text = platformLastLibraryError().text;
  if (zvGetPluginLoadError() != ZV_LOAD_NOT_FOUND) {
    setPluginLoadError(ZV_LOAD_NOT_LIBRARY, "%s", loader_text);
    return;
  }
  const std::string searched = zvGetPluginLoadErrorDetail();
  setPluginLoadError(ZV_LOAD_NOT_FOUND, "%s, then by the loader (%s)", searched.c_str(),
                     loader_text);
}

// Opens the library at path in its own directory, passes it through the
// version gate and takes its record. On success the library is handed to
// the caller; on failure it is closed.
zvPluginRec* openPluginRec(const char* path, void** library_out) {
  PluginDirSwitch dir_switch(path);
  zvDebug(100, kLabel, "call zvOpenLibrary for %s\n", path);  // fixed text
  LibraryHolder library(zvOpenLibrary(path));
  if (!library) {
    recordOpenFailure();
    return nullptr;
  }
  zvDebug(100, kLabel, "get handle done\n");  // fixed text
  void* get_rec = zvGetSymbolAddress(library.get(), "zvGetPluginRec");
  if (get_rec == nullptr) {
    setPluginLoadError(ZV_LOAD_MISSING_EXPORT, "zvGetPluginRec");
    dir_switch.restore();
    return nullptr;
  }
  zvDebug(100, kLabel, "get symbol done\n");  // fixed text
  const bool accepted = checkPluginVersion(library.get());
  dir_switch.restore();
  if (!accepted) return nullptr;
  zvPluginRec* rec = reinterpret_cast<zvGetPluginRecFunc>(get_rec)();
  if (rec == nullptr) {
    zvDebug(10, kLabel, "zvGetPluginRec returned no record\n");
    setPluginLoadError(ZV_LOAD_NO_RECORD, "zvGetPluginRec returned NULL");
    return nullptr;
  }
  *library_out = library.release();
  return rec;
}

zvPlugin* makeHandle(zvPluginRec* rec, const char* name, void* library) {
  zvPlugin* plugin = allocPlugin(rec, name, library);
  if (plugin == nullptr) zvDebug(10, kLabel, "allocPlugin error\n");  // fixed text
  return plugin;
}

// zvLoadPlugin without the bookkeeping of its refusal code.
zvPlugin* loadPlugin(const char* name) {
  if (name == nullptr) {
    setPluginLoadError(ZV_LOAD_NO_NAME, "%s", "");
    return nullptr;
  }
  if (zvPluginRec* rec = searchPluginRecList(currentPluginRegistry(), name)) {
    return makeHandle(rec, name, nullptr);
  }
  OwnedText resolved(xgetExactPluginName(name));
  if (!resolved) return nullptr;
  zvDebug(80, kLabel, "filename = %s\n", resolved.get());  // fixed text
  if (zvPluginRec* rec = searchPluginRecList(currentPluginRegistry(), resolved.get())) {
    return makeHandle(rec, resolved.get(), nullptr);
  }
  if (!pluginFileIsGuarded(resolved.get())) {
    zvDebug(10, kLabel, "writable by other users: %s\n", zvGetPluginLoadErrorDetail());
    return nullptr;
  }
  void* library = nullptr;
  zvPluginRec* rec = openPluginRec(resolved.get(), &library);
  if (rec == nullptr) return nullptr;
  if (!checkPluginRecord(rec)) {
    zvDebug(10, kLabel, "record refused: %s\n", zvGetPluginLoadErrorDetail());
    zvCloseLibrary(library);
    return nullptr;
  }
  if (rec->host_data != nullptr) {
    // The same library reached under another name: the record's first
    // load holds the library already, so this reference would never be
    // dropped.
    zvCloseLibrary(library);
    library = nullptr;
  }
  return makeHandle(rec, resolved.get(), library);
}

}  // namespace

zvPlugin* zvLoadPlugin(const char* name) {
  clearPluginLoadError();
  zvPlugin* plugin = loadPlugin(name);
  // A name no directory held may still have been found by the loader.
  if (plugin != nullptr) clearPluginLoadError();
  return plugin;
}

// --- The version gate --------------------------------------------------------

namespace {

// What the traces print for a missing export.
constexpr long kNoVersion = -1;

// The result of a version export; nothing when it is missing.
std::optional<long> callVersionExport(void* library, const char* symbol) {
  void* address = zvGetSymbolAddress(library, symbol);
  if (address == nullptr) return std::nullopt;
  return reinterpret_cast<zvPluginSystemVersionFunc>(address)();
}

// The first reason of the gate's refusal, in the order the gate tests.
void recordVersionRefusal(const std::optional<long>& system, const std::optional<long>& supported) {
  if (!system) {
    setPluginLoadError(ZV_LOAD_MISSING_EXPORT, "zvPluginSystemVersion");
  } else if (*system < ZV_PLUGIN_OLDEST_SYSTEM_VERSION) {
    setPluginLoadError(ZV_LOAD_SYSTEM_TOO_OLD, "the plugin's is %ld, this host needs %ld or later",
                       *system, static_cast<long>(ZV_PLUGIN_OLDEST_SYSTEM_VERSION));
  } else if (!supported) {
    setPluginLoadError(ZV_LOAD_MISSING_EXPORT, "zvPluginSupportedVersion");
  } else {
    setPluginLoadError(ZV_LOAD_HOST_VERSION, "the plugin needs %ld, this host is %ld", *supported,
                       static_cast<long>(ZV_PLUGIN_SYSTEM_VERSION));
  }
}

}  // namespace

bool checkPluginVersion(void* library) {
  bool accepted = true;
  const std::optional<long> system = callVersionExport(library, "zvPluginSystemVersion");
  const long system_version = system.value_or(kNoVersion);
  if (!system || system_version < ZV_PLUGIN_OLDEST_SYSTEM_VERSION) {
    zvDebug(10, "checkPluginVersion", "old plugin file\n");  // fixed text
    accepted = false;
  }
  zvDebug(80, "checkPluginVersion", "system version = %ld\n", system_version);  // fixed text
  const std::optional<long> supported = callVersionExport(library, "zvPluginSupportedVersion");
  const long supported_version = supported.value_or(kNoVersion);
  if (!supported || supported_version > ZV_PLUGIN_SYSTEM_VERSION) {
    zvDebug(10, "checkPluginVersion", "unsupported plugin file\n");  // fixed text
    accepted = false;
  }
  zvDebug(80, "checkPluginVersion", "supported version = %ld\n", supported_version);  // fixed text
  if (!accepted) {
    zvDebug(10, "checkPluginVersion",
            "plugin system version %ld, needs host %ld; this host is %ld and accepts system "
            "version %ld or later\n",
            system_version, supported_version, static_cast<long>(ZV_PLUGIN_SYSTEM_VERSION),
            static_cast<long>(ZV_PLUGIN_OLDEST_SYSTEM_VERSION));
    recordVersionRefusal(system, supported);
  }
  return accepted;
}

// The programs share the project's version; the plugin system version
// tells which plugins they load.
void zvPrintProgramVersion(const char* program) {
  std::fprintf(zvGetStdout(), "%s %s\nplugin system version %d\n", program, ZV_PROGRAM_VERSION,
               ZV_PLUGIN_SYSTEM_VERSION);
}

// --- Handles and host data ---------------------------------------------------

namespace {

zvPluginHost* makePluginHost(const char* name) {
  auto* host = static_cast<zvPluginHost*>(xzvMalloc(sizeof(zvPluginHost)));
  *host = zvPluginHost{};
  host->name = xzvStrClone(name);
  host->version = ZV_PLUGIN_SYSTEM_VERSION;
  host->ref_count = 1;
  host->registry = getPluginRegistry();
  host->mutex = zvCreateMutex(nullptr);
  return host;
}

void freeInstanceList(zvPluginInstanceList* node) {
  while (node != nullptr) {
    zvPluginInstanceList* next = node->next;
    xzvFree(node);
    node = next;
  }
}

}  // namespace

zvPlugin* allocPlugin(zvPluginRec* rec, const char* name, void* library) {
  if (rec == nullptr) return nullptr;
  auto* plugin = static_cast<zvPlugin*>(xzvMalloc(sizeof(zvPlugin)));
  *plugin = zvPlugin{nullptr, rec, library, nullptr, 0, 0, 0, 0, 0.0};
  // fixed text
  zvDebug(30, "allocPlugin", "rec->host_data = %ld\n", addressNumber(rec->host_data));
  auto* host = static_cast<zvPluginHost*>(rec->host_data);
  if (host != nullptr) {
    host->ref_count++;
  } else {
    host = makePluginHost(name);
    rec->host_data = host;
    if (rec->init != nullptr && rec->init(host->registry->host_text) == ZV_FALSE) {
      plugin->host = host;
      zvDebug(10, "allocPlugin", "init failed\n");  // fixed text
      setPluginLoadError(ZV_LOAD_INIT_FAILED, "%s", "");
      freePlugin(plugin, ZV_FALSE);
      return nullptr;
    }
    zvDebug(80, "allocPlugin", "init done\n");  // fixed text
    addPluginRecList(host->registry, rec, host->name, library);
  }
  zvDebug(40, "allocPlugin", "%s: ref_count = %ld\n", host->name,
          static_cast<long>(host->ref_count));  // fixed text
  plugin->host = host;
  return plugin;
}

int freePlugin(zvPlugin* plugin, int call_free) {
  if (plugin == nullptr) return ZV_FALSE;
  zvDebug(80, "freePlugin", "in\n");  // fixed text
  void* library = plugin->library;
  if (plugin->instance != nullptr) {
    zvFreePluginInstance(plugin);
    plugin->instance = nullptr;
    zvDebug(80, "freePlugin", "zvFreePluginInstance done\n");  // fixed text
  }
  // A registered record's library belongs to the registry.
  const bool keep_in_memory = zvIsPluginInMemory(plugin->rec);
  if (keep_in_memory) library = nullptr;
  zvDebug(80, "freePlugin", "zvIsPluginInMemory done\n");  // fixed text
  if (zvPluginHost* host = plugin->host) {
    zvDebug(40, "freePlugin", "%s: ref_count = %ld, keep_in_memory = %d\n", host->name,
            static_cast<long>(host->ref_count), keep_in_memory ? 1 : 0);  // fixed text
    if (host->ref_count > 1) {
      host->ref_count--;
      // fixed text
      zvDebug(40, "freePlugin", "updated ref_count = %ld\n", static_cast<long>(host->ref_count));
    } else if (!keep_in_memory) {
      freePluginRecHost(plugin->rec, call_free == ZV_TRUE);
      zvDebug(40, "freePlugin", "after freePluginRecHost\n");  // fixed text
    }
  }
  zvCloseLibrary(library);
  xzvFree(plugin);
  zvDebug(80, "freePlugin", "done\n");  // fixed text
  return ZV_TRUE;
}

int zvFreePlugin(zvPlugin* plugin) { return freePlugin(plugin, ZV_TRUE); }

bool freePluginRecHost(zvPluginRec* rec, bool call_free) {
  if (rec == nullptr) return false;
  zvDebug(50, "freePluginRecHost", "call_free = %d\n", call_free ? 1 : 0);  // fixed text
  if (call_free && rec->free != nullptr) {
    zvDebug(50, "freePluginRecHost", "call free\n");  // fixed text
    rec->free();
    zvDebug(50, "freePluginRecHost", "after free\n");  // fixed text
  }
  if (auto* host = static_cast<zvPluginHost*>(rec->host_data)) {
    xzvFree(host->buffer);
    zvCloseMutex(host->mutex);
    freeInstanceList(host->instance_list);
    xzvFree(host->name);
    xzvFree(host);
  }
  rec->host_data = nullptr;
  zvDebug(50, "freePluginRecHost", "done\n");  // fixed text
  return true;
}
