// wavry playing through ALSA's "pulse" device on the test run's own
// PulseAudio server, with what reached the null sink read back from its
// monitor. Unlike ALSA's null device, the server takes samples in real
// time, so these tests see timing, stops and underruns as a listener
// would.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "tests/pulse/pulsefixture.h"
#include "tests/support/runprogram.h"

namespace pulsetest {
namespace {

namespace fs = std::filesystem;

// The monitor of a sink that was idle may miss the first milliseconds of
// a sound; more than this is a loss.
constexpr std::int64_t kMaxLostAtStart = kRate / 20;

class PulseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    runner_ = ProgramRunner::withPrivateHome(dir_);
    runner_->set("AUDIODEV", "pulse");
    runner_->set("PULSE_SERVER", serverAddress());
  }

  std::string home() const { return (dir_ / "home").string(); }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  std::string make(const std::string& name, const SoundFile& sound) {
    EXPECT_TRUE(writeSound(path(name), sound)) << name;
    return path(name);
  }

  // Starts the recorder; the test fails when it never gets going, which
  // is also what a server that is not there gives.
  std::unique_ptr<Recording> record() {
    auto recording = std::make_unique<Recording>(dir_, home());
    EXPECT_TRUE(recording->waitUntilRunning())
        << "no recording from the PulseAudio server at " << serverAddress();
    return recording;
  }

  // Waits until the playback has reached the monitor.
  static void waitForSound(const Recording& recording) {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (firstSound(recording.samples(), 0) < 0 && Clock::now() < deadline) sleepFor(0.02);
  }

  pid_t startWavry(std::vector<std::string> args) {
    args.insert(args.begin(), "-nosetup");
    return runner_->start(WAVRY_PATH, args, dir_);
  }

  ProgramResult wavry(std::vector<std::string> args) {
    return runner_->finish(startWavry(std::move(args)), std::chrono::seconds(30));
  }

  // Checks that the sound arrived whole at or after recorded frame start,
  // and returns the frame after its last.
  std::int64_t expectWhole(const std::vector<std::int32_t>& recorded, std::int64_t start,
                           const SoundFile& played) {
    const std::vector<std::int32_t> sound = asSinkSamples(played);
    const std::optional<Arrival> arrival = locate(recorded, start, sound, kMaxLostAtStart);
    if (!arrival) {
      ADD_FAILURE() << "the sound is not in the recording after frame " << start;
      return frameCount(recorded);
    }
    const std::int64_t expected = frameCount(sound) - arrival->from;
    EXPECT_EQ(framesIntact(recorded, *arrival, sound), expected)
        << "frames from frame " << arrival->from << " on";
    return arrival->at + expected;
  }

  fsfixtures::TempDir temp_;
  const fs::path dir_ = temp_.path();
  std::unique_ptr<ProgramRunner> runner_;
};

// --- Every sample, to the last --------------------------------------------------

struct FormatCase {
  const char* name;
  int bits;
  int channels;
};

class PulseFormats : public PulseTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(PulseFormats, EverySampleArrivesAndTheEndIsNotCut) {
  const FormatCase& c = GetParam();
  const SoundFile sound = noise(c.bits, c.channels, 0.8, 7);
  const std::string file = make("in.wav", sound);
  auto recording = record();
  const ProgramResult result = wavry({"-q", file});
  EXPECT_EQ(result.status, 0) << result.err;
  sleepFor(0.2);
  const std::vector<std::int32_t> recorded = recording->stop();
  const std::int64_t end = expectWhole(recorded, 0, sound);
  EXPECT_EQ(firstSound(recorded, end), -1) << "sound after the file's end";
}

