// wavry on bad input and in a hostile environment: broken and hand-made
// sound files, option values at and beyond their limits, outputs that
// cannot be written or would overwrite an input, broken plugins in the
// search path, and many runs sharing one setup file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "plugin/plugin.h"
#include "tests/cli/soundfiles.h"
#include "tests/cli/wavryfixture.h"
#include "tests/support/fsfixtures.h"
#include "tests/support/fullstorage.h"
#include "tests/support/refusedrecords.h"
#include "tests/support/riffchunks.h"
#include "tests/support/runprogram.h"

namespace {

using namespace wavrytest;

// A canonical 44-byte WAV header over 16-bit samples, with whatever the
// header claims.
std::string waveBytes(std::uint16_t channels, std::uint32_t rate, std::uint32_t data_bytes,
                      const std::vector<std::int16_t>& samples) {
  std::string bytes;
  const auto put = [&bytes](std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xff);
  };
  bytes += "RIFF";
  put(36 + data_bytes, 4);
  bytes += "WAVEfmt ";
  put(16, 4);
  put(1, 2);  // PCM
  put(channels, 2);
  put(rate, 4);
  put(rate * channels * 2, 4);
  put(channels * 2, 2);
  put(16, 2);
  bytes += "data";
  put(data_bytes, 4);
  for (std::int16_t sample : samples) put(static_cast<std::uint16_t>(sample), 2);
  return bytes;
}

std::vector<std::int16_t> tenSamples() { return {1, -2, 300, -400, 5000, -6000, 7, 8, 9, 10}; }

class WavryFaultTest : public WavryTest {
 protected:
  // A one-second 8000 Hz mono ramp.
  std::string input() { return make("in.wav", ramp16(1, 8000, 8000)); }

  // Frames of the output file, -1 when there is none.
  sf_count_t outputFrames() {
    if (!fs::exists(path("out.wav"))) return -1;
    return readSound(path("out.wav")).frames();
  }

  static std::string shippedPlugin(const std::string& name) {
    return (fs::path(WAVRY_PATH).parent_path() / "plugins" / (name + ".so")).string();
  }
};

// --- Inputs -------------------------------------------------------------------

// Those no reader recognises are skipped as not supported, unless the user
// asks for raw samples, and then read for the bytes they hold. A file that
// cannot be opened at all is an error either way, and so is one that a
// reader recognises and refuses: its reason is given, raw samples or not.
TEST_F(WavryFaultTest, BadInputsAreSkippedOrReadForWhatTheyHold) {
  const auto file = [this](const std::string& name, const std::string& bytes) {
    writeFile(path(name), bytes);
    return path(name);
  };
  fs::create_directories(path("adir"));
  const std::string whole = waveBytes(1, 8000, 20, tenSamples());
  enum class Kind { kCannotOpen, kUnsupported, kRefused, kRecognised };
  const struct {
    std::string input;
    Kind kind;
    sf_count_t frames;  // written when recognised, or as raw 16-bit mono
  } cases[] = {
      {path("missing.wav"), Kind::kCannotOpen, -1},
      {path("adir"), Kind::kCannotOpen, -1},
      {file("empty.wav", ""), Kind::kUnsupported, 0},
      {file("truncated.wav", whole.substr(0, 30)), Kind::kUnsupported, 15},
      {file("nochannels.wav", waveBytes(0, 8000, 20, tenSamples())), Kind::kRefused, -1},
      {file("norate.wav", waveBytes(1, 0, 20, tenSamples())), Kind::kRefused, -1},
      // A data length far beyond the file: only what is there is read.
      {file("absurd.wav", waveBytes(1, 8000, 0x7ffffff0u, tenSamples())), Kind::kRecognised, 10},
  };
  const auto run = [this](const std::vector<std::string>& options, const std::string& input) {
    fs::remove(path("out.wav"));
    std::vector<std::string> args = options;
    args.insert(args.end(), {"-q", "-O", path("out.wav"), input});
    return wavry(args);
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    const std::string cannot_open = "Can't open input file: " + c.input + "\n";
    const std::string refused = cannot_open + "Input " + c.input + " through input_ffmpeg: ";
    const bool converts = c.kind == Kind::kRecognised;
    const auto expectSaid = [&](const std::string& err) {
      if (c.kind == Kind::kRefused) {
        EXPECT_EQ(err.substr(0, refused.size()), refused);
      } else {
        EXPECT_EQ(err, c.kind == Kind::kCannotOpen ? cannot_open : "");
      }
    };
    // Not asked for raw: an unrecognised file writes nothing and fails.
    ProgramResult plain = run({}, c.input);
    EXPECT_EQ(plain.status, converts ? 0 : 2);
    expectSaid(plain.err);
    EXPECT_EQ(outputFrames(), converts ? c.frames : -1);
    // Not quiet, the skipped file is named.
    if (c.kind == Kind::kUnsupported) {
      ProgramResult loud = wavry({"-O", path("out.wav"), c.input});
      EXPECT_EQ(loud.err, "This file is not supported: " + c.input + "\n");
    }
    // Asked for raw by a raw reader's option: read for what it holds.
    ProgramResult raw = run({"-c", "1"}, c.input);
    EXPECT_EQ(raw.status, c.kind == Kind::kCannotOpen || c.kind == Kind::kRefused ? 2 : 0);
    expectSaid(raw.err);
    EXPECT_EQ(outputFrames(), c.frames);
  }
}

