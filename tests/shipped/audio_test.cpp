// output_audio against an ALSA configuration of the test's own: the
// default device records what it is given into a file and plays it on a
// null device, so no sound card is needed and the machine's configuration
// is never read.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "tests/shipped/shippedhost.h"
#include "tests/shipped/signals.h"
#include "tests/support/alsaplayed.h"

namespace shipped {
namespace {

class AudioTest : public ShippedTest {
 protected:
  void SetUp() override {
    fsfixtures::writeFile(config_, "pcm.!default {\n"
                                   "  type file\n"
                                   "  slave.pcm \"sink\"\n"
                                   "  file \"" + played_ + "\"\n"
                                   "  format \"raw\"\n"
                                   "}\n"
                                   "pcm.sink { type null }\n"
                                   "pcm.nocard { type hw card 99 }\n"
                                   "pcm.unwritable {\n"
                                   "  type file\n"
                                   "  slave.pcm \"sink\"\n"
                                   "  file \"" + path("missing/x.raw") + "\"\n"
                                   "  format \"raw\"\n"
                                   "}\n");
  }

  OpenResult openDevice(int samp_bit, int num_channel, int buffer_bytes = 0) {
    Sound format{samp_bit, num_channel, 48000.0, {}};
    zvWaveInfo wave = formatOf(format);
    wave.buffer_size = buffer_bytes;
    return openThroughHost("output_audio", "", "w", ZV_PLUGIN_DEVICE_AUDIO, wave);
  }

