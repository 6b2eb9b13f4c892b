// The bash completion of wavry and plugvet, run in bash as the shell runs
// it: the words of a command line in, the candidates out.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/fsfixtures.h"
#include "tests/support/runprogram.h"

namespace {

namespace fs = std::filesystem;

const std::string kFixtures = ZV_FIXTURE_PLUGIN_DIR;

class CompletionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    runner_ = ProgramRunner::withPrivateHome(scratch_);
    // The programs as an installed copy finds them: on the PATH.
    runner_->set("PATH", fs::path(PLUGVET_PATH).parent_path().string() + ":/usr/bin:/bin");
    runner_->set("ZV_PLUGIN_PATH", kFixtures + "/io_output;" + kFixtures + "/good_single");
  }

  // The candidates for the last word, sorted.
  std::vector<std::string> complete(const std::vector<std::string>& words) {
    std::vector<std::string> args = {
        "-c",
        "source \"$0\"; COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1)); _zv_$1; "
        "printf '%s\\n' \"${COMPREPLY[@]}\"",
        ZV_COMPLETION_SCRIPT};
    args.insert(args.end(), words.begin(), words.end());
    const ProgramResult result = runner_->run("bash", args, scratch_);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    std::vector<std::string> candidates;
    std::istringstream lines(result.out);
    for (std::string line; std::getline(lines, line);) {
      if (!line.empty()) candidates.push_back(line);
    }
    std::sort(candidates.begin(), candidates.end());
    return candidates;
  }

  fsfixtures::TempDir temp_;
  const fs::path scratch_ = temp_.path();
  std::unique_ptr<ProgramRunner> runner_;
};

using Words = std::vector<std::string>;

TEST_F(CompletionTest, CompletesOptionsPluginNamesAndFileTypes) {
  const struct {
    Words words;
    Words candidates;
  } cases[] = {
      // Writers only, from the search path.
      {{"wavry", "-op", ""},
       {"io_output", "output_audio", "output_ffmpeg", "output_sndfile", "output_wav"}},
      {{"wavry", "-oplugin", "output_s"}, {"output_sndfile"}},
      // The types of the writer on the line, else of every writer.
      {{"wavry", "-op", "io_output", "-OF", ""}, {"raw", "zvf"}},
      {{"wavry", "-OF", "w"}, {"w64", "wav", "wavex", "webm", "webm-vorbis"}},
      // The player's options and those it passes to the raw reader.
      {{"wavry", "-so"}, {"-so", "-song"}},
      {{"wavry", "-fr"}, {"-freq"}},
      // The output's format: widths and dither types, nothing for a rate.
      {{"wavry", "-o"}, {"-o", "-ob", "-oc", "-offset", "-op", "-oparam", "-oplugin", "-or",
                         "-output"}},
      {{"wavry", "-ob", "3"}, {"32", "33"}},
      {{"wavry", "-dither", ""}, {"none", "tpdf"}},
      {{"wavry", "-or", ""}, {}},
      {{"plugvet", "-l"}, {"-list"}},
      // Every plugin that loads, and those of a -path on the line.
      {{"plugvet", "go"}, {"good_single"}},
      {{"plugvet", "-path", kFixtures + "/twin_a", "tw"}, {"twin"}},
      {{"plugvet", "-debug", ""}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(complete(c.words), c.candidates) << ::testing::PrintToString(c.words);
  }
}

TEST_F(CompletionTest, FilesAndDirectoriesWhereTheyAreTaken) {
  fs::create_directories(scratch_ / "dir");
  fsfixtures::writeFile(scratch_ / "in.wav", "");
  EXPECT_EQ(complete({"wavry", "in"}), Words{"in.wav"});
  EXPECT_EQ(complete({"wavry", "-path", "d"}), Words{"dir"});
  EXPECT_EQ(complete({"plugvet", "./in"}), Words{"./in.wav"});
}

}  // namespace
