// What a handle tells about its plugin: record fields, its kind and
// interface version compared with a wanted one, and the sample writer's work
// buffer kept with the host data.
#include <cstdio>
#include <cstring>

#include "plugin/hostdata.h"
#include "plugin/traces.h"
#include "runtime/diagnostics.h"
#include "runtime/memory.h"

// --- Record fields -----------------------------------------------------------

const char* zvGetPluginName(zvPlugin* plugin) {
  if (plugin == nullptr || plugin->host == nullptr) return nullptr;
  return plugin->host->name;
}

const zvPluginRec* zvGetPluginRecord(zvPlugin* plugin) {
  return plugin != nullptr ? plugin->rec : nullptr;
}

const char* zvGetPluginType(zvPlugin* plugin) {
  return plugin != nullptr ? plugin->rec->plugin_type : nullptr;
}

const char* zvGetPluginDescription(zvPlugin* plugin) {
  return plugin != nullptr ? plugin->rec->description : nullptr;
}

const char* zvGetPluginInformation(zvPlugin* plugin) {
  return plugin != nullptr ? plugin->rec->information : nullptr;
}

int zvGetPluginVersion(zvPlugin* plugin, int* version, int* revision) {
  if (plugin == nullptr) return ZV_FALSE;
  if (version != nullptr) *version = plugin->rec->version_id / 1000;
  if (revision != nullptr) *revision = plugin->rec->version_id % 1000;
  return ZV_TRUE;
}

int zvGetPluginVersionId(zvPlugin* plugin) {
  return plugin != nullptr ? plugin->rec->version_id : -1;
}

int zvGetPluginPriority(zvPlugin* plugin) {
  if (plugin == nullptr) return 5;
  tracePriority(plugin->rec->priority);
  return plugin->rec->priority;
}

int zvIsPluginFlagSet(zvPlugin* plugin, int mask) {
  if (plugin == nullptr) return ZV_FALSE;
  return (plugin->rec->plugin_flags & static_cast<unsigned>(mask)) != 0 ? ZV_TRUE : ZV_FALSE;
}

// --- Kind and interface version ----------------------------------------------

namespace {

// A type text read as "kind version.revision".
struct PluginType {
  char kind[192];
  int version;
  int revision;
  // 3 for all three parts, 1 for a bare kind, anything else for neither.
  int parts;
};

// A number of one to four digits at text, which then ends at *end; -1 when
// there is none.
int shortNumber(const char* text, const char** end) {
  int value = 0;
  int digits = 0;
  for (; digits < 5 && text[digits] >= '0' && text[digits] <= '9'; ++digits)
    value = value * 10 + (text[digits] - '0');
  *end = text + digits;
  return digits >= 1 && digits <= 4 ? value : -1;
}

// The plain form every plugin states ("output 1.3": a word, one blank and
// short numbers, nothing after), read by hand; false for anything else.
// The host reads types many times a run, and sscanf costs more than the
// rest of the comparison.
bool readPlainPluginType(const char* text, PluginType& type) {
  const std::size_t word = std::strcspn(text, " \t\n\v\f\r");
  if (word == 0 || word >= sizeof type.kind || text[word] != ' ') return false;
  const char* end = nullptr;
  const int version = shortNumber(text + word + 1, &end);
  if (version < 0 || *end != '.') return false;
  const int revision = shortNumber(end + 1, &end);
  if (revision < 0 || *end != '\0') return false;
  std::memcpy(type.kind, text, word);
  type.kind[word] = '\0';
  type.version = version;
  type.revision = revision;
  type.parts = 3;
  return true;
}

PluginType readPluginType(const char* text) {
  PluginType type{};
  if (readPlainPluginType(text, type)) return type;
  type.parts = std::sscanf(text, "%191s %d.%d", type.kind, &type.version, &type.revision);
  // A first word longer than kind holds would be cut there and its rest
  // read as the version: such a text is taken whole, as one bare word
  // that no cut kind equals.
  const std::size_t start = std::strspn(text, " \t\n\v\f\r");
  if (std::strcspn(text + start, " \t\n\v\f\r") >= sizeof type.kind) {
    type.kind[0] = '\0';
    type.parts = 1;
  }
  return type;
}

// A comparison of two type texts: what was read of each side and whether
// they match. The type asked is read only when the plugin's has all three
// parts; a bare kind is compared as a whole text.
struct TypeComparison {
  PluginType own;
  PluginType wanted;
  bool equal;
};

TypeComparison compareTypes(const char* own_text, const char* type) {
  TypeComparison comparison{readPluginType(own_text), {}, false};
  const PluginType& own = comparison.own;
  if (own.parts == 1) comparison.equal = std::strcmp(own_text, type) == 0;
  if (own.parts != 3) return comparison;
  comparison.wanted = readPluginType(type);
  const PluginType& wanted = comparison.wanted;
  if (wanted.parts == 1) comparison.equal = std::strcmp(own.kind, wanted.kind) == 0;
  if (wanted.parts != 3) return comparison;
  comparison.equal = std::strcmp(own.kind, wanted.kind) == 0 && own.version == wanted.version &&
                     own.revision == wanted.revision;
  return comparison;
}

// Each side is traced once it was read in full.
void traceComparison(const TypeComparison& comparison) {
  const PluginType& own = comparison.own;
  const PluginType& wanted = comparison.wanted;
  if (own.parts != 3) return;
  tracePluginTypeParts(own.kind, own.version, own.revision);
  if (wanted.parts == 3) traceWantedTypeParts(wanted.kind, wanted.version, wanted.revision);
}

}  // namespace

int zvEqPluginType(zvPlugin* plugin, const char* type) {
  if (plugin == nullptr || type == nullptr || plugin->rec->plugin_type == nullptr) {
    return ZV_FALSE;
  }
  const TypeComparison comparison = compareTypes(plugin->rec->plugin_type, type);
  traceComparison(comparison);
  return comparison.equal ? ZV_TRUE : ZV_FALSE;
}

int typeTextsEqual(const char* own_text, const char* type) {
  if (own_text == nullptr || type == nullptr) return ZV_FALSE;
  return compareTypes(own_text, type).equal ? ZV_TRUE : ZV_FALSE;
}

void traceTypeComparison(const char* own_text, const char* type) {
  if (own_text == nullptr || type == nullptr || !traceOn(100)) return;
  traceComparison(compareTypes(own_text, type));
}

// --- The work buffer ---------------------------------------------------------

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

void* zvGetPluginBuffer(zvPlugin* plugin) {
  return plugin != nullptr && plugin->host != nullptr ? plugin->host->buffer : nullptr;
}

int zvGetPluginBufferSize(zvPlugin* plugin) {
  return plugin != nullptr && plugin->host != nullptr ? plugin->host->buffer_size : 0;
}
