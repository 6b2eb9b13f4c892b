// Choosing a plugin for a file, and opening and closing files through
// plugins: file type, format negotiation, song information, the plugin's
// options, the open itself and the read-back.
#include <cstdio>
#include <cstring>

#include "options/options.h"
#include "pluginio/iorec.h"
#include "pluginio/openfailure.h"
#include "pluginio/traces.h"
#include "runtime/diagnostics.h"
#include "runtime/exit.h"
#include "runtime/memory.h"
#include "runtime/text.h"

// --- Finding a suitable plugin ---

namespace {

// Plugins of these priorities are chosen automatically, the lowest first.
constexpr int kFirstPriority = 0;
constexpr int kPriorityLimit = 5;

// The fields the choice reads: what the scan learned of a file, or a
// loaded record's own, each asked only when the choice comes to it.
struct KnownFields {
  const zvPluginFileInfo& info;
  int priority() const { return info.priority; }
  int deviceType() const { return info.device_type; }
  bool reads() const { return info.reads == ZV_TRUE; }
  bool writes() const { return info.writes == ZV_TRUE; }
};
struct LiveFields {
  zvPlugin* plugin;
  int priority() const { return zvGetPluginPriority(plugin); }
  int deviceType() const { return zvGetPluginDeviceType(plugin); }
  bool reads() const { return zvIsInputPlugin(plugin) == ZV_TRUE; }
  bool writes() const { return zvIsOutputPlugin(plugin) == ZV_TRUE; }
};

// Whether a plugin with these fields, of the priority and device type
// being tried, suits mode: what can be known of it without asking it.
template <typename Fields>
bool fieldsSuit(const Fields& fields, const char* path, int priority, int device_type,
                const char* file_name, const char* mode) {
  if (fields.priority() != priority || fields.deviceType() != device_type) return false;
  traceChoiceMode(mode[0]);
  if (mode[0] == 'r') {
    if (!fields.reads()) {
      traceNotInputPlugin(path);
      return false;
    }
    traceInputSupportAsked(file_name);
    return true;
  }
  if (mode[0] == 'w') {
    if (!fields.writes()) {
      traceNotOutputPlugin(path);
      return false;
    }
    traceOutputSupportAsked(file_name);
    return true;
  }
  return false;
}

// Whether the loaded plugin accepts file_name.
bool accepts(zvPlugin* plugin, const char* path, const char* file_name, const char* mode) {
  auto* is_supported = ioRec(plugin)->is_supported;
  if (file_name != nullptr && is_supported != nullptr && is_supported(file_name) == ZV_TRUE) {
    if (mode[0] == 'r') traceChoiceFound(path);
    return true;
  }
  traceNotSupported(file_name);
  return false;
}

// Whether plugin file number index, at path, is the choice. What the scan
// learned of it decides whether it is loaded at all; a loaded one is of
// the record a load of path gives.
bool isChoice(int index, const char* path, int priority, int device_type, const char* file_name,
              const char* mode) {
  zvPluginFileInfo known;
  const bool learned = zvGetPluginFileInfo(index, &known) == ZV_TRUE;
  if (learned && !fieldsSuit(KnownFields{known}, path, priority, device_type, file_name, mode))
    return false;
  OwnedText first(learned ? xzvSearchPluginFile(known.first_index) : nullptr);
  zvPlugin* plugin = zvLoadPlugin(first ? first.get() : path);
  if (plugin == nullptr) return false;
  traceChoiceLoaded();
  const bool chosen =
      (learned || fieldsSuit(LiveFields{plugin}, path, priority, device_type, file_name, mode)) &&
      accepts(plugin, path, file_name, mode);
  zvFreePlugin(plugin);
  return chosen;
}

}  // namespace

char* xzvFindSuitablePlugin(int device_type, const char* file_name, const char* mode) {
  if (mode == nullptr || mode[0] == '\0') return nullptr;
  traceChoiceAsked(device_type, mode);
  char* found = nullptr;
  int priority = kFirstPriority;
  for (; found == nullptr && priority < kPriorityLimit; ++priority) {
    for (int i = 0; found == nullptr; ++i) {
      char* path = xzvSearchPluginFile(i);
      if (path == nullptr) break;
      traceChoiceCandidate(priority, path);
      if (isChoice(i, path, priority, device_type, file_name, mode)) found = path;
      if (found != path) xzvFree(path);
    }
  }
  traceChoiceDone(priority);
  return found;
}