// An offset at or past an input's end leaves nothing of it: said, counted
// as a failed input, and the next input still converts. An input through
// a pipe, whose reader neither knows its length nor seeks, is read up to
// the offset and judged the same.
TEST_F(WavryFaultTest, OffsetPastTheEndFailsThatInputAndSaysSo) {
  const std::string in = input();
  const std::string second = make("second.wav", ramp16(1, 8000, 16000));
  const struct {
    const char* offset;
    std::string script;  // how wavry is run; OPTIONS stands for its options
    const char* name;
    sf_count_t frames;  // what is left of the two-second second input
  } cases[] = {
      {"1", "WAVRY OPTIONS in.wav second.wav", "in.wav", 8000},
      {"1.5", "WAVRY OPTIONS in.wav second.wav", "in.wav", 4000},
      {"1.5", "cat in.wav | WAVRY OPTIONS - second.wav", "-", 4000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script + " -o " + c.offset);
    fs::remove(path("out.wav"));
    std::string script = c.script;
    script.replace(script.find("OPTIONS"), 7, std::string("-q -o ") + c.offset + " -O out.wav");
    script.replace(script.find("WAVRY"), 5, "'" + std::string(WAVRY_PATH) + "'");
    const ProgramResult result = runner_->run("/bin/sh", {"-c", script}, dir_);
    EXPECT_EQ(result.status, 2) << result.err;
    EXPECT_TRUE(contains(result.err, "Nothing of ")) << result.err;
    EXPECT_TRUE(contains(result.err, std::string(c.name) + " lies after the offset of " +
                                         c.offset + " s (its length is 1.00 s)\n"))
        << result.err;
    EXPECT_EQ(outputFrames(), c.frames) << result.err;
  }
}

// libsndfile would hang on the LIST whose sub-chunk claims more than the
// LIST holds; the alarm of finish turns a hang into a failure. The player
// reads the file through input_sndfile, its audio whole.
TEST_F(WavryFaultTest, DamagedListChunkIsIgnoredAndTheAudioConverted) {
  using namespace riffchunks;
  const std::vector<std::int16_t> samples = tenSamples();
  writeFile(path("in.wav"),
            riffWave(mono16Format() + damagedList("INFO", 0xFFFFFFF4u) + data16(samples)));
  const pid_t pid = runner_->start(WAVRY_PATH, {"-O", path("out.wav"), path("in.wav")}, dir_);
  const ProgramResult result = runner_->finish(pid, std::chrono::seconds(20));
  EXPECT_EQ(result.status, 0) << result.err;
  const std::string warning = "input_sndfile: Ignoring a damaged LIST chunk in " + path("in.wav");
  EXPECT_EQ(result.err.find(warning + "\n"), 0u) << result.err;
  EXPECT_EQ(count(result.err, warning), 1u) << result.err;
  EXPECT_TRUE(contains(result.out, "File Type: WAV, 16-bit PCM\n")) << result.out;
  EXPECT_EQ(readSound(path("out.wav")).samples,
            std::vector<std::int32_t>(samples.begin(), samples.end()));
}

// --- Option values ------------------------------------------------------------

TEST_F(WavryFaultTest, OptionValuesAtAndBeyondTheirLimitsEndWell) {
  const std::string in = input();
  const struct {
    std::vector<std::string> options;
    int status;
    std::string err;
    sf_count_t output_frames;
  } cases[] = {
      // A block that holds no sample is refused before anything is opened.
      {{"-buf", "0"}, 1, "wavry: -buf must be at least 1: 0\n", -1},
      {{"-buf", "-5"}, 1, "wavry: -buf must be at least 1: -5\n", -1},
      {{"-buf", "0", "-i", "1"}, 1, "wavry: -buf must be at least 1: 0\n", -1},
      {{"-buf", "2147483647"}, 1, "The buffer length is too large: 2147483647\n", -1},
      {{"-o", "-1"}, 0, "", 8000},
      {{"-o", "0.5"}, 0, "", 4000},
      // Nothing lies after it: a failed input, and no output.
      {{"-o", "5"}, 2,
       "Nothing of " + in + " lies after the offset of 5 s (its length is 1.00 s)\n", -1},
      {{"-o", "1e300"}, 2,
       "Nothing of " + in + " lies after the offset of 1e+300 s (its length is 1.00 s)\n", -1},
      {{"-l", "-1"}, 0, "", 8000},
      {{"-l", "0.25"}, 0, "", 2000},
      {{"-l", "5"}, 0, "", 8000},
      {{"-l", "1e300"}, 0, "", 8000},
      // 0 is no rate, count or width, as a negative one is none.
      {{"-or", "0"}, 1, "wavry: -or must be a sampling rate above 0 Hz: 0\n", -1},
      {{"-or", "-1"}, 1, "wavry: -or must be a sampling rate above 0 Hz: -1\n", -1},
      {{"-oc", "0"}, 1, "wavry: -oc must be a channel count above 0: 0\n", -1},
      {{"-oc", "-1"}, 1, "wavry: -oc must be a channel count above 0: -1\n", -1},
      {{"-ob", "0"}, 1, "wavry: -ob takes 8, 16, 24 or 32 (integers), 33 (32-bit float) or "
                        "64 (64-bit float), not 0\n", -1},
  };
  for (const auto& c : cases) {
    fs::remove(path("out.wav"));
    writeFile(setupFile(), "");  // settings persist: each case from the defaults
    std::vector<std::string> args = c.options;
    for (const std::string& arg : {std::string("-q"), std::string("-O"), path("out.wav"), in})
      args.push_back(arg);
    ProgramResult result = wavry(args);
    const std::string label = ::testing::PrintToString(c.options);
    EXPECT_EQ(result.status, c.status) << label;
    EXPECT_EQ(result.err, c.err) << label;
    EXPECT_EQ(outputFrames(), c.output_frames) << label;
  }
}

