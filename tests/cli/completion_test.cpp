// The bash completion of wavry and plugvet, run in bash as the shell runs
// it: the words of a command line in, the candidates out.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/fsfixtures.h"
#include "tests/support/pseudoterminal.h"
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
        "source \"$0\"; COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1)); "
        "_zv_$1 \"$1\" \"${COMP_WORDS[COMP_CWORD]}\" \"${COMP_WORDS[COMP_CWORD - 1]}\"; "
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
      {{"wavry", "-fade", ""}, {}},
      {{"wavry", "-fa"}, {"-fade"}},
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

// An interactive bash on a terminal, the completion sourced: a line is
// typed with real Tab presses, and the words that the shell then hands a
// command are read back, each as "[word]" on a line of its own.
class TypedCompletionTest : public CompletionTest {
 protected:
  void SetUp() override {
    CompletionTest::SetUp();
    const std::string bin = fs::path(PLUGVET_PATH).parent_path().string();
    shell_ = std::make_unique<PseudoTerminal>(
        std::vector<std::string>{"/bin/bash", "--norc", "--noprofile", "-i"},
        std::vector<std::string>{"PATH=" + bin + ":/usr/bin:/bin", "HOME=" + scratch_.string(),
                                 "TERM=dumb", "PS1=READY> ", "INPUTRC=/dev/null",
                                 "LANG=C.UTF-8", "LSAN_OPTIONS=" ZV_LSAN_OPTIONS},
        scratch_);
    ASSERT_TRUE(shell_->started());
    shell_->type("source " ZV_COMPLETION_SCRIPT "\r");
    ASSERT_TRUE(shell_->waitFor("READY> ", kWait));
  }

  // The words of the line that keys leave, Tabs completed: the line runs
  // with printf put before it, and an end mark after.
  Words typed(const std::string& keys) {
    const std::size_t from = shell_->received().size();
    shell_->type(keys + "\x01printf '[%s]\\n' \x05; echo @@''end\r");
    EXPECT_TRUE(shell_->waitFor("@@end\r\n", kWait, from)) << shell_->received().substr(from);
    Words words;
    std::istringstream lines(shell_->received().substr(from));
    for (std::string line; std::getline(lines, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.size() >= 2 && line.front() == '[' && line.back() == ']')
        words.push_back(line.substr(1, line.size() - 2));
    }
    return words;
  }

  static constexpr std::chrono::seconds kWait{10};
  std::unique_ptr<PseudoTerminal> shell_;
};

TEST_F(TypedCompletionTest, EveryFileNameCompletesWhole) {
  for (const char* name : {"sample one.wav", "it's.wav", "caf\u00e9.wav", "-loud.wav", "take:2.wav",
                           "gain=3.wav"})
    fsfixtures::writeFile(scratch_ / name, "");
  fs::create_directories(scratch_ / "dir two");
  fsfixtures::writeFile(scratch_ / "dir two" / "inner.wav", "");
  const struct {
    std::string keys;
    Words words;
  } cases[] = {
      {"wavry sam\t", {"wavry", "sample one.wav"}},
      {"wavry 'sam\t", {"wavry", "sample one.wav"}},
      {"wavry \"sample o\t", {"wavry", "sample one.wav"}},
      {"wavry it\t", {"wavry", "it's.wav"}},
      {"wavry caf\t", {"wavry", "caf\u00e9.wav"}},
      // Where readline ends a word, inside a name too.
      {"wavry take:\t", {"wavry", "take:2.wav"}},
      {"wavry ta\t", {"wavry", "take:2.wav"}},
      {"wavry gain=\t", {"wavry", "gain=3.wav"}},
      // A directory ends with '/', and completion goes on inside it.
      {"wavry di\tin\t", {"wavry", "dir two/inner.wav"}},
      {"wavry -O sam\t", {"wavry", "-O", "sample one.wav"}},
      {"wavry -O -lo\t", {"wavry", "-O", "-loud.wav"}},
      {"wavry -iparam it\t", {"wavry", "-iparam", "it's.wav"}},
      {"wavry -oparam 'caf\t", {"wavry", "-oparam", "caf\u00e9.wav"}},
      {"wavry -path di\t", {"wavry", "-path", "dir two/"}},
      {"wavry -- -lo\t", {"wavry", "--", "-loud.wav"}},
      {"plugvet ./sam\t", {"plugvet", "./sample one.wav"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(typed(c.keys), c.words) << ::testing::PrintToString(c.keys);
  }
}

}  // namespace
