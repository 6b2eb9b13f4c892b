// Inputs whose names begin with '-': "--" ends the options, and a name
// taken as an option is named with the two ways to write it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/wavryfixture.h"

namespace {

using namespace wavrytest;

const std::string kNamed =
    "-loud.wav is not an option; to convert a file of that name, write -- -loud.wav or "
    "./-loud.wav\n";

class WavryDashNamesTest : public WavryTest {
 protected:
  void SetUp() override {
    WavryTest::SetUp();
    make("-loud.wav", ramp16(1, 8000, 300));
    make("in.wav", ramp16(1, 8000, 100));
  }
};

TEST_F(WavryDashNamesTest, DoubleDashMakesTheRestFiles) {
  const ProgramResult result = wavry({"-q", "-O", "out.wav", "--", "-loud.wav", "in.wav"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(readSound(path("out.wav")).frames(), 400);
}

TEST_F(WavryDashNamesTest, AFileTakenAsAnOptionIsNamed) {
  const struct {
    std::vector<std::string> args;
    std::string err;
    int status;
    int frames;  // in out.wav, or -1 for none
  } cases[] = {
      {{"-O", "out.wav", "-loud.wav"}, kNamed + "Not enough files.\n", 1, -1},
      {{"-q", "-O", "out.wav", "-loud.wav", "in.wav"}, kNamed, 0, 100},
      // A name that is no file is an unknown option, as it always was.
      {{"-q", "-O", "out.wav", "-soft.wav", "in.wav"}, "", 0, 100},
      {{"-O", "out.wav", "-soft.wav"}, "Not enough files.\n", 1, -1},
      // The value of an option is no input.
      {{"-q", "-oparam", "-loud.wav", "-O", "out.wav"}, "Not enough files.\n", 1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    fs::remove(path("out.wav"));
    const ProgramResult result = wavry(c.args);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.err, c.err);
    if (c.frames >= 0) {
      EXPECT_EQ(readSound(path("out.wav")).frames(), c.frames);
    }
    EXPECT_EQ(readSound(path("-loud.wav")).frames(), 300);
  }
}

TEST_F(WavryDashNamesTest, UnknownOptionsAreStillWarnedAbout) {
  const ProgramResult result = wavry({"-O", "out.wav", "-zz", "-loud.wav", "in.wav"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(contains(result.err, "Unknown option: -zz (ignored)\n" + kNamed)) << result.err;
}

}  // namespace
