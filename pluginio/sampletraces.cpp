#include "pluginio/sampletraces.h"

#include "pluginio/iorec.h"
#include "runtime/compiler.h"
#include "runtime/diagnostics.h"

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

void traceReadScale(double factor, int file_samp_bit, int input_samp_bit, double weight) {
  zvDebug(50, kReadLabel, "factor = %f, original weight = %f\n", factor, 1.0);  // fixed text
  zvDebug(80, kReadLabel, "file_samp_bit = %d, input_samp_bit = %d, weight = %f\n",
          file_samp_bit, input_samp_bit, weight);  // fixed text
}

void traceReadLength(int length) {
  zvDebug(80, kReadLabel, "read_length = %ld\n", static_cast<long>(length));  // fixed text
}

namespace {

// Below this level none of the kind and format queries traces.
constexpr int kQueryTraceLevel = 80;

bool tracesQueries() { return ZV_UNLIKELY(zv_debug_level >= kQueryTraceLevel); }

}  // namespace

void traceKeptReadQueries(zvPlugin* plugin) {
  if (!tracesQueries()) return;
  if (zvIsRwPlugin(plugin) != ZV_TRUE) zvIsInputPlugin(plugin);
  int bits = 0;
  zvGetPluginSampleBit(plugin, &bits);
  zvGetPluginDataSampleBit(plugin, &bits);
}

void traceKeptWriteQueries(zvPlugin* plugin) {
  if (tracesQueries()) zvIsIoPlugin(plugin);
}

void traceKeptBlockQueries(zvPlugin* plugin) {
  if (tracesQueries()) zvIsOutputPlugin(plugin);
}

int traceReadEnd(int read_length) {
  zvDebug(80, kReadLabel, "offset_length = %ld, read_length = %ld\n", 0L,
          static_cast<long>(read_length));  // fixed text
  return read_length;
}

void traceEach32BitValue(const void* data, int count) {
  if (ZV_LIKELY(zv_debug_level < 100)) return;
  const auto* values = static_cast<const int32_t*>(data);
  for (int i = count - 1; i >= 0; --i) {
    zvDebug(100, kReadLabel, "ldata[%ld] = %ld\n", static_cast<long>(i),
            static_cast<long>(values[i]));  // fixed text, sic: as designed
  }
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

void traceWriteTotal(std::int64_t total) {
  zvDebug(50, kWriteLabel, "total_write = %ld\n", static_cast<long>(total));  // fixed text
}

void traceNormalizeFactor(double factor) {
  zvDebug(50, "zvGetDoubleNormalizeFactor", "factor = %f\n", factor);  // fixed text
}
