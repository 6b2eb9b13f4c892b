// output_audio: plays on an ALSA device, the one the environment variable
// AUDIODEV names or else "default" (which reaches PulseAudio or PipeWire
// on a desktop).
#include <algorithm>
#include <array>
#include <iterator>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "plugins/common/entry.h"
#include "plugins/common/record.h"
#include "plugins/common/samplewidth.h"
#include "plugins/common/wholerate.h"
#include "plugins/output_audio/alsadevice.h"
#include "zv/pluginoptions.h"
#include "zv/sampledata.h"

namespace {

using zvplug::self;

constexpr int kMaxChannels = 1024;
constexpr std::uint32_t kFlags = ZV_PLUGIN_THREAD_SAFE | ZV_PLUGIN_FLOAT_DATA;

struct AudioOut {
  int samp_bit = 16;
  int num_channel = 1;
  unsigned samp_freq = 8000;
  int buffer_bytes = 0;
  zvalsa::Playback playback;
  // Floating-point samples played that lay beyond full scale.
  std::int64_t limited = 0;
  // The player's own "-q", read here too so that the underruns a quiet
  // run does not want to hear of stay unsaid. Hidden from the usage: it
  // is the player's option, not a second one.
  int quiet = 0;
  zvOption table[1] = {{"-q", "-quiet", nullptr, nullptr, ZV_TYPE_BOOLEAN, &quiet, nullptr}};
  zvOptions options{};

  // No entry has a default or a text variable: nothing to release.
  AudioOut() { zvPluginOptionsInit(&options, table, static_cast<int>(std::size(table))); }
  AudioOut(const AudioOut&) = delete;
  AudioOut& operator=(const AudioOut&) = delete;