// --- Opening ---

namespace {

constexpr const char* kHelpType = "help";

// The instance of an I/O plugin, for the entries of the open sequence.
void* ioInstance(zvPlugin* plugin) {
  return zvIsIoPlugin(plugin) == ZV_TRUE ? pluginInstance(plugin) : nullptr;
}

template <typename Value>
using FormatSetter = int (*)(void*, Value);

// Calls a setter of the format; false when the plugin is no I/O plugin,
// lacks the entry or refuses the value.
template <typename Value>
bool setFormat(zvPlugin* plugin, FormatSetter<Value> zvIoPluginRec::*slot, Value value) {
  void* instance = ioInstance(plugin);
  if (instance == nullptr) return false;
  auto* entry = ioRec(plugin)->*slot;
  return entry != nullptr && entry(instance, value) != ZV_FALSE;
}

// Lists the plugin's file types on the standard output.
void printFileTypes(zvPlugin* plugin) {
  std::FILE* out = zvGetStdout();
  std::fputs("Supported file types:\n", out);  // fixed text
  for (int i = 0;; ++i) {
    const char* name = zvGetPluginFileTypeByIndex(plugin, i);
    if (name == nullptr) break;
    const char* description = zvGetPluginFileDescriptionByIndex(plugin, i);
    if (description != nullptr) {
      std::fprintf(out, "  %s (%s)\n", name, description);  // fixed text
    } else {
      std::fprintf(out, "  %s\n", name);  // fixed text
    }
  }
}

// A wave information text as a terminated copy: the caller's field may
// fill its whole size.
template <std::size_t Size>
struct FieldText {
  explicit FieldText(const char (&field)[Size]) {
    const void* end = std::memchr(field, '\0', Size - 1);
    const std::size_t length =
        end != nullptr ? static_cast<std::size_t>(static_cast<const char*>(end) - field) : Size - 1;
    std::memcpy(text, field, length);
    text[length] = '\0';
  }
  char text[Size];
};

// Selects the file type the caller asked for: the description, then the
// name, then the same again accepting an empty text (the first type).
// Returns the error: 1, or ZV_PLUGIN_ERROR_FILE_TYPE when a file device got
// no type it asked for.
int selectFileType(zvPlugin* plugin, const char* file_type, const char* file_desc,
                   int device_type) {
  int pass = 0;
  for (; pass < 4; ++pass) {
    const char* text = pass % 2 == 0 ? file_desc : file_type;
    traceFileTypeTried(pass, text);
    if (zvSetPluginFileType(plugin, text) == ZV_TRUE && (pass >= 2 || text[0] != '\0')) {
      traceFileTypeTaken();
      break;
    }
  }
  const int error = pass >= 2 && device_type == ZV_PLUGIN_DEVICE_FILE ? ZV_PLUGIN_ERROR_FILE_TYPE : 1;
  traceFileTypeSelected(pass, error);
  return error;
}

// Hands the format on, in the order channels, bits, rate; a later refusal
// overwrites an earlier error. Then the optional buffer size and length.
int negotiateFormat(zvPlugin* plugin, const zvWaveInfo* wave_info, int error) {
  if (wave_info->num_channel > 0 &&
      !setFormat<int>(plugin, &zvIoPluginRec::set_num_channel, wave_info->num_channel)) {
    error = ZV_PLUGIN_ERROR_NUM_CHANNEL;
  }
  if (wave_info->samp_bit > 0 &&
      !setFormat<int>(plugin, &zvIoPluginRec::set_samp_bit, wave_info->samp_bit)) {
    error = ZV_PLUGIN_ERROR_SAMP_BIT;
  }
  if (wave_info->samp_freq > 0.0 &&
      !setFormat<double>(plugin, &zvIoPluginRec::set_samp_freq, wave_info->samp_freq)) {
    error = ZV_PLUGIN_ERROR_SAMP_FREQ;
  }
  if (wave_info->buffer_size > 0) {
    setFormat<int>(plugin, &zvIoPluginRec::set_buffer_size, wave_info->buffer_size);
  }
  if (wave_info->length > 0 && zvIsOutputPlugin(plugin) == ZV_TRUE) {
    auto* entry = ioRec(plugin)->output.set_total_length;
    void* instance = pluginInstance(plugin);
    if (entry != nullptr && instance != nullptr) entry(instance, wave_info->length);
  }
  return error;
}

// A writer gets the caller's tags; for everyone else the record is
// cleared, to be filled from the file after the open.
void passSongInfo(zvPlugin* plugin, zvSongInfo* song_info, bool writing) {
  if (writing && song_info->info_mask != 0) {
    void* instance = ioInstance(plugin);
    auto* entry = instance != nullptr ? ioRec(plugin)->set_song_info : nullptr;
    if (entry != nullptr) entry(instance, song_info);
  } else {
    zvInitSongInfo(song_info);
  }
}

// Fills the plugin's options from the whole command line.
void applyPluginOptions(zvPlugin* plugin, int argc, char* const* argv) {
  if (zvOptions* options = zvGetPluginOptions(plugin)) {
    if (argc > 0 && argv != nullptr) zvUpdateOptionsValue(argc, argv, options);
    zvSetPluginOptions(plugin, options);
  }
  tracePluginOptionsApplied();
}

int callOpen(zvPlugin* plugin, const char* file_name, const char* mode) {
  int result = ZV_PLUGIN_ERROR;
  void* instance = nullptr;
  if (zvIsIoPlugin(plugin) != ZV_TRUE) {
    traceNoIoPluginToOpen();
  } else if (ioRec(plugin)->open == nullptr) {
    traceNoOpenEntry();
  } else if ((instance = pluginInstance(plugin)) != nullptr) {
    traceOpeningFile(file_name);
    result = ioRec(plugin)->open(instance, file_name, mode);
  }
  traceOpenDone(result);
  return result;
}

// Copies a new text into a field and releases it; false for no text.
bool takeText(char* field, int size, char* text) {
  if (text == nullptr) return false;
  zvStrCopy(field, size, text);
  xzvFree(text);
  return true;
}

// The plugin's view of the open file, into the caller's records.
void readBack(zvPlugin* plugin, zvWaveInfo* wave_info, zvSongInfo* song_info) {
  if (!takeText(wave_info->file_type, sizeof wave_info->file_type, xzvGetPluginFileType(plugin))) {
    traceFileTypeMissing();
  }
  if (!takeText(wave_info->file_desc, sizeof wave_info->file_desc,
                xgetPluginFileDescriptionQuietly(plugin))) {
    traceFileDescriptionMissing();
  }
  if (!takeText(wave_info->file_filter, sizeof wave_info->file_filter,
                xzvGetPluginFileFilter(plugin))) {
    traceFileFilterMissing();
  }
  const zvIoPluginRec* io = ioRec(plugin);
  void* instance = plugin->instance;
  if (io->get_buffer_size != nullptr) io->get_buffer_size(instance, &wave_info->buffer_size);
  zvGetPluginSampleBit(plugin, &wave_info->samp_bit);
  if (io->get_num_channel != nullptr) io->get_num_channel(instance, &wave_info->num_channel);
  if (io->get_samp_freq != nullptr) io->get_samp_freq(instance, &wave_info->samp_freq);
  if (song_info != nullptr && io->get_song_info != nullptr) io->get_song_info(instance, song_info);
  const int64_t length = zvGetPluginTotalLength(plugin);
  wave_info->length = length > 0 ? length : 0;
  traceOpenedLength(static_cast<long>(wave_info->length));
}

// The open sequence on a loaded handle; the error, 1 when it is open.
// listed_types tells that "help" was asked for and the types are printed.
int openLoadedPlugin(zvPlugin* plugin, const char* file_name, const char* mode, int device_type,
                     zvWaveInfo* wave_info, zvSongInfo* song_info, int argc, char* const* argv,
                     bool& listed_types) {
  if (zvIsPluginInstantiatable(plugin) != ZV_TRUE) {
    traceNotInstantiatableToOpen();
    return ZV_PLUGIN_ERROR_INSTANTIATABLE;
  }
  if (zvInitPluginInstance(plugin) != ZV_TRUE) {
    traceInstanceNotMade();
    return ZV_PLUGIN_ERROR_INIT_INSTANCE;
  }
  const bool writing = mode[0] == 'w';
  if (wave_info != nullptr) {
    int error = 1;
    const FieldText file_type(wave_info->file_type);
    const FieldText file_desc(wave_info->file_desc);
    if (file_type.text[0] != '\0' || file_desc.text[0] != '\0') {
      if (std::strcmp(file_type.text, kHelpType) == 0 ||
          std::strcmp(file_desc.text, kHelpType) == 0) {
        printFileTypes(plugin);
        listed_types = true;
        return ZV_PLUGIN_ERROR;
      }
      error = selectFileType(plugin, file_type.text, file_desc.text, device_type);
    }
    error = negotiateFormat(plugin, wave_info, error);
    if (song_info != nullptr) passSongInfo(plugin, song_info, writing);
    // A reader may refuse any of these; what it opens with is read back.
    if (writing && error != 1) {
      traceWrongFileInformation(error);
      return error;
    }
  }
  traceFileInformationSet();
  applyPluginOptions(plugin, argc, argv);
  const int error = callOpen(plugin, file_name, mode);
  if (error != 1) return error;
  if (wave_info != nullptr) readBack(plugin, wave_info, song_info);
  return 1;
}

}  // namespace

