// The kind tests and the small operations that reach one field or entry of
// an I/O plugin's record each.
#include <cstring>
#include <initializer_list>

#include "pluginio/iorec.h"
#include "runtime/diagnostics.h"
#include "runtime/memory.h"
#include "runtime/text.h"
#include "zv/sampledata.h"

namespace {

// Entry index of a NULL-terminated list; nullptr when the list ends before
// it. Never reads past the terminator.
const char* listEntry(const char* const* list, int index) {
  if (list == nullptr || index < 0) return nullptr;
  for (int i = 0; i < index; ++i) {
    if (list[i] == nullptr) return nullptr;
  }
  return list[index];
}

enum class TypeText { kName, kDescription };

// The current type's name or description as a new text. The description
// list has one entry per type, so it is read only at an index the type
// list holds.
char* xcurrentTypeText(zvPlugin* plugin, TypeText which, bool traced) {
  // fixed text, sic: as designed (no function has this name)
  constexpr const char* kLabel = "zvGetPluginFileType";
  if (zvIsIoPlugin(plugin) != ZV_TRUE) return nullptr;
  const zvIoPluginRec* io = ioRec(plugin);
  if (io->get_file_type_index == nullptr || io->file_type_list == nullptr) return nullptr;
  void* instance = pluginInstance(plugin);
  if (instance == nullptr) return nullptr;
  const int index = io->get_file_type_index(instance);
  if (traced) zvDebug(80, kLabel, "index = %d\n", index);  // fixed text
  const char* text = listEntry(io->file_type_list, index);
  if (text == nullptr) return nullptr;
  if (which == TypeText::kDescription && io->file_desc_list != nullptr) {
    text = io->file_desc_list[index];
  }
  if (traced) zvDebug(80, kLabel, "file_type = %s\n", traceText(text));  // fixed text
  return xzvStrClone(text);
}

}  // namespace

// --- Kinds ---

namespace {

enum KindBit : unsigned { kInput = kIoInput, kRw = kIoRw, kOutput = kIoOutput };

// The kind test of one type: zvEqPluginType, whose traces at level 100
// come in the order the tests ask.
bool eqType(zvPlugin* plugin, const char* type) { return zvEqPluginType(plugin, type) == ZV_TRUE; }

// The kinds of plugin_type texts, remembered for the last few texts seen.
// The comparison parses both texts every time, and the sample path asks
// for the kinds of an input and an output several times per block, so one
// entry would be replaced on every call; the result depends on the text
// alone. Used only while level 100 is off, so that the comparison's own
// traces stay exactly as they are.
class KindCache {
 public:
  unsigned kinds(zvPlugin* plugin) {
    const char* type = plugin->rec->plugin_type;
    if (type == nullptr) return 0;
    for (const Entry& entry : entries_) {
      if (entry.valid && std::strcmp(type, entry.text) == 0) return entry.kinds;
    }
    const unsigned kinds = (eqType(plugin, ZV_PLUGIN_TYPE_INPUT) ? kInput : 0u) |
                           (eqType(plugin, ZV_PLUGIN_TYPE_RW) ? kRw : 0u) |
                           (eqType(plugin, ZV_PLUGIN_TYPE_OUTPUT) ? kOutput : 0u);
    if (std::strlen(type) < sizeof entries_[0].text) {
      Entry& entry = entries_[next_];
      next_ = (next_ + 1) % kEntries;
      std::strcpy(entry.text, type);
      entry.kinds = kinds;
      entry.valid = true;
    }
    return kinds;
  }