  // The host counts a device buffer in samples times samp_bit / 8 bytes.
  int hostBytesPerFrame() const { return samp_bit / 8 * num_channel; }
};

// Every data format the host hands over has an ALSA format that takes it
// unchanged, but for 8-bit values, which are widened to 16 bits.
snd_pcm_format_t alsaFormat(int samp_bit) {
  switch (samp_bit) {
    case 24: return SND_PCM_FORMAT_S24;
    case 32: return SND_PCM_FORMAT_S32;
    case ZV_SAMP_BIT_FLOAT: return SND_PCM_FORMAT_FLOAT;
    case ZV_SAMP_BIT_DOUBLE: return SND_PCM_FORMAT_FLOAT64;
    default: return SND_PCM_FORMAT_S16;
  }
}

const char* deviceName() {
  const char* named = std::getenv("AUDIODEV");
  return named != nullptr && named[0] != '\0' ? named : "default";
}

// --- Format --------------------------------------------------------------------

int setSampBit(void* instance, int samp_bit) noexcept {
  if (!zvplug::isShippedWidth(samp_bit)) return ZV_FALSE;
  self<AudioOut>(instance).samp_bit = samp_bit;
  return ZV_TRUE;
}

int getSampBit(void* instance, int* samp_bit) noexcept {
  *samp_bit = self<AudioOut>(instance).samp_bit;
  return ZV_TRUE;
}

int setNumChannel(void* instance, int num_channel) noexcept {
  if (num_channel < 1 || num_channel > kMaxChannels) return ZV_FALSE;
  self<AudioOut>(instance).num_channel = num_channel;
  return ZV_TRUE;
}

int getNumChannel(void* instance, int* num_channel) noexcept {
  *num_channel = self<AudioOut>(instance).num_channel;
  return ZV_TRUE;
}

int setSampFreq(void* instance, double samp_freq) noexcept {
  const std::uint32_t rate = zvplug::wholeRate(samp_freq, UINT32_MAX);
  if (rate == 0) return ZV_FALSE;
  self<AudioOut>(instance).samp_freq = rate;
  return ZV_TRUE;
}

int getSampFreq(void* instance, double* samp_freq) noexcept {
  *samp_freq = self<AudioOut>(instance).samp_freq;
  return ZV_TRUE;
}

int setBufferSize(void* instance, int bytes) noexcept {
  self<AudioOut>(instance).buffer_bytes = std::max(bytes, 0);
  return ZV_TRUE;
}

// Before open the size asked for; after, the device's own buffer.
int getBufferSize(void* instance, int* bytes) noexcept {
  const AudioOut& out = self<AudioOut>(instance);
  *bytes = out.playback.isOpen()
               ? static_cast<int>(out.playback.bufferFrames()) * out.hostBytesPerFrame()
               : out.buffer_bytes;
  return ZV_TRUE;
}

// --- Options -------------------------------------------------------------------

zvOptions* getOptions(void* instance, const char* /*host_text*/) noexcept {
  return &self<AudioOut>(instance).options;
}

int setOptions(void* instance, zvOptions* options) noexcept {
  return options == &self<AudioOut>(instance).options ? ZV_TRUE : ZV_FALSE;
}

// --- Device --------------------------------------------------------------------

constexpr std::array<const char*, 2> kTypeNames = {"audio", nullptr};
constexpr std::array<const char*, 2> kTypeDescriptions = {"ALSA audio device", nullptr};

int open(void* instance, const char* /*file_name*/, const char* mode) noexcept {
  AudioOut& out = self<AudioOut>(instance);
  if (mode == nullptr || mode[0] != 'w') return ZV_PLUGIN_ERROR;
  const zvalsa::StreamFormat format{alsaFormat(out.samp_bit), out.num_channel, out.samp_freq};
  return out.playback.open(deviceName(), format);
}

const char* getErrorText(void* instance) noexcept {
  const char* reason = self<AudioOut>(instance).playback.failureReason();
  return reason[0] != '\0' ? reason : nullptr;
}

// The user hears the overs at full scale, so is told how many there were.
void reportLimited(std::int64_t limited) {
  if (limited <= 0) return;
  const bool one = limited == 1;
  std::fprintf(stderr, "output_audio: %lld %s beyond full scale %s limited to it\n",
               static_cast<long long>(limited), one ? "sample" : "samples", one ? "was" : "were");
}

// Each underrun was a gap in the sound; the user is told they were the
// device's, not the file's.
void reportUnderruns(std::int64_t underruns) {
  if (underruns <= 0) return;
  std::fprintf(stderr, "output_audio: %lld %s: the device ran out of samples\n",
               static_cast<long long>(underruns), underruns == 1 ? "underrun" : "underruns");
}

int close(void* instance) noexcept {
  AudioOut& out = self<AudioOut>(instance);
  const std::int64_t underruns = out.playback.underruns();
  const bool closed = out.playback.close();
  reportLimited(out.limited);
  if (!out.quiet) reportUnderruns(underruns);
  return closed ? ZV_TRUE : ZV_FALSE;
}

std::int64_t getCurrentPosition(void* instance) noexcept {
  return self<AudioOut>(instance).playback.playedFrames();
}

// Plays frames of data through a stack block, each sample made what the
// device takes by convert on the way.
template <typename Sample, typename Convert>
std::int64_t writeConverted(AudioOut& out, const Sample* data, std::int64_t frames,
                            Convert convert) {
  Sample block[16384 / sizeof(Sample)];
  static_assert(std::size(block) >= kMaxChannels, "a block holds at least one frame");
  const std::int64_t block_frames = std::ssize(block) / out.num_channel;
  std::int64_t done = 0;
  while (done < frames) {
    const std::int64_t n = std::min(block_frames, frames - done);
    const Sample* from = data + done * out.num_channel;
    for (std::int64_t i = 0; i < n * out.num_channel; ++i) block[i] = convert(from[i]);
    const std::int64_t taken = out.playback.write(block, n);
    done += taken;
    if (taken < n) break;
  }
  return done;
}

// 8-bit values come on their own scale in int16_t; the device gets them
// moved to the top.
std::int16_t widened8(std::int16_t value) {
  return static_cast<std::int16_t>(std::clamp<int>(value, -128, 127) * 256);
}

// The host hands floating point over with what lies beyond full scale, and
// a device's full scale is the loudest it plays: such values are limited
// here, the upper limit first so that NaN plays at full scale, and counted.
template <typename Sample>
Sample limitedToFullScale(Sample value) {
  value = value < Sample{1} ? value : Sample{1};
  return value > Sample{-1} ? value : Sample{-1};
}

template <typename Sample>
bool beyondFullScale(Sample value) {
  return !(value >= Sample{-1} && value <= Sample{1});
}

template <typename Sample>
std::int64_t writeLimited(AudioOut& out, const Sample* data, std::int64_t frames) {
  const std::int64_t done = writeConverted(out, data, frames, limitedToFullScale<Sample>);
  out.limited += std::count_if(data, data + done * out.num_channel, beyondFullScale<Sample>);
  return done;
}

std::int64_t writeFrames(AudioOut& out, const void* data, std::int64_t frames) {
  switch (zvWriterSampleData(out.samp_bit, kFlags)) {
    case ZV_SAMPLE_INT16:
      if (out.samp_bit == 8)
        return writeConverted(out, static_cast<const std::int16_t*>(data), frames, widened8);
      return out.playback.write(data, frames);
    case ZV_SAMPLE_INT32:
      return out.playback.write(data, frames);
    case ZV_SAMPLE_FLOAT:
      return writeLimited(out, static_cast<const float*>(data), frames);
    case ZV_SAMPLE_DOUBLE:
      return writeLimited(out, static_cast<const double*>(data), frames);
  }
  return 0;
}

int write(void* instance, const void* data, int length) noexcept {
  AudioOut& out = self<AudioOut>(instance);
  if (!out.playback.isOpen() || data == nullptr || length <= 0) return 0;
  const std::int64_t done = writeFrames(out, data, length / out.num_channel);
  return static_cast<int>(done * out.num_channel);
}

// --- Record --------------------------------------------------------------------

constexpr const char* kInformation =
    "output_audio: plays on an ALSA device.\n"
    "Device: the one the environment variable AUDIODEV names, else \"default\",\n"
    "which reaches PulseAudio or PipeWire on a desktop. A missing or busy\n"
    "device is refused at once.\n"
    "Bits/sample: 8 (played as 16), 16, 24, 32, 33 (32-bit float),\n"
    "64 (64-bit float). Floating point beyond full scale is played at full\n"
    "scale, and the number of such samples is told at the end.\n"
    "The device buffer holds 150 ms in four periods, whatever the player's\n"
    "buffer size; a device that runs dry is restarted, and the number of\n"
    "underruns is told after the file unless -q is given. A stop (Ctrl-C)\n"
    "silences the device at once. The sound library's messages become the\n"
    "reason a device cannot be opened.\n"
    "No options of its own; it follows the player's -q.\n";

constinit zvIoPluginRec record = zvplug::ioRecord({
    .kind = zvplug::IoKind::Output,
    .device_type = ZV_PLUGIN_DEVICE_AUDIO,
    .float_data = (kFlags & ZV_PLUGIN_FLOAT_DATA) != 0,
    .priority = 0,
    .description = "Audio device output (ALSA)",
    .information = kInformation,
    .instances = zvplug::kInstancesOf<AudioOut>,
    .get_options = getOptions, .set_options = setOptions,
    .file_types = zvplug::oneFileType(kTypeNames.data(), kTypeDescriptions.data()),
    .get_error_text = getErrorText,
    .set_buffer_size = setBufferSize, .get_buffer_size = getBufferSize,
    .set_samp_bit = setSampBit, .get_samp_bit = getSampBit,
    .set_num_channel = setNumChannel, .get_num_channel = getNumChannel,
    .set_samp_freq = setSampFreq, .get_samp_freq = getSampFreq,
    .open = open, .close = close, .get_current_position = getCurrentPosition,
    .output = {.write = write},
});

}  // namespace

ZVPLUG_EXPORT_RECORD(record)
