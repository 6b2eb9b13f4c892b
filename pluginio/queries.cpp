// The kind tests and the small operations that reach one field or entry of
// an I/O plugin's record each.
#include <cstring>
#include <initializer_list>

#include "pluginio/iorec.h"
#include "pluginio/traces.h"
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

// The plugin's current file type: whether it could be asked for its index,
// the index, whether the type list holds it, and its name or description.
// The description list has one entry per type, so it is read only at an
// index the type list holds; its entry there may be NULL.
struct CurrentType {
  bool asked = false;
  int index = 0;
  bool listed = false;
  const char* text = nullptr;
};

CurrentType currentType(zvPlugin* plugin, TypeText which) {
  CurrentType type;
  if (zvIsIoPlugin(plugin) != ZV_TRUE) return type;
  const zvIoPluginRec* io = ioRec(plugin);
  if (io->get_file_type_index == nullptr || io->file_type_list == nullptr) return type;
  void* instance = pluginInstance(plugin);
  if (instance == nullptr) return type;
  type.asked = true;
  type.index = io->get_file_type_index(instance);
  type.text = listEntry(io->file_type_list, type.index);
  type.listed = type.text != nullptr;
  if (type.listed && which == TypeText::kDescription && io->file_desc_list != nullptr) {
    type.text = io->file_desc_list[type.index];
  }
  return type;
}

char* xtracedTypeText(zvPlugin* plugin, TypeText which) {
  const CurrentType type = currentType(plugin, which);
  if (type.asked) traceFileTypeIndex(type.index);
  if (!type.listed) return nullptr;
  traceFileTypeText(type.text);
  return xzvStrClone(type.text);
}

}  // namespace

// --- Kinds ---

namespace {

enum KindBit : unsigned { kInput = kIoInput, kRw = kIoRw, kOutput = kIoOutput };

const char* kindType(KindBit kind) {
  if (kind == kInput) return ZV_PLUGIN_TYPE_INPUT;
  return kind == kRw ? ZV_PLUGIN_TYPE_RW : ZV_PLUGIN_TYPE_OUTPUT;
}

bool typeIs(const char* type, KindBit kind) {
  return typeTextsEqual(type, kindType(kind)) == ZV_TRUE;
}

// The kinds of plugin_type texts, remembered for the last few texts seen.
// The comparison parses both texts every time, and the sample path asks
// for the kinds of an input and an output several times per block, so one
// entry would be replaced on every call; the result depends on the text
// alone.
class KindCache {
 public:
  unsigned kinds(const char* type) {
    if (type == nullptr) return 0;
    for (const Entry& entry : entries_) {
      if (entry.valid && std::strcmp(type, entry.text) == 0) return entry.kinds;
    }
    const unsigned kinds = (typeIs(type, kInput) ? kInput : 0u) | (typeIs(type, kRw) ? kRw : 0u) |
                           (typeIs(type, kOutput) ? kOutput : 0u);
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

// Whether the plugin is of one of the kinds in wanted. Each kind tried, in
// the order of the list, traces as the comparison it stands for.
bool isKind(zvPlugin* plugin, std::initializer_list<KindBit> wanted) {
  if (plugin == nullptr) return false;
  const char* type = plugin->rec->plugin_type;
  const unsigned kinds = kind_cache.kinds(type);
  for (KindBit kind : wanted) {
    traceKindTest(type, kindType(kind));
    if ((kinds & kind) != 0) return true;
  }
  return false;
}

}  // namespace

unsigned ioKinds(zvPlugin* plugin) {
  return plugin != nullptr ? kind_cache.kinds(plugin->rec->plugin_type) : 0u;
}

int zvIsInputPlugin(zvPlugin* plugin) {
  if (!isKind(plugin, {kInput})) return ZV_FALSE;
  traceIsInput();
  return ZV_TRUE;
}

int zvIsOutputPlugin(zvPlugin* plugin) {
  if (!isKind(plugin, {kRw, kOutput})) return ZV_FALSE;
  traceIsOutput();
  return ZV_TRUE;
}

int zvIsRwPlugin(zvPlugin* plugin) { return isKind(plugin, {kRw}) ? ZV_TRUE : ZV_FALSE; }

int zvIsIoPlugin(zvPlugin* plugin) {
  if (plugin == nullptr) {
    traceNoHandle();
    return ZV_FALSE;
  }
  if (isKind(plugin, {kInput, kRw, kOutput})) return ZV_TRUE;
  traceNotIoPlugin();
  return ZV_FALSE;
}

// --- Record fields and file types ---

int zvGetPluginDeviceType(zvPlugin* plugin) {
  if (plugin == nullptr) return -1;
  if (zvIsIoPlugin(plugin) != ZV_TRUE) {
    traceDeviceTypeOfNonIoPlugin();
    return -1;
  }
  const int device_type = ioRec(plugin)->device_type;
  traceDeviceType(device_type);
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
  if (rec == nullptr) return -1;
  if (type == nullptr || type[0] == '\0') return 0;
  const auto* io = reinterpret_cast<const zvIoPluginRec*>(rec);
  const char* const* names = io->file_type_list;
  const char* const* descriptions = io->file_desc_list;
  int index = -1;
  for (int i = 0; names != nullptr && names[i] != nullptr; ++i) {
    traceTypeListEntry(type, i, names[i]);
    if (zvStrCaseCmp(type, names[i]) == 0 ||
        (descriptions != nullptr && descriptions[i] != nullptr &&
         zvStrCaseCmp(type, descriptions[i]) == 0)) {
      index = i;
      break;
    }
  }
  traceTypeListIndex(index);
  return index;
}

int zvSetPluginFileType(zvPlugin* plugin, const char* type) {
  if (zvIsIoPlugin(plugin) != ZV_TRUE) return ZV_FALSE;
  const zvIoPluginRec* io = ioRec(plugin);
  if (io->set_file_type == nullptr || io->file_type_list == nullptr) return ZV_FALSE;
  void* instance = pluginInstance(plugin);
  if (instance == nullptr) return ZV_FALSE;
  traceFileTypeSetting(type);
  return io->set_file_type(instance, zvFindPluginRecFileTypeIndex(plugin->rec, type));
}

char* xzvGetPluginFileType(zvPlugin* plugin) { return xtracedTypeText(plugin, TypeText::kName); }

char* xzvGetPluginFileDescription(zvPlugin* plugin) {
  return xtracedTypeText(plugin, TypeText::kDescription);
}

char* xgetPluginFileDescriptionQuietly(zvPlugin* plugin) {
  const CurrentType type = currentType(plugin, TypeText::kDescription);
  return type.listed ? xzvStrClone(type.text) : nullptr;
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
  traceDataSampleBits(samp_bit);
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
