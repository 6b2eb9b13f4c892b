// Moving samples between programs, which hold them as doubles on a full
// scale of -1.0 to 1.0, and plugins, which take their own data format.
#include <climits>
#include <cstdint>

#include "pluginio/iorec.h"
#include "pluginio/sampleconvert.h"
#include "pluginio/traces.h"
#include "runtime/diagnostics.h"
#include "runtime/text.h"
#include "zv/sampledata.h"

// --- Reading ---

namespace {

using ReadEntry = int (*)(void*, void*, int);

// The read entry of a read-write or input plugin; nullptr for any other.
ReadEntry readEntry(zvPlugin* plugin) {
  if (plugin == nullptr) return nullptr;
  const bool kept = keptOpenFile(plugin);
  if (kept ? (plugin->io_kinds & kIoRw) != 0 : zvIsRwPlugin(plugin) == ZV_TRUE)
    return ioRec(plugin)->rw.read;
  if (kept ? (plugin->io_kinds & kIoInput) != 0 : zvIsInputPlugin(plugin) == ZV_TRUE)
    return ioRec(plugin)->input.read;
  return nullptr;
}

// The file's bits and the bits of the data format it is read in.
bool readerBits(zvPlugin* plugin, int& file_samp_bit, int& input_samp_bit) {
  if (keptOpenFile(plugin)) {
    traceKeptReadQueries(plugin);
    file_samp_bit = plugin->io_samp_bit;
    input_samp_bit = 8 * zvSampleDataBytes(zvReaderSampleData(file_samp_bit));
    return true;
  }
  return zvGetPluginSampleBit(plugin, &file_samp_bit) == ZV_TRUE &&
         zvGetPluginDataSampleBit(plugin, &input_samp_bit) == ZV_TRUE;
}

// What a read gave: whether the plugin was asked at all, its count, the
// file's bits and the weight that widens its samples to the full scale.
struct ReadResult {
  bool asked = false;
  int length = -1;
  int file_samp_bit = 0;
  double weight = 1.0;
};

// Reads up to length samples in the plugin's data format to the start of
// data, with every check and trace of the read up to the widening.
ReadResult readSamples(zvPlugin* plugin, void* data, int length) {
  ReadResult result;
  traceReadAsked(length);
  if (length < 0 || data == nullptr) return result;
  const ReadEntry read = readEntry(plugin);
  if (read == nullptr) return result;
  void* instance = pluginInstance(plugin);
  if (instance == nullptr) return result;
  int input_samp_bit = 0;
  if (!readerBits(plugin, result.file_samp_bit, input_samp_bit)) return result;
  const double factor = zvGetDoubleNormalizeFactor(result.file_samp_bit);
  result.weight = 1.0 / factor;
  traceReadFactor(factor);
  traceReadBits(result.file_samp_bit, input_samp_bit, result.weight);

  result.asked = true;
  result.length = length > 0 ? read(instance, data, length) : 0;
  // A plugin claiming more than it was asked for must not make the
  // widening run past the caller's array.
  if (result.length > length) result.length = length;
  if (result.length > 0) traceReadLength(result.length);
  return result;
}

}  // namespace

int zvReadPluginDouble(zvPlugin* plugin, double* data, int length) {
  const ReadResult read = readSamples(plugin, data, length);
  if (!read.asked) return -1;
  if (read.length > 0) {
    switch (zvReaderSampleData(read.file_samp_bit)) {
      case ZV_SAMPLE_INT16: widen16InPlace(data, read.length, read.weight); break;
      case ZV_SAMPLE_INT32:
        traceEach32BitValue(data, read.length);
        widen32InPlace(data, read.length, read.weight);
        break;
      case ZV_SAMPLE_FLOAT:
      case ZV_SAMPLE_DOUBLE: break;  // doubles stay as read
    }
  }
  return traceReadEnd(read.length);
}

int zvReadPluginSamples(zvPlugin* plugin, void* data, int length, int* samp_bit) {
  if (samp_bit == nullptr) return -1;
  const ReadResult read = readSamples(plugin, data, length);
  if (!read.asked) return -1;
  *samp_bit = read.file_samp_bit;
  // A read that keeps the 32-bit values traces them as one that widens them.
  if (read.length > 0 && zvReaderSampleData(read.file_samp_bit) == ZV_SAMPLE_INT32)
    traceEach32BitValue(data, read.length);
  return traceReadEnd(read.length);
}

// --- Clipping ---

