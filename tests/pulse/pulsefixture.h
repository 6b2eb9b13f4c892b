// What the playback tests against the PulseAudio server of the test run
// share: the way to reach it, a recording of its null sink's monitor, the
// test sounds, where they turn up in a recording, and a load generator.
#pragma once

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/cli/soundfiles.h"
#include "tests/support/fsfixtures.h"

namespace pulsetest {

using Clock = std::chrono::steady_clock;

constexpr int kRate = 44100;
// The sink keeps 32-bit stereo, so both widths played arrive unchanged,
// moved to the top of the 32 bits.
constexpr int kSinkChannels = 2;

inline std::string serverAddress() { return "unix:" PULSE_SERVER_DIR "/native"; }

inline double seconds(Clock::duration duration) {
  return std::chrono::duration<double>(duration).count();
}

inline void sleepFor(double seconds) {
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// Runs argv with exactly env, its output to out_path; the child dies with
// the test, so that no recorder or load is left behind even when the test
// itself is killed.
inline pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                   const std::string& out_path, int death_signal) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  prctl(PR_SET_PDEATHSIG, death_signal);
  std::vector<char*> args, vars;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  for (const std::string& var : env) vars.push_back(const_cast<char*>(var.c_str()));
  args.push_back(nullptr);
  vars.push_back(nullptr);
  if (!out_path.empty()) {
    FILE* out = std::fopen(out_path.c_str(), "w");
    if (out == nullptr) _exit(126);
    dup2(fileno(out), STDOUT_FILENO);
  }
  execve(args[0], args.data(), vars.data());
  _exit(127);
}

// What a client of the test server needs; HOME is the test's own, so no
// user's client configuration is read.
inline std::vector<std::string> clientEnvironment(const std::string& home) {
  return {"PATH=/usr/bin:/bin", "HOME=" + home, "PULSE_SERVER=" + serverAddress()};
}

// parec on the sink's monitor, as 32-bit stereo frames in a file, from
// construction to stop().
class Recording {
 public:
  Recording(const std::filesystem::path& dir, const std::string& home)
      : path_((dir / "monitor.raw").string()) {
    pid_ = spawn({"/usr/bin/parec", "--device=zvtest.monitor", "--raw", "--format=s32le",
                  "--rate=44100", "--channels=2", "--latency-msec=10"},
                 clientEnvironment(home), path_, SIGTERM);
  }
  ~Recording() { stop(); }
  Recording(const Recording&) = delete;
  Recording& operator=(const Recording&) = delete;

  // Whether the recorder is connected and taking the sink's frames (the
  // null sink plays silence while nothing else plays).
  bool waitUntilRunning() const {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline) {
      if (frames() > kRate / 50) return true;
      sleepFor(0.01);
    }
    return false;
  }

  // Frames recorded so far.
  std::int64_t frames() const {
    std::error_code error;
    const auto bytes = std::filesystem::file_size(path_, error);
    return error ? 0 : static_cast<std::int64_t>(bytes / (4 * kSinkChannels));
  }

  // Ends the recording and gives its interleaved samples.
  std::vector<std::int32_t> stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
    return samples();
  }

  std::vector<std::int32_t> samples() const {
    const std::string bytes = fsfixtures::readFile(path_);
    std::vector<std::int32_t> samples(bytes.size() / 4);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 4);
    return samples;
  }

 private:
  std::string path_;
  pid_t pid_ = -1;
};

// Noise of no period and with no sample at 0, at half of full scale: a
// run of frames is found in it at one place only, and its first frame in a
// recording is the first that is not silent.
inline SoundFile noise(int bits, int channels, double duration, std::uint32_t seed) {
  SoundFile sound;
  sound.format = SF_FORMAT_WAV | (bits == 24 ? SF_FORMAT_PCM_24 : SF_FORMAT_PCM_16);
  sound.channels = channels;
  sound.rate = kRate;
  const auto count = static_cast<std::size_t>(duration * kRate) * channels;
  const std::int32_t half = 1 << (bits - 2);
  std::uint32_t state = seed;
  for (std::size_t i = 0; i < count; ++i) {
    state = state * 1664525u + 1013904223u;
    auto value = static_cast<std::int32_t>((state >> 8) % (2u * half)) - half;
    sound.samples.push_back(value != 0 ? value : 1);
  }
  return sound;
}

