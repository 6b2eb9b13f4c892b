// Playback on an ALSA device that never leaves the caller waiting on a
// device that does not take samples: the device is opened without
// blocking, and every wait for it is bounded.
#pragma once

#include <alsa/asoundlib.h>

#include <cstdint>

namespace zvalsa {

// What to play: the ALSA sample format, the layout and, when above 0, the
// device buffer in frames.
struct StreamFormat {
  snd_pcm_format_t format;
  int num_channel;
  unsigned samp_freq;
  snd_pcm_uframes_t buffer_frames;
};

class Playback {
 public:
  Playback() = default;
  Playback(const Playback&) = delete;
  Playback& operator=(const Playback&) = delete;
  ~Playback();

  // Opens device and sets it up; 1, or the host's error code for what the
  // device refused (0 when it cannot be opened at all, or is busy).
  int open(const char* device, const StreamFormat& format);
  // Plays frames of interleaved samples; returns the frames the device
  // took, fewer when it stopped taking them.
  std::int64_t write(const void* data, std::int64_t frames);
  // Frames written that the device has played: written minus its delay.
  std::int64_t playedFrames() const;
  // Lets the device play what it holds, for at most the time that takes
  // and a margin, then closes it; false when the device failed to play it
  // all by then or to close.
  bool close();

  bool isOpen() const { return pcm_ != nullptr; }
  snd_pcm_uframes_t bufferFrames() const { return buffer_frames_; }

 private:
  int configure(const StreamFormat& format);
  bool drainBounded();

  snd_pcm_t* pcm_ = nullptr;
  int frame_bytes_ = 0;
  unsigned samp_freq_ = 0;
  snd_pcm_uframes_t buffer_frames_ = 0;
  std::int64_t frames_written_ = 0;
};

}  // namespace zvalsa
