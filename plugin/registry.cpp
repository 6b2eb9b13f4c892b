// The registry of plugin records in use: its record list, plugin identity by
// name, and the end of the plugin host when the program ends through zvExit.
#include <cstdint>
#include <cstring>
#include <string_view>

#include "plugin/library.h"
#include "plugin/load.h"
#include "plugin/registry.h"
#include "plugin/search.h"
#include "plugin/traces.h"
#include "runtime/exit.h"
#include "runtime/memory.h"
#include "runtime/paths.h"
#include "runtime/text.h"

// --- The registry and its record list ----------------------------------------

namespace {

zvPluginRegistry* plugin_registry = nullptr;

// The base name of name with its suffix cut off. The whole base name is
// kept, so long names that share a prefix stay different. Nothing is
// copied: every file a run opens compares each plugin file's name.
std::string_view pluginIdentity(const char* name) {
  const char* base = zvGetBaseName(name);
  if (base == nullptr) return {};
  const char* dot = zvStrRChr(base, '.');
  return {base, dot != nullptr ? static_cast<std::size_t>(dot - base) : std::strlen(base)};
}

}  // namespace

long addressNumber(const void* address) {
  return static_cast<long>(reinterpret_cast<std::intptr_t>(address));
}

zvPluginRegistry* currentPluginRegistry() { return plugin_registry; }

zvPluginRegistry* getPluginRegistry() {
  if (plugin_registry == nullptr) {
    auto* registry = static_cast<zvPluginRegistry*>(xzvMalloc(sizeof(zvPluginRegistry)));
    *registry = zvPluginRegistry{};
    registry->version = ZV_PLUGIN_SYSTEM_VERSION;
    plugin_registry = registry;
  }
  return plugin_registry;
}

zvPluginRegistry* detachPluginRegistry() {
  zvPluginRegistry* registry = plugin_registry;
  plugin_registry = nullptr;
  return registry;
}

const char* pluginHostText() {
  return plugin_registry != nullptr ? plugin_registry->host_text : "";
}

bool addPluginRecList(zvPluginRegistry* registry, zvPluginRec* rec, const char* name,
                      void* library) {
  if (registry == nullptr || rec == nullptr || name == nullptr) return false;
  for (zvPluginRecList* entry = registry->rec_list; entry != nullptr; entry = entry->next) {
    traceRecordListCompare(name, rec, entry->name, entry->rec);
    if (entry->rec == rec || eqPluginName(entry->name, name)) {
      traceRecordAlreadyListed(name);
      return false;
    }
  }
  traceRecordListing(name);
  auto* added = static_cast<zvPluginRecList*>(xzvMalloc(sizeof(zvPluginRecList)));
  *added = zvPluginRecList{xzvStrClone(name), rec, library, nullptr, nullptr};
  appendNode(registry->rec_list, added);
  if (registry->exit_callback_added == 0) {
    zvAddExitCallback(pluginExitCB, nullptr);
    registry->exit_callback_added = 1;
    traceExitCallbackOfRegistry();
  }
  return true;
}

zvPluginRec* searchPluginRecList(zvPluginRegistry* registry, const char* name) {
  if (registry == nullptr || registry->rec_list == nullptr || name == nullptr) {
    traceRecordSearchRefused();
    return nullptr;
  }
  const std::string_view identity = pluginIdentity(name);
  for (zvPluginRecList* entry = registry->rec_list; entry != nullptr; entry = entry->next) {
    traceRecordSearchCompare(name, entry->name);
    if (entry->name != nullptr && pluginIdentity(entry->name) == identity) {
      traceRecordFound(entry->name);
      return entry->rec;
    }
  }
  traceRecordNotFound();
  return nullptr;
}

bool zvIsPluginInMemory(zvPluginRec* rec) {
  if (plugin_registry == nullptr) return false;
  for (zvPluginRecList* entry = plugin_registry->rec_list; entry != nullptr;
       entry = entry->next) {
    traceMemoryCompare(rec, entry->rec);
    if (entry->rec == rec) {
      traceFoundInMemory(rec);
      return true;
    }
  }
  return false;
}

void zvRemovePluginRecList(zvPluginRegistry* registry, zvPluginRecList* entry) {
  if (registry == nullptr || entry == nullptr) return;
  traceRecordRemoving(entry->name);
  freePluginRecHost(entry->rec, true);
  unlinkNode(registry->rec_list, entry);
  void* library = entry->library;
  xzvFree(entry->name);
  xzvFree(entry);
  // The record lives in the library: close it only after the plugin's free
  // ran and nothing refers to the record any more.
  zvCloseLibrary(library);
}

void zvFreeAllPluginRecList(zvPluginRegistry* registry) {
  if (registry == nullptr || registry->rec_list == nullptr) return;
  traceAllRecordsFreeing();
  zvPluginRecList* last = registry->rec_list;
  while (last->next != nullptr) last = last->next;
  while (last != nullptr) {
    zvPluginRecList* previous = last->prev;
    zvRemovePluginRecList(registry, last);
    last = previous;
  }
  traceAllRecordsFreed();
}

// --- Plugin identity ---------------------------------------------------------

bool eqPluginName(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return false;
  return pluginIdentity(a) == pluginIdentity(b);
}

// --- The end of the host -----------------------------------------------------

void pluginExitCB(void* /*data*/) {
  if (zvPluginRegistry* registry = detachPluginRegistry()) {
    zvFreeAllPluginRecList(registry);
    freePluginFileList(registry);
    xzvFree(registry);
  }
  freePluginSearchPath();
  traceHostEnded();
}
