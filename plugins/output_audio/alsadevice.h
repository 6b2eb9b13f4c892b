// Playback on an ALSA device that never leaves the caller waiting on a
// device that does not take samples: the device is opened without
// blocking, and every wait for it is bounded.
#pragma once

#include <alsa/asoundlib.h>

#include <cstdint>

namespace zvalsa {

// What to play: the ALSA sample format and the layout.
struct StreamFormat {
  snd_pcm_format_t format;
  int num_channel;
  unsigned samp_freq;
};

class Playback {
 public:
  Playback() = default;
  Playback(const Playback&) = delete;
  Playback& operator=(const Playback&) = delete;
  // A device still open is stopped at once: what it holds is not played.
  ~Playback();

  // Opens device and sets it up; 1, or the host's error code for what the
  // device refused (0 when it cannot be opened at all, or is busy, and
  // failureReason says why).
  int open(const char* device, const StreamFormat& format);
  // Plays frames of interleaved samples; returns the frames the device
  // took, fewer when it failed or stopped taking them, which failureReason
  // then says. A device that ran dry is started again, and counted.
  std::int64_t write(const void* data, std::int64_t frames);
  // Frames written that the device has played: written minus its delay.
  std::int64_t playedFrames() const;
  // Lets the device play what it holds, for at most the time that takes
  // and a margin, then closes it; false when the device failed to play it
  // all by then or to close, and failureReason says why.
  bool close();

  bool isOpen() const { return pcm_ != nullptr; }
  snd_pcm_uframes_t bufferFrames() const { return buffer_frames_; }
  // How often the device ran dry and was started again since open.
  std::int64_t underruns() const { return underruns_; }
  // Why the last open, write or close failed, in the sound library's
  // words; empty when none failed or nothing is known.
  const char* failureReason() const { return reason_; }

 private:
  int configure(const StreamFormat& format);
  bool drainBounded();
  std::int64_t play(const unsigned char* bytes, std::int64_t frames);
  bool playStaged();
  void releaseStage();
  void keepFailure(const char* device, const char* what, int error);
  void keepFailure(const char* what, int error) { keepFailure(device_, what, error); }

  snd_pcm_t* pcm_ = nullptr;
  int frame_bytes_ = 0;
  unsigned samp_freq_ = 0;
  snd_pcm_uframes_t buffer_frames_ = 0;
  std::int64_t frames_written_ = 0;
  std::int64_t underruns_ = 0;
  // Samples wait here until they fill a period, so that the device is
  // handed whole periods: each write then finds room after one wait, as
  // the device wakes once a period, not once per block of the player's.
  unsigned char* stage_ = nullptr;
  std::int64_t period_frames_ = 0;
  std::int64_t staged_ = 0;
  char device_[256] = "";
  // Room for a device name, what failed and ALSA's own message whole.
  char reason_[1024] = "";
};

}  // namespace zvalsa
