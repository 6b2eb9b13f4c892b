/*
 * Checks file lookups by name: zvGetFileInfo with its directory flag and size, and zvExists and
 * zvIsFile on the same names. The fixture builds a temporary directory with a five-byte file, an
 * empty file and a subdirectory, and records a captured stream for diagnostics. Each test then
 * compares return values, out-parameters or the trace text left in that stream.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "runtime/diagnostics.h"
#include "runtime/fileinfo.h"
#include "tests/support/fsfixtures.h"
#include "tests/support/capturedstream.h"

namespace {

namespace fs = std::filesystem;

class FileInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(tmp_.path() / "dir");
    fsfixtures::writeFile(tmp_ / "five", "12345");
    fsfixtures::writeFile(tmp_ / "empty", "");
    zvSetStdStreams(nullptr, nullptr, err_.file());
  }
  // The library must let go of the captured stream before err_ is destroyed, and the fixture's
  // members outlive this call. Resetting the level keeps one test's tracing out of the next.
  void TearDown() override {
    zvSetStdStreams(nullptr, nullptr, nullptr);
    zvSetDebugLevel(-1);
  }
  fsfixtures::TempDir tmp_;
  CapturedStream err_;
};

TEST_F(FileInfoTest, FilesReportTheirSize) {
  const struct {
    std::string path;
    std::uint64_t size;
  } cases[] = {{tmp_ / "five", 5}, {tmp_ / "empty", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // Starting values that no expected result uses, so a parameter left unwritten is noticed.
    int is_dir = -1;
    std::uint64_t size = 99;
    EXPECT_EQ(zvGetFileInfo(c.path.c_str(), &is_dir, &size), 1);
    EXPECT_EQ(is_dir, 0);
    EXPECT_EQ(size, c.size);
    EXPECT_EQ(zvExists(c.path.c_str()), 1);
    EXPECT_EQ(zvIsFile(c.path.c_str()), 1);
  }
}

TEST_F(FileInfoTest, SizeBeyond32BitsIsKeptWhole) {
  const std::string big = tmp_ / "sparse";
  // 5 GiB + 3 is 5368709123; kept in 32 bits it would come back as 1073741827.
  const std::uint64_t five_gib = 5ull << 30;
  fsfixtures::writeFile(big, "");
  fs::resize_file(big, five_gib + 3);  // sparse: no real disk space
  std::uint64_t size = 0;
  EXPECT_EQ(zvGetFileInfo(big.c_str(), nullptr, &size), 1);
  EXPECT_EQ(size, five_gib + 3);
}

TEST_F(FileInfoTest, DirectoriesExistButAreNoFiles) {
  for (const std::string& dir : {tmp_ / "dir", tmp_ / "dir/", tmp_.str()}) {
    SCOPED_TRACE(dir);
    int is_dir = -1;
    EXPECT_EQ(zvGetFileInfo(dir.c_str(), &is_dir, nullptr), 1);
    EXPECT_EQ(is_dir, 1);
    EXPECT_EQ(zvExists(dir.c_str()), 1);
    EXPECT_EQ(zvIsFile(dir.c_str()), 0);
  }
}

TEST_F(FileInfoTest, MissingNamesLeaveTheOutParametersAlone) {
  const std::string missing = tmp_ / "missing";
  // Here a plain file stands where a directory is needed, which fails differently from a missing
  // name.
  const std::string under_file = tmp_ / "five/x";
  for (const char* path : {missing.c_str(), under_file.c_str(), "", static_cast<const char*>(nullptr)}) {
    SCOPED_TRACE(path ? path : "(null)");
    int is_dir = -1;
    std::uint64_t size = 99;
    EXPECT_EQ(zvGetFileInfo(path, &is_dir, &size), 0);
    EXPECT_EQ(is_dir, -1);
    EXPECT_EQ(size, 99u);
    EXPECT_EQ(zvExists(path), 0);
    EXPECT_EQ(zvIsFile(path), 0);
  }
}

TEST_F(FileInfoTest, EachLookupTracesAtLevel50) {
  zvSetDebugLevel(50);
  zvExists((tmp_ / "five").c_str());
  zvExists((tmp_ / "missing").c_str());
  zvExists("");  // refused before the platform is asked: no trace
  EXPECT_EQ(err_.text(),
            "zvGetFileInfo: GetFileAttributesEx OK\n"
            "zvGetFileInfo: GetFileAttributesEx failed\n");
  const std::string before = err_.text();
  // One below the threshold, so the text must stay as it was.
  zvSetDebugLevel(49);
  zvExists((tmp_ / "five").c_str());
  EXPECT_EQ(err_.text(), before);
}

}  // namespace
