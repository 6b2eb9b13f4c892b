#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

#include "runtime/diagnostics.h"
#include "runtime/files.h"
#include "tests/support/fsfixtures.h"
#include "tests/support/capturedstream.h"

namespace {

namespace fs = std::filesystem;

std::string warning(const std::string& name, int error) {
  return "Can't open file: " + name + " (error code = " + std::to_string(error) + ")\n";
}

// Runs in a private current directory with all three standard streams
// recorded as temporary files.
class OpenFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::fputs("typed input\n", in_.file());
    std::rewind(in_.file());
    zvSetStdStreams(in_.file(), out_.file(), err_.file());
  }
  void TearDown() override { zvSetStdStreams(nullptr, nullptr, nullptr); }

  fsfixtures::TempDir tmp_;
  fsfixtures::ScopedCurrentDir cwd_{tmp_.path()};
  CapturedStream in_;
  CapturedStream out_;
  CapturedStream err_;
};

enum class Stream { In, Out };

TEST_F(OpenFileTest, StandardNamesGiveTheRecordedStreams) {
  const struct {
    const char* name;
    const char* mode;
    Stream stream;
  } cases[] = {
      {"-", "r", Stream::In},          {"-", "rb", Stream::In},
      {"-", "r+", Stream::In},         {"stdin", "r", Stream::In},
      {"stdin", "w", Stream::In},      {"stdin", "a", Stream::In},
      {"/some/dir/stdin", "w", Stream::In}, {"d:\\x\\stdin", "r", Stream::In},
      {"dir/-", "r", Stream::In},      {"-", "w", Stream::Out},
      {"-", "wb", Stream::Out},        {"stdout", "r", Stream::Out},
      {"stdout", "a", Stream::Out},    {"x/stdout", "w", Stream::Out},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " mode " + c.mode);
    EXPECT_EQ(zvOpenFile(c.name, c.mode), c.stream == Stream::In ? in_.file() : out_.file());
  }
  EXPECT_EQ(err_.text(), "");
  EXPECT_TRUE(fs::is_empty(tmp_.path()));
}

TEST_F(OpenFileTest, DashInAnotherModeIsAFileNamedDash) {
  for (const char* mode : {"a", "a+"}) {
    SCOPED_TRACE(mode);
    std::FILE* file = zvOpenFile("-", mode);
    ASSERT_NE(file, nullptr);
    EXPECT_NE(file, in_.file());
    EXPECT_NE(file, out_.file());
    std::fputs(mode, file);
    EXPECT_EQ(zvCloseFile(file), 0);
  }
  EXPECT_EQ(fsfixtures::readFile(tmp_ / "-"), "aa+");
}

TEST_F(OpenFileTest, OtherNamesOpenTheirFiles) {
  fsfixtures::writeFile(tmp_ / "data.txt", "contents");
  std::FILE* file = zvOpenFile((tmp_ / "data.txt").c_str(), "r");
  ASSERT_NE(file, nullptr);
  char line[32] = "";
  ASSERT_NE(std::fgets(line, sizeof line, file), nullptr);
  EXPECT_STREQ(line, "contents");
  EXPECT_EQ(zvCloseFile(file), 0);
}

TEST_F(OpenFileTest, FileThatCannotBeOpenedIsWarnedAbout) {
  fs::create_directory(tmp_.path() / "dir");
  const struct {
    std::string name;
    const char* mode;
    int error;
  } cases[] = {
      {tmp_ / "missing.txt", "r", ENOENT},
      {"STDIN", "r", ENOENT},  // the standard names are case-sensitive
      {tmp_ / "no/such/dir/out.wav", "w", ENOENT},
      {tmp_ / "dir", "w", EISDIR},
      {tmp_ / "dir", "r", EISDIR},  // would open, but holds no lines
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string before = err_.text();
    EXPECT_EQ(zvOpenFile(c.name.c_str(), c.mode), nullptr);
    EXPECT_EQ(err_.text(), before + warning(c.name, c.error));
  }
}

TEST_F(OpenFileTest, MissingNameOrModeOpensNothingQuietly) {
  const struct {
    const char* name;
    const char* mode;
  } cases[] = {{nullptr, "r"}, {"", "r"}, {"-", nullptr}, {"-", ""}, {"x", ""}};
  for (const auto& c : cases) EXPECT_EQ(zvOpenFile(c.name, c.mode), nullptr);
  EXPECT_EQ(err_.text(), "");
  EXPECT_TRUE(fs::is_empty(tmp_.path()));
}

TEST_F(OpenFileTest, ClosingTheStandardStreamsLeavesThemOpen) {
  std::FILE* out = zvOpenFile("stdout", "w");
  EXPECT_EQ(zvCloseFile(out), 0);
  std::fputs("still open", out);
  EXPECT_EQ(out_.text(), "still open");

  std::FILE* in = zvOpenFile("-", "r");
  EXPECT_EQ(zvCloseFile(in), 0);
  char line[32] = "";
  ASSERT_NE(std::fgets(line, sizeof line, in), nullptr);
  EXPECT_STREQ(line, "typed input\n");

  EXPECT_EQ(zvCloseFile(nullptr), EOF);
}

TEST_F(OpenFileTest, WithoutRecordedStreamsTheStandardNamesGiveNothing) {
  zvSetStdStreams(nullptr, nullptr, err_.file());
  EXPECT_EQ(zvOpenFile("-", "r"), nullptr);
  EXPECT_EQ(zvOpenFile("stdout", "w"), nullptr);
  EXPECT_TRUE(fs::is_empty(tmp_.path()));
}

}  // namespace
