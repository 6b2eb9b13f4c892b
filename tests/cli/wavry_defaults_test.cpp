// Defaults that do what a user means: an output file's name picks its
// writer without breaking later playback, files no reader knows are not
// played as noise, unknown options and saved settings are named, the GNU
// switches, and the time display's order and form.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/soundfiles.h"
#include "tests/cli/wavryfixture.h"
#include "zv/plugin.h"

namespace {

using namespace wavrytest;

class WavryDefaultsTest : public WavryTest {
 protected:
  // The bytes the test ALSA device receives for a 16-bit sound.
  static std::string playedBytes(const SoundFile& sound) {
    std::string bytes;
    for (std::int32_t sample : sound.samples) {
      bytes += static_cast<char>(sample & 0xFF);
      bytes += static_cast<char>((sample >> 8) & 0xFF);
    }
    return bytes;
  }

  // Plays in on the test ALSA device and returns what it received.
  std::string play(const std::string& in) {
    fs::remove(path("played.raw"));
    ProgramResult result = wavry({"-q", in});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    return fs::exists(path("played.raw")) ? readFile(path("played.raw")) : "";
  }
};

// --- The output's name chooses its writer -----------------------------------------

TEST_F(WavryDefaultsTest, OutputNameChoosesTheWriterForThisRunOnly) {
  const std::string in = make("in.wav", ramp16(1, 8000, 100));
  const struct {
    std::vector<std::string> options;
    std::string output;
    int major;                  // the file type written; a WAV's header may be RF64
    std::string saved_plugin;   // what the setup keeps
  } cases[] = {
      {{}, "out.flac", SF_FORMAT_FLAC, "output_audio"},
      {{}, "out.aiff", SF_FORMAT_AIFF, "output_audio"},
      {{}, "out.wav", SF_FORMAT_WAV, "output_audio"},
      // A name without an extension: output_wav.
      {{}, "out", SF_FORMAT_WAV, "output_audio"},
      // A writer named is used and kept as named.
      {{"-op", "output_wav"}, "named.flac", SF_FORMAT_WAV, "output_wav"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output);
    writeFile(setupFile(), "");
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"-q", "-O", path(c.output), in});
    ProgramResult result = wavry(args);
    EXPECT_EQ(result.status, 0) << result.err;
    const SoundFile out = readSound(path(c.output));
    if (c.major == SF_FORMAT_WAV) {
      EXPECT_TRUE(isWave(out, SF_FORMAT_PCM_16));
    } else {
      EXPECT_EQ(out.format & SF_FORMAT_TYPEMASK, c.major);
    }
    EXPECT_EQ(out.samples, readSound(in).samples);
    EXPECT_TRUE(contains(readFile(setupFile()), "output_plugin " + c.saved_plugin + "\n"))
        << readFile(setupFile());
  }
}

TEST_F(WavryDefaultsTest, PlaybackWorksBeforeAndAfterAConversion) {
  useAlsaFile();
  const SoundFile sound = ramp16(1, 8000, 400);
  const std::string in = make("in.wav", sound);
  EXPECT_EQ(play(in), playedBytes(sound));
  ProgramResult convert = wavry({"-q", "-O", path("out.flac"), in});
  ASSERT_EQ(convert.status, 0) << convert.err;
  EXPECT_EQ(play(in), playedBytes(sound));
}

// --- Files no reader recognises ------------------------------------------------------