 private:
  static constexpr int kEntries = 4;
  struct Entry {
    bool valid = false;
    char text[64] = {};
    unsigned kinds = 0;
  };
  Entry entries_[kEntries];
  int next_ = 0;
};

thread_local KindCache kind_cache;

// Whether the plugin is of one of the kinds in wanted, tried in the order
// of the list when the comparison traces.
bool isKind(zvPlugin* plugin, std::initializer_list<KindBit> wanted) {
  if (plugin == nullptr) return false;
  if (100 > zv_debug_level) {
    const unsigned kinds = kind_cache.kinds(plugin);
    for (KindBit kind : wanted) {
      if ((kinds & kind) != 0) return true;
    }
    return false;
  }
  for (KindBit kind : wanted) {
    const char* type = kind == kInput ? ZV_PLUGIN_TYPE_INPUT
                       : kind == kRw  ? ZV_PLUGIN_TYPE_RW
                                      : ZV_PLUGIN_TYPE_OUTPUT;
    if (eqType(plugin, type)) return true;
  }
  return false;
}

}  // namespace

unsigned ioKinds(zvPlugin* plugin) {
  return plugin != nullptr ? kind_cache.kinds(plugin) : 0u;
}

int zvIsInputPlugin(zvPlugin* plugin) {
  if (!isKind(plugin, {kInput})) return ZV_FALSE;
  zvDebug(80, "zvIsInputPlugin", "ZV_TRUE\n");  // fixed text
  return ZV_TRUE;
}

int zvIsOutputPlugin(zvPlugin* plugin) {
  if (!isKind(plugin, {kRw, kOutput})) return ZV_FALSE;
  zvDebug(100, "zvIsOutputPlugin", "ZV_TRUE\n");  // fixed text
  return ZV_TRUE;
}

int zvIsRwPlugin(zvPlugin* plugin) { return isKind(plugin, {kRw}) ? ZV_TRUE : ZV_FALSE; }

int zvIsIoPlugin(zvPlugin* plugin) {
  constexpr const char* kLabel = "zvIsIoPlugin";  // fixed text
  if (plugin == nullptr) {
    zvDebug(100, kLabel, "plugin == NULL\n");  // fixed text
    return ZV_FALSE;
  }
  if (isKind(plugin, {kInput, kRw, kOutput})) return ZV_TRUE;
  zvDebug(80, kLabel, "not I/O plugin\n");  // fixed text
  return ZV_FALSE;
}

// --- Record fields and file types ---

int zvGetPluginDeviceType(zvPlugin* plugin) {
  constexpr const char* kLabel = "zvGetPluginDeviceType";  // fixed text
  if (plugin == nullptr) return -1;
  if (zvIsIoPlugin(plugin) != ZV_TRUE) {
    zvDebug(20, kLabel, "not I/O plugin\n");  // fixed text
    return -1;
  }
  const int device_type = ioRec(plugin)->device_type;
  zvDebug(20, kLabel, "device type = %d\n", device_type);  // fixed text
  return device_type;
}

const char* zvGetPluginFileTypeByIndex(zvPlugin* plugin, int index) {
  if (zvIsIoPlugin(plugin) != ZV_TRUE) return nullptr;
  const zvIoPluginRec* io = ioRec(plugin);
  if (io->get_file_type_index == nullptr || io->file_type_list == nullptr) return nullptr;
  return listEntry(io->file_type_list, index);
}

const char* zvGetPluginFileDescriptionByIndex(zvPlugin* plugin, int index) {
  if (zvGetPluginFileTypeByIndex(plugin, index) == nullptr) return nullptr;
  const zvIoPluginRec* io = ioRec(plugin);
  return io->file_desc_list != nullptr ? io->file_desc_list[index] : nullptr;
}

int zvFindPluginRecFileTypeIndex(const zvPluginRec* rec, const char* type) {
  constexpr const char* kLabel = "zvFindPluginRecFileTypeIndex";  // fixed text
  if (rec == nullptr) return -1;
  if (type == nullptr || type[0] == '\0') return 0;
  const auto* io = reinterpret_cast<const zvIoPluginRec*>(rec);
  const char* const* names = io->file_type_list;
  const char* const* descriptions = io->file_desc_list;
  int index = -1;
  for (int i = 0; names != nullptr && names[i] != nullptr; ++i) {
    zvDebug(100, kLabel, "type = %s, file_type_list[%d] = %s\n", type, i, names[i]);  // fixed text
    if (zvStrCaseCmp(type, names[i]) == 0 ||
        (descriptions != nullptr && descriptions[i] != nullptr &&
         zvStrCaseCmp(type, descriptions[i]) == 0)) {
      index = i;
      break;
    }
  }
  zvDebug(80, kLabel, "index = %d\n", index);  // fixed text
  return index;
}

