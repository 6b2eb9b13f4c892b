// Every trace of the folder, with its label, level and text.
#include "pluginio/traces.h"

#include "pluginio/pluginio.h"

// --- Choosing a plugin for a file --------------------------------------------

namespace {

constexpr const char* kChoiceLabel = "xzvFindSuitablePlugin";  // fixed text

}  // namespace

void traceChoiceAsked(int device_type, const char* mode) {
  zvDebug(100, kChoiceLabel, "device_type = %d, mode = %s\n", device_type, mode);  // fixed text
}

void traceChoiceCandidate(int priority, const char* path) {
  zvDebug(80, kChoiceLabel, "priority = %d, plugin_name = %s\n", priority, path);  // fixed text
}

void traceChoiceLoaded() { zvDebug(80, kChoiceLabel, "load done\n"); }  // fixed text

void traceChoiceMode(char mode) {
  zvDebug(80, kChoiceLabel, "mode[0] = %c\n", mode);
}  // fixed text

void traceNotInputPlugin(const char* path) {
  zvDebug(80, kChoiceLabel, "plugin %s is not input plugin\n", path);  // fixed text
}

void traceNotOutputPlugin(const char* path) {
  zvDebug(80, kChoiceLabel, "plugin %s is not output plugin\n", path);  // fixed text
}

void traceInputSupportAsked(const char* file_name) {
  // fixed text, sic: as designed (no function has this name)
  zvDebug(80, kChoiceLabel, "call zvIsSupportedByPlugin for input %s\n", traceText(file_name));
}

void traceOutputSupportAsked(const char* file_name) {
  // fixed text, sic: as designed (no function has this name)
  zvDebug(80, kChoiceLabel, "call zvIsSupportedByPlugin for output %s\n", traceText(file_name));
}

void traceChoiceFound(const char* path) {
  zvDebug(80, kChoiceLabel, "found: %s\n", path);
}  // fixed text

void traceNotSupported(const char* file_name) {
  // fixed text, sic: as designed (no function has this name)
  zvDebug(50, kChoiceLabel, "zvIsSupportedByPlugin failed: %s\n", traceText(file_name));
}

void traceChoiceDone(int priority) {
  zvDebug(100, kChoiceLabel, "done: j = %d\n", priority);
}  // fixed text

// --- Opening -----------------------------------------------------------------

namespace {

// fixed text, sic: as designed (the function is zvOpenFilePlugin)
constexpr const char* kOpenLabel = "openFilePlugin";
// fixed text, sic: as designed (no function has this name)
constexpr const char* kOpenEntryLabel = "zvOpenPlugin";

}  // namespace

void traceFileTypeTried(int pass, const char* text) {
  // fixed text
  zvDebug(100, kOpenLabel, "in zvSetPluginFileType loop: i = %d, file_type = %s\n", pass, text);
}

void traceFileTypeTaken() {
  zvDebug(100, kOpenLabel, "in zvSetPluginFileType loop: break\n");  // fixed text
}

void traceFileTypeSelected(int pass, int error) {
  // fixed text
  zvDebug(80, kOpenLabel, "after zvSetPluginFileType loop: i = %d, err = %d\n", pass, error);
}

void tracePluginOptionsApplied() {
  zvDebug(20, kOpenLabel, "update options done\n");
}  // fixed text

void traceNoIoPluginToOpen() {
  zvDebug(20, kOpenEntryLabel, "error: not I/O plugin\n");
}  // fixed text

void traceNoOpenEntry() {
  zvDebug(20, kOpenEntryLabel,
          "error: cannot fine open function\n");  // fixed text, sic: as designed
}

void traceOpeningFile(const char* file_name) {
  zvDebug(80, kOpenEntryLabel, "filename = %s\n", traceText(file_name));  // fixed text
}

void traceOpenDone(int result) {
  zvDebug(20, kOpenEntryLabel, "open done: err = %d\n", result);  // fixed text
}

