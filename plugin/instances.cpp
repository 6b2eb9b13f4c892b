// Plugin instances under the record's thread mode, the thread ids the
// thread-by-thread rule compares, the option objects passed between the host
// and an instance, and printing an instance's option lines.
#include "options/usage.h"
#include "plugin/plugin.h"
#include "plugin/registry.h"
#include "plugin/traces.h"
#include "runtime/memory.h"
#include "runtime/platform.h"

// --- Instances and options ---------------------------------------------------

namespace {

// Only the handle, its host and init_instance are checked; rec is followed unchecked, so a handle
// with a host must also have a record.
bool canInstantiate(const zvPlugin* plugin) {
  return plugin != nullptr && plugin->host != nullptr && plugin->rec->init_instance != nullptr;
}

bool isThreadByThread(const zvPlugin* plugin) {
  return (plugin->rec->plugin_flags & ZV_PLUGIN_THREAD_BY_THREAD) != 0;
}

// The single and thread-safe rules, traced under label.
bool passesInstanceRule(const zvPlugin* plugin, const char* label) {
  const zvPluginHost* host = plugin->host;
  traceInstanceCount(label, static_cast<long>(host->num_instance));
  // A thread-safe record passes at any count, any other only while no instance is alive: with
  // num_instance at 1 and the flag unset, this falls through to the refusal.
  if ((plugin->rec->plugin_flags & ZV_PLUGIN_THREAD_SAFE) != 0 || host->num_instance <= 0) {
    traceInstantiatable(label);
    return true;
  }
  traceNotThreadSafe(label);
  return false;
}

bool threadHasInstance(const zvPluginHost* host, uint32_t thread) {
  for (const zvPluginInstanceList* node = host->instance_list; node != nullptr;
       node = node->next) {
    if (zvEqThreadId(node->thread_id, thread)) return true;
  }
  return false;
}

// The caller must have counted the instance already or do so itself; this touches only the list.
// Thread is 0 when the instance rule let the instance through.
void appendInstanceNode(zvPluginHost* host, void* instance, uint32_t thread) {
  auto* node = static_cast<zvPluginInstanceList*>(xzvMalloc(sizeof(zvPluginInstanceList)));
  *node = zvPluginInstanceList{instance, thread, nullptr, nullptr};
  appendNode(host->instance_list, node);
}

// Looks the node up by instance and not by thread, so an instance may be freed from another thread
// than the one that made it. An instance that is not listed changes nothing.
void removeInstanceNode(zvPluginHost* host, void* instance) {
  zvPluginInstanceList* node = host->instance_list;
  while (node != nullptr && node->instance != instance) node = node->next;
  if (node == nullptr) return;
  unlinkNode(host->instance_list, node);
  xzvFree(node);
}

}  // namespace

int zvIsPluginInstantiatable(zvPlugin* plugin) {
  if (!canInstantiate(plugin)) return ZV_FALSE;
  return passesInstanceRule(plugin, "zvIsPluginInstantiatable") ? ZV_TRUE : ZV_FALSE;  // fixed text
}

int zvInitPluginInstance(zvPlugin* plugin) {
  // A second instance would orphan the first and miscount the record.
  if (plugin != nullptr && plugin->instance != nullptr) {
    traceHandleHasInstance();
    return ZV_FALSE;
  }
  // Stays 0 unless the instance rule refuses. For a thread-by-thread record without the
  // thread-safe flag, the first instance is listed under 0; a call from thread 7 then finds the
  // count at 1, looks for 7 in the list, finds none and goes on, and its next handle is refused.
  uint32_t thread = 0;
  // fixed text
  if (!canInstantiate(plugin) || !passesInstanceRule(plugin, "zvIsPluginInstantiatable")) {
    // Either half of the test above may have failed, so canInstantiate is asked again first:
    // isThreadByThread follows the handle and must not see a null one.
    if (!canInstantiate(plugin) || !isThreadByThread(plugin)) {
      traceNotInstantiatable();
      return ZV_FALSE;
    }
    thread = zvGetCurrentThreadId();
    if (threadHasInstance(plugin->host, thread)) {
      traceThreadHasInstance();
      return ZV_FALSE;
    }
  }
  // On failure the handle's instance is null again and neither count nor list has changed, so the
  // same handle may try once more.
  plugin->instance = plugin->rec->init_instance(pluginHostText());
  if (plugin->instance == nullptr) {
    traceInstanceInitFailed();
    return ZV_FALSE;
  }
  zvPluginHost* host = plugin->host;
  host->num_instance++;
  if (isThreadByThread(plugin)) appendInstanceNode(host, plugin->instance, thread);
  traceInstanceCount("zvInitPluginInstance", static_cast<long>(host->num_instance));  // fixed text
  return ZV_TRUE;
}

int zvFreePluginInstance(zvPlugin* plugin) {
  if (plugin == nullptr || plugin->host == nullptr || plugin->instance == nullptr ||
      plugin->rec->free_instance == nullptr) {
    return ZV_FALSE;
  }
  // Must come before the instance pointer is cleared below, as the node is found by it.
  if (isThreadByThread(plugin)) removeInstanceNode(plugin->host, plugin->instance);
  const int result = plugin->rec->free_instance(plugin->instance);
  plugin->instance = nullptr;
  // The count drops whatever free_instance returned; the caller gets that result, but the handle
  // is empty either way and can take a new instance.
  plugin->host->num_instance--;
  return result;
}

zvOptions* zvGetPluginOptions(zvPlugin* plugin) {
  if (plugin == nullptr || plugin->instance == nullptr || plugin->rec->get_options == nullptr) {
    return nullptr;
  }
  return plugin->rec->get_options(plugin->instance, pluginHostText());
}

int zvSetPluginOptions(zvPlugin* plugin, zvOptions* options) {
  if (plugin == nullptr || plugin->instance == nullptr || options == nullptr ||
      plugin->rec->set_options == nullptr) {
    return ZV_FALSE;
  }
  return plugin->rec->set_options(plugin->instance, options);
}

// --- Thread ids --------------------------------------------------------------

uint32_t zvGetCurrentThreadId(void) { return platformCurrentThreadId(); }

int zvEqThreadId(uint32_t a, uint32_t b) { return a == b ? ZV_TRUE : ZV_FALSE; }

// --- Option lines of an instance ---------------------------------------------

void zvPrintPluginUsage(zvPlugin* plugin) {
  zvOptions* options = zvGetPluginOptions(plugin);
  if (options == nullptr) return;
  zvPrintOptions(options);
  zvSetPluginOptions(plugin, options);
}

int zvPrintPluginUsageByName(const char* name) {
  zvPlugin* plugin = zvLoadPlugin(name);
  if (plugin == nullptr) return ZV_FALSE;
  // A plugin that loads but gives no instance prints nothing, and the function still returns
  // ZV_TRUE: the result tells only whether the load succeeded.
  if (zvInitPluginInstance(plugin)) {
    zvPrintPluginUsage(plugin);
    zvFreePluginInstance(plugin);
  }
  freePlugin(plugin, ZV_TRUE);
  return ZV_TRUE;
}