// A number that is no finite decimal number of its option's type, and a
// text too long for its option, end the run before anything is opened:
// no output, no saved settings. A NaN gain would have made every sample
// full scale, "abc" a silent file saved as the gain of every later run.
TEST_F(WavryFaultTest, ValuesTheirOptionCannotTakeAreRefusedAtStart) {
  const std::string in = input();
  const struct {
    std::vector<std::string> options;
    std::string message;
  } cases[] = {
      {{"-g", "abc"}, "Invalid number for option -g: abc"},
      {{"-g", "nan"}, "Invalid number for option -g: nan"},
      {{"-gain", "inf"}, "Invalid number for option -gain: inf"},
      {{"-g", "-inf"}, "Invalid number for option -g: -inf"},
      {{"-g", "0x10"}, "Invalid number for option -g: 0x10"},
      {{"-g", "1e999"}, "Number out of range for option -g: 1e999"},
      {{"-buf", "5x"}, "Invalid number for option -buf: 5x"},
      {{"-buf", "99999999999999"}, "Number out of range for option -buf: 99999999999999"},
      {{"-OF", std::string(200, 'w')}, "Text too long for option -OF: 200 bytes, at most 191"},
      {{"-op", std::string(200, 'p')}, "Text too long for option -op: 200 bytes, at most 191"},
      // No text is no number either, whatever the option.
      {{"-g", ""}, "Invalid number for option -g: ''"},
      {{"-o", ""}, "Invalid number for option -o: ''"},
      {{"-buf", ""}, "Invalid number for option -buf: ''"},
      {{"-or", ""}, "Invalid number for option -or: ''"},
      {{"-oc", ""}, "Invalid number for option -oc: ''"},
      {{"-ob", ""}, "Invalid number for option -ob: ''"},
      {{"-debug", ""}, "Invalid number for option -debug: ''"},
  };
  for (const auto& c : cases) {
    const std::string label = c.message.substr(0, 60);
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"-q", "-O", path("out.wav"), in});
    ProgramResult result = wavry(args);
    EXPECT_EQ(result.status, 1) << label;
    EXPECT_EQ(result.err, "wavry: " + c.message + "\n") << label;
    EXPECT_TRUE(result.out.starts_with("usage: wavry [options...] <input file...>\n")) << label;
    EXPECT_EQ(outputFrames(), -1) << label;
    EXPECT_EQ(readFile(setupFile()), "") << label;
  }
}

// In the setup file or an input parameter file such a line is passed over
// with a warning: the setting keeps its value, which is what is saved.
TEST_F(WavryFaultTest, RefusedSetupLinesAreWarnedAboutAndNotSaved) {
  const std::string in = input();
  const SoundFile original = readSound(in);
  writeFile(setupFile(), "output_gain abc\nbuffer_length 1e3\n");
  writeFile(path("params.txt"), "output_gain 0.5\noutput_gain nan\n");
  ProgramResult result = wavry({"-q", "-iparam", path("params.txt"), "-O", path("out.wav"), in});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "Invalid number for output_gain in " + setupFile() + ": abc\n" +
                            "Invalid number for buffer_length in " + setupFile() + ": 1e3\n" +
                            "Input Parameter File: " + path("params.txt") + "\n" +
                            "Invalid number for output_gain in " + path("params.txt") +
                            ": nan\n");
  const SoundFile out = readSound(path("out.wav"));
  ASSERT_EQ(out.samples.size(), original.samples.size());
  for (std::size_t i = 0; i < out.samples.size(); ++i)
    EXPECT_EQ(out.samples[i], static_cast<std::int32_t>(std::floor(original.samples[i] * 0.5 + 0.5)));
  const std::string saved = readFile(setupFile());
  EXPECT_TRUE(contains(saved, "output_gain 0.500000\n")) << saved;
  EXPECT_TRUE(contains(saved, "buffer_length 1024\n")) << saved;
}

// --- Outputs ------------------------------------------------------------------

TEST_F(WavryFaultTest, OutputInAMissingDirectoryIsRefused) {
  ProgramResult result = wavry({"-q", "-O", path("nodir/out.wav"), input()});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "Can't open output plugin.\nOutput " + path("nodir/out.wav") +
                            " through output_wav: No such file or directory\n");
  EXPECT_FALSE(fs::exists(path("nodir")));
}

TEST_F(WavryFaultTest, OutputInAReadOnlyDirectoryIsRefused) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  const std::string in = input();
  fs::create_directories(path("ro"));
  fs::permissions(path("ro"), fs::perms::owner_read | fs::perms::owner_exec);
  ProgramResult result = wavry({"-q", "-O", path("ro/out.wav"), in});
  fs::permissions(path("ro"), fs::perms::owner_all);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "Can't open output plugin.\nOutput " + path("ro/out.wav") +
                            " through output_wav: Permission denied\n");
  EXPECT_FALSE(fs::exists(path("ro/out.wav")));
}