TEST_F(WavryDefaultsTest, RawReadingOnlyWhenAskedFor) {
  const std::string text(400, 'a');
  const struct {
    std::string name;
    std::vector<std::string> options;
    bool read_raw;
  } cases[] = {
      {"notes.txt", {}, false},
      {"song.m4a", {}, false},
      {"notes.txt", {"-q"}, false},
      {"samples.raw", {}, true},
      {"SAMPLES.PCM", {}, true},
      {"notes.txt", {"-f", "8000"}, true},
      {"notes.txt", {"-c", "1"}, true},
      {"notes.txt", {"-b", "16"}, true},
      {"notes.txt", {"-H", "0"}, true},
      {"notes.txt", {"-F", "little"}, true},
      {"notes.txt", {"-freq", "8000"}, true},
  };
  for (const auto& c : cases) {
    const std::string input = path(c.name);
    SCOPED_TRACE(c.name + " " + (c.options.empty() ? "" : c.options[0]));
    writeFile(input, text);
    fs::remove(path("out.wav"));
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"-O", path("out.wav"), input});
    ProgramResult result = wavry(args);
    const bool quiet = !c.options.empty() && c.options[0] == "-q";
    if (c.read_raw) {
      EXPECT_EQ(result.status, 0) << result.err;
      EXPECT_EQ(readSound(path("out.wav")).frames(), 200);
      EXPECT_FALSE(contains(result.err, "not supported"));
    } else {
      EXPECT_EQ(result.status, 2);
      EXPECT_EQ(result.err, quiet ? "" : "This file is not supported: " + input + "\n");
      EXPECT_EQ(result.out, "");
      EXPECT_FALSE(fs::exists(path("out.wav")));
    }
  }
}

// --- Unknown options --------------------------------------------------------------------

TEST_F(WavryDefaultsTest, UnknownOptionsAreNamedOnceEach) {
  const std::string in = make("in.wav", ramp16(1, 8000, 10));
  writeFile(path("x.raw"), std::string(20, '\0'));
  const struct {
    std::vector<std::string> args;  // before "-O out.wav"
    int status;
    std::vector<std::string> unknown;
  } cases[] = {
      // The value after an unknown option is still taken as a file.
      {{"-zz", "5", in}, 2, {"-zz"}},
      {{"-zz", "-yy", in, in}, 0, {"-zz", "-yy"}},
      // The raw reader knows -f and -F, the player -o; their values pass
      // with them, whatever they look like.
      {{"-f", "8000", "-F", "little", "-o", "-1", path("x.raw")}, 0, {}},
      {{"-q", "-zz", in}, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"-O", path("out.wav")});
    ProgramResult result = wavry(args);
    EXPECT_EQ(result.status, c.status) << result.err;
    EXPECT_EQ(count(result.err, "Unknown option: "), c.unknown.size()) << result.err;
    for (const std::string& flag : c.unknown)
      EXPECT_EQ(count(result.err, "Unknown option: " + flag + " (ignored)\n"), 1u) << result.err;
  }
  ProgramResult valued = wavry({"-zz", "5", "-O", path("out.wav"), in});
  EXPECT_EQ(valued.status, 2);
  EXPECT_TRUE(contains(valued.err, "Can't open input file: " + path("5") + "\n"));
}

// --- --help and --version ---------------------------------------------------------------

TEST_F(WavryDefaultsTest, BothProgramsTakeTheGnuSwitches) {
  for (const std::string program : {WAVRY_PATH, PLUGVET_PATH}) {
    const std::string name = fs::path(program).filename().string();
    SCOPED_TRACE(name);
    ProgramResult version = runner_->run(program, {"--version"}, dir_);
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, name + " " + ZV_PROGRAM_VERSION + "\nplugin system version " +
                               std::to_string(ZV_PLUGIN_SYSTEM_VERSION) + "\n");
    EXPECT_EQ(version.err, "");
    const ProgramResult help = runner_->run(program, {"--help"}, dir_);
    const ProgramResult h = runner_->run(program, {"-h"}, dir_);
    EXPECT_EQ(help.status, 1);
    EXPECT_EQ(help.out, h.out);
    EXPECT_EQ(help.err, h.err);
  }
  // Asking for the version plays nothing and saves nothing.
  ProgramResult version = wavry({"--version", "-g", "0.5", make("in.wav", ramp16(1, 8000, 10))});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(readFile(setupFile()), "");
}

// --- Saved settings -------------------------------------------------------------------------

