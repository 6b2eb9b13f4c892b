// output_audio: plays on an ALSA device, the one the environment variable
// AUDIODEV names or else "default" (which reaches PulseAudio or PipeWire
// on a desktop).
#include <algorithm>
#include <array>
#include <iterator>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "plugins/common/entry.h"
#include "plugins/common/record.h"
#include "plugins/common/samplewidth.h"
#include "plugins/output_audio/alsadevice.h"

namespace {

using zvplug::self;

constexpr int kMaxChannels = 1024;

struct AudioOut {
  int samp_bit = 16;
  int num_channel = 1;
  unsigned samp_freq = 8000;
  int buffer_bytes = 0;
  zvalsa::Playback playback;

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
  if (!std::isfinite(samp_freq) || samp_freq < 1.0 || samp_freq > 4294967295.0) return ZV_FALSE;
  self<AudioOut>(instance).samp_freq = static_cast<unsigned>(std::lround(samp_freq));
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

// --- Device --------------------------------------------------------------------

constexpr std::array<const char*, 2> kTypeNames = {"audio", nullptr};
constexpr std::array<const char*, 2> kTypeDescriptions = {"ALSA audio device", nullptr};

int setFileType(void* /*instance*/, int index) noexcept { return index == 0; }
int getFileTypeIndex(void* /*instance*/) noexcept { return 0; }

int open(void* instance, const char* /*file_name*/, const char* mode) noexcept {
  AudioOut& out = self<AudioOut>(instance);
  if (mode == nullptr || mode[0] != 'w') return ZV_PLUGIN_ERROR;
  const zvalsa::StreamFormat format{
      alsaFormat(out.samp_bit), out.num_channel, out.samp_freq,
      static_cast<snd_pcm_uframes_t>(out.buffer_bytes / out.hostBytesPerFrame())};
  return out.playback.open(deviceName(), format);
}

int close(void* instance) noexcept {
  AudioOut& out = self<AudioOut>(instance);
  return out.playback.close() ? ZV_TRUE : ZV_FALSE;
}

std::int64_t getCurrentPosition(void* instance) noexcept {
  return self<AudioOut>(instance).playback.playedFrames();
}

// 8-bit values come on their own scale in int16_t; the device gets them
// moved to the top, a stack block at a time.
std::int64_t writeWidened(AudioOut& out, const std::int16_t* data, std::int64_t frames) {
  std::int16_t block[8192];
  static_assert(std::size(block) >= kMaxChannels, "a block holds at least one frame");
  const std::int64_t block_frames = std::ssize(block) / out.num_channel;
  std::int64_t done = 0;
  while (done < frames) {
    const std::int64_t n = std::min(block_frames, frames - done);
    const std::int16_t* from = data + done * out.num_channel;
    for (std::int64_t i = 0; i < n * out.num_channel; ++i)
      block[i] = static_cast<std::int16_t>(std::clamp<int>(from[i], -128, 127) * 256);
    const std::int64_t taken = out.playback.write(block, n);
    done += taken;
    if (taken < n) break;
  }
  return done;
}

int write(void* instance, const void* data, int length) noexcept {
  AudioOut& out = self<AudioOut>(instance);
  if (!out.playback.isOpen() || data == nullptr || length <= 0) return 0;
  const std::int64_t frames = length / out.num_channel;
  const std::int64_t done =
      out.samp_bit == 8 ? writeWidened(out, static_cast<const std::int16_t*>(data), frames)
                        : out.playback.write(data, frames);
  return static_cast<int>(done * out.num_channel);
}

// --- Record --------------------------------------------------------------------

constexpr const char* kInformation =
    "output_audio: plays on an ALSA device.\n"
    "Device: the one the environment variable AUDIODEV names, else \"default\",\n"
    "which reaches PulseAudio or PipeWire on a desktop. A missing or busy\n"
    "device is refused at once.\n"
    "Bits/sample: 8 (played as 16), 16, 24, 32, 33 (32-bit float),\n"
    "64 (64-bit float).\n"
    "The buffer size the player asks for becomes the device buffer.\n"
    "No options of its own.\n";

constexpr zvIoPluginRec makeRecord() {
  zvIoPluginRec rec = zvplug::ioRecord(ZV_PLUGIN_TYPE_OUTPUT, ZV_PLUGIN_DEVICE_AUDIO,
                                       ZV_PLUGIN_THREAD_SAFE | ZV_PLUGIN_FLOAT_DATA, 0,
                                       "Audio device output (ALSA)", kInformation);
  rec.head.init_instance = zvplug::newInstance<AudioOut>;
  rec.head.free_instance = zvplug::deleteInstance<AudioOut>;
  rec.file_type_list = kTypeNames.data();
  rec.file_desc_list = kTypeDescriptions.data();
  rec.set_file_type = setFileType;
  rec.get_file_type_index = getFileTypeIndex;
  rec.set_buffer_size = setBufferSize;
  rec.get_buffer_size = getBufferSize;
  rec.set_samp_bit = setSampBit;
  rec.get_samp_bit = getSampBit;
  rec.set_num_channel = setNumChannel;
  rec.get_num_channel = getNumChannel;
  rec.set_samp_freq = setSampFreq;
  rec.get_samp_freq = getSampFreq;
  rec.open = open;
  rec.close = close;
  rec.get_current_position = getCurrentPosition;
  rec.output.write = write;
  return rec;
}

constinit zvIoPluginRec record = makeRecord();

}  // namespace

ZVPLUG_EXPORT_RECORD(record)
