// Clipping is counted: when the gain or the output's range limits samples,
// the output block says how many and how loud they were before, and so
// does a line after each played file. Nothing is said when nothing clipped,
// and floating-point outputs, which keep their headroom, clip nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/cli/soundfiles.h"
#include "tests/cli/wavryfixture.h"

namespace {

using namespace wavrytest;

// Values spread over the whole range of the format's width.
SoundFile rampOf(int format, int frames) {
  const int bits = subtypeBits(format);
  const std::int64_t full = std::int64_t{1} << (bits - 1);
  SoundFile sound{format, 1, 8000, {}};
  for (std::int64_t i = 0; i < frames; ++i)
    sound.samples.push_back(static_cast<std::int32_t>((i * 99991 + 123) % (2 * full) - full));
  return sound;
}

// The line for sound written at gain into an integer output of its own
// width: the samples whose rounding lies beyond the range, and the largest
// magnitude in dBFS; empty when none do.
std::string clipLine(const SoundFile& sound, double gain) {
  const double full = std::ldexp(1.0, subtypeBits(sound.format) - 1);
  long long clipped = 0;
  double peak = 0.0;
  for (std::int32_t sample : sound.samples) {
    const double scaled = sample * gain;
    const double rounded = std::floor(scaled + 0.5);
    if (rounded > full - 1 || rounded < -full) ++clipped;
    peak = std::fmax(peak, std::fabs(scaled) / full);
  }
  if (clipped == 0) return "";
  char line[128];
  std::snprintf(line, sizeof line, "Clipped samples: %lld (peak before clipping: %.2f dBFS)\n",
                clipped, 20.0 * std::log10(peak));
  return line;
}

// Where part starts in text, each time.
std::vector<std::size_t> positionsOf(const std::string& text, const std::string& part) {
  std::vector<std::size_t> found;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    found.push_back(at);
  return found;
}

struct ClipCase {
  const char* name;
  int format;
  double gain;
  // Whether the output holds integers, which clip; floats keep all.
  bool clips;
};

void PrintTo(const ClipCase& c, std::ostream* os) { *os << c.name; }

class ClippingTest : public WavryTest, public ::testing::WithParamInterface<ClipCase> {};

TEST_P(ClippingTest, TheOutputBlockCountsWhatTheGainAndTheRangeLimited) {
  const ClipCase& c = GetParam();
  const SoundFile sound = rampOf(c.format, 3000);
  const std::string in = make("in.wav", sound);
  const ProgramResult run = wavry({"-q", "-g", std::to_string(c.gain), "-O", path("out.wav"), in});
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string line = c.clips ? clipLine(sound, c.gain) : "";
  EXPECT_EQ(c.clips && c.gain > 1.0, !line.empty()) << "the case should clip: " << c.name;
  const std::size_t bits = run.out.rfind("Bits/Sample: ");
  ASSERT_NE(bits, std::string::npos) << run.out;
  const std::size_t block_end = run.out.find('\n', bits) + 1;
  EXPECT_EQ(run.out.substr(block_end), line);
  EXPECT_EQ(count(run.out, "Clipped samples: "), line.empty() ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Widths, ClippingTest,
    ::testing::Values(ClipCase{"pcm16_gain2", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2.0, true},
                      ClipCase{"pcm16_gain1", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1.0, true},
                      ClipCase{"pcm16_gain0_5", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0.5, true},
                      ClipCase{"pcm8_gain3", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 3.0, true},
                      ClipCase{"pcm24_gain1_5", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1.5, true},
                      ClipCase{"pcm32_gain2", SF_FORMAT_WAV | SF_FORMAT_PCM_32, 2.0, true},
                      ClipCase{"float_gain4", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 4.0, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The host hands 8-bit writers their own scale unlimited (1.0 is 128, and
// a gain of 3 reaches 384): each shipped writer limits the samples to its
// width, so the file holds every sample times the gain, rounded half up
// and clipped to -128..127.
TEST_F(WavryTest, EightBitWritersLimitWhatTheHostHandsThemPastTheirWidth) {
  const SoundFile sound = rampOf(SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 3000);
  const std::string in = make("in.wav", sound);
  const std::string line = clipLine(sound, 3.0);
  ASSERT_FALSE(line.empty());
  const struct {
    const char* name;
    const char* file;
    std::vector<std::string> writer;
  } writers[] = {
      {"output_wav", "out.wav", {}},
      {"output_wav through libsndfile", "wavex.wav", {"-OF", "wavex"}},
      {"output_sndfile", "out.aiff", {"-op", "output_sndfile", "-OF", "aiff"}},
  };
  for (const auto& w : writers) {
    SCOPED_TRACE(w.name);
    std::vector<std::string> args = {"-q", "-g", "3", "-O", path(w.file)};
    args.insert(args.end(), w.writer.begin(), w.writer.end());
    args.push_back(in);
    const ProgramResult run = wavry(args);
    ASSERT_EQ(run.status, 0) << run.err;
    const SoundFile out = readSound(path(w.file));
    ASSERT_EQ(out.samples.size(), sound.samples.size());
    EXPECT_EQ(subtypeBits(out.format), 8);
    for (std::size_t i = 0; i < sound.samples.size(); ++i) {
      const std::int32_t expected = std::clamp(sound.samples[i] * 3, -128, 127);
      ASSERT_EQ(out.samples[i], expected) << "sample " << i << " of " << sound.samples[i];
    }
    EXPECT_NE(run.out.find(line), std::string::npos) << run.out;
  }
}

// Several inputs into one output: each block counts its own input.
TEST_F(WavryTest, EachOutputBlockCountsItsOwnInput) {
  const SoundFile loud = rampOf(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2000);
  SoundFile quiet = loud;
  for (std::int32_t& sample : quiet.samples) sample /= 4;
  const std::string line = clipLine(loud, 2.0);
  ASSERT_FALSE(line.empty());
  const ProgramResult run = wavry({"-q", "-g", "2", "-O", path("out.wav"), make("quiet.wav", quiet),
                                   make("loud.wav", loud), make("quiet2.wav", quiet)});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(count(run.out, "Clipped samples: "), 1u) << run.out;
  const std::vector<std::size_t> blocks = positionsOf(run.out, "Output Filename: ");
  ASSERT_EQ(blocks.size(), 3u) << run.out;
  const std::size_t at = run.out.find(line);
  EXPECT_GT(at, blocks[1]) << run.out;
  EXPECT_LT(at, blocks[2]) << run.out;
}

// Playback through the test's ALSA file device: a line after each file
// that clipped, between its information and the next file's.
TEST_F(WavryTest, PlaybackSaysAfterEachFileWhatClipped) {
  useAlsaFile();
  const SoundFile loud = rampOf(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2000);
  SoundFile quiet = loud;
  for (std::int32_t& sample : quiet.samples) sample /= 4;
  const std::string line = clipLine(loud, 2.0);
  ASSERT_FALSE(line.empty());
  const ProgramResult run = wavry({"-g", "2", "-op", "output_audio", make("quiet.wav", quiet),
                                   make("loud.wav", loud), make("quiet2.wav", quiet)});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(count(run.out, "Clipped samples: "), 1u) << run.out;
  const std::size_t at = run.out.find(line);
  EXPECT_GT(at, run.out.find("Input Filename: " + path("loud.wav"))) << run.out;
  EXPECT_LT(at, run.out.find("Input Filename: " + path("quiet2.wav"))) << run.out;
  const ProgramResult quiet_run =
      wavry({"-q", "-g", "2", "-op", "output_audio", path("quiet.wav")});
  EXPECT_EQ(quiet_run.status, 0) << quiet_run.err;
  EXPECT_EQ(quiet_run.out, "");
}

}  // namespace
