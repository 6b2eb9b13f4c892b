// input_raw takes its layout from the player's pass-over flags, which the
// host hands it from the command line, and reads known bytes as the values
// they stand for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/shipped/shippedhost.h"

namespace shipped {
namespace {

// Known bytes are written to a scratch file, opened through input_raw with a given command line,
// and compared with the format, length and samples that come back. The parameterised test takes a
// layout from each RawCase and reads the file whole through readSound. The seek and carried-format
// tests use openThroughHost instead, because they need the open plugin or the format it settled
// on, and they close it themselves. The last test names no plugin and leaves the choice to the
// host.
struct RawCase {
  std::string name;
  std::vector<std::string> args;
  std::vector<unsigned char> bytes;
  // Also tells the sample kind: the cases use 33 for 32-bit float and 64 for double, while 8 to 32
  // are integers.
  int samp_bit;
  int num_channel;
  double samp_freq;
  // Interleaved samples scaled so that full scale is 1.0. They include the samples of a last frame
  // cut short, so the count need not be a multiple of num_channel.
  std::vector<double> values;
};

// GoogleTest finds this by argument-dependent lookup, so a failure shows the case's name instead
// of a dump of the struct's bytes.
void PrintTo(const RawCase& c, std::ostream* os) { *os << c.name; }

class RawLayouts : public ShippedTest, public ::testing::WithParamInterface<RawCase> {};

TEST_P(RawLayouts, BytesReadAsTheirValues) {
  const RawCase& c = GetParam();
  const std::string file = path("input.raw");
  // Built from the iterator pair, so the zero bytes in the samples are kept; a C string would end
  // at the first of them.
  fsfixtures::writeFile(file, std::string(c.bytes.begin(), c.bytes.end()));
  const CommandLine command(c.args.begin(), c.args.end());

  const ReadBack back = readSound(file, "input_raw", command);
  ASSERT_EQ(back.error, 1);
  EXPECT_EQ(back.file_type, "raw");
  EXPECT_EQ(back.sound.samp_bit, c.samp_bit);
  EXPECT_EQ(back.sound.num_channel, c.num_channel);
  EXPECT_EQ(back.sound.samp_freq, c.samp_freq);
  // The integer division drops a frame cut short: 3 values in 2 channels make a length of 1,
  // although all 3 samples are still expected below.
  EXPECT_EQ(back.length, static_cast<std::int64_t>(c.values.size()) / c.num_channel);
  // Exact comparison holds because each expected value is a small integer over a power of two, or
  // a plain binary fraction, which a double represents without rounding.
  EXPECT_EQ(back.sound.samples, c.values);
}

// Full scale of each integer width, 2 to the power of bits minus one. The bytes 0x00 0x40, low
// byte first, are 16384, and 16384 / 32768 gives 0.5.
constexpr double k8 = 128.0, k16 = 32768.0, k24 = 8388608.0, k32 = 2147483648.0;

// Expected values follow from the bytes by hand: unsigned 8-bit 0xc0 is 192, less the midpoint 128
// is 64, and 64 / 128 is 0.5; big-endian ff ff ff is -1, so -1 / k24. The names become test names,
// so they must be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Flags, RawLayouts,
    ::testing::Values(
        // 8000 Hz, one channel, 16-bit little-endian without flags.
        RawCase{"Defaults", {}, {0x00, 0x40, 0x00, 0x80, 0xff, 0x7f, 0x01, 0x00}, 16, 1, 8000.0,
                {0.5, -1.0, 32767 / k16, 1 / k16}},
        RawCase{"BigEndianStereo",
                {"-c", "2", "-F", "big", "-f", "44100"},
                {0x40, 0x00, 0xc0, 0x00, 0x00, 0x01, 0xff, 0xff},
                16, 2, 44100.0, {0.5, -0.5, 1 / k16, -1 / k16}},
        RawCase{"LongFlags",
                {"-channel", "2", "-format", "be", "-freq", "22050", "-bit", "16"},
                {0x40, 0x00, 0xc0, 0x00},
                16, 2, 22050.0, {0.5, -0.5}},
        RawCase{"HeaderSkipped",
                {"-H", "5"},
                {'h', 'e', 'a', 'd', '!', 0x00, 0x40, 0x00, 0xc0},
                16, 1, 8000.0, {0.5, -0.5}},
        RawCase{"Unsigned8Bit",
                {"-b", "8", "-F", "unsigned"},
                {0x80, 0xc0, 0x00, 0xff, 0x81},
                8, 1, 8000.0, {0.0, 0.5, -1.0, 127 / k8, 1 / k8}},
        RawCase{"Signed8Bit", {"-b", "8"}, {0x40, 0x80, 0x7f, 0xff}, 8, 1, 8000.0,
                {0.5, -1.0, 127 / k8, -1 / k8}},
        RawCase{"BigEndian24Bit",
                {"-b", "24", "-F", "b"},
                {0x40, 0x00, 0x00, 0x80, 0x00, 0x00, 0xff, 0xff, 0xff, 0x7f, 0xff, 0xff},
                24, 1, 8000.0, {0.5, -1.0, -1 / k24, 8388607 / k24}},
        RawCase{"LittleEndian24Bit", {"-b", "24"}, {0x00, 0x00, 0x40, 0x01, 0x00, 0x00}, 24, 1,
                8000.0, {0.5, 1 / k24}},
        RawCase{"LittleEndian32Bit",
                {"-b", "32", "-F", "le"},
                {0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x80, 0xff, 0xff, 0xff, 0x7f},
                32, 1, 8000.0, {0.5, -1.0, 2147483647 / k32}},
        RawCase{"BigEndianFloat",
                {"-b", "33", "-F", "big"},
                {0x3e, 0x80, 0x00, 0x00, 0xbf, 0x80, 0x00, 0x00},
                33, 1, 8000.0, {0.25, -1.0}},
        RawCase{"LittleEndianDouble",
                {"-b", "64"},
                {0, 0, 0, 0, 0, 0, 0xe0, 0x3f, 0, 0, 0, 0, 0, 0, 0xf0, 0xbf},
                64, 1, 8000.0, {0.5, -1.0}},
        // A frame cut short is handed over as far as it goes, for the
        // program to drop and say so; it is no frame of the length. A part
        // of a sample is no sample.
        RawCase{"FrameCutShortIsHandedOverAsFarAsItGoes",
                {"-c", "2"},
                {0x00, 0x40, 0x00, 0xc0, 0x00, 0x20, 0x00},
                16, 2, 8000.0, {0.5, -0.5, 0.25}},
        RawCase{"PartOfASampleLeftOut", {}, {0x00, 0x40, 0x00}, 16, 1, 8000.0, {0.5}},
        RawCase{"HeaderLongerThanTheFile", {"-H", "100"}, {0x00, 0x40}, 16, 1, 8000.0, {}}),
    [](const auto& info) { return info.param.name; });

// Values no layout has: open refuses rather than guessing.
TEST_F(ShippedTest, RawReaderRefusesLayoutsItCannotRead) {
  const std::string file = path("input.raw");
  // Enough bytes for whole frames, so a refusal comes from the flags and not from an empty file.
  fsfixtures::writeFile(file, std::string(64, '\0'));
  const std::vector<std::vector<std::string>> refused = {
      {"-b", "12"}, {"-b", "0"}, {"-c", "0"}, {"-c", "-2"}, {"-f", "0"}, {"-f", "-8000"},
      {"-H", "-1"}, {"-F", "middle"},
  };
  for (const auto& args : refused) {
    const CommandLine command(args.begin(), args.end());
    const ReadBack back = readSound(file, "input_raw", command);
    // Only success is ruled out; the particular error code is left open.
    EXPECT_NE(back.error, 1) << ::testing::PrintToString(args);
  }
}

TEST_F(ShippedTest, RawReaderSeeksAndCountsInFrames) {
  const std::string file = path("frames.raw");
  std::string bytes;
  for (int frame = 0; frame < 10; ++frame) {
    for (int channel = 0; channel < 2; ++channel) {
      // Each sample tells its own place: frame 7, channel 1 holds 701. The largest, 901, fits 16
      // bits and is stored low byte first, as 0x85 0x03, which is the reader's default order.
      const int value = 100 * frame + channel;
      bytes += static_cast<char>(value & 0xff);
      bytes += static_cast<char>(value >> 8);
    }
  }
  fsfixtures::writeFile(file, bytes);
  zvWaveInfo wave;
  zvInitWaveInfo(&wave);
  const CommandLine command{"-c", "2"};
  OpenResult opened = openThroughHost("input_raw", file, "r", ZV_PLUGIN_DEVICE_FILE, wave, nullptr, command);
  ASSERT_NE(opened.plugin, nullptr);
  // 40 bytes at 2 channels of 2 bytes are 10 frames.
  EXPECT_EQ(zvGetPluginTotalLength(opened.plugin), 10);

  double block[4];
  ASSERT_EQ(zvSeekPlugin(opened.plugin, 7), ZV_TRUE);
  EXPECT_EQ(zvGetPluginCurrentPosition(opened.plugin), 7);
  // Seeks and positions count frames, but reads count samples: 4 samples are 2 frames, which moves
  // the position from 7 to 9.
  ASSERT_EQ(zvReadPluginDouble(opened.plugin, block, 4), 4);
  EXPECT_EQ(block[0] * k16, 700);
  EXPECT_EQ(block[1] * k16, 701);
  EXPECT_EQ(block[2] * k16, 800);
  EXPECT_EQ(zvGetPluginCurrentPosition(opened.plugin), 9);

  // Past the end the position stops at the end, and nothing more is read.
  ASSERT_EQ(zvSeekPlugin(opened.plugin, 50), ZV_TRUE);
  EXPECT_EQ(zvGetPluginCurrentPosition(opened.plugin), 10);
  EXPECT_EQ(zvReadPluginDouble(opened.plugin, block, 4), 0);

  // Having reached the end must not stick: after seeking back, the first frame reads as 0 and 1
  // again.
  ASSERT_EQ(zvSeekPlugin(opened.plugin, 0), ZV_TRUE);
  ASSERT_EQ(zvReadPluginDouble(opened.plugin, block, 2), 2);
  EXPECT_EQ(block[1] * k16, 1);
  EXPECT_EQ(zvCloseFilePlugin(opened.plugin), ZV_TRUE);
}

// The player hands a reader the previous file's format; flags the command
// line names still win over it.
TEST_F(ShippedTest, RawReaderTakesTheHostsFormatUnlessAFlagNamesAnother) {
  const std::string file = path("carried.raw");
  // 48 bytes are 8 frames of 2 channels at 3 bytes a sample, the length expected below. Had the
  // 16-bit mono defaults been used, it would be 24.
  fsfixtures::writeFile(file, std::string(48, '\0'));
  zvWaveInfo wave;
  zvInitWaveInfo(&wave);
  wave.samp_bit = 24;
  wave.num_channel = 2;
  wave.samp_freq = 48000.0;
  const CommandLine command{"-f", "96000"};
  OpenResult opened = openThroughHost("input_raw", file, "r", ZV_PLUGIN_DEVICE_FILE, wave, nullptr, command);
  ASSERT_NE(opened.plugin, nullptr);
  EXPECT_EQ(opened.wave.samp_bit, 24);
  EXPECT_EQ(opened.wave.num_channel, 2);
  EXPECT_EQ(opened.wave.samp_freq, 96000.0);
  EXPECT_EQ(opened.wave.length, 8);
  EXPECT_EQ(zvCloseFilePlugin(opened.plugin), ZV_TRUE);
}

TEST_F(ShippedTest, RawReaderIsChosenForRawNamesOnly) {
  // The same bytes go under each name, so only the name can make the difference. The upper-case
  // extension checks that case is ignored.
  const std::string noise(4000, '\x5a');
  for (const std::string name : {"x.raw", "x.PCM"}) {
    fsfixtures::writeFile(path(name), noise);
    EXPECT_EQ(readSound(path(name)).file_type, "raw") << name;
  }
  fsfixtures::writeFile(path("x.dat"), noise);
  EXPECT_EQ(readSound(path("x.dat")).error, ZV_PLUGIN_ERROR_NOT_FOUND);
}

}  // namespace
}  // namespace shipped