int zvSetPluginFileType(zvPlugin* plugin, const char* type) {
  if (zvIsIoPlugin(plugin) != ZV_TRUE) return ZV_FALSE;
  const zvIoPluginRec* io = ioRec(plugin);
  if (io->set_file_type == nullptr || io->file_type_list == nullptr) return ZV_FALSE;
  void* instance = pluginInstance(plugin);
  if (instance == nullptr) return ZV_FALSE;
  zvDebug(80, "zvSetPluginFileType", "type = %s\n", traceText(type));  // fixed text
  return io->set_file_type(instance, zvFindPluginRecFileTypeIndex(plugin->rec, type));
}

char* xzvGetPluginFileType(zvPlugin* plugin) {
  return xcurrentTypeText(plugin, TypeText::kName, true);
}

char* xzvGetPluginFileDescription(zvPlugin* plugin) {
  return xcurrentTypeText(plugin, TypeText::kDescription, true);
}

char* xgetPluginFileDescriptionQuietly(zvPlugin* plugin) {
  return xcurrentTypeText(plugin, TypeText::kDescription, false);
}

// The filter list may be shorter than the type list; a type past its end,
// or at a NULL entry, matches every file.
char* xzvGetPluginFileFilter(zvPlugin* plugin) {
  if (zvIsIoPlugin(plugin) != ZV_TRUE) return nullptr;
  const zvIoPluginRec* io = ioRec(plugin);
  if (io->get_file_type_index == nullptr || io->file_filter_list == nullptr) return nullptr;
  void* instance = pluginInstance(plugin);
  if (instance == nullptr) return nullptr;
  const char* filter = listEntry(io->file_filter_list, io->get_file_type_index(instance));
  return xzvStrClone(filter != nullptr ? filter : "*");
}

// --- Format ---

int callGetSampBit(zvPlugin* plugin, int* samp_bit) {
  if (samp_bit == nullptr) return ZV_FALSE;
  auto* entry = ioRec(plugin)->get_samp_bit;
  if (entry == nullptr) return ZV_FALSE;
  void* instance = pluginInstance(plugin);
  if (instance == nullptr) return ZV_FALSE;
  return entry(instance, samp_bit);
}

int frameSamplesOf(zvPlugin* plugin) {
  auto* entry = ioRec(plugin)->get_num_channel;
  void* instance = entry != nullptr ? pluginInstance(plugin) : nullptr;
  if (instance == nullptr) return 1;
  int num_channel = 0;
  entry(instance, &num_channel);
  return num_channel > 0 ? num_channel : 1;
}

int zvGetPluginSampleBit(zvPlugin* plugin, int* samp_bit) {
  if (zvIsIoPlugin(plugin) != ZV_TRUE) return ZV_FALSE;
  return callGetSampBit(plugin, samp_bit);
}

int zvGetPluginSourceSampleBit(zvPlugin* plugin, int* samp_bit) {
  if (zvIsIoPlugin(plugin) != ZV_TRUE || samp_bit == nullptr) return ZV_FALSE;
  auto* entry = ioRec(plugin)->get_source_samp_bit;
  void* instance = entry != nullptr ? pluginInstance(plugin) : nullptr;
  int source = 0;
  if (instance != nullptr && entry(instance, &source) == ZV_TRUE) {
    *samp_bit = source;
    return ZV_TRUE;
  }
  return callGetSampBit(plugin, samp_bit);
}

int zvGetPluginDataSampleByte(zvPlugin* plugin, int* bytes) {
  if (zvIsIoPlugin(plugin) != ZV_TRUE || bytes == nullptr) return ZV_FALSE;
  int samp_bit = 0;
  if (callGetSampBit(plugin, &samp_bit) != ZV_TRUE) return ZV_FALSE;
  zvDebug(80, "zvGetPluginDataSampleByte", "samp_bit = %d\n", samp_bit);  // fixed text
  *bytes = zvSampleDataBytes(zvReaderSampleData(samp_bit));
  return ZV_TRUE;
}

