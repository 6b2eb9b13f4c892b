// wavry keeps frames whole: blocks longer than the writer's work buffer at
// channel counts that do not divide it, readers that hand over parts of
// frames, inputs whose last frame is cut short, and blocks too short for
// one frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/cli/soundfiles.h"
#include "tests/cli/wavryfixture.h"
#include "tests/support/alsaplayed.h"
#include "tests/support/exactsamples.h"

namespace {

using namespace wavrytest;

// Whether two runs of samples are the same, saying where they part.
::testing::AssertionResult sameSamples(const std::vector<double>& actual,
                                       const std::vector<double>& expected) {
  const std::size_t common = std::min(actual.size(), expected.size());
  for (std::size_t i = 0; i < common; ++i) {
    if (actual[i] != expected[i])
      return ::testing::AssertionFailure() << "sample " << i << " is " << actual[i] << ", not "
                                           << expected[i];
  }
  if (actual.size() != expected.size())
    return ::testing::AssertionFailure() << actual.size() << " samples, not " << expected.size();
  return ::testing::AssertionSuccess();
}

// samples of samp_bit as input_raw reads them by default: little-endian,
// 8 bits signed, 24 bits in three bytes.
std::string rawBytes(const std::vector<double>& samples, int samp_bit) {
  std::string bytes;
  const auto put = [&bytes](auto value, std::size_t size) {
    char raw[sizeof value];
    std::memcpy(raw, &value, sizeof value);
    bytes.append(raw, size);
  };
  for (const double v : samples) {
    switch (samp_bit) {
      case 8: put(static_cast<std::int8_t>(v * 128.0), 1); break;
      case 16: put(static_cast<std::int16_t>(v * 32768.0), 2); break;
      case 24: put(static_cast<std::int32_t>(v * 8388608.0), 3); break;
      case 32: put(static_cast<std::int32_t>(v * 2147483648.0), 4); break;
      case 33: put(static_cast<float>(v), 4); break;
      default: put(v, 8); break;
    }
  }
  return bytes;
}

// --- Blocks longer than the work buffer -----------------------------------------

struct FrameCase {
  int samp_bit;
  int num_channel;
};

void PrintTo(const FrameCase& c, std::ostream* os) {
  *os << c.samp_bit << " bits, " << c.num_channel << " channels";
}

class WholeFrames : public WavryTest, public ::testing::WithParamInterface<FrameCase> {};

// A block of 10000 samples is cut into several writes; at 3, 5 and 6
// channels none of them may end inside a frame, into a file or on the
// device.
TEST_P(WholeFrames, EverySampleArrivesInItsChannel) {
  const auto [samp_bit, num_channel] = GetParam();
  const std::vector<double> samples = exactsamples::exactSamples(samp_bit, 3000 * num_channel);
  writeFile(path("in.raw"), rawBytes(samples, samp_bit));
  const std::vector<std::string> input = {"-q", "-buf", "10000", "-b", std::to_string(samp_bit),
                                          "-c", std::to_string(num_channel), path("in.raw")};

  std::vector<std::string> to_file = input;
  to_file.insert(to_file.end(), {"-O", path("out.wav")});
  ProgramResult file = wavry(to_file);
  EXPECT_EQ(file.status, 0);
  EXPECT_EQ(file.err, "");
  EXPECT_TRUE(sameSamples(readFullScale(path("out.wav")), samples)) << "file";

  useAlsaFile();
  std::vector<std::string> to_device = input;
  to_device.insert(to_device.end(), {"-op", "output_audio"});
  ProgramResult played = wavry(to_device);
  EXPECT_EQ(played.status, 0);
  EXPECT_EQ(played.err, "");
  EXPECT_TRUE(sameSamples(alsaplayed::playedSamples(readFile(path("played.raw")), samp_bit),
                          samples))
      << "device";
}

std::vector<FrameCase> frameCases() {
  std::vector<FrameCase> cases;
  for (const int num_channel : {3, 5, 6}) {
    for (const int samp_bit : {8, 16, 24, 32, 33, 64}) cases.push_back({samp_bit, num_channel});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Widths, WholeFrames, ::testing::ValuesIn(frameCases()),
                         [](const auto& info) {
                           return std::to_string(info.param.samp_bit) + "bits" +
                                  std::to_string(info.param.num_channel) + "channels";
                         });

// --- Long blocks into a file --------------------------------------------------

// Without -buf a file written as it is read moves in long blocks, of whole
// frames and at most a second: the bytes written are those of the
// device's short blocks, with offsets, lengths and silences that end
// inside a long block, at a channel count that does not divide it, and
// dither, whose noise runs on across blocks.
TEST_F(WavryTest, LongBlocksIntoAFileWriteWhatShortBlocksWrite) {
  const std::string three = make("three.wav", ramp16(3, 44100, 3 * 44100 + 17));
  const std::string mono = make("mono.wav", ramp16(1, 8000, 20000));
  const std::vector<std::vector<std::string>> cases = {
      {three},
      {"-g", "0.5", three},
      {"-o", "0.3", "-l", "1.7", three},
      {"-i", "0.25", three, three},
      {"-g", "-1", "-l", "1.1", mono},
      {"-ob", "8", three},  // dithered
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c));
    std::vector<std::string> long_blocks = {"-q", "-O", path("long.wav")};
    long_blocks.insert(long_blocks.end(), c.begin(), c.end());
    std::vector<std::string> short_blocks = {"-q", "-buf", "1024", "-O", path("short.wav")};
    short_blocks.insert(short_blocks.end(), c.begin(), c.end());
    EXPECT_EQ(wavry(long_blocks).status, 0);
    EXPECT_EQ(wavry(short_blocks).status, 0);
    EXPECT_TRUE(readFile(path("long.wav")) == readFile(path("short.wav")));
    EXPECT_GT(readFile(path("long.wav")).size(), 20000u);
  }
}

