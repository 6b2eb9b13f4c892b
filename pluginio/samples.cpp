// Moving samples between programs, which hold them as doubles on a full
// scale of -1.0 to 1.0, and plugins, which take their own data format.
#include <climits>
#include <cstdint>
#include <unordered_map>

#include "pluginio/iorec.h"
#include "pluginio/sampleconvert.h"
#include "runtime/diagnostics.h"
#include "runtime/text.h"
#include "zv/sampledata.h"

// --- Reading ---

namespace {

using ReadEntry = int (*)(void*, void*, int);

// The read entry of a read-write or input plugin; nullptr for any other.
ReadEntry readEntry(zvPlugin* plugin) {
  if (plugin == nullptr) return nullptr;
  if (zvIsRwPlugin(plugin) == ZV_TRUE) return ioRec(plugin)->rw.read;
  if (zvIsInputPlugin(plugin) == ZV_TRUE) return ioRec(plugin)->input.read;
  return nullptr;
}

}  // namespace

int zvReadPluginDouble(zvPlugin* plugin, double* data, int length) {
  // fixed text, sic: as designed (no function has this name)
  constexpr const char* kLabel = "readPluginShift";
  zvDebug(80, kLabel, "prev_length = %ld, shift_length = %ld, length = %ld, double_flag = %d\n",
          0L, 0L, static_cast<long>(length), 1);  // fixed text
  if (length < 0 || data == nullptr) return -1;
  const ReadEntry read = readEntry(plugin);
  if (read == nullptr) return -1;
  void* instance = pluginInstance(plugin);
  if (instance == nullptr) return -1;
  int file_samp_bit = 0;
  int input_samp_bit = 0;
  if (zvGetPluginSampleBit(plugin, &file_samp_bit) == ZV_FALSE ||
      zvGetPluginDataSampleBit(plugin, &input_samp_bit) == ZV_FALSE) {
    return -1;
  }
  const double factor = zvGetDoubleNormalizeFactor(file_samp_bit);
  zvDebug(50, kLabel, "factor = %f, original weight = %f\n", factor, 1.0);  // fixed text
  const double weight = 1.0 / factor;
  zvDebug(80, kLabel, "file_samp_bit = %d, input_samp_bit = %d, weight = %f\n", file_samp_bit,
          input_samp_bit, weight);  // fixed text

  int read_length = length > 0 ? read(instance, data, length) : 0;
  // A plugin claiming more than it was asked for must not make the
  // widening run past the caller's array.
  if (read_length > length) read_length = length;
  if (read_length > 0) {
    zvDebug(80, kLabel, "read_length = %ld\n", static_cast<long>(read_length));  // fixed text
    switch (zvReaderSampleData(file_samp_bit)) {
      case ZV_SAMPLE_INT16: widen16InPlace(data, read_length, weight); break;
      case ZV_SAMPLE_INT32: widen32InPlace(data, read_length, weight); break;
      case ZV_SAMPLE_FLOAT:
      case ZV_SAMPLE_DOUBLE: break;  // doubles stay as read
    }
  }
  zvDebug(80, kLabel, "offset_length = %ld, read_length = %ld\n", 0L,
          static_cast<long>(read_length));  // fixed text
  return read_length;
}

// --- Clipping ---

namespace {

// What each output handle's writes clipped since it was last asked. A
// handle is entered at its first clipped sample only, so that writes that
// clip nothing cost no lookup.
std::unordered_map<const zvPlugin*, ClipCount> clip_counts;

void addClips(const zvPlugin* plugin, const ClipCount& clips) {
  if (clips.samples == 0) return;
  ClipCount& kept = clip_counts[plugin];
  kept.samples += clips.samples;
  if (clips.peak > kept.peak) kept.peak = clips.peak;
}

}  // namespace

void forgetClipCount(const zvPlugin* plugin) { clip_counts.erase(plugin); }