namespace {

// Only a write that clipped has a peak to keep.
void addClips(zvPlugin* plugin, const ClipCount& clips) {
  if (clips.samples == 0) return;
  plugin->io_clipped += clips.samples;
  if (clips.peak > plugin->io_clip_peak) plugin->io_clip_peak = clips.peak;
}

}  // namespace

int64_t zvTakePluginClipCount(zvPlugin* plugin, double* peak) {
  if (plugin == nullptr) {
    if (peak != nullptr) *peak = 0.0;
    return 0;
  }
  const int64_t taken = plugin->io_clipped;
  if (peak != nullptr) *peak = plugin->io_clip_peak;
  plugin->io_clipped = 0;
  plugin->io_clip_peak = 0.0;
  return taken;
}

// --- Writing ---

namespace {

// The width the conversion is done for: a writer that takes doubles below
// 64 bits (33 without ZV_PLUGIN_FLOAT_DATA) is written as 64 bits are.
int conversionBits(int samp_bit, uint32_t plugin_flags) {
  const bool doubles = zvWriterSampleData(samp_bit, plugin_flags) == ZV_SAMPLE_DOUBLE;
  return doubles && samp_bit < ZV_SAMP_BIT_DOUBLE ? ZV_SAMP_BIT_DOUBLE : samp_bit;
}

// The writer's side of a weighted write: the width converted for, and the
// weight as given and times the width's full scale.
struct WriteFormat {
  int samp_bit = 0;
  double weight = 1.0;
  double scaled_weight = 1.0;
};

// Whether the writer takes the reader's samples exactly as they are: the
// same data format on the same full scale, and no weight. Widths that do
// not fill their container (8 to 15 bits in 16, 24 to 31 in 32) still go
// through the conversion, which counts a value beyond the width as
// clipped (and limits it, for 24 to 31 bits).
bool passesThrough(int source_samp_bit, int writer_bits, double weight) {
  if (weight != 1.0) return false;
  const bool doubles = zvReaderSampleData(source_samp_bit) == ZV_SAMPLE_DOUBLE;
  if (doubles) return zvWriterSampleData(writer_bits, ZV_PLUGIN_FLOAT_DATA) == ZV_SAMPLE_DOUBLE;
  return source_samp_bit == writer_bits && (writer_bits == 16 || writer_bits == 32);
}

// zvWritePlugin, without its kind test for a handle that keeps its kinds.
int writeBlock(zvPlugin* plugin, bool kept, const void* block, int n) {
  if (!kept) return zvWritePlugin(plugin, block, n);
  traceKeptBlockQueries(plugin);
  if ((plugin->io_kinds & (kIoOutput | kIoRw)) == 0) return -1;
  auto* entry = ioRec(plugin)->output.write;
  return entry != nullptr ? entry(plugin->instance, block, n) : -1;
}

// The writer's format for a weighted write, after the checks: the width
// converted for and the weights; samp_bit 0 when the write must fail.
WriteFormat writeFormat(zvPlugin* plugin, bool kept, double weight) {
  if (kept) {
    traceKeptWriteQueries(plugin);
  } else if (zvIsIoPlugin(plugin) != ZV_TRUE) {
    return {};
  }
  int samp_bit = plugin->io_samp_bit;
  if (!kept && callGetSampBit(plugin, &samp_bit) == ZV_FALSE) return {};
  if (zvAllocPluginBuffer(plugin, 0) != ZV_TRUE) return {};
  samp_bit = conversionBits(samp_bit, plugin->rec->plugin_flags);
  traceWriteFormat(weight, samp_bit);
  const double factor = zvGetDoubleNormalizeFactor(samp_bit);
  const double scaled_weight = weight * factor;
  traceWriteScale(factor, scaled_weight);
  return {samp_bit, weight, scaled_weight};
}

// Samples of the blocks the writer is handed: whole frames, as a writer
// takes frames, so that a block ending inside one would lose its end or
// shift every later channel. A buffer too small for one frame (made so by
// an earlier caller) grows; blocks of no samples would loop for ever. 0
// when no block can be made.
int writeBlockLength(zvPlugin* plugin, bool kept, int samp_bit) {
  const int sample_bytes = zvSampBitToByte(samp_bit, nullptr);
  const int frame_samples = kept ? plugin->io_num_channel : frameSamplesOf(plugin);
  if (frame_samples > INT_MAX / sample_bytes) return 0;
  const int frame_bytes = frame_samples * sample_bytes;
  if (zvGetPluginBufferSize(plugin) < frame_bytes &&
      zvAllocPluginBuffer(plugin, frame_bytes) != ZV_TRUE) {
    return 0;
  }
  return zvGetPluginBufferSize(plugin) / frame_bytes * frame_samples;
}

// The weighted write: the checks, the writer's format and weight, and the
// blocks of whole frames, each made by convert(offset, n, buffer, format,
// clips), which returns what to hand to the writer.
template <typename Convert>
int writeWeighted(zvPlugin* plugin, int length, double weight, Convert convert) {
  if (plugin == nullptr) return -1;
  if (length <= 0) return 0;
  traceWriteBuffer(zvGetPluginBufferSize(plugin));
  const bool kept = keptOpenFile(plugin);
  const WriteFormat format = writeFormat(plugin, kept, weight);
  if (format.samp_bit == 0) return -1;
  const int block = writeBlockLength(plugin, kept, format.samp_bit);
  if (block == 0) return -1;
  void* buffer = zvGetPluginBuffer(plugin);
  int64_t total = 0;
  ClipCount clips;
  for (int offset = 0; offset < length;) {
    const int n = block < length - offset ? block : length - offset;
    traceWriteBlock(offset, length, n);
    const int written = writeBlock(plugin, kept, convert(offset, n, buffer, format, clips), n);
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
  traceWriteTotal(total);
  return static_cast<int>(total);
}

}  // namespace

int zvWritePluginDoubleWeighted(zvPlugin* plugin, const double* data, int length,
                                double weight) {
  if (plugin != nullptr && length > 0 && data == nullptr) return -1;  // nothing to convert from
  return writeWeighted(plugin, length, weight,
                       [data](int offset, int n, void* buffer, const WriteFormat& format,
                              ClipCount& clips) -> const void* {
                         convertDoubles(data + offset, n, buffer, format.samp_bit,
                                        format.scaled_weight, clips);
                         return buffer;
                       });
}

namespace {

// The weighted write of samples in a reader's data format: convert(block,
// offset, n, buffer, format, clips) makes each block, from the samples at
// block, which are the caller's from offset on.
template <typename Convert>
int writeSamplesWeighted(zvPlugin* plugin, const void* data, int length, int source_samp_bit,
                         double weight, Convert convert) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  const int source_bytes = zvSampleDataBytes(zvReaderSampleData(source_samp_bit));
  return writeWeighted(plugin, length, weight,
                       [=](int offset, int n, void* buffer, const WriteFormat& format,
                           ClipCount& clips) -> const void* {
                         const unsigned char* block =
                             bytes + static_cast<std::size_t>(offset) * source_bytes;
                         return convert(block, offset, n, buffer, format, clips);
                       });
}

}  // namespace