// --- Parts of frames --------------------------------------------------------------

std::string partialFrameWarning(const std::string& name, int samples, int num_channel) {
  return "The last frame of " + name + " holds " + std::to_string(samples) + " of its " +
         std::to_string(num_channel) + " samples and is dropped\n";
}

// A raw file cut one byte short: its whole frames, a warning, and the next
// input still converts.
TEST_F(WavryTest, LastFrameCutShortIsDroppedWithAWarning) {
  const std::vector<double> samples = exactsamples::exactSamples(16, 2 * 100);
  const std::string bytes = rawBytes(samples, 16);
  writeFile(path("cut.raw"), bytes.substr(0, bytes.size() - 1));
  const SoundFile next = ramp16(2, 8000, 50);
  ProgramResult result =
      wavry({"-q", "-c", "2", "-O", path("out.wav"), path("cut.raw"), make("next.wav", next)});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, partialFrameWarning(path("cut.raw"), 1, 2));
  std::vector<std::int32_t> expected;
  for (std::size_t i = 0; i < samples.size() - 2; ++i)
    expected.push_back(static_cast<std::int32_t>(samples[i] * 32768.0));
  expected.insert(expected.end(), next.samples.begin(), next.samples.end());
  EXPECT_EQ(readSound(path("out.wav")).samples, expected);
}

// A reader that hands over a few samples at a time, as one reading a pipe
// does, splits frames across its reads: every sample still lands in its
// channel, and only a frame the input ends in is dropped.
TEST_F(WavryTest, ReaderHandingOverPartsOfFramesLosesNothing) {
  runner_->set("ZV_PLUGIN_PATH", std::string(ZV_FIXTURE_PLUGIN_DIR) + "/io_input");
  const struct {
    int num_channel;
    int chunk;  // samples per read
    int extra;  // samples after the last whole frame
  } cases[] = {{2, 3, 1}, {3, 2, 2}, {5, 7, 0}, {6, 4, 5}};
  for (const auto& c : cases) {
    const std::string label = std::to_string(c.num_channel) + " channels";
    std::vector<std::int16_t> samples;
    for (int i = 0; i < 700 * c.num_channel + c.extra; ++i)
      samples.push_back(static_cast<std::int16_t>(i * 37 - 20000));
    std::string bytes = "zvf 16 " + std::to_string(c.num_channel) + " 8000 chunk " +
                        std::to_string(c.chunk) + "\n";
    bytes.append(reinterpret_cast<const char*>(samples.data()), samples.size() * 2);
    writeFile(path("in.zvf"), bytes);
    ProgramResult result = wavry({"-q", "-buf", "1000", "-O", path("out.wav"), path("in.zvf")});
    EXPECT_EQ(result.status, 0) << label;
    EXPECT_EQ(result.err, c.extra > 0 ? partialFrameWarning(path("in.zvf"), c.extra, c.num_channel)
                                      : "")
        << label;
    const std::vector<std::int32_t> expected(samples.begin(), samples.end() - c.extra);
    EXPECT_EQ(readSound(path("out.wav")).samples, expected) << label;
  }
}

// --- Blocks that hold no frame ------------------------------------------------------

TEST_F(WavryTest, BufferBelowOneSampleIsRefusedAtStart) {
  const std::string in = make("in.wav", ramp16(1, 8000, 10));
  for (const std::string buffer : {"0", "-5"}) {
    ProgramResult result = wavry({"-buf", buffer, "-O", path("out.wav"), in});
    EXPECT_EQ(result.status, 1) << buffer;
    EXPECT_EQ(result.err, "wavry: -buf must be at least 1: " + buffer + "\n");
    EXPECT_EQ(result.out.rfind("usage: wavry", 0), 0u) << result.out;
    EXPECT_FALSE(fs::exists(path("out.wav"))) << buffer;
    EXPECT_EQ(readFile(setupFile()), "") << buffer;  // nothing saved
  }
}

// Earlier versions saved such a length: read from the setup, it gives way
// to the default, and the default is what is saved.
TEST_F(WavryTest, SavedBufferBelowOneSampleGivesWayToTheDefault) {
  const SoundFile sound = ramp16(1, 8000, 10);
  const std::string in = make("in.wav", sound);
  writeFile(setupFile(), "buffer_length 0\n");
  ProgramResult result = wavry({"-q", "-O", path("out.wav"), in});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "The saved buffer_length 0 is below 1; 1024 is used\n");
  EXPECT_EQ(readSound(path("out.wav")).samples, sound.samples);
  EXPECT_TRUE(contains(readFile(setupFile()), "buffer_length 1024\n"));
}

// One sample holds no stereo frame: that input fails and says why, the
// mono one after it converts.
TEST_F(WavryTest, BlockShorterThanAFrameFailsThatInput) {
  const std::string stereo = make("stereo.wav", ramp16(2, 8000, 30));
  const SoundFile mono = ramp16(1, 8000, 20);
  ProgramResult result =
      wavry({"-q", "-buf", "1", "-O", path("out.wav"), stereo, make("mono.wav", mono)});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err,
            "The block of 1 samples (-buf) is shorter than one frame of 2 channels: " + stereo +
                "\n");
  EXPECT_EQ(readSound(path("out.wav")).samples, mono.samples);
}

}  // namespace