INSTANTIATE_TEST_SUITE_P(Formats, PulseFormats,
                         ::testing::Values(FormatCase{"Stereo16", 16, 2},
                                           FormatCase{"Mono16", 16, 1},
                                           FormatCase{"Stereo24", 24, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// Files of one format follow each other after the first has played out
// and the device has been opened again for the second: no longer.
TEST_F(PulseTest, TwoFilesInARowArriveWholeWithOnlyTheReopenBetween) {
  const SoundFile first = noise(16, 2, 0.6, 11), second = noise(16, 2, 0.6, 12);
  const std::string a = make("a.wav", first), b = make("b.wav", second);
  auto recording = record();
  const ProgramResult result = wavry({"-q", a, b});
  EXPECT_EQ(result.status, 0) << result.err;
  sleepFor(0.2);
  const std::vector<std::int32_t> recorded = recording->stop();
  const std::int64_t first_end = expectWhole(recorded, 0, first);
  const std::vector<std::int32_t> second_sound = asSinkSamples(second);
  const std::optional<Arrival> arrival =
      locate(recorded, first_end, second_sound, kMaxLostAtStart);
  ASSERT_TRUE(arrival.has_value());
  const double gap = static_cast<double>(arrival->at - arrival->from - first_end) / kRate;
  std::printf("gap between the files: %.3f s\n", gap);
  EXPECT_GE(gap, 0.0);
  EXPECT_LT(gap, 0.25);
  const std::int64_t second_end = expectWhole(recorded, first_end, second);
  EXPECT_EQ(firstSound(recorded, second_end), -1);
}

// --- On time ----------------------------------------------------------------------

// A run that plays too slowly, leaves early or waits for nothing at the
// end differs from aplay on the same device. A second run, when the first
// is off, tells such a fault from a start-up slowed down by a busy
// machine: the fault is there both times.
TEST_F(PulseTest, PlaysInTheTimeAplayTakes) {
  const std::string file = make("three.wav", noise(16, 2, 3.0, 3));
  auto timeWavry = [&] {
    const auto start = Clock::now();
    const ProgramResult result = wavry({"-q", file});
    EXPECT_EQ(result.status, 0) << result.err;
    return seconds(Clock::now() - start);
  };
  const auto aplay_start = Clock::now();
  const pid_t aplay =
      spawn({"/usr/bin/aplay", "-q", "-D", "pulse", file}, clientEnvironment(home()), "", SIGKILL);
  int raw = 0;
  waitpid(aplay, &raw, 0);
  const double aplay_time = seconds(Clock::now() - aplay_start);
  ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << "aplay failed";

  double wavry_time = timeWavry();
  if (std::abs(wavry_time - aplay_time) >= 0.25) wavry_time = timeWavry();
  std::printf("wavry %.3f s, aplay %.3f s\n", wavry_time, aplay_time);
  EXPECT_GE(wavry_time, 2.95);
  EXPECT_NEAR(wavry_time, aplay_time, 0.25);
}

// --- Stops ------------------------------------------------------------------------

class PulseStops : public PulseTest, public ::testing::WithParamInterface<int> {};

// The device is dropped, not drained: the sound ends with the signal.
TEST_P(PulseStops, StopSilencesThePlaybackAtOnce) {
  const SoundFile sound = noise(16, 2, 3.0, 5);
  const std::string file = make("long.wav", sound);
  auto recording = record();
  const pid_t pid = startWavry({"-q", file});
  waitForSound(*recording);
  sleepFor(0.5);

  const std::int64_t frames_at_signal = recording->frames();
  const auto signalled = Clock::now();
  kill(pid, GetParam());
  const ProgramResult result = runner_->finish(pid, std::chrono::seconds(10));
  const double exit_time = seconds(Clock::now() - signalled);
  sleepFor(0.4);
  const std::vector<std::int32_t> recorded = recording->stop();

  EXPECT_EQ(result.status, 130) << result.err;
  EXPECT_LT(exit_time, 0.25);
  const std::int64_t last = lastSound(recorded);
  ASSERT_GE(last, 0) << "nothing was played";
  const double after = static_cast<double>(last + 1 - frames_at_signal) / kRate;
  std::printf("exit %.3f s after the signal, sound for %.3f s after it\n", exit_time, after);
  // A device drained instead of dropped plays out its buffer, 0.15 s.
  EXPECT_LT(after, 0.1);
}

INSTANTIATE_TEST_SUITE_P(Signals, PulseStops, ::testing::Values(SIGINT, SIGTERM),
                         [](const auto& info) {
                           return std::string(info.param == SIGINT ? "Sigint" : "Sigterm");
                         });

// --- Underruns ----------------------------------------------------------------------

const std::regex kUnderrunLine("output_audio: [0-9]+ underruns?: the device ran out of samples\n");

// Every core busy at the player's own priority: the device buffer holds
// enough for the player to keep it fed, and every sample still arrives.
TEST_F(PulseTest, BusyMachineCausesNoUnderrun) {
  const SoundFile sound = noise(16, 2, 10.0, 9);
  const std::string file = make("ten.wav", sound);
  auto recording = record();
  ProgramResult result;
  {
    BusyLoops load;
    ASSERT_GE(load.count(), 1u);
    result = wavry({file});
  }
  sleepFor(0.2);
  const std::vector<std::int32_t> recorded = recording->stop();
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err.find("underrun"), std::string::npos) << result.err;
  expectWhole(recorded, 0, sound);
}

class PulseStalls : public PulseTest, public ::testing::WithParamInterface<bool> {};

// A player held still for longer than the device buffer lets the device
// run dry: it is restarted, and said so unless -q is given.
TEST_P(PulseStalls, UnderrunIsToldAfterTheFileUnlessQuiet) {
  const bool quiet = GetParam();
  const std::string file = make("in.wav", noise(16, 2, 1.5, 4));
  auto recording = record();
  std::vector<std::string> args = {file};
  if (quiet) args.insert(args.begin(), "-q");
  const pid_t pid = startWavry(args);
  waitForSound(*recording);
  sleepFor(0.2);
  kill(pid, SIGSTOP);
  sleepFor(0.5);
  kill(pid, SIGCONT);
  const ProgramResult result = runner_->finish(pid, std::chrono::seconds(20));
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(std::regex_search(result.err, kUnderrunLine), !quiet) << result.err;
  if (quiet) {
    EXPECT_EQ(result.err.find("underrun"), std::string::npos) << result.err;
  }
}

INSTANTIATE_TEST_SUITE_P(Quiet, PulseStalls, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Quiet" : "Told"); });

// --- No device ----------------------------------------------------------------------

struct MissingCase {
  const char* name;
  const char* device;
  const char* server;
};

class PulseMissing : public PulseTest, public ::testing::WithParamInterface<MissingCase> {};

// The sound library's messages become the reason; none of them reaches
// the error stream on its own.
TEST_P(PulseMissing, NoDeviceGivesTheLibrarysReasonAndNoNoise) {
  const MissingCase& c = GetParam();
  runner_->set("AUDIODEV", c.device);
  runner_->set("PULSE_SERVER", c.server);
  const std::string file = make("in.wav", noise(16, 2, 0.1, 1));
  const ProgramResult result = wavry({"-q", file});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err.find("ALSA lib"), std::string::npos) << result.err;
  const std::string expected = std::string("Can't open output plugin.\n") +
                               "Playback through output_audio: ALSA device \"" + c.device +
                               "\" cannot be opened: ";
  const std::size_t at = result.err.find(expected);
  ASSERT_NE(at, std::string::npos) << result.err;
  const std::string reason = result.err.substr(at + expected.size());
  EXPECT_GT(reason.size(), 1u) << result.err;
  // One line: a library message's own line end leaves no blank line after it.
  EXPECT_EQ(reason.find('\n'), reason.size() - 1) << result.err;
}

INSTANTIATE_TEST_SUITE_P(
    Devices, PulseMissing,
    ::testing::Values(MissingCase{"NoSuchPcm", "no_such_pcm", "unix:/nonexistent/native"},
                      MissingCase{"PulseWithoutServer", "pulse", "unix:/nonexistent/native"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pulsetest
