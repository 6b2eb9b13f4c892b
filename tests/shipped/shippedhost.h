// Drives the shipped plugins the way the player does: through the host's
// own open, read, write and close functions, with the plugin search list
// set to the shipped plugins' directory.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "pluginio/pluginio.h"
#include "tests/support/argv.h"
#include "tests/support/fsfixtures.h"

namespace shipped {

namespace fs = std::filesystem;

inline const std::string kPluginDir = ZV_SHIPPED_PLUGIN_DIR;

// What a sound file holds, as the host reports it.
struct Sound {
  int samp_bit = 16;
  int num_channel = 1;
  double samp_freq = 8000.0;
  std::vector<double> samples;  // interleaved, on the full scale of -1 to 1

  std::int64_t frames() const { return static_cast<std::int64_t>(samples.size()) / num_channel; }
};

// The result of opening a file through the host.
struct OpenResult {
  zvPlugin* plugin = nullptr;
  int error = 0;
  zvWaveInfo wave{};
  zvSongInfo song{};
};

// A command line as the player hands it on: program name first.
class CommandLine : public ArgVector {
 public:
  CommandLine(std::initializer_list<std::string> args = {}) : CommandLine(args.begin(), args.end()) {}
  template <typename Iterator>
  CommandLine(Iterator begin, Iterator end) : ArgVector(withProgramName(begin, end)) {}

 private:
  template <typename Iterator>
  static std::vector<std::string> withProgramName(Iterator begin, Iterator end) {
    std::vector<std::string> texts{"wavry"};
    texts.insert(texts.end(), begin, end);
    return texts;
  }
};

// Opens through zvOpenFilePlugin; plugin empty asks for the automatic
// choice.
inline OpenResult openThroughHost(const std::string& plugin, const std::string& file,
                                  const char* mode, int device_type, const zvWaveInfo& wave,
                                  const zvSongInfo* song = nullptr,
                                  const CommandLine& command = {}) {
  OpenResult result;
  result.wave = wave;
  if (song != nullptr) result.song = *song;
  result.plugin = zvOpenFilePlugin(plugin.empty() ? nullptr : plugin.c_str(),
                                   file.empty() ? nullptr : file.c_str(), mode, device_type,
                                   &result.wave, &result.song, command.argc(), command.argv(),
                                   &result.error);
  return result;
}

// The wave information a writer is asked for: a type and a format.
inline zvWaveInfo formatOf(const Sound& sound, const std::string& file_type = "") {
  zvWaveInfo wave;
  zvInitWaveInfo(&wave);
  std::snprintf(wave.file_type, sizeof wave.file_type, "%s", file_type.c_str());
  wave.samp_bit = sound.samp_bit;
  wave.num_channel = sound.num_channel;
  wave.samp_freq = sound.samp_freq;
  return wave;
}

// Writes sound through a file writer as the player does; the open error,
// and a test failure when the samples do not all go.
inline int writeSound(const std::string& plugin, const std::string& file, const Sound& sound,
                      const std::string& file_type = "", const zvSongInfo* song = nullptr) {
  OpenResult opened = openThroughHost(plugin, file, "w", ZV_PLUGIN_DEVICE_FILE,
                                      formatOf(sound, file_type), song);
  if (opened.plugin == nullptr) return opened.error;
  const int length = static_cast<int>(sound.samples.size());
  EXPECT_EQ(zvWritePluginDoubleWeighted(opened.plugin, sound.samples.data(), length, 1.0), length);
  EXPECT_EQ(zvCloseFilePlugin(opened.plugin), ZV_TRUE);
  return opened.error;
}

// What the host reads back from a file, plugin chosen automatically unless
// named.
struct ReadBack {
  int error = 0;
  Sound sound;
  zvSongInfo song{};
  std::int64_t length = 0;
  std::string file_type;
};

inline ReadBack readSound(const std::string& file, const std::string& plugin = "",
                          const CommandLine& command = {}) {
  zvWaveInfo wave;
  zvInitWaveInfo(&wave);
  wave.samp_bit = 0;
  wave.num_channel = 0;
  wave.samp_freq = 0.0;
  OpenResult opened = openThroughHost(plugin, file, "r", ZV_PLUGIN_DEVICE_FILE, wave, nullptr, command);
  ReadBack back;
  back.error = opened.error;
  if (opened.plugin == nullptr) return back;
  back.sound.samp_bit = opened.wave.samp_bit;
  back.sound.num_channel = opened.wave.num_channel;
  back.sound.samp_freq = opened.wave.samp_freq;
  back.song = opened.song;
  back.length = opened.wave.length;
  back.file_type = opened.wave.file_type;
  // Odd-sized blocks of whole frames, so that no block lines up with a
  // codec's own.
  std::vector<double> block(static_cast<std::size_t>(997 * back.sound.num_channel));
  for (int n; (n = zvReadPluginDouble(opened.plugin, block.data(), static_cast<int>(block.size()))) > 0;)
    back.sound.samples.insert(back.sound.samples.end(), block.begin(), block.begin() + n);
  EXPECT_EQ(zvCloseFilePlugin(opened.plugin), ZV_TRUE);
  return back;
}

// A test name from a file name: "w16.wav" gives "w16_wav".
inline std::string testName(std::string text) {
  for (char& c : text) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return text;
}

// Every test runs in a directory of its own, with the shipped plugins as
// the whole search list.
class ShippedTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { setenv("ZV_PLUGIN_PATH", kPluginDir.c_str(), 1); }

  std::string path(const std::string& name) const { return temp_ / name; }

  fsfixtures::TempDir temp_;
};

// A test with input_sndfile loaded for the whole case.
class SndfileReaderTest : public ShippedTest {
 protected:
  void SetUp() override {
    reader_ = zvLoadPlugin("input_sndfile");
    ASSERT_NE(reader_, nullptr);
  }
  void TearDown() override {
    if (reader_ != nullptr) zvFreePlugin(reader_);
  }

  zvPlugin* reader_ = nullptr;
};

}  // namespace shipped