zvPlugin* zvOpenFilePlugin(const char* plugin_name, const char* file_name, const char* mode,
                           int device_type, zvWaveInfo* wave_info, zvSongInfo* song_info,
                           int argc, char* const* argv, int* error) {
  int result = 1;
  zvPlugin* plugin = nullptr;
  char* name = nullptr;
  clearOpenFailure();
  if (plugin_name != nullptr && plugin_name[0] != '\0') {
    name = xzvStrClone(plugin_name);
  } else {
    name = xzvFindSuitablePlugin(device_type, file_name, mode);
    if (name == nullptr) {
      traceNoSuitablePlugin();
      result = ZV_PLUGIN_ERROR_NOT_FOUND;
      recordOpenFailure(nullptr, nullptr, mode, device_type, wave_info, result);
    }
  }
  if (name != nullptr && (mode == nullptr || mode[0] == '\0')) {
    // Only a named plugin gets here without a mode; its open could not
    // tell reading from writing.
    traceNoOpenMode();
    result = ZV_PLUGIN_ERROR;
    recordOpenFailure(name, nullptr, mode, device_type, wave_info, result);
  } else if (name != nullptr) {
    traceOpenPluginName(name);
    plugin = zvLoadPlugin(name);
    if (plugin == nullptr) {
      traceOpenPluginNotLoaded(name);
      result = ZV_PLUGIN_ERROR_LOAD;
      recordOpenFailure(name, nullptr, mode, device_type, wave_info, result);
    } else {
      traceOpenPluginLoaded();
      bool listed_types = false;
      result = openLoadedPlugin(plugin, file_name, mode, device_type, wave_info, song_info, argc,
                                argv, listed_types);
      if (result != 1) {
        if (!listed_types) recordOpenFailure(name, plugin, mode, device_type, wave_info, result);
        zvFreePlugin(plugin);
        plugin = nullptr;
      }
      if (listed_types) {
        // Asking for the list ends the program, as a help request does.
        xzvFree(name);
        zvExit(1);
      }
    }
  }
  xzvFree(name);
  if (plugin != nullptr) keepOpenFile(plugin);
  if (error != nullptr) *error = result;
  return plugin;
}

// --- Closing ---

namespace {

// What the plugin said of its last failed close, kept past its instance.
char close_failure_reason[1024];

void keepCloseFailure(zvPlugin* plugin) {
  const char* text = zvGetPluginErrorText(plugin);
  std::snprintf(close_failure_reason, sizeof close_failure_reason, "%s",
                text != nullptr ? text : "");
}

}  // namespace

const char* zvGetCloseFailureReason(void) { return close_failure_reason; }

int zvCloseFilePlugin(zvPlugin* plugin) {
  if (plugin == nullptr) return ZV_FALSE;
  close_failure_reason[0] = '\0';
  int closed = 0;
  // A handle without an instance was never opened: there is nothing to
  // close, and making an instance only to close it would be wrong.
  if (zvIsIoPlugin(plugin) == ZV_TRUE && ioRec(plugin)->close != nullptr &&
      plugin->instance != nullptr) {
    closed = ioRec(plugin)->close(plugin->instance);
    if (closed == 0) keepCloseFailure(plugin);
  }
  const int released = zvFreePlugin(plugin);
  return closed != 0 && released == ZV_TRUE ? ZV_TRUE : ZV_FALSE;
}
