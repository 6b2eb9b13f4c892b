// wavry converting into a file that cannot grow any more: status 1 and a
// message naming the file, whether the run or the close met the end of the
// room, and a file left that reads back as far as it got.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/cli/soundfiles.h"
#include "tests/cli/wavryfixture.h"
#include "tests/support/fullstorage.h"

namespace {

using namespace wavrytest;

// 96 000 bytes of samples: more than one 64 KiB buffer of the writer, less
// than two.
constexpr int kFrames = 48000;

// Past the first buffer: the last one fails when the file is closed.
constexpr std::uintmax_t kLimitAtClose = 69632;
// Within the first buffer: its write fails during the run.
constexpr std::uintmax_t kLimitInTheRun = 40960;

class WavryFullStorageTest : public WavryTest {
 protected:
  std::string input() { return make("in.wav", ramp16(1, 48000, kFrames)); }

  // Runs wavry into output and checks the status, the message and the
  // file it leaves.
  void expectFailedOutput(const std::string& output, const std::vector<std::string>& options,
                          const std::string& message) {
    const SoundFile original = readSound(path("in.wav"));
    std::vector<std::string> args = options;
    for (const std::string& arg : {std::string("-q"), std::string("-O"), output, path("in.wav")})
      args.push_back(arg);
    const ProgramResult result = wavry(args);
    EXPECT_EQ(result.status, 1) << output;
    EXPECT_EQ(result.err, message + output + "\n");

    const SoundFile left = readSound(output);
    ASSERT_NE(left.format, 0) << output << " does not open";
    EXPECT_GT(left.frames(), 0) << output;
    EXPECT_LT(left.frames(), kFrames) << output;
    for (std::size_t i = 0; i < left.samples.size(); ++i)
      ASSERT_EQ(left.samples[i], original.samples[i]) << output << " sample " << i;
    if (const auto riff = fullstorage::readRiffSizes(output)) {
      EXPECT_EQ(riff->riff_end, riff->file_size) << output;
      EXPECT_EQ(riff->data_end, riff->file_size) << output;
      EXPECT_EQ(riff->data_end - riff->data_start, static_cast<std::uint64_t>(left.frames() * 2))
          << output;
    }
  }
};

constexpr const char* kCloseMessage = "Can't close output file: ";
constexpr const char* kWriteMessage = "Can't write output file: ";

TEST_F(WavryFullStorageTest, FileSizeLimitReachedDuringTheRunOrAtClose) {
  input();
  const std::vector<std::string> by_name = {"-op", ""};
  const struct {
    std::string output;
    std::vector<std::string> options;
    std::uintmax_t limit;
    const char* message;
  } cases[] = {
      {"at-close.wav", {}, kLimitAtClose, kCloseMessage},
      {"in-run.wav", {}, kLimitInTheRun, kWriteMessage},
      {"at-close.rf64", {"-OF", "rf64"}, kLimitAtClose, kCloseMessage},
      {"in-run.rf64", {"-OF", "rf64"}, kLimitInTheRun, kWriteMessage},
      {"at-close.caf", by_name, kLimitAtClose, kCloseMessage},
      {"in-run.caf", by_name, kLimitInTheRun, kWriteMessage},
      {"at-close.aiff", by_name, kLimitAtClose, kCloseMessage},
  };
  for (const auto& c : cases) {
    runner_->limitFileSize(c.limit);
    expectFailedOutput(path(c.output), c.options, c.message);
  }
}

// The disk that fills: 96 000 bytes of samples on a 64 KiB file system.
TEST_F(WavryFullStorageTest, FullDiskAtClose) {
  input();
  const fullstorage::SmallTmpfs tmpfs(path("small"));
  if (!tmpfs.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
  expectFailedOutput(path("small/out.wav"), {}, kCloseMessage);
  fs::remove(path("small/out.wav"));
  expectFailedOutput(path("small/out.caf"), {"-op", ""}, kCloseMessage);
}

}  // namespace
