// Handles on plugin records and the host data they share.
#include "plugin/handle.h"

#include "plugin/library.h"
#include "plugin/registry.h"
#include "runtime/diagnostics.h"
#include "runtime/memory.h"

namespace {

// The count starts at 1 for the handle being allocated, so allocPlugin raises it only when the
// record already had host data. Clearing the struct first leaves the buffer and instance list null
// and num_instance at 0.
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

// Frees the nodes only, not the instances they point to; next is read before its node goes.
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
  *plugin = zvPlugin{nullptr, rec, library, nullptr};
  zvDebug(30, "allocPlugin", "rec->host_data = %ld\n", addressNumber(rec->host_data));
  auto* host = static_cast<zvPluginHost*>(rec->host_data);
  if (host != nullptr) {
    host->ref_count++;
  } else {
    host = makePluginHost(name);
    rec->host_data = host;
    // Runs once per host data, not per handle. A record without init counts as initialised.
    if (rec->init != nullptr && rec->init(host->registry->host_text) == ZV_FALSE) {
      // freePlugin reaches the host data through the handle, so it must be attached before the
      // cleanup. ZV_FALSE keeps rec->free from running after an init that failed.
      plugin->host = host;
      zvDebug(10, "allocPlugin", "init failed\n");
      freePlugin(plugin, ZV_FALSE);
      return nullptr;
    }
    zvDebug(80, "allocPlugin", "init done\n");
    // Registered only after init succeeded, so a failed record never enters the list.
    addPluginRecList(host->registry, rec, host->name, library);
  }
  zvDebug(40, "allocPlugin", "%s: ref_count = %ld\n", host->name,
          static_cast<long>(host->ref_count));
  plugin->host = host;
  return plugin;
}

int freePlugin(zvPlugin* plugin, int call_free) {
  if (plugin == nullptr) return ZV_FALSE;
  zvDebug(80, "freePlugin", "in\n");
  void* library = plugin->library;
  // The instance goes first, while the host data and library it needs still exist.
  if (plugin->instance != nullptr) {
    zvFreePluginInstance(plugin);
    plugin->instance = nullptr;
    zvDebug(80, "freePlugin", "zvFreePluginInstance done\n");
  }
  // A registered record's library belongs to the registry.
  const bool keep_in_memory = zvIsPluginInMemory(plugin->rec);
  if (keep_in_memory) library = nullptr;
  zvDebug(80, "freePlugin", "zvIsPluginInMemory done\n");
  if (zvPluginHost* host = plugin->host) {
    zvDebug(40, "freePlugin", "%s: ref_count = %ld, keep_in_memory = %d\n", host->name,
            static_cast<long>(host->ref_count), keep_in_memory ? 1 : 0);
    // With two handles the first call takes the count from 2 to 1. The second leaves a registered
    // record at 1 with its host data, so the next allocPlugin goes to 2 without another init.
    if (host->ref_count > 1) {
      host->ref_count--;
      zvDebug(40, "freePlugin", "updated ref_count = %ld\n", static_cast<long>(host->ref_count));
    } else if (!keep_in_memory) {
      freePluginRecHost(plugin->rec, call_free == ZV_TRUE);
      zvDebug(40, "freePlugin", "after freePluginRecHost\n");
    }
  }
  // Closed last, since rec->free is code inside the library. For a registered record the pointer
  // is null by now, which is ignored.
  zvCloseLibrary(library);
  xzvFree(plugin);
  zvDebug(80, "freePlugin", "done\n");
  return ZV_TRUE;
}

int zvFreePlugin(zvPlugin* plugin) { return freePlugin(plugin, ZV_TRUE); }

bool freePluginRecHost(zvPluginRec* rec, bool call_free) {
  if (rec == nullptr) return false;
  zvDebug(50, "freePluginRecHost", "call_free = %d\n", call_free ? 1 : 0);
  if (call_free && rec->free != nullptr) {
    zvDebug(50, "freePluginRecHost", "call free\n");
    rec->free();
    zvDebug(50, "freePluginRecHost", "after free\n");
  }
  if (auto* host = static_cast<zvPluginHost*>(rec->host_data)) {
    xzvFree(host->buffer);
    zvCloseMutex(host->mutex);
    freeInstanceList(host->instance_list);
    xzvFree(host->name);
    xzvFree(host);
  }
  // A null host_data makes a later allocPlugin build new host data and call init again.
  rec->host_data = nullptr;
  zvDebug(50, "freePluginRecHost", "done\n");
  return true;
}
