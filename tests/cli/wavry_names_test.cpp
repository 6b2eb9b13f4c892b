// wavry keeps every file name as typed and whole: output and parameter
// files with '|' or '@' in them or past the 191 bytes of an option value,
// inputs and a current directory past 255 bytes, and plugin directories
// past them. A cut or rewritten name would be some other file, perhaps one
// of the user's.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/soundfiles.h"
#include "tests/cli/wavryfixture.h"
#include "tests/support/runprogram.h"

namespace {

using namespace wavrytest;

constexpr const char* kUsersData = "the user's own file\n";

class WavryNamesTest : public WavryTest {
 protected:
  // A directory below the test's own whose path passes 300 bytes.
  fs::path deepDir() const {
    fs::path deep = dir_ / "deep";
    while (deep.string().size() <= 300) deep /= std::string(60, 'd');
    fs::create_directories(deep);
    return deep;
  }

  // The absolute name of total length bytes in the test's directory.
  std::string nameOfLength(std::size_t length) const {
    return path(std::string(length - path("").size(), 'n'));
  }
};

struct WrittenName {
  std::string typed;   // the name on the command line, run in the test's directory
  std::string victim;  // what the name was once cut or rewritten to
};

std::vector<WrittenName> writtenNames(const std::string& long_name) {
  return {{long_name, long_name.substr(0, 191)}, {"keep|new.wav", "keep"}, {"@c.wav", "c.wav"}};
}

TEST_F(WavryNamesTest, OutputFileIsTheNameAsTypedAndNoOther) {
  const std::string in = make("in.wav", ramp16(1, 8000, 100));
  for (const WrittenName& c : writtenNames(nameOfLength(196))) {
    SCOPED_TRACE(c.typed.substr(0, 40));
    const fs::path written = dir_ / c.typed, victim = dir_ / c.victim;
    writeFile(victim, kUsersData);
    ProgramResult result = wavry({"-q", "-O", c.typed, in});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out.find("\nOutput Filename: " + c.typed + "\n"), 0u) << result.out;
    EXPECT_EQ(readSound(written.string()).frames(), 100);
    EXPECT_EQ(readFile(victim), kUsersData);
    fs::remove(written);
  }
}

TEST_F(WavryNamesTest, OutputParameterFileIsTheNameAsTypedAndNoOther) {
  const std::string in = make("in.wav", ramp16(1, 8000, 100));
  for (const WrittenName& c : writtenNames(nameOfLength(196))) {
    SCOPED_TRACE(c.typed.substr(0, 40));
    const fs::path victim = dir_ / c.victim;
    writeFile(victim, kUsersData);
    ProgramResult result = wavry({"-q", "-oparam", c.typed, "-O", path("out.wav"), in});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "Output Parameter File: " + c.typed + "\n");
    EXPECT_TRUE(contains(readFile(dir_ / c.typed), "output_plugin output_audio\n"));
    EXPECT_EQ(readFile(victim), kUsersData);
    EXPECT_EQ(readFile(setupFile()), "");
  }
}

TEST_F(WavryNamesTest, InputParameterFileIsTheNameAsTyped) {
  const std::string in = make("in.wav", ramp16(1, 8000, 100));
  writeFile(path("@in.txt"), "output_gain 0.5\n");
  writeFile(path("in.txt"), "output_gain 0.25\n");
  ProgramResult result = wavry({"-q", "-iparam", "@in.txt", "-O", path("out.wav"), in});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "Input Parameter File: @in.txt\n");
  EXPECT_TRUE(contains(readFile(setupFile()), "output_gain 0.500000\n"));
}

TEST_F(WavryNamesTest, InputsAndCurrentDirectoryPast255BytesReadTheirOwnFiles) {
  const fs::path deep = deepDir();
  const SoundFile sound = ramp16(1, 8000, 100);
  ASSERT_TRUE(writeSound((deep / "in.wav").string(), sound));
  const std::string relative = fs::relative(deep / "in.wav", dir_).string();
  ASSERT_GT(path(relative).size(), 255u);
  const struct {
    fs::path run_in;
    std::string input;
  } cases[] = {
      {dir_, (deep / "in.wav").string()},
      {dir_, relative},
      {deep, "in.wav"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input.substr(0, 40));
    ProgramResult result = runner_->run(WAVRY_PATH, {"-O", path("out.wav"), c.input}, c.run_in);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(contains(result.out, "Input Filename: " + (deep / "in.wav").string() + "\n"));
    EXPECT_EQ(readSound(path("out.wav")).samples, sound.samples);
  }
}

TEST_F(WavryNamesTest, PluginDirectoriesPast255BytesAreSearched) {
  const fs::path deep = deepDir() / "a|@b";
  fs::create_directories(deep);
  fs::copy_file(fs::path(WAVRY_PATH).parent_path() / "plugins" / "output_wav.so",
                deep / "deepwriter.so");
  const std::string in = make("in.wav", ramp16(1, 8000, 100));
  const struct {
    const char* label;
    std::string plugin_path;
    std::vector<std::string> options;
  } cases[] = {
      {"-path", path("plugins"), {"-path", deep.string()}},
      {"ZV_PLUGIN_PATH", deep.string(), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    runner_->set("ZV_PLUGIN_PATH", c.plugin_path);
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"-q", "-op", "deepwriter", "-O", path("out.wav"), in});
    fs::remove(path("out.wav"));
    ProgramResult result = wavry(args);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(readSound(path("out.wav")).frames(), 100);
  }
}

}  // namespace