// Writing the output would destroy that input before it is read: refused
// before anything is opened, whatever name reaches the same file.
TEST_F(WavryFaultTest, OutputThatIsOneOfTheInputsIsRefused) {
  const std::string in = input();
  const std::string other = make("other.wav", ramp16(1, 8000, 100));
  const std::string bytes = readFile(in);
  fs::create_symlink(in, path("link.wav"));
  fs::create_hard_link(in, path("hard.wav"));
  const struct {
    std::string output;
    std::vector<std::string> inputs;
  } cases[] = {
      {in, {in}},
      {"in.wav", {in}},  // relative to the run's directory
      {path("sub/../in.wav"), {in}},
      {path("link.wav"), {in}},
      {in, {path("link.wav")}},
      {path("hard.wav"), {in}},
      {in, {other, in}},  // a later input counts as well
  };
  fs::create_directories(path("sub"));
  for (const auto& c : cases) {
    std::vector<std::string> args{"-q", "-O", c.output};
    args.insert(args.end(), c.inputs.begin(), c.inputs.end());
    ProgramResult result = wavry(args);
    EXPECT_EQ(result.status, 1) << c.output;
    EXPECT_EQ(result.err, "The output file is one of the input files: " + c.output + "\n");
    EXPECT_EQ(readFile(in), bytes) << c.output;
  }
}

// The output parameter file would replace an input with settings text.
TEST_F(WavryFaultTest, OutputParameterFileThatIsOneOfTheInputsIsRefused) {
  const std::string in = input();
  const std::string bytes = readFile(in);
  fs::create_symlink(in, path("link.wav"));
  for (const std::string& oparam : {in, std::string("in.wav"), path("link.wav")}) {
    ProgramResult result = wavry({"-q", "-oparam", oparam, "-O", path("out.wav"), in});
    EXPECT_EQ(result.status, 1) << oparam;
    EXPECT_EQ(result.err, "The output parameter file is one of the input files: " + oparam + "\n");
    EXPECT_EQ(readFile(in), bytes) << oparam;
    EXPECT_FALSE(fs::exists(path("out.wav"))) << oparam;
  }
}

// Settings written over the output would replace the sound just made:
// refused before anything is opened, through whatever name, whether the
// output exists yet or not; so is an output that is the setup file, which
// the save would overwrite.
TEST_F(WavryFaultTest, OutputParameterFileThatIsTheOutputIsRefused) {
  const std::string in = input();
  fs::create_directories(path("sub"));
  const struct {
    std::string oparam;
    std::string output;
    bool output_exists;
  } cases[] = {
      {"o.wav", "o.wav", false},
      {path("o.wav"), "o.wav", false},
      {path("sub/../o.wav"), path("o.wav"), false},
      {"o.wav", "o.wav", true},
      {path("link.wav"), path("o.wav"), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.oparam + " " + c.output);
    fs::remove(path("o.wav"));
    fs::remove(path("link.wav"));
    if (c.output_exists) writeFile(path("o.wav"), "earlier sound");
    fs::create_symlink(path("o.wav"), path("link.wav"));
    ProgramResult result = wavry({"-q", "-oparam", c.oparam, "-O", c.output, in});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "The output parameter file is the output file: " + c.oparam + "\n");
    EXPECT_EQ(fs::exists(path("o.wav")), c.output_exists);
    if (c.output_exists) {
      EXPECT_EQ(readFile(path("o.wav")), "earlier sound");
    }
  }
  ProgramResult setup = wavry({"-q", "-O", setupFile(), in});
  EXPECT_EQ(setup.status, 1);
  EXPECT_EQ(setup.err, "The output file is the setup file: " + setupFile() + "\n");
  EXPECT_EQ(readFile(setupFile()), "");
  // Another file beside the output is written as asked.
  ProgramResult apart = wavry({"-q", "-oparam", path("p.txt"), "-O", path("o.wav"), in});
  EXPECT_EQ(apart.status, 0) << apart.err;
  EXPECT_TRUE(contains(readFile(path("p.txt")), "output_gain"));
}

// A rate whose bytes a second pass the 32 bits a WAV header keeps them in
// would be written wrapped round: refused, with the most the file holds.
TEST_F(WavryFaultTest, RateBeyondWhatTheHeaderHoldsIsRefused) {
  const std::string stereo = make("stereo.wav", ramp16(2, 8000, 10));
  const struct {
    std::vector<std::string> options;
    std::string output;
    std::string reason;
  } cases[] = {
      {{"-or", "2147483647"}, "o.wav", "wav holds at most 1073741823 Hz with 4 bytes a frame, "
                                       "not 2147483647"},
      {{"-or", "1073741824"}, "o.wav", "wav holds at most 1073741823 Hz with 4 bytes a frame, "
                                       "not 1073741824"},
      {{"-or", "600000000", "-ob", "64"}, "o.wav", "wav holds at most 268435455 Hz with 16 bytes "
                                                   "a frame, not 600000000"},
      {{"-or", "2147483647", "-OF", "rf64"}, "o.rf64", "rf64 holds at most 1073741823 Hz with 4 "
                                                       "bytes a frame, not 2147483647"},
      {{"-or", "2147483647"}, "o.w64", "w64 holds at most 1073741823 Hz with 4 bytes a frame, "
                                       "not 2147483647"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"-q", "-O", path(c.output), stereo});
    ProgramResult result = wavry(args);
    EXPECT_EQ(result.status, 1);
    const std::string plugin = c.output == "o.w64" ? "output_sndfile" : "output_wav";
    EXPECT_EQ(result.err, "The sampling rate is not supported.\nOutput " + path(c.output) +
                              " through " + plugin + ": " + c.reason + "\n");
    EXPECT_FALSE(fs::exists(path(c.output)));
  }
}

