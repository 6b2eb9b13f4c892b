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
#include "plugin/traces.h"
#include "runtime/diagnostics.h"
#include "runtime/memory.h"
#include "runtime/paths.h"
#include "runtime/platform.h"
#include "zv/plugin.h"

// --- Loading -----------------------------------------------------------------

namespace {

// The directory that was current when a library load began.
char plugin_saved_dir[ZV_PATH_SIZE];

// Makes the plugin's own directory current while its library loads. A
// current directory the system cannot name (longer than its path limit)
// is never left, so the process always ends up where it was.
class PluginDirSwitch {
 public:
  explicit PluginDirSwitch(const char* path) {
    if (!platformCurrentDir(plugin_saved_dir, sizeof plugin_saved_dir)) {
      traceCurrentDirTooLong();
      return;
    }
    traceCurrentDir(plugin_saved_dir);
    OwnedText dir(xzvGetDirName(path));
    if (dir && *dir != '\0' && platformChangeDir(dir.get())) {
      changed_ = true;
      tracePluginDirEntered(dir.get());
    }
  }
  PluginDirSwitch(const PluginDirSwitch&) = delete;
  PluginDirSwitch& operator=(const PluginDirSwitch&) = delete;
  ~PluginDirSwitch() { restore(); }

  void restore() {
    if (!changed_) return;
    changed_ = false;
    if (!platformChangeDir(plugin_saved_dir)) tracePluginDirNotLeft(plugin_saved_dir);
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
  traceLibraryOpenCall(path);
  LibraryHolder library(zvOpenLibrary(path));
  if (!library) {
    recordOpenFailure();
    return nullptr;
  }
  traceLibraryHandleTaken();
  void* get_rec = zvGetSymbolAddress(library.get(), "zvGetPluginRec");
  if (get_rec == nullptr) {
    setPluginLoadError(ZV_LOAD_MISSING_EXPORT, "zvGetPluginRec");
    dir_switch.restore();
    return nullptr;
  }
  traceRecordSymbolFound();
  const bool accepted = checkPluginVersion(library.get());
  dir_switch.restore();
  if (!accepted) return nullptr;
  zvPluginRec* rec = reinterpret_cast<zvGetPluginRecFunc>(get_rec)();
  if (rec == nullptr) {
    traceNoRecord();
    setPluginLoadError(ZV_LOAD_NO_RECORD, "zvGetPluginRec returned NULL");
    return nullptr;
  }
  *library_out = library.release();
  return rec;
}

zvPlugin* makeHandle(zvPluginRec* rec, const char* name, void* library) {
  zvPlugin* plugin = allocPlugin(rec, name, library);
  if (plugin == nullptr) traceHandleNotMade();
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
  tracePluginFileName(resolved.get());
  if (zvPluginRec* rec = searchPluginRecList(currentPluginRegistry(), resolved.get())) {
    return makeHandle(rec, resolved.get(), nullptr);
  }
  if (!pluginFileIsGuarded(resolved.get())) {
    tracePluginFileUnguarded(zvGetPluginLoadErrorDetail());
    return nullptr;
  }
  void* library = nullptr;
  zvPluginRec* rec = openPluginRec(resolved.get(), &library);
  if (rec == nullptr) return nullptr;
  if (!checkPluginRecord(rec)) {
    traceRecordRefused(zvGetPluginLoadErrorDetail());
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
    traceSystemVersionTooOld();
    accepted = false;
  }
  traceSystemVersion(system_version);
  const std::optional<long> supported = callVersionExport(library, "zvPluginSupportedVersion");
  const long supported_version = supported.value_or(kNoVersion);
  if (!supported || supported_version > ZV_PLUGIN_SYSTEM_VERSION) {
    traceSupportedVersionTooNew();
    accepted = false;
  }
  traceSupportedVersion(supported_version);
  if (!accepted) {
    traceVersionRefusal(system_version, supported_version);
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
  traceHandleHostData(rec->host_data);
  auto* host = static_cast<zvPluginHost*>(rec->host_data);
  if (host != nullptr) {
    host->ref_count++;
  } else {
    host = makePluginHost(name);
    rec->host_data = host;
    if (rec->init != nullptr && rec->init(host->registry->host_text) == ZV_FALSE) {
      plugin->host = host;
      tracePluginInitFailed();
      setPluginLoadError(ZV_LOAD_INIT_FAILED, "%s", "");
      freePlugin(plugin, ZV_FALSE);
      return nullptr;
    }
    tracePluginInitDone();
    addPluginRecList(host->registry, rec, host->name, library);
  }
  traceHandleReferences(host->name, static_cast<long>(host->ref_count));
  plugin->host = host;
  return plugin;
}

int freePlugin(zvPlugin* plugin, int call_free) {
  if (plugin == nullptr) return ZV_FALSE;
  traceHandleFreeing();
  void* library = plugin->library;
  if (plugin->instance != nullptr) {
    zvFreePluginInstance(plugin);
    plugin->instance = nullptr;
    traceHandleInstanceFreed();
  }
  // A registered record's library belongs to the registry.
  const bool keep_in_memory = zvIsPluginInMemory(plugin->rec);
  if (keep_in_memory) library = nullptr;
  traceHandleMemoryAsked();
  if (zvPluginHost* host = plugin->host) {
    traceHandleFreeingReferences(host->name, static_cast<long>(host->ref_count), keep_in_memory);
    if (host->ref_count > 1) {
      host->ref_count--;
      traceHandleReferenceDropped(static_cast<long>(host->ref_count));
    } else if (!keep_in_memory) {
      freePluginRecHost(plugin->rec, call_free == ZV_TRUE);
      traceRecordHostFreed();
    }
  }
  zvCloseLibrary(library);
  xzvFree(plugin);
  traceHandleFreed();
  return ZV_TRUE;
}

int zvFreePlugin(zvPlugin* plugin) { return freePlugin(plugin, ZV_TRUE); }

bool freePluginRecHost(zvPluginRec* rec, bool call_free) {
  if (rec == nullptr) return false;
  traceRecordHostFreeing(call_free);
  if (call_free && rec->free != nullptr) {
    traceRecordFreeCall();
    rec->free();
    traceRecordFreeReturned();
  }
  if (auto* host = static_cast<zvPluginHost*>(rec->host_data)) {
    xzvFree(host->buffer);
    zvCloseMutex(host->mutex);
    freeInstanceList(host->instance_list);
    xzvFree(host->name);
    xzvFree(host);
  }
  rec->host_data = nullptr;
  traceRecordHostFreeDone();
  return true;
}
