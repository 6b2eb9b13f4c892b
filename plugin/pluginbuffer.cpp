// The sample writer's work buffer, kept with the host data of a record.
#include "plugin/plugin.h"
#include "runtime/memory.h"

namespace {

constexpr int kDefaultBufferSize = 8192;

}  // namespace

int zvAllocPluginBuffer(zvPlugin* plugin, int size) {
  if (plugin == nullptr || plugin->host == nullptr) return ZV_FALSE;
  zvPluginHost* host = plugin->host;
  if (host->buffer == nullptr) {
    host->buffer_size = size > 0 ? size : kDefaultBufferSize;
    host->buffer = xzvMalloc(host->buffer_size);
  } else if (host->buffer_size < size) {
    host->buffer_size = size;
    host->buffer = xzvRealloc(host->buffer, size);
  }
  if (host->buffer == nullptr) {
    host->buffer_size = 0;
    return ZV_FALSE;
  }
  return ZV_TRUE;
}
