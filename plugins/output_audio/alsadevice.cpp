#include "plugins/output_audio/alsadevice.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#include "zv/pluginio.h"

namespace zvalsa {

namespace {

// How long a write waits for room before it takes the device as stuck.
constexpr int kWaitMs = 2000;
// How long draining may outlast the sound still in the device.
constexpr int kDrainMarginMs = 1000;
// The device buffer when the host asks for none: half a second.
constexpr unsigned kDefaultLatencyUs = 500000;

// Devices open in this process. ALSA keeps its parsed configuration for the
// whole process; it is given back when the last device closes.
std::atomic<int> open_devices{0};

void releaseDevice(snd_pcm_t* pcm) {
  snd_pcm_close(pcm);
  if (--open_devices == 0) snd_config_update_free_global();
}

// Which of the format, the channels or the rate the device cannot take.
int refusal(snd_pcm_t* pcm, const StreamFormat& format) {
  snd_pcm_hw_params_t* params = nullptr;
  snd_pcm_hw_params_alloca(&params);
  if (snd_pcm_hw_params_any(pcm, params) < 0) return 0;
  if (snd_pcm_hw_params_test_format(pcm, params, format.format) < 0)
    return ZV_PLUGIN_ERROR_SAMP_BIT;
  if (snd_pcm_hw_params_test_channels(pcm, params, static_cast<unsigned>(format.num_channel)) < 0)
    return ZV_PLUGIN_ERROR_NUM_CHANNEL;
  if (snd_pcm_hw_params_test_rate(pcm, params, format.samp_freq, 0) < 0)
    return ZV_PLUGIN_ERROR_SAMP_FREQ;
  return 1;
}

unsigned latencyUs(const StreamFormat& format) {
  if (format.buffer_frames == 0) return kDefaultLatencyUs;
  const double us = 1e6 * static_cast<double>(format.buffer_frames) / format.samp_freq;
  return static_cast<unsigned>(std::clamp(us, 1.0, 10e6));
}

}  // namespace

Playback::~Playback() {
  if (pcm_ != nullptr) releaseDevice(pcm_);
}

int Playback::open(const char* device, const StreamFormat& format) {
  if (pcm_ != nullptr) return ZV_PLUGIN_ERROR;
  snd_pcm_t* pcm = nullptr;
  // Without SND_PCM_NONBLOCK, a device that another program holds would
  // keep open waiting until it is let go.
  if (snd_pcm_open(&pcm, device, SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) return 0;
  ++open_devices;
  pcm_ = pcm;
  const int configured = configure(format);
  if (configured != 1) {
    releaseDevice(pcm_);
    pcm_ = nullptr;
  }
  return configured;
}

int Playback::configure(const StreamFormat& format) {
  if (const int refused = refusal(pcm_, format); refused != 1) return refused;
  if (snd_pcm_set_params(pcm_, format.format, SND_PCM_ACCESS_RW_INTERLEAVED,
                         static_cast<unsigned>(format.num_channel), format.samp_freq, 1,
                         latencyUs(format)) < 0)
    return 0;
  snd_pcm_uframes_t period = 0;
  if (snd_pcm_get_params(pcm_, &buffer_frames_, &period) < 0) return 0;
  frame_bytes_ = snd_pcm_format_physical_width(format.format) / 8 * format.num_channel;
  samp_freq_ = format.samp_freq;
  frames_written_ = 0;
  return 1;
}

std::int64_t Playback::write(const void* data, std::int64_t frames) {
  if (pcm_ == nullptr) return 0;
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::int64_t done = 0;
  while (done < frames) {
    const snd_pcm_sframes_t result = snd_pcm_writei(
        pcm_, bytes + done * frame_bytes_, static_cast<snd_pcm_uframes_t>(frames - done));
    if (result >= 0) {
      done += result;
    } else if (result == -EAGAIN) {
      if (snd_pcm_wait(pcm_, kWaitMs) == 0) break;  // the device stopped taking samples
    } else if (snd_pcm_recover(pcm_, static_cast<int>(result), 1) < 0) {
      break;  // an underrun or a suspend recovers; anything else ends the write
    }
  }
  frames_written_ += done;
  return done;
}

std::int64_t Playback::playedFrames() const {
  if (pcm_ == nullptr) return -1;
  snd_pcm_sframes_t delay = 0;
  // A device that cannot say (after an underrun, say) has played it all.
  if (snd_pcm_delay(pcm_, &delay) < 0) delay = 0;
  return std::clamp<std::int64_t>(frames_written_ - delay, 0, frames_written_);
}

void Playback::drainBounded() {
  snd_pcm_sframes_t delay = 0;
  if (snd_pcm_delay(pcm_, &delay) < 0 || delay < 0) delay = 0;
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(kDrainMarginMs + delay * 1000 / samp_freq_);
  // Opened without blocking, drain returns at once and the device drains
  // on its own; its state says when it is done.
  if (snd_pcm_drain(pcm_) != -EAGAIN) return;
  while (snd_pcm_state(pcm_) == SND_PCM_STATE_DRAINING &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

bool Playback::close() {
  if (pcm_ == nullptr) return false;
  drainBounded();
  releaseDevice(pcm_);
  pcm_ = nullptr;
  return true;
}

}  // namespace zvalsa
