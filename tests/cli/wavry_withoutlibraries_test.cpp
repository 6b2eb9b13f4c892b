// wavry on a machine without libsoxr or ALSA's library: a run that needs
// one is refused with the loader's reason in the player's words, and a
// run that does not still converts. (libsndfile and FFmpeg have theirs in
// wavry_nosndfile_test.cpp and wavry_ffmpeg_test.cpp.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/soundfiles.h"
#include "tests/cli/wavryfixture.h"

namespace {

using namespace wavrytest;

class WavryWithoutLibrariesTest : public WavryTest {
 protected:
  void SetUp() override {
    WavryTest::SetUp();
    if (!canHideLibraries()) GTEST_SKIP() << "no mount namespace for this user";
    // Had the library not been hidden after all, nothing plays aloud.
    useAlsaFile();
  }
};

TEST_F(WavryWithoutLibrariesTest, ARunThatNeedsTheLibrarySaysWhyAndOthersStillConvert) {
  const std::string in = make("in.wav", ramp16(2, 8000, 800));
  const struct {
    const char* soname;
    std::vector<std::string> needing;
    std::string starts;  // the whole line up to the loader's reason
    std::string ends;    // the rest of the line after it
  } cases[] = {
      {"libsoxr.so.0",
       {"-or", "16000", "-O", path("resampled.wav")},
       "Can't change the sampling rate: libsoxr.so.0 cannot be loaded (",
       "); install libsoxr0 to change rates\n"},
      {"libasound.so.2",
       {"-op", "output_audio"},
       "Playback through output_audio: the ALSA library libasound.so.2 cannot be loaded\n",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.soname);
    std::vector<std::string> args = {"-nosetup", "-q"};
    args.insert(args.end(), c.needing.begin(), c.needing.end());
    args.push_back(in);
    const ProgramResult refused = wavryWithout(c.soname, args);
    EXPECT_NE(refused.status, 0);
    const std::size_t at = refused.err.find(c.starts);
    ASSERT_NE(at, std::string::npos) << refused.err;
    const std::size_t line_end = refused.err.find('\n', at);
    ASSERT_NE(line_end, std::string::npos) << refused.err;
    const std::string line = refused.err.substr(at, line_end + 1 - at);
    EXPECT_TRUE(line.ends_with(c.ends)) << line;
    EXPECT_EQ(count(refused.err, "cannot be loaded"), 1u) << refused.err;

    const ProgramResult plain =
        wavryWithout(c.soname, {"-nosetup", "-q", "-ob", "8", "-O", path("plain.wav"), in});
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(plain.err, "");
  }
}

}  // namespace