// A setup file that is a device or a pipe is passed over with a warning:
// read, /dev/zero would be read for ever, and the pipe would wait.
TEST_F(WavryFaultTest, SetupFileThatIsNoRegularFileIsPassedOver) {
  const std::string in = input();
  ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
  for (const std::string& target : {std::string("/dev/zero"), path("fifo")}) {
    SCOPED_TRACE(target);
    fs::remove(setupFile());
    fs::create_symlink(target, setupFile());
    const pid_t pid = runner_->start(WAVRY_PATH, {"-q", "-O", path("out.wav"), in}, dir_);
    ProgramResult result = runner_->finish(pid, std::chrono::seconds(20));
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(outputFrames(), 8000);
    const std::string warning =
        "The setup file " + setupFile() + " is not a regular file; it is passed over\n";
    EXPECT_EQ(result.err, warning + warning + "Can't open setup file: " + setupFile() + "\n");
    EXPECT_TRUE(fs::is_symlink(setupFile()));
  }
  EXPECT_EQ(fs::status(path("fifo")).type(), fs::file_type::fifo);
}

// The help lists the plugins' options without opening the output: a file
// writer would empty the file, and the device would start.
TEST_F(WavryFaultTest, HelpNeverOpensTheOutput) {
  useAlsaFile();
  const std::string in = input();
  const std::string fixtures = std::string(ZV_FIXTURE_PLUGIN_DIR) + "/io_output";
  const struct {
    std::vector<std::string> args;
    const char* listed;  // an option of the output plugin, or nullptr
  } cases[] = {
      {{"-h", "-O", "keep.wav", in}, nullptr},
      {{"-h", "-op", "", "-O", "keep.wav", in}, nullptr},
      {{"-h", "-path", fixtures, "-op", "io_output", "-O", "keep.wav", in},
       "-iofixture-fail-block"},
      {{"-h", in}, nullptr},  // the audio device
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.size());
    writeFile(path("keep.wav"), "precious");
    ProgramResult result = wavry(c.args);
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(contains(result.out, "options:\n")) << result.out;
    if (c.listed != nullptr) {
      EXPECT_TRUE(contains(result.out, c.listed)) << result.out;
    }
    EXPECT_EQ(readFile(path("keep.wav")), "precious");
    EXPECT_FALSE(fs::exists(path("played.raw")));
  }
}

// A device that fails to play what it is given (here its recording cannot
// be written) is an output error, told with the sound library's reason.
TEST_F(WavryFaultTest, DeviceThatFailsToPlayIsAnOutputError) {
  const std::string recording = path("missing/x.raw");
  writeFile(path("alsa.conf"), "pcm.!default {\n  type file\n  slave.pcm { type null }\n  file \"" +
                                   recording + "\"\n  format \"raw\"\n}\n");
  runner_->set("ALSA_CONFIG_PATH", path("alsa.conf"));
  const std::string in = input();
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-q", in}, std::vector<std::string>{in}}) {
    const ProgramResult result = wavry(args);
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_TRUE(contains(result.err, "Playback through output_audio failed: ALSA device \"default\" "))
        << result.err;
    EXPECT_TRUE(contains(result.err, recording + " write failed")) << result.err;
  }
}

// A configuration directory that cannot be made: the save is skipped and
// said so, and nothing lands beside the program, which every user shares.
TEST_F(WavryFaultTest, SetupIsNeverWrittenBesideTheProgram) {
  const std::string in = input();
  const fs::path beside = fs::path(WAVRY_PATH).parent_path() / ".wavry";
  fs::remove(beside);
  writeFile(path("blocker"), "a file where the configuration folder should be");
  runner_->set("XDG_CONFIG_HOME", path("blocker"));
  const std::string setup = path("blocker") + "/wavry/.wavry";
  ProgramResult result = wavry({"-q", "-O", path("out.wav"), in});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(outputFrames(), 8000);
  EXPECT_TRUE(result.err.ends_with("Can't open setup file: " + setup + "\n")) << result.err;
  EXPECT_FALSE(fs::exists(beside));
}

// The setup cannot be saved, but the conversion is whole and the message
// names the setup file: its place is taken by a directory, or (where
// permissions bind) the application directory is read-only.
TEST_F(WavryFaultTest, UnwritableSetupStillCompletesTheRun) {
  const std::string in = input();
  const fs::path app_dir = fs::path(setupFile()).parent_path();
  const auto expectCompleteRun = [&](const char* label) {
    fs::remove(path("out.wav"));
    ProgramResult result = wavry({"-q", "-O", path("out.wav"), in});
    EXPECT_EQ(result.status, 0) << label;
    EXPECT_EQ(outputFrames(), 8000) << label;
    EXPECT_TRUE(result.err.ends_with("Can't open setup file: " + setupFile() + "\n"))
        << label << ": " << result.err;
  };
  fs::remove(setupFile());
  fs::create_directories(setupFile());
  expectCompleteRun("setup is a directory");
  fs::remove(setupFile());
  if (geteuid() != 0) {
    fs::permissions(app_dir, fs::perms::owner_read | fs::perms::owner_exec);
    expectCompleteRun("read-only application directory");
    fs::permissions(app_dir, fs::perms::owner_all);
  }
}

// --- Plugins in the search path -----------------------------------------------

class BrokenPluginsTest : public WavryFaultTest {
 protected:
  void SetUp() override {
    WavryFaultTest::SetUp();
    fs::create_directories(path("broken"));
    const std::string library = readFile(shippedPlugin("output_wav"));
    // Cut inside the code: the debug sections at the end alone would not
    // be missed.
    writeFile(path("broken/truncated.so"), library.substr(0, 8192));
    std::string foreign = library;
    foreign[18] = static_cast<char>(0xb7);  // e_machine: AArch64
    foreign[19] = 0;
    writeFile(path("broken/foreign.so"), foreign);
    fs::copy_file(std::string(ZV_FIXTURE_PLUGIN_DIR) + "/unresolved/unresolved.so",
                  path("broken/unresolved.so"));
    fs::create_directories(path("broken/adir.so"));
    runner_->set("ZV_PLUGIN_PATH", path("broken"));
  }

