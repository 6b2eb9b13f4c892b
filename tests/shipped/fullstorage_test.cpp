// A writer whose file cannot grow any more says so, at the write or at the
// latest when it closes, and leaves a file that reads back as far as it
// got: a header that claims no more than the whole frames on the disk.
#include <gtest/gtest.h>

#include <sndfile.h>

#include <memory>
#include <string>
#include <tuple>

#include "tests/shipped/shippedhost.h"
#include "tests/shipped/signals.h"
#include "tests/support/fullstorage.h"

namespace shipped {
namespace {

// A plain format's header counts the frames. A FLAC or Ogg stream whose
// writer could not finish leaves its length unknown, and an MP3 file
// without the encoder's closing tag gets a reader's estimate from its size.
enum class Length { kCounted, kUnknown, kEstimated };

struct FormatCase {
  std::string file_name;
  std::string plugin;
  std::string file_type;
  int samp_bit;
  double samp_freq;
  // About 100 KB of file: more than the first stdio buffer, less than two,
  // so that the last buffer of a plain format goes to the disk at close.
  int frames;
  bool lossless;
  // Bytes of a frame where the format stores samples as they are, else 0.
  int frame_bytes;
  // What the reader can tell of the length of a file cut short.
  Length length;
  // Bytes of the host's work buffer when the writer takes more than its
  // default block at a time, as the player gives it for a file.
  int work_buffer = 0;
};

// Where the file runs out of room.
enum class Storage { kLimitInTheRun, kLimitAtClose, kSmallTmpfs };

constexpr int kChannels = 2;

void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.file_name; }

std::string storageName(Storage storage) {
  switch (storage) {
    case Storage::kLimitInTheRun: return "LimitInTheRun";
    case Storage::kLimitAtClose: return "LimitAtClose";
    case Storage::kSmallTmpfs: return "SmallTmpfs";
  }
  return "";
}

void PrintTo(Storage storage, std::ostream* os) { *os << storageName(storage); }

// What libsndfile, as another reader, makes of a file.
struct Judged {
  bool opened = false;
  sf_count_t claimed_frames = 0;
  std::vector<double> samples;
  int read_error = SF_ERR_NO_ERROR;
};

Judged judge(const std::string& file) {
  Judged judged;
  SF_INFO info{};
  std::unique_ptr<SNDFILE, int (*)(SNDFILE*)> opened(sf_open(file.c_str(), SFM_READ, &info),
                                                    sf_close);
  if (opened == nullptr) return judged;
  judged.opened = true;
  judged.claimed_frames = info.frames;
  std::vector<double> block(4096 * static_cast<std::size_t>(info.channels));
  for (sf_count_t n; (n = sf_readf_double(opened.get(), block.data(), 4096)) > 0;)
    judged.samples.insert(judged.samples.end(), block.begin(), block.begin() + n * info.channels);
  judged.read_error = sf_error(opened.get());
  return judged;
}

class FullStorage : public ShippedTest,
                    public ::testing::WithParamInterface<std::tuple<FormatCase, Storage>> {
 protected:
  // Writes sound into file as the player does, with storage running out:
  // the samples the writer took and whether its close succeeded.
  std::pair<int, int> writeOut(const std::string& file, const Sound& sound, const FormatCase& c,
                               Storage storage) {
    std::optional<fullstorage::FileSizeLimit> limit;
    if (storage == Storage::kLimitInTheRun) limit.emplace(40000);
    if (storage == Storage::kLimitAtClose) limit.emplace(69632);
    OpenResult opened = openThroughHost(c.plugin, file, "w", ZV_PLUGIN_DEVICE_FILE,
                                        formatOf(sound, c.file_type));
    EXPECT_NE(opened.plugin, nullptr) << opened.error;
    if (opened.plugin == nullptr) return {0, ZV_FALSE};
    if (c.work_buffer > 0) zvAllocPluginBuffer(opened.plugin, c.work_buffer);
    const int taken = zvWritePluginDoubleWeighted(
        opened.plugin, sound.samples.data(), static_cast<int>(sound.samples.size()), 1.0);
    return {taken, zvCloseFilePlugin(opened.plugin)};
  }
};

TEST_P(FullStorage, CloseFailsAndTheFileReadsBackWhatReachedTheDisk) {
  const auto& [c, storage] = GetParam();
  std::string file = path(c.file_name);
  std::optional<fullstorage::SmallTmpfs> tmpfs;
  if (storage == Storage::kSmallTmpfs) {
    tmpfs.emplace(path("small"));
    if (!tmpfs->mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
    file = path("small/" + c.file_name);
  }
  const Sound sound = exactSound(c.samp_bit, kChannels, c.samp_freq, c.frames);
  const auto [taken, closed] = writeOut(file, sound, c, storage);
  // Not everything reached the disk, so the close must not report success,
  // whether or not a write was refused before it.
  EXPECT_EQ(closed, ZV_FALSE);
  EXPECT_LE(taken, static_cast<int>(sound.samples.size()));

  const Judged judged = judge(file);
  ASSERT_TRUE(judged.opened) << sf_strerror(nullptr);
  EXPECT_EQ(judged.read_error, SF_ERR_NO_ERROR);
  const auto frames_read = static_cast<sf_count_t>(judged.samples.size() / kChannels);
  EXPECT_GT(frames_read, 0);
  EXPECT_LE(frames_read * kChannels, taken);
  if (c.length == Length::kCounted) {
    EXPECT_EQ(judged.claimed_frames, frames_read);
  } else if (c.length == Length::kUnknown) {
    EXPECT_EQ(judged.claimed_frames, SF_COUNT_MAX);
  }
  if (c.lossless) {
    for (std::size_t i = 0; i < judged.samples.size(); ++i)
      ASSERT_EQ(judged.samples[i], sound.samples[i]) << "sample " << i;
  }
  const auto file_size = static_cast<sf_count_t>(fs::file_size(file));
  if (c.frame_bytes > 0) {
    // A header of at most 4 KiB, then every whole frame that got there.
    EXPECT_GE(frames_read * c.frame_bytes, file_size - 4096 - c.frame_bytes);
  }
  if (const auto riff = fullstorage::readRiffSizes(file)) {
    EXPECT_EQ(riff->riff_end, riff->file_size);
    EXPECT_EQ(riff->data_end, riff->file_size);
    EXPECT_EQ(riff->data_end - riff->data_start,
              static_cast<std::uint64_t>(frames_read * c.frame_bytes));
  }
}

// Noise, which no codec shrinks much, sized for about 100 KB of file.
const FormatCase kFormats[] = {
    {"w16.wav", "output_wav", "", 16, 44100.0, 25000, true, 4, Length::kCounted},
    {"w24.wav", "output_wav", "", 24, 44100.0, 16000, true, 6, Length::kCounted},
    // The whole sound in one write, which goes from the caller's memory.
    {"b16.wav", "output_wav", "", 16, 44100.0, 25000, true, 4, Length::kCounted, 1 << 20},
    {"b33.wav", "output_wav", "", 33, 44100.0, 12500, true, 8, Length::kCounted, 1 << 20},
    {"x16.wav", "output_wav", "wavex", 16, 44100.0, 25000, true, 4, Length::kCounted},
    {"r16.rf64", "output_wav", "rf64", 16, 44100.0, 25000, true, 4, Length::kCounted},
    {"a16.aiff", "output_sndfile", "", 16, 44100.0, 25000, true, 4, Length::kCounted},
    {"a24.aiff", "output_sndfile", "", 24, 44100.0, 16000, true, 6, Length::kCounted},
    {"c16.caf", "output_sndfile", "", 16, 44100.0, 25000, true, 4, Length::kCounted},
    {"c33.caf", "output_sndfile", "", 33, 44100.0, 12500, true, 8, Length::kCounted},
    {"u16.au", "output_sndfile", "", 16, 44100.0, 25000, true, 4, Length::kCounted},
    {"w16.w64", "output_sndfile", "", 16, 44100.0, 25000, true, 4, Length::kCounted},
    {"f16.flac", "output_sndfile", "", 16, 44100.0, 28000, true, 0, Length::kUnknown},
    {"f24.flac", "output_sndfile", "", 24, 44100.0, 20000, true, 0, Length::kUnknown},
    {"v.ogg", "output_sndfile", "", 16, 44100.0, 441000, false, 0, Length::kUnknown},
    {"o.opus", "output_sndfile", "", 16, 48000.0, 240000, false, 0, Length::kUnknown},
    {"m.mp3", "output_sndfile", "", 16, 44100.0, 441000, false, 0, Length::kEstimated},
};

INSTANTIATE_TEST_SUITE_P(
    Writers, FullStorage,
    ::testing::Combine(::testing::ValuesIn(kFormats),
                       ::testing::Values(Storage::kLimitInTheRun, Storage::kLimitAtClose,
                                         Storage::kSmallTmpfs)),
    [](const auto& info) {
      return testName(std::get<0>(info.param).file_name) + "_" +
             storageName(std::get<1>(info.param));
    });

}  // namespace
}  // namespace shipped
