// wavry on a machine without libsndfile: its plugins still load, output_wav
// writes plain WAV files with its own code, the types only libsndfile
// writes are refused with the loader's reason, and the reader says once
// why its files are not supported.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/soundfiles.h"
#include "tests/cli/wavryfixture.h"

namespace {

using namespace wavrytest;

constexpr char kSoname[] = "libsndfile.so.1";

class WavryNoSndfileTest : public WavryTest {
 protected:
  void SetUp() override {
    WavryTest::SetUp();
    if (!canHideLibraries()) GTEST_SKIP() << "no mount namespace for this user";
  }
};

// input_ffmpeg reads the WAV in its place; the reader's reason is said once.
TEST_F(WavryNoSndfileTest, PlainWavIsStillWrittenAndTheReaderSaysWhyOnce) {
  const SoundFile sound = ramp16(2, 8000, 800);
  const std::string in = make("in.wav", sound);
  const ProgramResult result = wavryWithout(kSoname, {"-nosetup", "-q", "-O", path("out.wav"), in});
  EXPECT_EQ(result.status, 0) << result.err;
  const std::string said =
      std::string("input_sndfile: ") + kSoname + " cannot be loaded: ";
  EXPECT_TRUE(contains(result.err, said)) << result.err;
  EXPECT_EQ(count(result.err, "cannot be loaded"), 1u) << result.err;
  const SoundFile written = readSound(path("out.wav"));
  EXPECT_TRUE(isWave(written, SF_FORMAT_PCM_16));
  EXPECT_EQ(written.samples, sound.samples);
}

// Each writer of a type libsndfile writes refuses it with the reason,
// and leaves no file behind.
TEST_F(WavryNoSndfileTest, TypesOnlyLibsndfileWritesAreRefusedWithTheReason) {
  const std::string in = make("in.wav", ramp16(1, 8000, 80));
  const struct {
    const char* name;
    const char* plugin;
  } cases[] = {{"out.flac", "output_sndfile"}, {"out.aiff", "output_sndfile"},
               {"out.rf64", "output_wav"}};
  for (const auto& c : cases) {
    const ProgramResult result = wavryWithout(kSoname, {"-nosetup", "-q", "-O", path(c.name), in});
    EXPECT_NE(result.status, 0) << c.name;
    const std::string reason = "Output " + path(c.name) + " through " + c.plugin + ": " + kSoname +
                               " cannot be loaded: ";
    EXPECT_TRUE(contains(result.err, reason)) << c.name << ": " << result.err;
    EXPECT_FALSE(fs::exists(path(c.name))) << c.name;
  }
}

}  // namespace