  static constexpr const char* kBroken[] = {"truncated", "foreign", "unresolved", "adir"};
};

TEST_F(BrokenPluginsTest, ConversionPassesThemOver) {
  ProgramResult result = wavry({"-q", "-O", path("out.wav"), input()});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(outputFrames(), 8000);
}

// The reason is the one plugvet gives for the same plugin.
TEST_F(BrokenPluginsTest, NamingOneAsTheWriterIsRefused) {
  const std::string in = input();
  for (const char* name : kBroken) {
    ProgramResult result = wavry({"-q", "-op", name, "-O", path("out.wav"), in});
    EXPECT_EQ(result.status, 1) << name;
    const std::string checked = runner_->run(PLUGVET_PATH, {name}, dir_).err;
    const std::size_t reason = checked.find("\nreason: ");
    ASSERT_NE(reason, std::string::npos) << checked;
    EXPECT_EQ(result.err, "Can't open output plugin.\nOutput " + path("out.wav") + " through " +
                              name + ": " + checked.substr(reason + 9))
        << name;
  }
}

TEST_F(BrokenPluginsTest, PlugvetRefusesEach) {
  for (const char* name : kBroken) {
    ProgramResult result = runner_->run(PLUGVET_PATH, {name}, dir_);
    EXPECT_EQ(result.status, 1) << name;
    EXPECT_TRUE(result.err.starts_with(std::string("can't load plugin: ") + name + "\nreason: "))
        << result.err;
  }
  ProgramResult truncated = runner_->run(PLUGVET_PATH, {"truncated"}, dir_);
  EXPECT_NE(truncated.err.find("file too short for its segments"), std::string::npos)
      << truncated.err;
}

// Plugins whose records the host cannot honestly hold, in ~/zv_plugins on
// the default search list, beside one whose options object claims negative
// counts.
class MalformedRecordsTest : public WavryFaultTest {
 protected:
  void SetUp() override {
    WavryFaultTest::SetUp();
    runner_ = ProgramRunner::withPrivateHome(dir_);
    const fs::path plugins = fs::path(home()) / "zv_plugins";
    fs::create_directories(plugins);
    for (const RefusedRecord& refused : kRefusedRecords) copyFixture(refused.fixture, plugins);
    copyFixture("io_negative_counts", plugins);
  }

  static void copyFixture(const std::string& name, const fs::path& to) {
    fs::copy_file(std::string(ZV_FIXTURE_PLUGIN_DIR) + "/" + name + "/" + name + ".so",
                  to / (name + ".so"));
  }
};

TEST_F(MalformedRecordsTest, ConversionGoesOnWithoutThem) {
  ProgramResult result = wavry({"-q", "-O", path("out.wav"), input()});
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(outputFrames(), 8000);
}

TEST_F(MalformedRecordsTest, NamingOneAsTheWriterIsRefused) {
  const std::string in = input();
  for (const RefusedRecord& refused : kRefusedRecords) {
    ProgramResult result = wavry({"-q", "-op", refused.fixture, "-O", path("out.wav"), in});
    EXPECT_EQ(result.status, 1) << refused.fixture;
    const std::string detail = refused.detail;
    EXPECT_EQ(result.err, "Can't open output plugin.\nOutput " + path("out.wav") + " through " +
                              refused.fixture + ": " + zvPluginLoadErrorText(refused.code) +
                              (detail.empty() ? "" : ": " + detail) + "\n")
        << refused.fixture;
  }
}

// Negative counts are read as an empty options object: the writer works and
// the help shows it without options.
TEST_F(MalformedRecordsTest, NegativeOptionCountsHoldNoOptions) {
  const std::string in = input();
  ProgramResult converted = wavry({"-q", "-op", "io_negative_counts", "-O", path("out.zvf"), in});
  EXPECT_EQ(converted.status, 0) << converted.err;
  EXPECT_TRUE(readFile(path("out.zvf")).starts_with("zvf 16 1 8000\n"));
  ProgramResult help = wavry({"-h", "-op", "io_negative_counts", in});
  EXPECT_EQ(help.signal, 0);
  EXPECT_EQ(help.status, 1);
  EXPECT_TRUE(contains(help.out, "usage: wavry")) << help.out;
  EXPECT_FALSE(contains(help.out, "-iofixture-fail-block")) << help.out;
}

// A plugin directory that every user can write is never searched for
// what it holds, and a writer whose file its group can write is refused.
TEST_F(WavryFaultTest, PluginsOthersCanWriteAreNotLoaded) {
  const fs::path open_dir = fs::path(home()) / "zv_plugins";
  fs::create_directories(open_dir);
  // Its constructor logs when it is loaded.
  fs::copy_file(std::string(ZV_FIXTURE_PLUGIN_DIR) + "/good_single/good_single.so",
                open_dir / "planted.so");
  fs::permissions(open_dir, fs::perms::all);
  fs::create_directories(path("mine"));
  fs::copy_file(shippedPlugin("output_wav"), path("mine/grouped.so"));
  fs::permissions(path("mine/grouped.so"), static_cast<fs::perms>(0664));
  fs::copy_file(shippedPlugin("output_wav"), path("mine/kept.so"));
  fs::permissions(path("mine/kept.so"), static_cast<fs::perms>(0644));

  const auto runner = ProgramRunner::withPrivateHome(dir_);
  runner->set("ZV_TEST_FREE_LOG", path("planted.log"));
  const std::string in = input();
  const auto convert = [&](const std::string& writer) {
    fs::remove(path("out.wav"));
    return runner->run(WAVRY_PATH,
                      {"-q", "-path", path("mine"), "-op", writer, "-O", path("out.wav"), in},
                      dir_);
  };
  ProgramResult kept = convert("kept");
  EXPECT_EQ(kept.status, 0) << kept.err;
  EXPECT_EQ(outputFrames(), 8000);
  EXPECT_FALSE(fs::exists(path("planted.log"))) << readFile(path("planted.log"));
  ProgramResult grouped = convert("grouped");
  EXPECT_EQ(grouped.status, 1);
  EXPECT_EQ(grouped.err, "Can't open output plugin.\nOutput " + path("out.wav") +
                             " through grouped: " + zvPluginLoadErrorText(ZV_LOAD_WRITABLE) + ": " +
                             path("mine/grouped.so") + "\n");
  ProgramResult planted = convert("planted");
  EXPECT_EQ(planted.status, 1);
  EXPECT_FALSE(fs::exists(path("planted.log"))) << readFile(path("planted.log"));
}