void traceFileTypeMissing() {
  zvDebug(50, kOpenLabel, "xzvGetPluginFileType failed\n");
}  // fixed text

void traceFileDescriptionMissing() {
  zvDebug(50, kOpenLabel, "xzvGetPluginFileDescription failed\n");  // fixed text
}

void traceFileFilterMissing() {
  zvDebug(50, kOpenLabel, "xzvGetPluginFileFilter failed\n");  // fixed text
}

void traceOpenedLength(long length) {
  zvDebug(20, kOpenLabel, "length = %ld\n", length);
}  // fixed text

void traceNotInstantiatableToOpen() {
  zvDebug(10, kOpenLabel, "not instantiatable\n");
}  // fixed text

void traceInstanceNotMade() { zvDebug(10, kOpenLabel, "instantiate error\n"); }  // fixed text

void traceWrongFileInformation(int error) {
  zvDebug(20, kOpenLabel, "wrong file information: err = %d\n", error);  // fixed text
}

void traceFileInformationSet() { zvDebug(20, kOpenLabel, "set wave_info done\n"); }  // fixed text

void traceNoSuitablePlugin() {
  zvDebug(30, kOpenLabel, "can't find suitable plugin.\n");  // fixed text
}

void traceNoOpenMode() { zvDebug(20, "zvOpenFilePlugin", "no mode\n"); }

void traceOpenPluginName(const char* name) {
  zvDebug(20, kOpenLabel, "plugin_name = %s\n", name);  // fixed text
}

void traceOpenPluginNotLoaded(const char* name) {
  zvDebug(30, kOpenLabel, "can't load plugin: %s\n", name);  // fixed text
}

void traceOpenPluginLoaded() { zvDebug(20, kOpenLabel, "load plugin done\n"); }  // fixed text

// --- Queries -----------------------------------------------------------------

void traceIsInput() { zvDebug(80, "zvIsInputPlugin", "ZV_TRUE\n"); }  // fixed text

void traceIsOutput() { zvDebug(100, "zvIsOutputPlugin", "ZV_TRUE\n"); }  // fixed text

void traceNoHandle() { zvDebug(100, "zvIsIoPlugin", "plugin == NULL\n"); }  // fixed text

void traceNotIoPlugin() { zvDebug(80, "zvIsIoPlugin", "not I/O plugin\n"); }  // fixed text

void traceDeviceTypeOfNonIoPlugin() {
  zvDebug(20, "zvGetPluginDeviceType", "not I/O plugin\n");  // fixed text
}

void traceDeviceType(int device_type) {
  zvDebug(20, "zvGetPluginDeviceType", "device type = %d\n", device_type);  // fixed text
}

namespace {

// fixed text, sic: as designed (no function has this name)
constexpr const char* kFileTypeLabel = "zvGetPluginFileType";
constexpr const char* kTypeIndexLabel = "zvFindPluginRecFileTypeIndex";  // fixed text

}  // namespace

void traceFileTypeIndex(int index) {
  zvDebug(80, kFileTypeLabel, "index = %d\n", index);
}  // fixed text

void traceFileTypeText(const char* text) {
  zvDebug(80, kFileTypeLabel, "file_type = %s\n", traceText(text));  // fixed text
}

void traceTypeListEntry(const char* type, int index, const char* listed) {
  // fixed text
  zvDebug(100, kTypeIndexLabel, "type = %s, file_type_list[%d] = %s\n", type, index, listed);
}

void traceTypeListIndex(int index) {
  zvDebug(80, kTypeIndexLabel, "index = %d\n", index);
}  // fixed text

void traceFileTypeSetting(const char* type) {
  zvDebug(80, "zvSetPluginFileType", "type = %s\n", traceText(type));  // fixed text
}

void traceDataSampleBits(int samp_bit) {
  zvDebug(80, "zvGetPluginDataSampleByte", "samp_bit = %d\n", samp_bit);  // fixed text
}

// --- Samples -----------------------------------------------------------------

