#include "plugins/output_audio/alsadevice.h"

#include <alloca.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "plugins/common/lazylibrary.h"
#include "zv/pluginio.h"

namespace zvalsa {

namespace {

// --- The sound library, loaded with the first device ------------------------

// Every run test-loads every plugin, and a conversion into a file has no
// use for the sound library's pages, so libasound is not linked in but
// loaded when a device is first opened.
#define ZV_ALSA_FUNCTIONS(X)                                                            \
  X(snd_pcm_open) X(snd_pcm_close) X(snd_pcm_hw_params_sizeof) X(snd_pcm_hw_params_any) \
  X(snd_pcm_hw_params_test_format) X(snd_pcm_hw_params_test_channels)                   \
  X(snd_pcm_hw_params_test_rate) X(snd_pcm_set_params) X(snd_pcm_get_params)            \
  X(snd_pcm_format_physical_width) X(snd_pcm_writei) X(snd_pcm_wait) X(snd_pcm_recover) \
  X(snd_pcm_delay) X(snd_pcm_drain) X(snd_pcm_drop) X(snd_pcm_state)                  \
  X(snd_config_update_free_global) X(snd_lib_error_set_handler) X(snd_strerror)

struct AlsaLibrary {
  ZV_ALSA_FUNCTIONS(ZV_LAZY_POINTER)
};

constexpr const char* kFiles[] = {"libasound.so.2", nullptr};
constexpr const char* kSymbols[] = {ZV_ALSA_FUNCTIONS(ZV_LAZY_NAME) nullptr};
static_assert(zvplug::tableFits<AlsaLibrary>(kSymbols));

// A device that cannot be had says only that the library is missing.
void explain(const zvplug::LoadFailure& /*failure*/, char* text, std::size_t size) {
  std::snprintf(text, size, "the ALSA library libasound.so.2 cannot be loaded");
}

// Complete once loaded; a device is only open after that.
AlsaLibrary alsa;
constinit zvplug::LazyLibrary alsa_library{kFiles, kSymbols, &alsa, explain};

// --- The sound library's own messages --------------------------------------------

// What the sound library said on this thread since the last device was
// opened. Left alone, it prints its messages on the error stream, ahead of
// the player's own; kept here, the first of them becomes the reason a
// device could not be opened, the one that says what went wrong. The
// library, which stays loaded, has this handler only while a device is
// open or opening: the plugin itself may be unloaded after.
thread_local char alsa_message[384];

void keepAlsaMessage(const char* /*file*/, int /*line*/, const char* /*function*/, int error,
                     const char* format, ...) {
  if (alsa_message[0] != '\0') return;
  std::va_list args;
  va_start(args, format);
  std::vsnprintf(alsa_message, sizeof alsa_message, format, args);
  va_end(args);
  // Some of ALSA's plugins end their message with a line end; the reason
  // is one line of ours.
  std::size_t length = std::strlen(alsa_message);
  while (length > 0 && (alsa_message[length - 1] == '\n' || alsa_message[length - 1] == ' '))
    alsa_message[--length] = '\0';
  if (error != 0) {
    std::snprintf(alsa_message + length, sizeof alsa_message - length, " (%s)",
                  alsa.snd_strerror(error));
  }
}

// --- Devices -------------------------------------------------------------------

// How long a write waits for room before it takes the device as stuck.
constexpr int kWaitMs = 2000;
// How long draining may outlast the sound still in the device.
constexpr int kDrainMarginMs = 1000;
// The device buffer, whatever the host's transfers: long enough that a
// busy machine, or a sound server scheduling other clients, does not let
// it run dry, short enough that a stop is heard at once. ALSA divides it
// into four periods.
constexpr unsigned kBufferUs = 150000;

// Devices open in this process. ALSA keeps its parsed configuration for the
// whole process; it is given back when the last device closes.
std::atomic<int> open_devices{0};

// The library's messages go back to its own handler once no device is
// open.
void endKeepingMessages() {
  if (open_devices == 0) alsa.snd_lib_error_set_handler(nullptr);
}

// What closing gave: below 0 when what the device still held may be lost.
int releaseDevice(snd_pcm_t* pcm) {
  const int closed = alsa.snd_pcm_close(pcm);
  if (--open_devices == 0) alsa.snd_config_update_free_global();
  endKeepingMessages();
  return closed;
}

// Which of the format, the channels or the rate the device cannot take.
int refusal(snd_pcm_t* pcm, const StreamFormat& format) {
  const std::size_t params_size = alsa.snd_pcm_hw_params_sizeof();
  auto* params = static_cast<snd_pcm_hw_params_t*>(alloca(params_size));
  std::memset(params, 0, params_size);
  if (alsa.snd_pcm_hw_params_any(pcm, params) < 0) return 0;
  if (alsa.snd_pcm_hw_params_test_format(pcm, params, format.format) < 0)
    return ZV_PLUGIN_ERROR_SAMP_BIT;
  if (alsa.snd_pcm_hw_params_test_channels(pcm, params,
                                           static_cast<unsigned>(format.num_channel)) < 0)
    return ZV_PLUGIN_ERROR_NUM_CHANNEL;
  if (alsa.snd_pcm_hw_params_test_rate(pcm, params, format.samp_freq, 0) < 0)
    return ZV_PLUGIN_ERROR_SAMP_FREQ;
  return 1;
}

std::int64_t monotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

Playback::~Playback() {
  releaseStage();
  if (pcm_ == nullptr) return;
  alsa.snd_pcm_drop(pcm_);
  releaseDevice(pcm_);
}

void Playback::releaseStage() {
  std::free(stage_);
  stage_ = nullptr;
  staged_ = 0;
}

void Playback::keepFailure(const char* device, const char* what, int error) {
  const char* said = alsa_message[0] != '\0' ? alsa_message : alsa.snd_strerror(error);
  std::snprintf(reason_, sizeof reason_, "ALSA device \"%s\" %s: %s", device, what, said);
}

int Playback::open(const char* device, const StreamFormat& format) {
  if (pcm_ != nullptr) return ZV_PLUGIN_ERROR;
  reason_[0] = '\0';
  if (!zvplug::loadLibrary(alsa_library)) {
    std::snprintf(reason_, sizeof reason_, "%s", zvplug::loadFailure(alsa_library));
    return 0;
  }
  alsa_message[0] = '\0';
  alsa.snd_lib_error_set_handler(keepAlsaMessage);
  snd_pcm_t* pcm = nullptr;
  // Without SND_PCM_NONBLOCK, a device that another program holds would
  // keep open waiting until it is let go.
  const int opened = alsa.snd_pcm_open(&pcm, device, SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
  if (opened < 0) {
    keepFailure(device, "cannot be opened", opened);
    endKeepingMessages();
    return 0;
  }
  ++open_devices;
  pcm_ = pcm;
  std::snprintf(device_, sizeof device_, "%s", device);
  const int configured = configure(format);
  if (configured != 1) {
    if (configured == 0) keepFailure(device, "cannot be set up", -EINVAL);
    releaseStage();
    releaseDevice(pcm_);
    pcm_ = nullptr;
  }
  // What the library says from here on is of the writes and the close.
  alsa_message[0] = '\0';
  return configured;
}

int Playback::configure(const StreamFormat& format) {
  if (const int refused = refusal(pcm_, format); refused != 1) return refused;
  if (alsa.snd_pcm_set_params(pcm_, format.format, SND_PCM_ACCESS_RW_INTERLEAVED,
                              static_cast<unsigned>(format.num_channel), format.samp_freq, 1,
                              kBufferUs) < 0)
    return 0;
  snd_pcm_uframes_t period = 0;
  if (alsa.snd_pcm_get_params(pcm_, &buffer_frames_, &period) < 0) return 0;
  frame_bytes_ = alsa.snd_pcm_format_physical_width(format.format) / 8 * format.num_channel;
  samp_freq_ = format.samp_freq;
  frames_written_ = 0;
  underruns_ = 0;
  // Without room for a period, blocks go to the device as they come.
  period_frames_ = static_cast<std::int64_t>(std::min(period, buffer_frames_));
  stage_ = period_frames_ > 1
               ? static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(period_frames_) *
                                                         static_cast<std::size_t>(frame_bytes_)))
               : nullptr;
  if (stage_ == nullptr) period_frames_ = 0;
  staged_ = 0;
  return 1;
}

// Whole periods pass straight to the device; the rest waits in the stage
// until it fills one.
std::int64_t Playback::write(const void* data, std::int64_t frames) {
  if (pcm_ == nullptr) return 0;
  const auto* bytes = static_cast<const unsigned char*>(data);
  if (period_frames_ == 0) return play(bytes, frames);
  std::int64_t taken = 0;
  while (taken < frames) {
    const std::int64_t left = frames - taken;
    if (staged_ == 0 && left >= period_frames_) {
      const std::int64_t whole = left / period_frames_ * period_frames_;
      const std::int64_t played = play(bytes + taken * frame_bytes_, whole);
      taken += played;
      if (played < whole) break;
      continue;
    }
    const std::int64_t n = std::min(left, period_frames_ - staged_);
    std::memcpy(stage_ + staged_ * frame_bytes_, bytes + taken * frame_bytes_,
                static_cast<std::size_t>(n * frame_bytes_));
    staged_ += n;
    taken += n;
    if (staged_ == period_frames_ && !playStaged()) return taken - n;
  }
  return taken;
}

// The stage to the device; false when the device did not take it all.
bool Playback::playStaged() {
  const std::int64_t staged = staged_;
  staged_ = 0;
  return staged == 0 || play(stage_, staged) == staged;
}

std::int64_t Playback::play(const unsigned char* bytes, std::int64_t frames) {
  std::int64_t done = 0;
  while (done < frames) {
    const snd_pcm_sframes_t result = alsa.snd_pcm_writei(
        pcm_, bytes + done * frame_bytes_, static_cast<snd_pcm_uframes_t>(frames - done));
    if (result >= 0) {
      done += result;
    } else if (result == -EAGAIN) {
      if (alsa.snd_pcm_wait(pcm_, kWaitMs) == 0) {
        keepFailure("took no samples for 2 s", -EIO);
        break;
      }
    } else if (alsa.snd_pcm_recover(pcm_, static_cast<int>(result), 1) < 0) {
      // An underrun or a suspend recovers; anything else ends the write.
      keepFailure("failed to play", static_cast<int>(result));
      break;
    } else if (result == -EPIPE) {
      ++underruns_;
    }
  }
  frames_written_ += done;
  return done;
}

std::int64_t Playback::playedFrames() const {
  if (pcm_ == nullptr) return -1;
  snd_pcm_sframes_t delay = 0;
  // A device that cannot say (after an underrun, say) has played it all.
  if (alsa.snd_pcm_delay(pcm_, &delay) < 0) delay = 0;
  return std::clamp<std::int64_t>(frames_written_ - delay, 0, frames_written_);
}

bool Playback::drainBounded() {
  snd_pcm_sframes_t delay = 0;
  if (alsa.snd_pcm_delay(pcm_, &delay) < 0 || delay < 0) delay = 0;
  const std::int64_t deadline = monotonicMs() + kDrainMarginMs + delay * 1000 / samp_freq_;
  // Opened without blocking, drain returns at once and the device drains
  // on its own; its state says when it is done. A device that ran dry
  // (-EPIPE) has played everything it was given.
  const int drained = alsa.snd_pcm_drain(pcm_);
  if (drained != -EAGAIN) {
    if (drained == 0 || drained == -EPIPE) return true;
    keepFailure("failed to play out its samples", drained);
    return false;
  }
  const timespec pause{0, 5 * 1000 * 1000};
  while (alsa.snd_pcm_state(pcm_) == SND_PCM_STATE_DRAINING && monotonicMs() < deadline)
    nanosleep(&pause, nullptr);
  if (alsa.snd_pcm_state(pcm_) != SND_PCM_STATE_DRAINING) return true;
  keepFailure("did not play out its samples in time", -ETIMEDOUT);
  return false;
}

bool Playback::close() {
  if (pcm_ == nullptr) return false;
  const bool staged = playStaged();
  releaseStage();
  const bool drained = staged && drainBounded();
  const int closed = releaseDevice(pcm_);
  pcm_ = nullptr;
  if (closed < 0 && drained) keepFailure("cannot be closed", closed);
  return drained && closed == 0;
}

}  // namespace zvalsa