  const std::string config_ = path("asound.conf");
  const std::string played_ = path("played.raw");
  fsfixtures::ScopedEnv config_path_{"ALSA_CONFIG_PATH", config_};
  fsfixtures::ScopedEnv device_{"AUDIODEV", std::nullopt};
};

using alsaplayed::playedSamples;

class AudioWidths : public AudioTest, public ::testing::WithParamInterface<int> {};

TEST_P(AudioWidths, DeviceGetsTheSamplesWritten) {
  const int samp_bit = GetParam();
  const Sound sound = exactSound(samp_bit, 2, 48000.0, 3000);
  OpenResult opened = openDevice(samp_bit, 2);
  ASSERT_EQ(opened.error, 1);
  EXPECT_EQ(zvGetPluginCurrentPosition(opened.plugin), 0);

  const int half = static_cast<int>(sound.samples.size() / 2);
  ASSERT_EQ(zvWritePluginDoubleWeighted(opened.plugin, sound.samples.data(), half, 1.0), half);
  const std::int64_t first = zvGetPluginCurrentPosition(opened.plugin);
  ASSERT_EQ(zvWritePluginDoubleWeighted(opened.plugin, sound.samples.data() + half, half, 1.0), half);
  const std::int64_t second = zvGetPluginCurrentPosition(opened.plugin);
  EXPECT_GE(first, 0);
  EXPECT_GT(second, first);
  EXPECT_LE(second, sound.frames());

  ASSERT_EQ(zvCloseFilePlugin(opened.plugin), ZV_TRUE);
  EXPECT_EQ(playedSamples(fsfixtures::readFile(played_), samp_bit), sound.samples);
}

INSTANTIATE_TEST_SUITE_P(Formats, AudioWidths, ::testing::Values(8, 16, 24, 32, 33, 64),
                         [](const auto& info) { return std::to_string(info.param) + "bits"; });

// Blocks of any length, shorter or longer than the device's period and
// not dividing it, reach the device whole and in order, the last part of a
// period included; the position never runs ahead of what was written.
class AudioBlocks : public AudioTest, public ::testing::WithParamInterface<int> {};

TEST_P(AudioBlocks, EveryFrameIsPlayedInOrder) {
  const int block_frames = GetParam();
  const Sound sound = exactSound(16, 2, 48000.0, 20011);
  OpenResult opened = openDevice(16, 2);
  ASSERT_EQ(opened.error, 1);
  std::int64_t written = 0;
  while (written < sound.frames()) {
    const int n = static_cast<int>(std::min<std::int64_t>(block_frames, sound.frames() - written));
    ASSERT_EQ(zvWritePluginDoubleWeighted(opened.plugin, sound.samples.data() + written * 2,
                                          n * 2, 1.0),
              n * 2);
    written += n;
    EXPECT_LE(zvGetPluginCurrentPosition(opened.plugin), written);
  }
  ASSERT_EQ(zvCloseFilePlugin(opened.plugin), ZV_TRUE);
  EXPECT_EQ(playedSamples(fsfixtures::readFile(played_), 16), sound.samples);
}

INSTANTIATE_TEST_SUITE_P(Lengths, AudioBlocks, ::testing::Values(1, 7, 512, 1799, 1800, 1801, 4000, 20011),
                         [](const auto& info) { return std::to_string(info.param) + "frames"; });

// The player asks for one transfer; the device keeps a buffer of its own
// that a busy machine does not run dry, yet short enough for a stop to be
// heard at once.
TEST_F(AudioTest, DeviceBufferHoldsAboutASeventhOfASecondWhateverTheRequest) {
  constexpr int kBytesPerSecond = 48000 * 2 * 2;
  for (const int bytes : {0, 128, 4096, 65536, 1 << 20}) {
    OpenResult opened = openDevice(16, 2, bytes);
    ASSERT_EQ(opened.error, 1);
    EXPECT_GE(opened.wave.buffer_size, kBytesPerSecond / 10) << bytes;
    EXPECT_LE(opened.wave.buffer_size, kBytesPerSecond / 5) << bytes;
    EXPECT_EQ(zvCloseFilePlugin(opened.plugin), ZV_TRUE);
  }
}

// The file of the code that ALSA's error handler now points to.
std::string alsaHandlerFile(void* alsa) {
  void* const* handler = static_cast<void* const*>(dlsym(alsa, "snd_lib_error"));
  Dl_info info{};
  if (handler == nullptr || dladdr(*handler, &info) == 0 || info.dli_fname == nullptr) return "";
  return info.dli_fname;
}

// ALSA stays loaded after the plugin, which may be unloaded: it holds the
// plugin's message handler only while a device is open, and its own after
// the device closes or fails to open.
TEST_F(AudioTest, SoundLibraryGetsItsOwnHandlerBackOnceNoDeviceIsOpen) {
  void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(alsa, nullptr) << dlerror();
  OpenResult opened = openDevice(16, 2);
  ASSERT_EQ(opened.error, 1);
  EXPECT_NE(alsaHandlerFile(alsa).find("output_audio"), std::string::npos)
      << alsaHandlerFile(alsa);
  EXPECT_EQ(zvCloseFilePlugin(opened.plugin), ZV_TRUE);
  EXPECT_NE(alsaHandlerFile(alsa).find("libasound"), std::string::npos) << alsaHandlerFile(alsa);
  {
    fsfixtures::ScopedEnv named("AUDIODEV", "undefined_device");
    EXPECT_EQ(openDevice(16, 2).plugin, nullptr);
  }
  EXPECT_NE(alsaHandlerFile(alsa).find("libasound"), std::string::npos) << alsaHandlerFile(alsa);
  dlclose(alsa);
}

// A device that is not there is refused at open, at once, and the sound
// library's words for it become the reason the host gives.
TEST_F(AudioTest, MissingDeviceIsRefusedAtOnceWithTheLibrarysReason) {
  struct Case {
    std::string device;
    std::string said;
  };
  for (const Case& c : {Case{"nocard", "card index 99"},
                        Case{"undefined_device", "Unknown PCM undefined_device"}}) {
    fsfixtures::ScopedEnv named("AUDIODEV", c.device);
    const auto start = std::chrono::steady_clock::now();
    OpenResult opened = openDevice(16, 2);
    EXPECT_EQ(opened.plugin, nullptr) << c.device;
    EXPECT_EQ(opened.error, 0) << c.device;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << c.device;
    const std::string reason = zvGetOpenFailureReason();
    EXPECT_NE(reason.find("ALSA device \"" + c.device + "\" cannot be opened: "),
              std::string::npos) << reason;
    EXPECT_NE(reason.find(c.said), std::string::npos) << reason;
  }
}

// A device that fails to play what it is given (its recording cannot be
// written) fails the write, or the close that plays out the rest, and the
// sound library's words for it become the plugin's error text.
TEST_F(AudioTest, DeviceThatFailsToPlayFailsTheWriteWithTheLibrarysReason) {
  fsfixtures::ScopedEnv named("AUDIODEV", "unwritable");
  OpenResult opened = openDevice(16, 2);
  ASSERT_EQ(opened.error, 1);
  const Sound sound = exactSound(16, 2, 48000.0, 48000);
  const int count = static_cast<int>(sound.samples.size());
  const int written = zvWritePluginDoubleWeighted(opened.plugin, sound.samples.data(), count, 1.0);
  std::string reason;
  if (written < count) {
    const char* text = zvGetPluginErrorText(opened.plugin);
    reason = text != nullptr ? text : "";
    zvCloseFilePlugin(opened.plugin);
  } else {
    EXPECT_EQ(zvCloseFilePlugin(opened.plugin), ZV_FALSE) << "neither the write nor the close failed";
    reason = zvGetCloseFailureReason();
  }
  EXPECT_NE(reason.find("ALSA device \"unwritable\""), std::string::npos) << reason;
  EXPECT_NE(reason.find(path("missing/x.raw") + " write failed"), std::string::npos) << reason;
}

TEST_F(AudioTest, AudiodevNamesTheDevice) {
  fsfixtures::ScopedEnv named("AUDIODEV", "sink");
  OpenResult opened = openDevice(16, 1);
  ASSERT_EQ(opened.error, 1);
  const Sound sound = exactSound(16, 1, 48000.0, 100);
  EXPECT_EQ(zvWritePluginDoubleWeighted(opened.plugin, sound.samples.data(), 100, 1.0), 100);
  EXPECT_EQ(zvCloseFilePlugin(opened.plugin), ZV_TRUE);
  EXPECT_FALSE(fs::exists(played_));  // the null device, not the recording default
}

}  // namespace
}  // namespace shipped
