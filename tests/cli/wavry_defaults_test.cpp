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

// Each test runs the wavry program (and in one case plugvet) on files it makes in its own
// directory, then checks the exit status, the error text, the samples written or played, and the
// setup file. Runs within a test share that setup file, and a plain run saves its settings there,
// so tests whose cases could affect each other write it afresh before each run. A test that calls
// play must call useAlsaFile first, so that the sound lands in played.raw, where play looks for
// it.
class WavryDefaultsTest : public WavryTest {
 protected:
  // The bytes the test ALSA device receives for a 16-bit sound.
  static std::string playedBytes(const SoundFile& sound) {
    // Each sample gives two bytes, low byte first, and the bits above 16 are dropped: 300 (0x012C)
    // becomes 2C 01, and -2 becomes FE FF.
    std::string bytes;
    for (std::int32_t sample : sound.samples) {
      bytes += static_cast<char>(sample & 0xFF);
      bytes += static_cast<char>((sample >> 8) & 0xFF);
    }
    return bytes;
  }

  // Plays in on the test ALSA device and returns what it received.
  std::string play(const std::string& in) {
    // Without this, a second call in the same test could return the bytes of the first when its
    // own run played nothing. A missing file comes back as an empty string, which then fails the
    // caller's comparison.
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
  // All three runs share one setup. If the writer picked for out.flac were kept, the playback
  // after it would no longer reach the device and played.raw would be missing.
  ProgramResult convert = wavry({"-q", "-O", path("out.flac"), in});
  ASSERT_EQ(convert.status, 0) << convert.err;
  EXPECT_EQ(play(in), playedBytes(sound));
}

// --- Files no reader recognises ------------------------------------------------------

TEST_F(WavryDefaultsTest, RawReadingOnlyWhenAskedFor) {
  // Text has no header a reader could recognise. Taken as raw 16-bit mono, its 400 bytes make the
  // 200 frames expected below.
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
    // Every raw case expects the same 200 frames, so an output left by the case before would hide
    // a run that wrote nothing.
    fs::remove(path("out.wav"));
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"-O", path("out.wav"), input});
    ProgramResult result = wavry(args);
    // "-q" silences the message but not the failure: the status is still 2.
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
    // The total and the count for each flag work together: the total rules out flags that should
    // not be reported, the loop rules out one reported twice. For "-zz -yy" with two inputs that
    // is two lines in all, one per flag, not one per input.
    EXPECT_EQ(count(result.err, "Unknown option: "), c.unknown.size()) << result.err;
    for (const std::string& flag : c.unknown)
      EXPECT_EQ(count(result.err, "Unknown option: " + flag + " (ignored)\n"), 1u) << result.err;
  }
  ProgramResult valued = wavry({"-zz", "5", "-O", path("out.wav"), in});
  EXPECT_EQ(valued.status, 2);
  // The relative name "5" is reported as a full path in the directory of the run. The good input
  // after it does not turn the status back to 0.
  EXPECT_TRUE(contains(valued.err, "Can't open input file: " + path("5") + "\n"));
}

// --- --help and --version ---------------------------------------------------------------

// The GNU long forms answer with status 0 and read nothing saved: no
// setup file is read, so none can warn or show its values in the help.
// -h ends with 1, as a usage does.
TEST_F(WavryDefaultsTest, BothProgramsTakeTheGnuSwitches) {
  for (const std::string& setup : {std::string("output_gain abc\noutput_gain 0.5\n"),
                                   std::string()}) {
    SCOPED_TRACE(setup.empty() ? "first run" : setup);
    fs::remove(setupFile());
    if (!setup.empty()) writeFile(setupFile(), setup);
    for (const std::string program : {WAVRY_PATH, PLUGVET_PATH}) {
      const std::string name = fs::path(program).filename().string();
      SCOPED_TRACE(name);
      ProgramResult version = runner_->run(program, {"--version"}, dir_);
      EXPECT_EQ(version.status, 0);
      EXPECT_EQ(version.out, name + " " + ZV_PROGRAM_VERSION + "\nplugin system version " +
                                 std::to_string(ZV_PLUGIN_SYSTEM_VERSION) + "\n");
      EXPECT_EQ(version.err, "");
      const ProgramResult help = runner_->run(program, {"--help"}, dir_);
      EXPECT_EQ(help.status, 0);
      EXPECT_EQ(help.err, "");
      EXPECT_TRUE(contains(help.out, "usage: " + name + " [options...]")) << help.out;
      // wavry's -h reads the setup file, whose values the help shows.
      const ProgramResult h = runner_->run(
          program, name == "wavry" ? std::vector<std::string>{"-nosetup", "-h"}
                                   : std::vector<std::string>{"-h"},
          dir_);
      EXPECT_EQ(h.status, 1);
      EXPECT_EQ(help.out, h.out);
    }
    EXPECT_EQ(setup.empty() ? "" : readFile(setupFile()), setup);
  }
  // Asking for the version plays nothing and saves nothing.
  writeFile(setupFile(), "");
  ProgramResult version = wavry({"--version", "-g", "0.5", make("in.wav", ramp16(1, 8000, 10))});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(readFile(setupFile()), "");
}