TEST_F(WavryDefaultsTest, SavedSettingsThatChangeTheSoundAreNamed) {
  const std::string in = make("in.wav", ramp16(1, 8000, 8000));
  const std::string note_head = "Saved settings from " + setupFile() + ": ";
  const std::string note_tail = " (-nosetup runs without them)\n";
  const struct {
    std::string setup;
    std::vector<std::string> options;
    std::string named;  // empty: no line
  } cases[] = {
      {"output_gain 0.5\n", {}, "output_gain 0.5"},
      {"offset 0.25\nlength 2\ninterval 0.5\n", {}, "offset 0.25, length 2, interval 0.5"},
      {"output_gain 1\noffset 0\nlength 0\ninterval 0\n", {}, ""},
      {"output_gain 0.5\n", {"-q"}, ""},
      // The command line's value is the one used, not the saved one.
      {"output_gain 0.5\n", {"-g", "0.5"}, ""},
      {"output_gain 0.5\n", {"-nosetup"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setup + (c.options.empty() ? "" : c.options[0]));
    writeFile(setupFile(), c.setup);
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"-O", path("out.wav"), in});
    ProgramResult result = wavry(args);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(count(result.err, "Saved settings"), c.named.empty() ? 0u : 1u) << result.err;
    if (!c.named.empty()) {
      EXPECT_EQ(result.err.rfind(note_head + c.named + note_tail, 0), 0u) << result.err;
    }
  }
}

TEST_F(WavryDefaultsTest, NoSetupRunsWithTheDefaultsAndSavesNothing) {
  const SoundFile sound = ramp16(1, 8000, 100);
  const std::string in = make("in.wav", sound);
  const std::string saved = "output_gain 0.5\noffset 0.001\n";
  writeFile(setupFile(), saved);
  ProgramResult result = wavry({"-q", "-nosetup", "-l", "0.01", "-O", path("out.wav"), in});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  const SoundFile out = readSound(path("out.wav"));
  ASSERT_EQ(out.frames(), 80);
  const std::vector<std::int32_t> head(sound.samples.begin(), sound.samples.begin() + 80);
  EXPECT_EQ(out.samples, head);
  EXPECT_EQ(readFile(setupFile()), saved);
  // Nothing is read, so a missing setup file is no warning.
  fs::remove(setupFile());
  ProgramResult first = wavry({"-q", "-nosetup", "-O", path("out.wav"), in});
  EXPECT_EQ(first.status, 0);
  EXPECT_EQ(first.err, "");
  EXPECT_FALSE(fs::exists(setupFile()));
}

// --- The time display ---------------------------------------------------------------------

// Both streams into one file: the file information comes before the time.
TEST_F(WavryDefaultsTest, FileInformationComesBeforeTheTimeOnAPipe) {
  const std::string in = make("in.wav", ramp16(1, 8000, 100));
  ProgramResult result = runner_->run(
      "/bin/sh", {"-c", "exec \"$0\" \"$@\" 2>&1 | cat", WAVRY_PATH, "-O", path("out.wav"), in},
      dir_);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out.rfind("Input Filename: " + in + "\n", 0), 0u) << result.out;
  const std::size_t time = result.out.find("Time: ");
  ASSERT_NE(time, std::string::npos);
  EXPECT_LT(result.out.find("Total Length: 100\n"), time);
  EXPECT_GT(result.out.find("\nOutput Filename: "), time);
}

TEST_F(WavryDefaultsTest, NegativeOffsetPlaysFromTheStartAtZero) {
  const SoundFile sound = ramp16(1, 8000, 16000);
  const std::string in = make("in.wav", sound);
  const struct {
    std::vector<std::string> options;
    std::string time;
  } cases[] = {
      {{"-o", "-1"}, "Time: 00:00:00 \rTime: 00:00:01 \r"},
      {{"-o", "-1.5"}, "Time: 00:00:00 \rTime: 00:00:01 \r"},
      {{"-s", "-o", "-1"}, "Time:  0.00 [s] \r"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options.back());
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"-O", path("out.wav"), in});
    ProgramResult result = wavry(args);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err.rfind(c.time, 0), 0u) << result.err.substr(0, 40);
    EXPECT_FALSE(contains(result.err, "-0"));
    EXPECT_EQ(readSound(path("out.wav")).samples, sound.samples);
  }
}

}  // namespace