// Empty entries and entries too long for any path the system takes are
// passed over on the way to the directory that holds the plugin.
TEST_F(WavryFaultTest, SearchListWithEmptyAndOverlongEntries) {
  fs::create_directories(path("mine"));
  fs::copy_file(shippedPlugin("output_wav"), path("mine/mywriter.so"));
  const std::string overlong = "/" + std::string(5000, 'x');
  const std::string in = input();
  for (const std::string& list :
       {";;" + path("mine"), overlong + ";" + overlong + ";;" + path("mine") + ";",
        path("mine") + ";" + overlong}) {
    runner_->set("ZV_PLUGIN_PATH", list);
    fs::remove(path("out.wav"));
    ProgramResult result = wavry({"-q", "-op", "mywriter", "-O", path("out.wav"), in});
    EXPECT_EQ(result.status, 0) << list;
    EXPECT_EQ(result.err, "") << list;
    EXPECT_EQ(outputFrames(), 8000) << list;
  }
}

// A plugin in the directory the program runs in is found only when the
// user's own list or "-path" names that directory as "."; an empty entry
// names nothing.
TEST_F(WavryFaultTest, CurrentDirectoryIsSearchedOnlyWhenAskedFor) {
  fs::copy_file(shippedPlugin("output_wav"), path("cwdwriter.so"));
  const std::string in = input();
  const struct {
    const char* plugin_path;  // nullptr: not set
    std::vector<std::string> options;
    bool found;
  } cases[] = {
      {nullptr, {}, false},
      {"", {"-path", "/nonexistent"}, false},
      {"/nonexistent;", {"-path", "/elsewhere"}, false},
      {"/nonexistent;;/elsewhere", {}, false},
      {";/nonexistent", {}, false},
      {"", {"-path", ";;/elsewhere;"}, false},
      // The variable's "." would mean wherever the program is started:
      // it is passed over. "-path ." is the directory it is given in.
      {"/nonexistent;.", {}, false},
      {nullptr, {"-path", "."}, true},
  };
  for (const auto& c : cases) {
    const auto runner = ProgramRunner::withPrivateHome(dir_);
    if (c.plugin_path != nullptr) runner->set("ZV_PLUGIN_PATH", c.plugin_path);
    std::vector<std::string> args = c.options;
    for (const std::string& arg :
         {std::string("-q"), std::string("-op"), std::string("cwdwriter"), std::string("-O"),
          path("out.wav"), in})
      args.push_back(arg);
    ProgramResult result = runner->run(WAVRY_PATH, args, dir_);
    const std::string label = c.plugin_path != nullptr ? c.plugin_path : "(unset)";
    EXPECT_EQ(result.status, c.found ? 0 : 1) << label;
  }
}

// A library in the directory the programs run in is never loaded through an
// empty entry, from ZV_PLUGIN_PATH or from "-path": its constructor, which
// logs, never runs, neither in a conversion's scan nor when plugvet is
// asked for it by name.
TEST_F(WavryFaultTest, EmptyEntriesLoadNothingFromTheCurrentDirectory) {
  fs::copy_file(std::string(ZV_FIXTURE_PLUGIN_DIR) + "/good_single/good_single.so",
                path("planted.so"));
  const std::string in = input();
  const struct {
    const char* plugin_path;
    std::vector<std::string> options;
  } cases[] = {
      {";", {}},
      {"/nonexistent;;/elsewhere;", {}},
      {"", {"-path", ";"}},
      {"/nonexistent", {"-path", ";;/elsewhere"}},
  };
  for (const auto& c : cases) {
    const auto runner = ProgramRunner::withPrivateHome(dir_);
    runner->set("ZV_PLUGIN_PATH", c.plugin_path);
    runner->set("ZV_TEST_FREE_LOG", path("planted.log"));
    std::vector<std::string> args = c.options;
    for (const char* arg : {"-q", "-op", "output_wav", "-O"}) args.push_back(arg);
    args.push_back(path("out.wav"));
    args.push_back(in);
    EXPECT_EQ(runner->run(WAVRY_PATH, args, dir_).status, 0) << c.plugin_path;
    std::vector<std::string> vet_args = c.options;
    vet_args.push_back("planted");
    const ProgramResult vetted = runner->run(PLUGVET_PATH, vet_args, dir_);
    EXPECT_EQ(vetted.status, 1) << c.plugin_path;
    EXPECT_TRUE(contains(vetted.err, "reason: not found")) << vetted.err;
  }
  EXPECT_FALSE(fs::exists(path("planted.log"))) << readFile(path("planted.log"));
}

// --- Stops --------------------------------------------------------------------