int zvGetPluginDataSampleBit(zvPlugin* plugin, int* bits) {
  if (bits == nullptr) return ZV_FALSE;
  int bytes = 0;
  const int result = zvGetPluginDataSampleByte(plugin, &bytes);
  *bits = result == ZV_TRUE ? 8 * bytes : 16;
  return result;
}

// --- Position and transfer ---

namespace {

// The entry of an input or read-write plugin: the read-write kind keeps
// its reader's slots after the writer's.
template <typename Entry>
Entry readerEntry(zvPlugin* plugin, Entry zvRwPluginSlots::*rw_slot,
                  Entry zvInputPluginSlots::*input_slot) {
  if (plugin == nullptr) return nullptr;
  if (zvIsRwPlugin(plugin) == ZV_TRUE) return ioRec(plugin)->rw.*rw_slot;
  if (zvIsInputPlugin(plugin) == ZV_TRUE) return ioRec(plugin)->input.*input_slot;
  return nullptr;
}

}  // namespace

int64_t zvGetPluginTotalLength(zvPlugin* plugin) {
  auto entry = readerEntry(plugin, &zvRwPluginSlots::get_total_length,
                           &zvInputPluginSlots::get_total_length);
  if (entry == nullptr) return -1;
  void* instance = pluginInstance(plugin);
  return instance != nullptr ? entry(instance) : -1;
}

int zvIsPluginLengthEstimate(zvPlugin* plugin) {
  if (zvIsIoPlugin(plugin) != ZV_TRUE) return ZV_FALSE;
  auto* entry = ioRec(plugin)->is_length_estimate;
  void* instance = entry != nullptr ? pluginInstance(plugin) : nullptr;
  return instance != nullptr && entry(instance) == ZV_TRUE ? ZV_TRUE : ZV_FALSE;
}

int zvSeekPlugin(zvPlugin* plugin, int64_t position) {
  auto entry = readerEntry(plugin, &zvRwPluginSlots::seek, &zvInputPluginSlots::seek);
  if (entry == nullptr) return ZV_FALSE;
  void* instance = pluginInstance(plugin);
  return instance != nullptr ? entry(instance, position) : ZV_FALSE;
}

int64_t zvGetPluginCurrentPosition(zvPlugin* plugin) {
  if (zvIsIoPlugin(plugin) != ZV_TRUE) return -1;
  auto* entry = ioRec(plugin)->get_current_position;
  if (entry == nullptr) return -1;
  void* instance = pluginInstance(plugin);
  return instance != nullptr ? entry(instance) : -1;
}

const char* zvGetPluginErrorText(zvPlugin* plugin) {
  if (zvIsIoPlugin(plugin) != ZV_TRUE) return nullptr;
  auto* entry = ioRec(plugin)->get_error_text;
  if (entry == nullptr) return nullptr;
  void* instance = pluginInstance(plugin);
  return instance != nullptr ? entry(instance) : nullptr;
}

// Output and read-write records share the slots from 376 to 400, so the
// output view serves both.
int zvWritePlugin(zvPlugin* plugin, const void* data, int length) {
  if (plugin == nullptr || zvIsOutputPlugin(plugin) != ZV_TRUE) return -1;
  if (length <= 0) return 0;
  if (data == nullptr) return -1;  // the plugin would read from nowhere
  auto* entry = ioRec(plugin)->output.write;
  if (entry == nullptr) return -1;
  void* instance = pluginInstance(plugin);
  return instance != nullptr ? entry(instance, data, length) : -1;
}

int zvInitWaveInfo(zvWaveInfo* wave_info) {
  if (wave_info == nullptr) return ZV_FALSE;
  *wave_info = zvWaveInfo{};
  wave_info->samp_bit = 16;
  wave_info->num_channel = 1;
  wave_info->samp_freq = 8000.0;
  return ZV_TRUE;
}