// The sound as the sink's monitor gives it: stereo, on the 32-bit scale.
inline std::vector<std::int32_t> asSinkSamples(const SoundFile& sound) {
  const int shift = 32 - subtypeBits(sound.format);
  std::vector<std::int32_t> sink;
  for (std::int64_t frame = 0; frame < sound.frames(); ++frame) {
    for (int channel = 0; channel < kSinkChannels; ++channel) {
      const int from = sound.channels == 1 ? 0 : channel;
      const auto sample = static_cast<std::uint32_t>(sound.samples[frame * sound.channels + from]);
      sink.push_back(static_cast<std::int32_t>(sample << shift));
    }
  }
  return sink;
}

// Where a played sound turned up in a recording: recorded frame `at` holds
// the sound's frame `from`, the frames before `from` having been lost by a
// monitor that was just starting.
struct Arrival {
  std::int64_t at;
  std::int64_t from;
};

inline bool sameFrame(const std::vector<std::int32_t>& a, std::int64_t i,
                      const std::vector<std::int32_t>& b, std::int64_t j) {
  return a[2 * i] == b[2 * j] && a[2 * i + 1] == b[2 * j + 1];
}

inline std::int64_t frameCount(const std::vector<std::int32_t>& samples) {
  return static_cast<std::int64_t>(samples.size()) / kSinkChannels;
}

// The first frame at or after start that is not silent; -1 when none is.
inline std::int64_t firstSound(const std::vector<std::int32_t>& recorded, std::int64_t start) {
  for (std::int64_t i = start; i < frameCount(recorded); ++i)
    if (recorded[2 * i] != 0 || recorded[2 * i + 1] != 0) return i;
  return -1;
}

// The last frame that is not silent; -1 when all are.
inline std::int64_t lastSound(const std::vector<std::int32_t>& recorded) {
  for (std::int64_t i = frameCount(recorded) - 1; i >= 0; --i)
    if (recorded[2 * i] != 0 || recorded[2 * i + 1] != 0) return i;
  return -1;
}

// The sound's arrival at the first sound at or after start, when those
// frames are the sound's from one of its first max_lost frames on.
inline std::optional<Arrival> locate(const std::vector<std::int32_t>& recorded,
                                     std::int64_t start, const std::vector<std::int32_t>& sound,
                                     std::int64_t max_lost) {
  constexpr std::int64_t kRun = 16;
  const std::int64_t at = firstSound(recorded, start);
  if (at < 0 || at + kRun > frameCount(recorded)) return std::nullopt;
  for (std::int64_t from = 0; from <= max_lost && from + kRun <= frameCount(sound); ++from) {
    bool same = true;
    for (std::int64_t i = 0; i < kRun && same; ++i) same = sameFrame(recorded, at + i, sound, from + i);
    if (same) return Arrival{at, from};
  }
  return std::nullopt;
}

// The frames of the sound after its arrival that the recording holds
// unchanged, counted up to the first that differs.
inline std::int64_t framesIntact(const std::vector<std::int32_t>& recorded, Arrival arrival,
                                 const std::vector<std::int32_t>& sound) {
  std::int64_t i = 0;
  while (arrival.from + i < frameCount(sound) && arrival.at + i < frameCount(recorded) &&
         sameFrame(recorded, arrival.at + i, sound, arrival.from + i))
    ++i;
  return i;
}

// One busy loop per core at the default priority, from construction to
// destruction; each dies with the test as well.
class BusyLoops {
 public:
  BusyLoops() {
    const long cores = std::max(1L, sysconf(_SC_NPROCESSORS_ONLN));
    for (long i = 0; i < cores; ++i) {
      const pid_t pid = fork();
      if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        for (;;) asm volatile("" ::: "memory");
      }
      if (pid > 0) pids_.push_back(pid);
    }
  }
  ~BusyLoops() {
    for (const pid_t pid : pids_) kill(pid, SIGKILL);
    for (const pid_t pid : pids_) waitpid(pid, nullptr, 0);
  }
  BusyLoops(const BusyLoops&) = delete;
  BusyLoops& operator=(const BusyLoops&) = delete;

  std::size_t count() const { return pids_.size(); }

 private:
  std::vector<pid_t> pids_;
};

}  // namespace pulsetest