int zvWritePluginSamplesWeighted(zvPlugin* plugin, const void* data, int length,
                                 int source_samp_bit, double weight) {
  if (plugin != nullptr && length > 0 && data == nullptr) return -1;
  return writeSamplesWeighted(
      plugin, data, length, source_samp_bit, weight,
      [=](const unsigned char* block, int, int n, void* buffer, const WriteFormat& format,
          ClipCount& clips) -> const void* {
        if (passesThrough(source_samp_bit, format.samp_bit, format.weight)) return block;
        convertSamples(block, source_samp_bit, n, buffer, format.samp_bit, format.scaled_weight,
                       clips);
        return buffer;
      });
}

int zvWritePluginSamplesDithered(zvPlugin* plugin, const void* data, int length,
                                 int source_samp_bit, double weight, const int32_t* noise,
                                 double noise_scale) {
  if (plugin != nullptr && length > 0 && (data == nullptr || noise == nullptr)) return -1;
  return writeSamplesWeighted(
      plugin, data, length, source_samp_bit, weight,
      [=](const unsigned char* block, int offset, int n, void* buffer, const WriteFormat& format,
          ClipCount& clips) -> const void* {
        convertSamplesDithered(block, source_samp_bit, n, noise + offset, noise_scale, buffer,
                               format.samp_bit, format.scaled_weight, clips);
        return buffer;
      });
}

void keepOpenFile(zvPlugin* plugin) {
  plugin->io_clipped = 0;
  plugin->io_clip_peak = 0.0;
  plugin->io_kinds = 0;
  int samp_bit = 0;
  if (plugin->instance == nullptr || callGetSampBit(plugin, &samp_bit) != ZV_TRUE) return;
  plugin->io_samp_bit = samp_bit;
  plugin->io_num_channel = frameSamplesOf(plugin);
  plugin->io_kinds = ioKinds(plugin);
}
