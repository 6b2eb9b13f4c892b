// Every trace of the player, with its label, level and text.
#include "wavry/traces.h"

#include "runtime/diagnostics.h"

namespace {

// fixed text, sic: as designed (no function has this name)
constexpr const char* kLabel = "zvMain";

}  // namespace

void traceNoReaderFound() {
  zvDebug(10, kLabel, "can't find suitable plugin\n");  // fixed text
}

void traceInputFormat(const zvconvert::Format& read, double gain) {
  // fixed text
  zvDebug(10, kLabel, "input: samp_bit = %d, num_channel = %d, samp_freq = %f, output_gain = %f\n",
          read.samp_bit, read.num_channel, read.samp_freq, gain);
}

void traceOutputFormat(const zvconvert::Format& written) {
  // fixed text
  zvDebug(10, kLabel, "output: samp_bit = %d, num_channel = %d, samp_freq = %f\n",
          written.samp_bit, written.num_channel, written.samp_freq);
}

void traceOutputPlugin(const char* plugin) {
  zvDebug(10, kLabel, "output plugin: %s\n", plugin);  // fixed text
}

void traceOutputBufferSize(int buffer_size) {
  zvDebug(10, kLabel, "output buffer size: %d\n", buffer_size);  // fixed text
}

void traceOutputRefused(int error) {
  zvDebug(1, nullptr, "plugerror = %d\n", error);  // fixed text
}

void traceInputPlugin(const char* plugin) {
  zvDebug(10, nullptr, "input plugin: %s\n", plugin);  // fixed text
}

void traceTotalLength(std::int64_t total_length) {
  zvDebug(10, nullptr, "total length: %ld\n", static_cast<long>(total_length));  // fixed text
}

void traceMainLoop() {
  zvDebug(10, nullptr, "main loop\n");  // fixed text
}

void tracePosition(std::int64_t position) {
  zvDebug(10, nullptr, "position = %ld\n", static_cast<long>(position));  // fixed text
}

void traceRead(int samples, std::int64_t total, std::int64_t limit) {
  // fixed text
  zvDebug(10, nullptr, "nread = %ld, current_length = %ld, length = %ld\n",
          static_cast<long>(samples), static_cast<long>(total), static_cast<long>(limit));
}

void traceWritten(std::int64_t samples) {
  zvDebug(10, nullptr, "nwrite = %ld\n", static_cast<long>(samples));  // fixed text
}

void traceMainLoopDone() {
  zvDebug(10, nullptr, "main loop done\n");  // fixed text
}