namespace {

// fixed text, sic: as designed (no function has this name)
constexpr const char* kReadLabel = "readPluginShift";
// fixed text, sic: as designed (no function has this name)
constexpr const char* kWriteLabel = "writePluginDoubleWeighted";

}  // namespace

void traceReadAsked(int length) {
  zvDebug(80, kReadLabel, "prev_length = %ld, shift_length = %ld, length = %ld, double_flag = %d\n",
          0L, 0L, static_cast<long>(length), 1);  // fixed text
}

void traceReadFactor(double factor) {
  zvDebug(50, kReadLabel, "factor = %f, original weight = %f\n", factor, 1.0);  // fixed text
}

void traceReadBits(int file_samp_bit, int input_samp_bit, double weight) {
  zvDebug(80, kReadLabel, "file_samp_bit = %d, input_samp_bit = %d, weight = %f\n",
          file_samp_bit, input_samp_bit, weight);  // fixed text
}

void traceReadLength(int length) {
  zvDebug(80, kReadLabel, "read_length = %ld\n", static_cast<long>(length));  // fixed text
}

int traceReadEnd(int read_length) {
  zvDebug(80, kReadLabel, "offset_length = %ld, read_length = %ld\n", 0L,
          static_cast<long>(read_length));  // fixed text
  return read_length;
}

void traceReadValue(int index, int32_t value) {
  zvDebug(100, kReadLabel, "ldata[%ld] = %ld\n", static_cast<long>(index),
          static_cast<long>(value));  // fixed text, sic: as designed
}

void traceEach32BitValue(const void* data, int count) {
  if (!traceOn(100)) return;
  const auto* values = static_cast<const int32_t*>(data);
  for (int i = count - 1; i >= 0; --i) traceReadValue(i, values[i]);
}

namespace {

// The lowest level the kind and format queries trace at.
constexpr int kQueryTraceLevel = 80;

}  // namespace

void traceKeptReadQueries(zvPlugin* plugin) {
  if (!traceOn(kQueryTraceLevel)) return;
  if (zvIsRwPlugin(plugin) != ZV_TRUE) zvIsInputPlugin(plugin);
  int bits = 0;
  zvGetPluginSampleBit(plugin, &bits);
  zvGetPluginDataSampleBit(plugin, &bits);
}

void traceKeptWriteQueries(zvPlugin* plugin) {
  if (traceOn(kQueryTraceLevel)) zvIsIoPlugin(plugin);
}

void traceKeptBlockQueries(zvPlugin* plugin) {
  if (traceOn(kQueryTraceLevel)) zvIsOutputPlugin(plugin);
}

void traceWriteBuffer(int buffer_size) {
  zvDebug(50, kWriteLabel, "plugin->host->buffer_size = %ld\n",
          static_cast<long>(buffer_size));  // fixed text
}

void traceWriteFormat(double weight, int samp_bit) {
  zvDebug(50, kWriteLabel, "weight = %f, samp_bit = %d\n", weight, samp_bit);  // fixed text
}

void traceWriteScale(double factor, double scaled_weight) {
  zvDebug(50, kWriteLabel, "factor = %f, weight = %f\n", factor, scaled_weight);  // fixed text
}

void traceWriteBlock(int offset, int length, int block_length) {
  // fixed text
  zvDebug(100, kWriteLabel, "offset = %ld, length = %ld, buffer_length = %ld\n",
          static_cast<long>(offset), static_cast<long>(length), static_cast<long>(block_length));
}

void traceWriteTotal(int64_t total) {
  zvDebug(50, kWriteLabel, "total_write = %ld\n", static_cast<long>(total));  // fixed text
}

void traceNormalizeFactor(double factor) {
  zvDebug(50, "zvGetDoubleNormalizeFactor", "factor = %f\n", factor);  // fixed text
}

// --- Song information --------------------------------------------------------

void traceSongInfoMask(long info_mask) {
  zvDebug(10, "zvShowSongInfoV2", "song_info->info_mask = %ld\n", info_mask);  // fixed text
}