// Whether the process waits in the system call number, as the kernel shows it.
bool waitsIn(pid_t pid, long call) {
  std::string line = readFile("/proc/" + std::to_string(pid) + "/syscall");
  return !line.empty() && std::strtol(line.c_str(), nullptr, 10) == call;
}

bool waitUntilWaitingIn(pid_t pid, long call) {
  for (int i = 0; i < 1000 && !waitsIn(pid, call); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return waitsIn(pid, call);
}

// The same, once the process has stayed in that call for half a second:
// it has passed what it reads on its way there, its plugins among them,
// and waits for its input.
bool waitUntilStillWaitingIn(pid_t pid, long call) {
  for (int still = 0, i = 0; i < 1000; ++i) {
    still = waitsIn(pid, call) ? still + 1 : 0;
    if (still == 10) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// A stop signal cuts short an open that waits, on a FIFO without a writer:
// the run ends at once, with the output closed and holding what came
// before.
TEST_F(WavryFaultTest, StopSignalEndsARunThatWaitsForItsInput) {
  const std::string first = make("first.wav", ramp16(1, 8000, 100));
  ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
  for (int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    fs::remove(path("out.wav"));
    const pid_t pid =
        runner_->start(WAVRY_PATH, {"-q", "-O", path("out.wav"), first, path("fifo")}, dir_);
    EXPECT_TRUE(waitUntilWaitingIn(pid, SYS_openat));
    kill(pid, signal);
    ProgramResult result = runner_->finish(pid, std::chrono::seconds(20));
    EXPECT_EQ(result.status, 130) << result.err;
    EXPECT_EQ(readSound(path("out.wav")).frames(), 100);
  }
}

// A writer that stays alive and sends nothing, before the header or after
// some of the samples, does not keep the first stop from being heard: the
// run ends with 130 at once, long before the bound, and the output is
// closed with a header that counts what was written.
TEST_F(WavryFaultTest, FirstStopEndsARunWhosePipeIsSilent) {
  const std::string first = make("first.wav", ramp16(1, 8000, 100));
  // More than the first bytes that are read before any reader is chosen,
  // so that the silence comes while the samples stream.
  const std::vector<std::int16_t> streamed(40000, 7);
  // A FLAC, which is read from a copy of the whole input: noise, so that
  // its start outgrows the first bytes and the copy is under way.
  SoundFile noise{SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 44100, {}};
  for (std::uint32_t i = 0; i < 2 * 44100; ++i)
    noise.samples.push_back(static_cast<std::int16_t>((i * 2654435761u) >> 16));
  const std::string flac = readFile(make("noise.flac", noise));
  ASSERT_GT(flac.size(), 100000u);
  const struct {
    const char* when;
    std::string bytes;
    long waiting_in;  // where the run waits when the signal comes
    sf_count_t frames;
  } cases[] = {
      {"before the header", "", SYS_poll, 100},
      {"mid-stream", waveBytes(1, 8000, 4 * 40000, streamed), SYS_read, 100 + 40000},
      {"while it is copied", flac.substr(0, 100000), SYS_poll, 100},
  };
  ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.when);
    fs::remove(path("out.wav"));
    const pid_t pid =
        runner_->start(WAVRY_PATH, {"-q", "-O", path("out.wav"), first, path("fifo")}, dir_);
    const int writer = open(path("fifo").c_str(), O_WRONLY);  // returns once wavry opened it
    ASSERT_GE(writer, 0);
    EXPECT_EQ(write(writer, c.bytes.data(), c.bytes.size()), static_cast<ssize_t>(c.bytes.size()));
    EXPECT_TRUE(waitUntilStillWaitingIn(pid, c.waiting_in));
    kill(pid, SIGINT);
    const auto sent = std::chrono::steady_clock::now();
    const ProgramResult result = runner_->finish(pid, std::chrono::seconds(20));
    const auto took = std::chrono::steady_clock::now() - sent;
    close(writer);
    EXPECT_EQ(result.status, 130) << result.err;
    EXPECT_EQ(result.signal, 0);
    EXPECT_LT(took, std::chrono::seconds(5));
    EXPECT_EQ(readSound(path("out.wav")).frames(), c.frames);
    const auto riff = fullstorage::readRiffSizes(path("out.wav"));
    ASSERT_TRUE(riff.has_value());
    EXPECT_EQ(riff->data_end - riff->data_start, static_cast<std::uint64_t>(c.frames) * 2);
  }
}

// --- Many runs at once --------------------------------------------------------

// Each run replaces the setup in one step: after fifty at once it is whole,
// the same as one run leaves.
TEST_F(WavryFaultTest, FiftyRunsAtOnceLeaveACompleteSetup) {
  const std::string in = input();
  ProgramResult single = wavry({"-q", "-g", "0.5", "-O", path("single.wav"), in});
  ASSERT_EQ(single.status, 0);
  const std::string expected = readFile(setupFile());
  ASSERT_NE(expected.find("output_gain"), std::string::npos);
  ProgramResult many = runner_->run(
      "/bin/sh",
      {"-c",
       "i=0; while [ $i -lt 50 ]; do \"$0\" -q -g 0.5 -O \"$2/out$i.wav\" \"$1\" >/dev/null "
       "2>>\"$2/errors\" & i=$((i+1)); done; wait",
       WAVRY_PATH, in, dir_.string()},
      dir_);
  EXPECT_EQ(many.status, 0);
  EXPECT_EQ(readFile(path("errors")), "");
  EXPECT_EQ(readFile(setupFile()), expected);
  for (int i = 0; i < 50; ++i)
    EXPECT_EQ(readSound(path("out" + std::to_string(i) + ".wav")).frames(), 8000) << i;
}

}  // namespace