int64_t zvTakePluginClipCount(zvPlugin* plugin, double* peak) {
  ClipCount taken;
  if (auto found = clip_counts.find(plugin); found != clip_counts.end()) {
    taken = found->second;
    clip_counts.erase(found);
  }
  if (peak != nullptr) *peak = taken.peak;
  return taken.samples;
}

// --- Writing ---

namespace {

// The width the conversion is done for: a writer that takes doubles below
// 64 bits (33 without ZV_PLUGIN_FLOAT_DATA) is written as 64 bits are.
int conversionBits(int samp_bit, uint32_t plugin_flags) {
  const bool doubles = zvWriterSampleData(samp_bit, plugin_flags) == ZV_SAMPLE_DOUBLE;
  return doubles && samp_bit < ZV_SAMP_BIT_DOUBLE ? ZV_SAMP_BIT_DOUBLE : samp_bit;
}

}  // namespace

int zvWritePluginDoubleWeighted(zvPlugin* plugin, const double* data, int length,
                                double weight) {
  // fixed text, sic: as designed (no function has this name)
  constexpr const char* kLabel = "writePluginDoubleWeighted";
  if (plugin == nullptr) return -1;
  if (length <= 0) return 0;
  if (data == nullptr) return -1;  // nothing to convert from
  // fixed text
  zvDebug(50, kLabel, "plugin->host->buffer_size = %ld\n",
          static_cast<long>(zvGetPluginBufferSize(plugin)));
  if (zvIsIoPlugin(plugin) != ZV_TRUE) return -1;
  int samp_bit = 0;
  if (callGetSampBit(plugin, &samp_bit) == ZV_FALSE) return -1;
  if (zvAllocPluginBuffer(plugin, 0) != ZV_TRUE) return -1;
  samp_bit = conversionBits(samp_bit, plugin->rec->plugin_flags);
  zvDebug(50, kLabel, "weight = %f, samp_bit = %d\n", weight, samp_bit);  // fixed text
  const double factor = zvGetDoubleNormalizeFactor(samp_bit);
  weight *= factor;
  zvDebug(50, kLabel, "factor = %f, weight = %f\n", factor, weight);  // fixed text

  // Blocks hold whole frames: a writer takes frames, so a block ending
  // inside one would lose its end or shift every later channel. A buffer
  // too small for one frame (made so by an earlier caller) grows; blocks
  // of no samples would loop for ever.
  const int sample_bytes = zvSampBitToByte(samp_bit, nullptr);
  const int frame_samples = frameSamplesOf(plugin);
  if (frame_samples > INT_MAX / sample_bytes) return -1;
  const int frame_bytes = frame_samples * sample_bytes;
  if (zvGetPluginBufferSize(plugin) < frame_bytes &&
      zvAllocPluginBuffer(plugin, frame_bytes) != ZV_TRUE) {
    return -1;
  }
  void* buffer = zvGetPluginBuffer(plugin);
  const int block = zvGetPluginBufferSize(plugin) / frame_bytes * frame_samples;
  int64_t total = 0;
  ClipCount clips;
  for (int offset = 0; offset < length;) {
    const int n = block < length - offset ? block : length - offset;
    // fixed text
    zvDebug(100, kLabel, "offset = %ld, length = %ld, buffer_length = %ld\n",
            static_cast<long>(offset), static_cast<long>(length), static_cast<long>(n));
    convertDoubles(data + offset, n, buffer, samp_bit, weight, clips);
    const int written = zvWritePlugin(plugin, buffer, n);
    if (written <= 0) {
      if (total <= 0) total = written;
      break;
    }
    total += written;
    offset += n;
  }
  addClips(plugin, clips);
  // Only a plugin reporting more than it was given could pass INT_MAX.
  if (total > INT_MAX) total = INT_MAX;
  zvDebug(50, kLabel, "total_write = %ld\n", static_cast<long>(total));  // fixed text
  return static_cast<int>(total);
}
