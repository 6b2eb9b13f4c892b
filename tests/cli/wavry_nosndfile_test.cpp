// wavry on a machine without libsndfile: its plugins still load, plain WAV
// and FLAC files are written with their own code and plain WAV read so,
// the types only libsndfile writes are refused with the loader's reason,
// and the reader says once why the other files are not supported.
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

// input_sndfile reads a plain WAV with its own code and says nothing; a
// file only libsndfile reads brings the reason, once.
TEST_F(WavryNoSndfileTest, PlainWavIsStillReadAndWrittenAndTheReaderSaysWhyOnce) {
  const SoundFile sound = ramp16(2, 8000, 800);
  const std::string in = make("in.wav", sound);
  const ProgramResult plain = wavryWithout(kSoname, {"-nosetup", "-q", "-O", path("out.wav"), in});
  EXPECT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(plain.err, "");
  const SoundFile written = readSound(path("out.wav"));
  EXPECT_TRUE(isWave(written, SF_FORMAT_PCM_16));
  EXPECT_EQ(written.samples, sound.samples);

  SoundFile aiff = sound;
  aiff.format = SF_FORMAT_AIFF | SF_FORMAT_PCM_16;
  const std::string other = make("in.aiff", aiff);
  const ProgramResult refused =
      wavryWithout(kSoname, {"-nosetup", "-q", "-O", path("out2.wav"), other, in});
  const std::string said = std::string("input_sndfile: ") + kSoname + " cannot be loaded: ";
  EXPECT_TRUE(contains(refused.err, said)) << refused.err;
  EXPECT_EQ(count(refused.err, "cannot be loaded"), 1u) << refused.err;
}

// Each writer of a type libsndfile writes refuses it with the reason,
// and leaves no file behind.
TEST_F(WavryNoSndfileTest, TypesOnlyLibsndfileWritesAreRefusedWithTheReason) {
  const std::string in = make("in.wav", ramp16(1, 8000, 80));
  const struct {
    const char* name;
    const char* plugin;
  } cases[] = {{"out.aiff", "output_sndfile"}, {"out.rf64", "output_wav"}};
  for (const auto& c : cases) {
    const ProgramResult result = wavryWithout(kSoname, {"-nosetup", "-q", "-O", path(c.name), in});
    EXPECT_NE(result.status, 0) << c.name;
    const std::string reason = "Output " + path(c.name) + " through " + c.plugin + ": " + kSoname +
                               " cannot be loaded: ";
    EXPECT_TRUE(contains(result.err, reason)) << c.name << ": " << result.err;
    EXPECT_FALSE(fs::exists(path(c.name))) << c.name;
  }
}

// The loader's own report of what it maps: a plain WAV converted into a
// plain WAV maps no libsndfile; an AIFF output does. A FLAC output maps
// libFLAC, and no libsndfile.
TEST_F(WavryTest, OnlyARunThatNeedsLibsndfileLoadsIt) {
  const std::string in = make("in.wav", ramp16(2, 8000, 800));
  runner_->set("LD_DEBUG", "libs");
  const ProgramResult plain = wavry({"-nosetup", "-q", "-O", path("out.wav"), in});
  ASSERT_EQ(plain.status, 0);
  EXPECT_FALSE(contains(plain.err, kSoname)) << plain.err;
  const ProgramResult aiff = wavry({"-nosetup", "-q", "-O", path("out.aiff"), in});
  ASSERT_EQ(aiff.status, 0);
  EXPECT_TRUE(contains(aiff.err, kSoname)) << aiff.err;
  const ProgramResult flac = wavry({"-nosetup", "-q", "-O", path("out.flac"), in});
  ASSERT_EQ(flac.status, 0);
  EXPECT_FALSE(contains(flac.err, kSoname)) << flac.err;
  EXPECT_TRUE(contains(flac.err, "libFLAC.so.12")) << flac.err;
}

// FLAC is written through libFLAC alone, without libsndfile; without
// libFLAC it is refused with the loader's reason, and no file is left.
TEST_F(WavryNoSndfileTest, FlacNeedsLibflacAndNotLibsndfile) {
  const SoundFile sound = ramp16(2, 8000, 800);
  const std::string in = make("in.wav", sound);
  const ProgramResult written =
      wavryWithout(kSoname, {"-nosetup", "-q", "-O", path("out.flac"), in});
  EXPECT_EQ(written.status, 0) << written.err;
  EXPECT_EQ(readSound(path("out.flac")).samples, sound.samples);

  const std::string libflac = "libFLAC.so.12";
  const ProgramResult refused =
      wavryWithout(libflac, {"-nosetup", "-q", "-O", path("no.flac"), in});
  EXPECT_NE(refused.status, 0);
  const std::string reason = "Output " + path("no.flac") + " through output_sndfile: " + libflac +
                             " cannot be loaded: ";
  EXPECT_TRUE(contains(refused.err, reason)) << refused.err;
  EXPECT_FALSE(fs::exists(path("no.flac")));
}

}  // namespace
