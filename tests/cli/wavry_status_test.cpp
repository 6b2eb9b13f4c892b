// wavry's exit status tells how the run went: 0 when every input was
// converted, 1 for the run itself (usage, output), 2 when an input could
// not be opened, was not supported or could not be read to its end, 130
// when stopped. Errors are said even under -q.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/soundfiles.h"
#include "tests/cli/wavryfixture.h"

namespace {

using namespace wavrytest;

class WavryStatusTest : public WavryTest {
 protected:
  void SetUp() override {
    WavryTest::SetUp();
    // The host tests' readers: ".zvf" files tell why their read fails,
    // ".zvn" files cannot.
    const std::string fixtures = ZV_FIXTURE_PLUGIN_DIR;
    runner_->set("ZV_PLUGIN_PATH", fixtures + "/io_input;" + fixtures + "/io_input_notext");
  }

  // A mono fixture file of 3000 samples whose header ends with what its
  // reader is to do wrong.
  std::string fixtureFile(const std::string& name, const std::string& misbehaviour) {
    writeFile(path(name), "zvf 16 1 8000 " + misbehaviour + "\n" + std::string(2 * 3000, '\1'));
    return path(name);
  }

  // Frames of the output file, -1 when there is none.
  sf_count_t outputFrames() const {
    if (!fs::exists(path("out.wav"))) return -1;
    return readSound(path("out.wav")).frames();
  }
};

TEST_F(WavryStatusTest, EachWayARunEndsHasItsStatus) {
  const std::string good = make("good.wav", ramp16(1, 8000, 100));
  const std::string missing = path("missing.wav");
  writeFile(path("x.dat"), std::string(100, '\1'));
  writeFile(path("mute.zvf"), "zvf 16 0 8000\n");
  const std::string fails = fixtureFile("fails.zvf", "fail 2");
  const std::string fails_silently = fixtureFile("fails.zvn", "fail 2");
  const std::string stops = fixtureFile("stops.zvf", "raise 1");
  const struct {
    const char* label;
    std::vector<std::string> args;  // after "-q -buf 1000"
    int status;
    std::string err;
    sf_count_t output_frames;  // -1: no output file
  } cases[] = {
      {"converted", {"-O", path("out.wav"), good}, 0, "", 100},
      {"missing input, the next converts",
       {"-O", path("out.wav"), missing, good},
       2,
       "Can't open input file: " + missing + "\n",
       100},
      {"unsupported input skipped in silence", {"-so", "-O", path("out.wav"), path("x.dat")}, 2,
       "", -1},
      {"input without channels",
       {"-O", path("out.wav"), path("mute.zvf")},
       2,
       "This file has no channels or no sampling rate: " + path("mute.zvf") + "\n",
       -1},
      {"read error",
       {"-O", path("out.wav"), fails, good},
       2,
       "Read error in " + fails + " after 2000 frames: the fixture was told to fail\n",
       2100},
      {"read error the reader cannot explain",
       {"-O", path("out.wav"), fails_silently},
       2,
       "Read error in " + fails_silently + " after 2000 frames: the reader gave no reason\n",
       2000},
      {"output cannot be opened",
       {"-O", path("nodir/out.wav"), good},
       1,
       "Can't open output plugin.\nOutput " + path("nodir/out.wav") +
           " through output_wav: No such file or directory\n",
       -1},
      {"no input", {"-O", path("out.wav")}, 1, "Not enough files.\n", -1},
      {"stopped", {"-O", path("out.wav"), stops, good}, 130, "", 2000},
      {"stopped after a failed input",
       {"-O", path("out.wav"), missing, stops},
       130,
       "Can't open input file: " + missing + "\n",
       2000},
  };
  for (const auto& c : cases) {
    fs::remove(path("out.wav"));
    writeFile(setupFile(), "");  // settings persist: each case from the defaults
    std::vector<std::string> args = {"-q", "-buf", "1000"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ProgramResult result = wavry(args);
    EXPECT_EQ(result.status, c.status) << c.label;
    EXPECT_EQ(result.err, c.err) << c.label;
    EXPECT_EQ(outputFrames(), c.output_frames) << c.label;
  }
}

// The run completed, converted an input and its settings were valid: they
// are kept although another input failed.
TEST_F(WavryStatusTest, SettingsAreSavedWhenAnInputFailed) {
  ProgramResult result = wavry({"-q", "-g", "0.5", "-O", path("out.wav"), path("missing.wav"),
                                make("in.wav", ramp16(1, 8000, 10))});
  EXPECT_EQ(result.status, 2);
  EXPECT_TRUE(contains(readFile(setupFile()), "output_gain 0.500000\n")) << readFile(setupFile());
}

// libsndfile loses sync in a FLAC cut in half: the first half converts,
// the loss is said and counted, and the next input follows it.
TEST_F(WavryStatusTest, FlacCutInHalfIsAReadErrorNotAnEnd) {
  SoundFile sound = ramp16(2, 8000, 40000);
  sound.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
  const std::string flac = make("cut.flac", sound);
  fs::resize_file(flac, fs::file_size(flac) / 2);
  const SoundFile next = ramp16(2, 8000, 100);
  ProgramResult result = wavry({"-q", "-O", path("out.wav"), flac, make("next.wav", next)});
  EXPECT_EQ(result.status, 2);
  const std::string prefix = "Read error in " + flac + " after ";
  ASSERT_EQ(result.err.rfind(prefix, 0), 0u) << result.err;
  const long frames = std::stol(result.err.substr(prefix.size()));
  EXPECT_GT(frames, 0);
  EXPECT_LT(frames, 40000);
  EXPECT_TRUE(contains(result.err, " frames: flac decoder lost sync")) << result.err;
  std::vector<std::int32_t> expected(sound.samples.begin(), sound.samples.begin() + 2 * frames);
  expected.insert(expected.end(), next.samples.begin(), next.samples.end());
  EXPECT_EQ(readSound(path("out.wav")).samples, expected);
}

}  // namespace