// -h shows the help whatever the inputs: with none that opens, the help
// has the raw reader's options, as with no input at all. Nothing is saved.
TEST_F(WavryDefaultsTest, HelpComesWhateverTheInputsAndSavesNothing) {
  const std::string in = make("in.wav", ramp16(1, 8000, 10));
  writeFile(path("notes.txt"), "no sound");
  const struct {
    std::vector<std::string> inputs;
    std::string err;
    bool raw_options;  // no input opened: the raw reader's options
  } cases[] = {
      {{"nofile.wav"}, "Can't open input file: " + path("nofile.wav") + "\n", true},
      {{"notes.txt"}, "This file is not supported: " + path("notes.txt") + "\n", true},
      {{"nofile.wav", in}, "Can't open input file: " + path("nofile.wav") + "\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.inputs[0]);
    std::vector<std::string> args{"-h", "-g", "0.5", "-O", path("out.wav")};
    args.insert(args.end(), c.inputs.begin(), c.inputs.end());
    ProgramResult result = wavry(args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out.rfind("wavry (1)               - play sound file\n", 0), 0u) << result.out;
    EXPECT_EQ(contains(result.out, "-F -format"), c.raw_options) << result.out;
    EXPECT_TRUE(contains(result.out, "-nosetup ")) << result.out;
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(readFile(setupFile()), "");
    EXPECT_FALSE(fs::exists(path("out.wav")));
  }
}

// A first run finds no setup file: no fault, so no word of it, and the
// run saves one.
TEST_F(WavryDefaultsTest, FirstRunIsQuiet) {
  const std::string in = make("in.wav", ramp16(1, 8000, 10));
  fs::remove(setupFile());
  ProgramResult result = wavry({"-O", path("out.wav"), in});
  EXPECT_EQ(result.status, 0);
  EXPECT_FALSE(contains(result.err, "Can't open")) << result.err;
  EXPECT_TRUE(contains(readFile(setupFile()), "output_gain 1.000000\n"));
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
      // Settings that make later runs fail or search elsewhere.
      {"buffer_length 4096\noutput_plugin output_wav\nplugin_path /opt/zv\n", {},
       "buffer_length 4096, output_plugin output_wav, plugin_path /opt/zv"},
      {"buffer_length 1024\noutput_plugin output_audio\nplugin_path  \n", {}, ""},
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
  // Either setting would show in the output if it were read: the gain would halve the samples, and
  // at 8000 Hz the offset would skip the first 8 frames.
  const std::string saved = "output_gain 0.5\noffset 0.001\n";
  writeFile(setupFile(), saved);
  ProgramResult result = wavry({"-q", "-nosetup", "-l", "0.01", "-O", path("out.wav"), in});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  const SoundFile out = readSound(path("out.wav"));
  // "-l 0.01" at 8000 Hz is 80 frames, so options on the command line still count under -nosetup.
  ASSERT_EQ(out.frames(), 80);
  const std::vector<std::int32_t> head(sound.samples.begin(), sound.samples.begin() + 80);
  EXPECT_EQ(out.samples, head);
  // The length given on the command line must not be saved either, so the file stays the same byte
  // for byte.
  EXPECT_EQ(readFile(setupFile()), saved);
  // Nothing is read, so a missing setup file is no warning.
  fs::remove(setupFile());
  ProgramResult first = wavry({"-q", "-nosetup", "-O", path("out.wav"), in});
  EXPECT_EQ(first.status, 0);
  EXPECT_EQ(first.err, "");
  EXPECT_FALSE(fs::exists(setupFile()));
}

// A run that converted or played nothing saves nothing: the settings that
// made every input fail would make every later run fail the same way. A
// run with one input done saves, whatever became of the others.
TEST_F(WavryDefaultsTest, OnlyARunThatDidSomethingSavesItsSettings) {
  const std::string stereo = make("stereo.wav", ramp16(2, 8000, 100));
  ProgramResult failed = wavry({"-q", "-buf", "1", "-O", path("a.wav"), stereo});
  EXPECT_EQ(failed.status, 2);
  EXPECT_EQ(readFile(setupFile()), "");
  ProgramResult later = wavry({"-q", "-O", path("b.wav"), stereo});
  EXPECT_EQ(later.status, 0) << later.err;
  EXPECT_EQ(readSound(path("b.wav")).frames(), 100);

  writeFile(setupFile(), "");
  ProgramResult one_done = wavry({"-q", "-g", "0.5", "-O", path("c.wav"), "nofile.wav", stereo});
  EXPECT_EQ(one_done.status, 2);
  EXPECT_TRUE(contains(readFile(setupFile()), "output_gain 0.500000\n"));

  // An output parameter file is not written either, and the user who
  // named it is told.
  ProgramResult oparam =
      wavry({"-q", "-oparam", path("params.txt"), "-O", path("d.wav"), "nofile.wav"});
  EXPECT_EQ(oparam.status, 2);
  EXPECT_EQ(oparam.err, "Can't open input file: " + path("nofile.wav") + "\n" +
                            "Nothing was converted or played: no settings are written to " +
                            path("params.txt") + "\n");
  EXPECT_FALSE(fs::exists(path("params.txt")));
}

// A -path from the command line is saved as the directories it named, so
// that a later run started anywhere else searches the same ones.
TEST_F(WavryDefaultsTest, PluginPathIsSavedAsTheDirectoriesItNamed) {
  const std::string in = make("in.wav", ramp16(1, 8000, 10));
  fs::create_directories(path("sub"));
  const struct {
    std::string path;
    std::string saved;
  } cases[] = {
      {".", dir_.string()},
      {"plugins", path("plugins")},
      {"plugins;;../" + dir_.filename().string() + "/sub", path("plugins") + ";" + path("sub")},
      {"/opt/zv", "/opt/zv"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    writeFile(setupFile(), "");
    ProgramResult result = wavry({"-q", "-path", c.path, "-O", path("out.wav"), in});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(contains(readFile(setupFile()), "plugin_path " + c.saved + "\n"))
        << readFile(setupFile());
  }
  // A relative one in the setup file is passed over, and not saved again.
  writeFile(setupFile(), "plugin_path plugins\n");
  ProgramResult result = wavry({"-q", "-O", path("out.wav"), in});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "Relative path for plugin_path in " + setupFile() + ": plugins\n");
  EXPECT_TRUE(contains(readFile(setupFile()), "plugin_path   \n")) << readFile(setupFile());
}

// --- The time display ---------------------------------------------------------------------

// Both streams into one file: the file information comes before the time.
TEST_F(WavryDefaultsTest, FileInformationComesBeforeTheTimeOnAPipe) {
  const std::string in = make("in.wav", ramp16(1, 8000, 100));
  // The shell takes the program as $0 and its arguments as "$@", and cat makes the output a pipe,
  // where C standard output is normally held back in blocks while standard error is not. Without a
  // flush in between, the time would overtake the file information. The status is that of cat, so
  // the text checks below are what show that wavry did its work.
  ProgramResult result = runner_->run(
      "/bin/sh", {"-c", "exec \"$0\" \"$@\" 2>&1 | cat", WAVRY_PATH, "-O", path("out.wav"), in},
      dir_);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out.rfind("Input Filename: " + in + "\n", 0), 0u) << result.out;
  const std::size_t time = result.out.find("Time: ");
  ASSERT_NE(time, std::string::npos);
  // If the line were missing, find would return npos, the largest value, and the comparison would
  // fail.
  EXPECT_LT(result.out.find("Total Length: 100\n"), time);
  EXPECT_GT(result.out.find("\nOutput Filename: "), time);
}

TEST_F(WavryDefaultsTest, NegativeOffsetPlaysFromTheStartAtZero) {
  // 16000 frames at 8000 Hz last two seconds, so the clock shows 0 and then 1.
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
    // The display keeps rewriting its line, so a failure prints only the first 40 characters.
    EXPECT_EQ(result.err.rfind(c.time, 0), 0u) << result.err.substr(0, 40);
    // Catches a time below zero in either form, such as -00:00:01 or -0.50.
    EXPECT_FALSE(contains(result.err, "-0"));
    // A negative offset neither drops samples nor puts silence in front of them.
    EXPECT_EQ(readSound(path("out.wav")).samples, sound.samples);
  }
}

}  // namespace
